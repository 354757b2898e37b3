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
// The bytes of a container of 8-bit values (std::array, std::vector).
inline QByteArray bytesOf(const auto &array)
{
    return QByteArray(reinterpret_cast<const char *>(array.data()), qsizetype(array.size()));
}
// The bytes this test process has read through system calls so far, as the kernel counts them:
// what reading a hostile file cost, as work rather than time. -1 when the count is not kept.
qint64 bytesReadSoFar();
// What a reader that refuses a hostile file (a hundred megabytes and more, or a device without
// end) may read of it: the program's readers stop at limits of a few megabytes at most.
constexpr qint64 kHostileReadLimitBytes = 16 * 1024 * 1024;

} // namespace tarmin::test
