/*
 * Encodes a picture into a SaveFile and commits it only once the encoder has succeeded, so an
 * earlier failure returns before the target is replaced.
 */
#include "pngfile.h"

#include "common/savefile.h"

#include <QImageWriter>

bool WritePngFile(const QImage &Image, const QString &FileName, QString &Error)
{
    tarmin::SaveFile target(FileName);
    if (!target.open(QIODevice::WriteOnly)) {
        Error = target.errorString();
        return false;
    }
    QImageWriter writer(&target, "png");
    if (!writer.write(Image)) {
        // On DeviceError the cause lies with the target, so its message is the one reported.
        Error = writer.error() == QImageWriter::DeviceError ? target.errorString() : writer.errorString();
        return false;
    }
    if (!target.commit()) {
        Error = target.errorString();
        return false;
    }
    return true;
}
