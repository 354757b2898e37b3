#include "common/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarmin {

namespace {

// Small writes (a text stream, an XML writer) are gathered into calls of this size.
constexpr qsizetype kBufferSize = 64 * 1024;
constexpr int kTempNameAttempts = 64;
constexpr mode_t kNewFileMode = 0666; // the umask takes off what the user does not want
constexpr qint64 kNoLimit = -1;

std::atomic<qint64> gDiskFullAt{kNoLimit};

QString systemError(int error) { return QString::fromStdString(std::generic_category().message(error)); }

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

// The file a save writes: the end of a chain of symbolic links, so that saving through a link
// replaces what it points to and keeps the link.
QString resolvedTarget(const QString &target)
{
    const QFileInfo info(target);
    if (!info.isSymLink())
        return target;
    const QString end = info.canonicalFilePath();
    return end.isEmpty() ? info.symLinkTarget() : end;
}

QString tempNameBeside(const QString &target)
{
    const QFileInfo info(target);
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
    return info.absoluteDir().filePath(QStringLiteral(".%1.%2.part").arg(info.fileName(), suffix));
}

} // namespace

SaveFile::SaveFile(const QString &fileName) : target_(fileName) {}

SaveFile::~SaveFile() { discard(); }

bool SaveFile::open(OpenMode mode)
{
    if (fd_ >= 0 || (mode & ReadOnly) || !(mode & WriteOnly))
        return fail(QStringLiteral("A save is opened once, for writing only"));
    failed_ = false;
    written_ = 0;
    buffer_.clear();
    resolved_ = resolvedTarget(target_);
    struct stat existing = {};
    const bool exists = ::stat(encoded(resolved_).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failErrno(EISDIR);
    // Permission as the effective user has it, as for the open that follows.
    if (exists && ::faccessat(AT_FDCWD, encoded(resolved_).constData(), W_OK, AT_EACCESS) != 0)
        return fail(QStringLiteral("Existing file %1 is not writable").arg(QDir::toNativeSeparators(resolved_)));
    for (int attempt = 0; attempt < kTempNameAttempts && fd_ < 0; ++attempt) {
        temp_ = tempNameBeside(resolved_);
        fd_ = ::open(encoded(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd_ < 0 && errno != EEXIST) {
            temp_.clear();
            return failErrno(errno);
        }
    }
    if (fd_ < 0) {
        temp_.clear();
        return failErrno(EEXIST);
    }
    // A file that was there keeps its permissions; a new one gets what the umask leaves.
    if (exists && ::fchmod(fd_, existing.st_mode & 07777) != 0)
        return failErrno(errno);
    return QIODevice::open(mode | Unbuffered);
}

qint64 SaveFile::readData(char *, qint64) { return -1; }

qint64 SaveFile::writeData(const char *data, qint64 size)
{
    if (failed_ || fd_ < 0)
        return -1;
    buffer_.append(data, size);
    if (buffer_.size() >= kBufferSize && !flushBuffer())
        return -1;
    return size;
}

bool SaveFile::flushBuffer()
{
    if (!writeAll(buffer_.constData(), buffer_.size()))
        return false;
    buffer_.clear();
    return true;
}

bool SaveFile::writeAll(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        qint64 chunk = size - done;
        const qint64 limit = gDiskFullAt.load();
        if (limit != kNoLimit) {
            if (written_ >= limit)
                return failErrno(ENOSPC);
            chunk = std::min(chunk, limit - written_);
        }
        const ssize_t n = ::write(fd_, data + done, size_t(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failErrno(n < 0 ? errno : EIO);
        done += n;
        written_ += n;
    }
    return true;
}

// Another writer's bytes in the part file went past the test seam's full disk: they could not
// have been written.
bool SaveFile::checkWrittenElsewhere()
{
    struct stat st = {};
    if (::fstat(fd_, &st) != 0)
        return failErrno(errno);
    const qint64 limit = gDiskFullAt.load();
    if (limit != kNoLimit && st.st_size > limit)
        return failErrno(ENOSPC);
    return true;
}

void SaveFile::failCutShort(const QString &reason)
{
    if (failed_ || fd_ < 0) {
        fail(reason);
        return;
    }
    struct stat st = {};
    if (::fstat(fd_, &st) != 0 || ::lseek(fd_, 0, SEEK_END) < 0) {
        failErrno(errno);
        return;
    }
    written_ = st.st_size;
    const QByteArray block(kBufferSize, '\0');
    if (writeAll(block.constData(), block.size()))
        fail(reason);
}

bool SaveFile::commit()
{
    if (failed_ || fd_ < 0) {
        if (!failed_)
            fail(QStringLiteral("The file was not opened"));
        discard();
        return false;
    }
    if (!flushBuffer() || !checkWrittenElsewhere())
        return false;
    // A file system that accepted the writes may still refuse them when it has to keep them.
    if (::fsync(fd_) != 0)
        return failErrno(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return failErrno(errno);
    if (::rename(encoded(temp_).constData(), encoded(resolved_).constData()) != 0)
        return failErrno(errno);
    temp_.clear();
    // The new name is kept only once the folder is synced; a folder that cannot be synced
    // (some network file systems) has already taken the name.
    const int dir = ::open(encoded(QFileInfo(resolved_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    QIODevice::close();
    return true;
}

void SaveFile::cancelWriting() { discard(); }

QString SaveFile::failureMessage() const
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(target_), errorString());
}

bool SaveFile::fail(const QString &reason)
{
    // The first reason is the one that counts: what follows is a consequence.
    if (!failed_)
        setErrorString(reason);
    failed_ = true;
    // Later writes fail quietly; the device stays open until the caller commits or cancels.
    removeTemp();
    return false;
}

bool SaveFile::failErrno(int error) { return fail(systemError(error)); }

void SaveFile::discard()
{
    removeTemp();
    if (isOpen())
        QIODevice::close();
}

void SaveFile::removeTemp()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(encoded(temp_).constData());
        temp_.clear();
    }
    buffer_.clear();
}

bool SaveBytes(const QString &fileName, const QByteArray &bytes, QString *error)
{
    SaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.failureMessage();
    return false;
}

ScopedDiskFull::ScopedDiskFull(qint64 bytes) { gDiskFullAt.store(bytes); }

ScopedDiskFull::~ScopedDiskFull() { gDiskFullAt.store(kNoLimit); }

} // namespace tarmin
