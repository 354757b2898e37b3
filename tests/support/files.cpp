#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

QString makeDeviceNode(const QString &folder, DeviceNode which)
{
    // The kernel's numbers of the memory devices null and full.
    constexpr unsigned kMemoryMajor = 1;
    const unsigned minor = which == DeviceNode::Null ? 3 : 7;
    const QString path = QDir(folder).filePath(which == DeviceNode::Null ? QStringLiteral("null") : QStringLiteral("full"));
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(kMemoryMajor, minor)) != 0)
        return {};
    return path;
}

FifoReader::FifoReader(const QString &path, qint64 readAtMost) : path_(path)
{
    // The FIFO itself, held until the reader has it, so that a reader still waiting can be let go
    // of even once the FIFO's name is another file's.
    held_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_ = std::thread([this, readAtMost] {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
        {
            // Held no longer: a reader that goes away must leave the FIFO without one.
            const std::lock_guard lock(heldLock_);
            if (held_ >= 0)
                ::close(held_);
            held_ = -1;
        }
        char chunk[4096];
        while (fd >= 0 && (readAtMost < 0 || bytes_.size() < readAtMost)) {
            const qint64 want = readAtMost < 0 ? qint64(sizeof chunk) : std::min<qint64>(sizeof chunk, readAtMost - bytes_.size());
            const ssize_t n = ::read(fd, chunk, size_t(want));
            if (n <= 0)
                break;
            bytes_.append(chunk, qsizetype(n));
        }
        if (fd >= 0)
            ::close(fd);
        done_ = true;
    });
}

FifoReader::~FifoReader() { take(); }

QByteArray FifoReader::take()
{
    if (!thread_.joinable())
        return bytes_;
    // A reader still waiting in its open gets a writer that closes at once, and so its end.
    while (!done_) {
        {
            const std::lock_guard lock(heldLock_);
            if (held_ >= 0) {
                const int fd = ::open(("/proc/self/fd/" + QByteArray::number(held_)).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    thread_.join();
    return bytes_;
}

} // namespace tarmin::test
