#include "common/boundedread.h"

#include <QFile>
#include <QFileInfo>

namespace tarmin {

BoundedRead readBoundedFile(const QString &path, qint64 limit, QByteArray &out)
{
    out.clear();
    const QFileInfo info(path);
    if (info.isDir())
        return BoundedRead::CannotOpen;
    if (info.isFile() && info.size() > limit)
        return BoundedRead::TooLarge;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return BoundedRead::CannotOpen;
    QByteArray bytes = f.read(limit + 1);
    if (f.error() != QFileDevice::NoError)
        return BoundedRead::ReadError;
    if (bytes.size() > limit)
        return BoundedRead::TooLarge;
    out = std::move(bytes);
    return BoundedRead::Ok;
}

QString cutForMessage(const QString &text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    qsizetype n = max;
    // Never leave half of a surrogate pair behind.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QStringLiteral("...");
}

} // namespace tarmin
