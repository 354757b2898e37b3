#include "common/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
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

// ---- New files that a signal must not leave behind ----
//
// A save ended by a signal (a kill, a logout, Ctrl+C) would leave its new file hidden beside
// the target for good. Every new file in the making is noted here, where the signal's handler
// finds it without a lock or an allocation, removes it and lets the signal end the process as
// it would have. The handler is installed only for signals the program leaves at their default.

constexpr int kTrackedParts = 32;
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};
enum PartState : int { kFree, kClaimed, kHeld };

struct TrackedPart {
    std::atomic<int> state{kFree};
    // Changes whenever the name does, so that a handler that read a name being replaced skips it.
    std::atomic<unsigned> generation{0};
    char path[PATH_MAX] = {};
};

TrackedPart gParts[kTrackedParts];

extern "C" void removePartsAndEnd(int sig)
{
    const int saved = errno;
    for (TrackedPart &part : gParts) {
        const unsigned generation = part.generation.load();
        if (part.state.load() != kHeld)
            continue;
        char path[PATH_MAX];
        std::memcpy(path, part.path, sizeof path);
        path[PATH_MAX - 1] = '\0';
        if (part.state.load() == kHeld && part.generation.load() == generation)
            ::unlink(path);
    }
    errno = saved;
    // The handler was reset to the default on entry: once it returns, the signal pending now
    // ends the process as if the handler had never been there.
    ::raise(sig);
}

void installPartRemoval()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int sig : kEndingSignals) {
            struct sigaction current = {};
            if (::sigaction(sig, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction action = {};
            action.sa_handler = &removePartsAndEnd;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(sig, &action, nullptr);
        }
    });
}

// The slot that holds `path`, or -1 when every slot is taken (the save goes on unnoted).
int trackPart(const QByteArray &path)
{
    installPartRemoval();
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kTrackedParts; ++i) {
        TrackedPart &part = gParts[i];
        int expected = kFree;
        if (!part.state.compare_exchange_strong(expected, kClaimed))
            continue;
        std::memcpy(part.path, path.constData(), size_t(path.size()) + 1);
        ++part.generation;
        part.state.store(kHeld);
        return i;
    }
    return -1;
}

void untrackPart(int &slot)
{
    if (slot < 0)
        return;
    ++gParts[slot].generation;
    gParts[slot].state.store(kFree);
    slot = -1;
}

// ---- Names ----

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

// Hidden beside the target and named after it; a target whose own name is near the longest a
// name may be gets the short form, which leaves out the target's name.
QString tempNameBeside(const QString &target, bool shortForm)
{
    const QFileInfo info(target);
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString name = shortForm ? QStringLiteral(".%1.part").arg(suffix) : QStringLiteral(".%1.%2.part").arg(info.fileName(), suffix);
    return info.absoluteDir().filePath(name);
}

// ---- Writing ----

// A reader of a FIFO that went away would end the whole program with SIGPIPE; the save fails
// with "Broken pipe" instead. The signal comes with the EPIPE, or already with a write that the
// reader left half done (which returns what went in), so it is taken whenever this write raised it.
bool brokenPipePending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
}

