#pragma once
// A picture a command writes as a PNG file, whole or not at all.
#include <QString>

class QImage;

// Writes the picture as a PNG file (replaced only when it is complete); false, with the reason in
// Error, when it cannot be written.
bool WritePngFile(const QImage &Image, const QString &FileName, QString &Error);
