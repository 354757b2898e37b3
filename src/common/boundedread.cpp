#include "common/boundedread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace tarmin {

QByteArray readUpTo(QIODevice &from, qint64 limit)
{
    constexpr qint64 kStep = 1 << 16;
    const qint64 first = std::min(limit + 1, std::max(from.bytesAvailable() + 1, kStep));
    QByteArray bytes;
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                break;
            // Doubled as it fills: a pipe's bytes are not copied over and over.
            bytes.resize(qsizetype(got == 0 ? first : std::min(limit + 1, got + std::max(kStep, got))));
        }
        const qint64 n = from.read(bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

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
    QByteArray bytes = readUpTo(f, limit);
    if (f.error() != QFileDevice::NoError)
        return BoundedRead::ReadError;
    if (bytes.size() > limit)
        return BoundedRead::TooLarge;
    out = std::move(bytes);
    return BoundedRead::Ok;
}

namespace {

class Descriptor {
public:
    Descriptor() = default;
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // The descriptor, no longer closed here.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

BoundedRead kindOf(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return BoundedRead::CannotOpen;
    return S_ISREG(info.st_mode) ? BoundedRead::Ok : BoundedRead::NotRegular;
}

// The folder a path lies in for the comparison of real paths: ends in one "/".
QString folderPrefix(const QString &folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'); }

// Reads to the end, the file's own size first and then in steps, never past limit + 1 bytes: a
// file that grows while it is read is refused as one that was too large.
BoundedRead readToEnd(int fd, qint64 size, qint64 limit, QByteArray &out)
{
    constexpr qint64 kStep = 1 << 16;
    QByteArray bytes(qsizetype(std::min(size, limit) + 1), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                return BoundedRead::TooLarge;
            bytes.resize(qsizetype(std::min(got + kStep, limit + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n > 0)
            got += n;
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return BoundedRead::ReadError;
    }
    if (got > limit)
        return BoundedRead::TooLarge;
    bytes.truncate(qsizetype(got));
    out = std::move(bytes);
    return BoundedRead::Ok;
}

// The real path of an open file, as the kernel names it; empty where that cannot be told.
QString openedPath(int fd)
{
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    return n > 0 ? QFile::decodeName(QByteArray(target, qsizetype(n))) : QString();
}

// Opens the regular file at path into fd with the access of `flags` (O_RDONLY by default;
// with O_CREAT a missing file is made); the size it has then goes to size.
BoundedRead openRegular(const QString &path, Descriptor &fd, qint64 &size, int flags = O_RDONLY)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may already act on it.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (errno != ENOENT || !(flags & O_CREAT))
            return BoundedRead::CannotOpen;
    } else if (const BoundedRead kind = kindOf(info); kind != BoundedRead::Ok) {
        return kind;
    }
    // Without waiting: a FIFO put in its place meanwhile is opened at once (or, for writing
    // without a reader, refused) and refused below.
    fd.reset(::open(name.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return BoundedRead::CannotOpen;
    if (::fstat(fd.get(), &info) != 0)
        return BoundedRead::ReadError;
    if (const BoundedRead kind = kindOf(info); kind != BoundedRead::Ok)
        return kind;
    size = qint64(info.st_size);
    return BoundedRead::Ok;
}

// Reads the regular file at path; with `inside`, it must also lie in that folder (a real path
// ending in "/") once opened, so that a link swapped in after the names were checked is caught.
BoundedRead readRegular(const QString &path, qint64 limit, QByteArray &out, const QString &inside)
{
    out.clear();
    Descriptor fd;
    qint64 size = 0;
    if (const BoundedRead opened = openRegular(path, fd, size); opened != BoundedRead::Ok)
        return opened;
    if (size > limit)
        return BoundedRead::TooLarge;
    if (!inside.isEmpty()) {
        const QString real = openedPath(fd.get());
        if (real.isEmpty() || !real.startsWith(inside))
            return BoundedRead::Outside;
    }
    return readToEnd(fd.get(), size, limit, out);
}

} // namespace

BoundedRead readRegularFile(const QString &path, qint64 limit, QByteArray &out) { return readRegular(path, limit, out, QString()); }

BoundedRead openRegularFile(const QString &path, QFile &file, QIODevice::OpenMode mode)
{
    const bool reads = mode & QIODevice::ReadOnly, writes = mode & QIODevice::WriteOnly;
    int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (writes && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    Descriptor fd;
    qint64 size = 0;
    if (const BoundedRead opened = openRegular(path, fd, size, flags); opened != BoundedRead::Ok)
        return opened;
    // Cut only once it is known to be a regular file.
    if ((mode & QIODevice::Truncate) && writes && ::ftruncate(fd.get(), 0) != 0)
        return BoundedRead::ReadError;
    // Reads of a regular file never wait; the flag only kept the open from waiting.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return BoundedRead::ReadError;
    if (!file.open(fd.get(), mode & (QIODevice::ReadWrite | QIODevice::Append), QFileDevice::AutoCloseHandle))
        return BoundedRead::CannotOpen;
    fd.release();
    return BoundedRead::Ok;
}

BoundedRead readFileBeneath(const QString &folder, const QString &name, qint64 limit, QByteArray &out)
{
    out.clear();
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\'))
        || name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return BoundedRead::Outside;
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return BoundedRead::CannotOpen;
    const QString real = QFileInfo(folderPrefix(base) + name).canonicalFilePath();
    if (real.isEmpty())
        return BoundedRead::CannotOpen;
    if (!real.startsWith(folderPrefix(base)))
        return BoundedRead::Outside;
    return readRegular(real, limit, out, folderPrefix(base));
}

QString boundedReadProblem(BoundedRead result, qint64 limit)
{
    switch (result) {
    case BoundedRead::Ok:
        return QString();
    case BoundedRead::CannotOpen:
        return QStringLiteral("The file cannot be opened");
    case BoundedRead::TooLarge:
        return QStringLiteral("The file is larger than %1 bytes").arg(limit);
    case BoundedRead::ReadError:
        return QStringLiteral("The file cannot be read");
    case BoundedRead::NotRegular:
        return QStringLiteral("Not a regular file (a FIFO, a device or a socket is not read)");
    case BoundedRead::Outside:
        return QStringLiteral("The name leads outside the folder it must stay in");
    }
    return QString();
}

QString boundedReadSuffix(BoundedRead result, qint64 limit)
{
    return result == BoundedRead::Ok || result == BoundedRead::CannotOpen ? QString() : QStringLiteral(". ") + boundedReadProblem(result, limit);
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