ssize_t writeWithoutBrokenPipeSignal(int fd, const char *data, size_t size)
{
    sigset_t pipe;
    sigset_t previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    const bool pendingBefore = brokenPipePending();
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (!sigismember(&previous, SIGPIPE) && !pendingBefore && brokenPipePending()) {
        const timespec none = {0, 0};
        while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

// What a sync may answer for a target that keeps nothing to sync (a FIFO, a terminal).
bool nothingToSync(int error) { return error == EINVAL || error == EROFS || error == ENOTSUP || error == EOPNOTSUPP; }

} // namespace

SaveFile::SaveFile(const QString &fileName) : target_(fileName) {}

SaveFile::~SaveFile() { discard(); }

bool SaveFile::open(OpenMode mode)
{
    if (partFd_ >= 0 || direct_ >= 0 || (mode & ReadOnly) || !(mode & WriteOnly))
        return fail(QStringLiteral("A save is opened once, for writing only"));
    failed_ = false;
    finished_ = false;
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
    if (exists && !S_ISREG(existing.st_mode)) {
        if (!openInPlace())
            return false;
    } else {
        if (!createPart(resolved_))
            return false;
        // A file that was there keeps its permissions; a new one gets what the umask leaves.
        if (exists && ::fchmod(partFd_, existing.st_mode & 07777) != 0)
            return failErrno(errno);
    }
    return QIODevice::open(mode | Unbuffered);
}

bool SaveFile::openInPlace()
{
    // A FIFO's open waits for its reader, as a shell's redirection does.
    do
        direct_ = ::open(encoded(resolved_).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (direct_ < 0 && errno == EINTR);
    if (direct_ < 0)
        return failErrno(errno);
    return true;
}

bool SaveFile::createPart(const QString &beside)
{
    bool shortForm = false;
    for (int attempt = 0; attempt < kTempNameAttempts && partFd_ < 0; ++attempt) {
        temp_ = tempNameBeside(beside, shortForm);
        // Read as well: a FIFO or a device takes the bytes from it.
        partFd_ = ::open(encoded(temp_).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (partFd_ < 0 && errno == ENAMETOOLONG && !shortForm) {
            shortForm = true;
            continue;
        }
        if (partFd_ < 0 && errno != EEXIST) {
            temp_.clear();
            return failErrno(errno);
        }
    }
    if (partFd_ < 0) {
        temp_.clear();
        return failErrno(EEXIST);
    }
    tracked_ = trackPart(encoded(temp_));
    return true;
}

QString SaveFile::partFileName()
{
    // The other writer opens its file by name and may read it back: a FIFO or a device cannot
    // be that file, so it writes one in the temporary folder first.
    if (direct_ >= 0 && partFd_ < 0 && !failed_ && isOpen())
        createPart(QDir::temp().filePath(QFileInfo(resolved_).fileName()));
    return temp_;
}

qint64 SaveFile::readData(char *, qint64) { return -1; }

qint64 SaveFile::writeData(const char *data, qint64 size)
{
    if (failed_ || sink() < 0)
        return -1;
    // A block as large as the buffer (a template writer's) goes to the file as it is, after what
    // is gathered: copying it into the buffer first would only copy every byte once more.
    if (size >= kBufferSize)
        return flushBuffer() && writeAll(sink(), data, size) ? size : -1;
    buffer_.append(data, size);
    if (buffer_.size() >= kBufferSize && !flushBuffer())
        return -1;
    return size;
}

bool SaveFile::flushBuffer()
{
    if (!writeAll(sink(), buffer_.constData(), buffer_.size()))
        return false;
    buffer_.clear();
    return true;
}

bool SaveFile::writeAll(int fd, const char *data, qint64 size)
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
        const ssize_t n = fd == direct_ ? writeWithoutBrokenPipeSignal(fd, data + done, size_t(chunk)) : ::write(fd, data + done, size_t(chunk));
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
    if (partFd_ < 0)
        return true;
    struct stat st = {};
    if (::fstat(partFd_, &st) != 0)
        return failErrno(errno);
    const qint64 limit = gDiskFullAt.load();
    if (limit != kNoLimit && st.st_size > limit)
        return failErrno(ENOSPC);
    return true;
}

void SaveFile::failCutShort(const QString &reason)
{
    if (failed_ || partFd_ < 0) {
        fail(reason);
        return;
    }
    struct stat st = {};
    if (::fstat(partFd_, &st) != 0 || ::lseek(partFd_, 0, SEEK_END) < 0) {
        failErrno(errno);
        return;
    }
    written_ = st.st_size;
    const QByteArray block(kBufferSize, '\0');
    if (writeAll(partFd_, block.constData(), block.size()))
        fail(reason);
}

bool SaveFile::finishWriting()
{
    if (finished_)
        return true;
    if (failed_ || sink() < 0) {
        if (!failed_)
            fail(QStringLiteral("The file was not opened"));
        discard();
        return false;
    }
    if (!flushBuffer() || !checkWrittenElsewhere())
        return false;
    if (direct_ < 0) {
        // A file system that accepted the writes may still refuse them when it has to keep them.
        if (::fsync(partFd_) != 0)
            return failErrno(errno);
        const int fd = partFd_;
        partFd_ = -1;
        if (::close(fd) != 0)
            return failErrno(errno);
    }
    finished_ = true;
    return true;
}

bool SaveFile::commit()
{
    if (!finishWriting())
        return false;
    if (direct_ >= 0)
        return commitInPlace();
    if (::rename(encoded(temp_).constData(), encoded(resolved_).constData()) != 0)
        return failErrno(errno);
    temp_.clear();
    untrackPart(tracked_);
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

bool SaveFile::commitInPlace()
{
    if (partFd_ >= 0) {
        if (!copyPartToTarget())
            return false;
        removeTemp();
    }
    if (::fsync(direct_) != 0 && !nothingToSync(errno))
        return failErrno(errno);
    const int fd = direct_;
    direct_ = -1;
    if (::close(fd) != 0)
        return failErrno(errno);
    QIODevice::close();
    return true;
}

bool SaveFile::copyPartToTarget()
{
    QByteArray chunk(kBufferSize, Qt::Uninitialized);
    written_ = 0;
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(partFd_, chunk.data(), size_t(chunk.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failErrno(errno);
        if (n == 0)
            return true;
        if (!writeAll(direct_, chunk.constData(), n))
            return false;
        at += n;
    }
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
    closeTarget();
    return false;
}

bool SaveFile::failErrno(int error) { return fail(systemError(error)); }

void SaveFile::discard()
{
    removeTemp();
    closeTarget();
    if (isOpen())
        QIODevice::close();
}

void SaveFile::removeTemp()
{
    if (partFd_ >= 0) {
        ::close(partFd_);
        partFd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(encoded(temp_).constData());
        temp_.clear();
    }
    untrackPart(tracked_);
    buffer_.clear();
}

void SaveFile::closeTarget()
{
    if (direct_ >= 0) {
        ::close(direct_);
        direct_ = -1;
    }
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

bool CommitTogether(const std::vector<SaveFile *> &saves, QString &error)
{
    const auto fails = [&](SaveFile *failed) {
        error = failed->failureMessage();
        for (SaveFile *save : saves)
            save->cancelWriting();
        return false;
    };
    for (SaveFile *save : saves)
        if (!save->finishWriting())
            return fails(save);
    for (SaveFile *save : saves)
        if (!save->commit())
            return fails(save);
    return true;
}

ScopedDiskFull::ScopedDiskFull(qint64 bytes) { gDiskFullAt.store(bytes); }

ScopedDiskFull::~ScopedDiskFull() { gDiskFullAt.store(kNoLimit); }

} // namespace tarmin
