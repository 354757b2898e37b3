/*
 * Opens a pseudo-terminal and runs a thread that cuts the incoming bytes into units of the
 * device's size, hands each unit to the device and writes the answer back. start() prepares the
 * descriptors and a wake pipe before the thread begins, and run() then polls the terminal and the
 * pipe together. stop() sets a flag, writes a byte to the pipe and joins the thread before it
 * closes the descriptors, so the thread is not left using closed ones. The flags and the gap time
 * are atomic because both threads touch them.
 */
#include "sim/ptyserver.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tarmin::sim {

PtyServer::PtyServer(Device &device) : device_(device) {}

PtyServer::~PtyServer() { stop(); }

QString PtyServer::portName() const { return QStringLiteral("(") + slavePath_ + QStringLiteral(")Simulated control unit"); }

bool PtyServer::start(QString *error)
{
    // Builds the text before closing anything, since the close calls may change errno. Whatever
    // was opened so far is closed again.
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        closeAll();
        return false;
    };
    if (serving_)
        return true;
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
    slavePath_ = QFile::decodeName(name);
    // The terminal carries bytes unchanged.
    termios t;
    if (tcgetattr(master_, &t) == 0) {
        // Outside raw mode the terminal would echo input, translate line ends and hold bytes back
        // until a newline.
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
    // With one slave descriptor held here, the link can close and reopen the terminal without
    // reads on the master failing with EIO.
    slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeep_ < 0)
        return fail("open terminal");
    if (tcgetattr(slaveKeep_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slaveKeep_, TCSANOW, &t);
    }
    int flags = fcntl(master_, F_GETFL);
    // A full terminal then makes write return EAGAIN instead of blocking, and run() can look at
    // stopping_ between attempts.
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");
    // Cleared before the thread starts, or run() would return at once after an earlier stop().
    stopping_ = false;
    serving_ = true;
    thread_ = std::thread([this] { run(); });
    return true;
}

// May be called again, as the destructor does after an explicit stop(): the descriptors are then
// -1 and there is no thread to join.
void PtyServer::stop()
{
    stopping_ = true;
    // The flag is set before the byte is written, so a woken thread finds it set. Nobody reads the
    // byte, so later polls on the pipe wake at once too.
    if (wake_[1] >= 0) {
        const char c = 's';
        [[maybe_unused]] ssize_t k = ::write(wake_[1], &c, 1);
    }
    if (thread_.joinable())
        thread_.join();
    closeAll();
    serving_ = false;
}

void PtyServer::hangup()
{
    stopping_ = true;
    const char c = 'h';
    if (wake_[1] >= 0) {
        [[maybe_unused]] ssize_t k = ::write(wake_[1], &c, 1);
    }
    // A thread cannot join itself, so the join is skipped when the call comes from the serving
    // thread.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
    closeAll();
    serving_ = false;
}

void PtyServer::closeAll()
{
    for (int *fd : {&master_, &slaveKeep_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PtyServer::run()
{
    using Clock = std::chrono::steady_clock;
    QByteArray pending;
    auto lastByte = Clock::now();

    // Waits up to ms, waking early when asked to stop. Returns false when stopping.
    auto pause = [&](int ms) {
        if (ms <= 0)
            return !stopping_;
        // Waits on the pipe instead of sleeping, so stop() cuts even a long reply delay short.
        pollfd p{wake_[0], POLLIN, 0};
        ::poll(&p, 1, ms);
        return !stopping_;
    };

    while (!stopping_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // With nothing pending there is no gap to time, so the poll waits without limit; with part
        // of a unit it wakes after the gap to drop it.
        const int timeout = pending.isEmpty() ? -1 : gapMs_.load();
        const int r = ::poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (stopping_)
            break;
        if (r == 0) {
            // Silence after part of a request: what came is not a request.
            if (!pending.isEmpty() && Clock::now() - lastByte >= std::chrono::milliseconds(gapMs_.load()))
                pending.clear();
            continue;
        }
        if (!(fds[0].revents & POLLIN)) {
            if (fds[0].revents & (POLLERR | POLLNVAL))
                break;
            continue;
        }
        char buf[512];
        const ssize_t k = ::read(master_, buf, sizeof buf);
        if (k <= 0) {
            if (k < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // EIO: nobody has the terminal open; nothing to serve until someone does.
            if (!pause(5))
                break;
            continue;
        }
        const auto now = Clock::now();
        // The gap is checked on arrival as well, since new bytes can come before the timeout
        // branch has run. With a gap of 100 ms, 10 bytes followed 120 ms later by 39 leave just
        // the 39.
        if (!pending.isEmpty() && now - lastByte >= std::chrono::milliseconds(gapMs_.load()))
            pending.clear();
        lastByte = now;
        pending.append(buf, k);
        const int unit = device_.unitSize();
        // One read may carry several units or a part of one: with a unit of 39, 50 bytes make one
        // request and leave 11 pending.
        while (pending.size() >= unit) {
            const QByteArray one = pending.left(unit);
            pending.remove(0, unit);
            const Reply reply = device_.handle(one);
            if (reply.delayMs > 0 && !pause(reply.delayMs))
                break;
            if (reply.hangup) {
                // The device goes away in the middle of the exchange.
                serving_ = false;
                ::close(master_);
                master_ = -1;
                ::close(slaveKeep_);
                slaveKeep_ = -1;
                return;
            }
            const char *p = reply.bytes.constData();
            qsizetype left = reply.bytes.size();
            // A write may take only part of the answer, so the pointer and the rest move on by
            // what was taken. When the terminal is full, it waits up to 10 ms and tests stopping_
            // again.
            while (left > 0 && !stopping_) {
                const ssize_t w = ::write(master_, p, size_t(left));
                if (w > 0) {
                    p += w;
                    left -= w;
                } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                    pollfd o{master_, POLLOUT, 0};
                    ::poll(&o, 1, 10);
                } else {
                    break;
                }
            }
        }
    }
    serving_ = false;
}

} // namespace tarmin::sim
