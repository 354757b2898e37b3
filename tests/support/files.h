#pragma once
// Reading and writing whole files in tests.
#include <QByteArray>
#include <QString>

namespace tarmin::test {

// The file's bytes; empty when it cannot be read.
QByteArray readFileBytes(const QString &path);
// The file as UTF-8 text; empty when it cannot be read.
QString readFileText(const QString &path);
// Writes the bytes as the whole file; false when that failed.
bool writeFileBytes(const QString &path, const QByteArray &bytes);

} // namespace tarmin::test
