#include "support/files.h"

#include <QFile>
#include <QList>

namespace tarmin::test {

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readFileText(const QString &path) { return QString::fromUtf8(readFileBytes(path)); }

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

qint64 bytesReadSoFar()
{
    // /proc/self/io counts every read of every thread; reading it adds its own small size.
    const QList<QByteArray> lines = readFileBytes(QStringLiteral("/proc/self/io")).split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace tarmin::test
