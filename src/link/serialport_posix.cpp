/*
 * Drives one serial line through a non-blocking descriptor: reads and writes return at once, and
 * the waiting is done by poll() or short sleeps measured against a steady-clock deadline. A caller
 * opens the port, reads its settings, applies changed ones, sets the time-outs and then exchanges
 * bytes. The settings read are the base for those applied, so applying before reading fails. The
 * descriptor, the last known attributes and the time-outs are the state the methods share, and a
 * closed port answers transfers with a failure result.
 */
#include "link/serialport.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tarmin {
namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline)
{
    // The cast drops fractions, so less than a whole millisecond left already counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, INT_MAX));
}

// The driver's total time-out for `count` bytes, bounded by the caller's wait.
int totalWait(int multiplierMs, int constantMs, int count, int waitMs)
{
    // With both terms disabled only the caller's wait counts.
    if (multiplierMs <= 0 && constantMs <= 0)
        return waitMs;
    // Computed in 64 bits, since multiplier times count can exceed an int. With multiplier 1,
    // constant 500, 100 bytes and a wait of 2000 the result is 600; with 500 and 1000 the sum is
    // 51000 and the wait of 2000 wins.
    const long long total = (long long)std::max(multiplierMs, 0) * count + std::max(constantMs, 0);
    return int(std::min<long long>(total, waitMs));
}

// On false, speed is left unset and must not be used.
bool speedOf(int baud, speed_t &speed)
{
    switch (baud) {
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    case 230400: speed = B230400; return true;
    default: return false;
    }
}

// A speed outside the table reads as 0, which speedOf() refuses, so a caller has to choose a rate
// before applying such settings.
int baudOf(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

class PosixSerialPort final : public SerialPort {
public:
    // Dropping the object is enough to release the line; the class is final, so this call cannot
    // miss an override.
    ~PosixSerialPort() override { close(); }

    bool open(const QString &devicePath) override
    {
        // Opening again first releases the port held so far, even if the new path then fails.
        close();
        if (devicePath.isEmpty())
            return false;
        const QByteArray path = QFile::encodeName(devicePath);
        int fd;
        do
            fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return false;
        // Exclusive: a second program (or a second request) must not share the line.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            // The lock goes with the descriptor, and fd_ is still -1 here, so the object stays
            // closed.
            return false;
        }
        ::ioctl(fd, TIOCEXCL);
        // Stored only once the lock is held; until then the other methods see a closed port.
        fd_ = fd;
        return true;
    }

    void close() override
    {
        if (fd_ < 0)
            return;
        // The exclusive mode belongs to the terminal, not to our descriptor: drop it so that
        // the next request can open the port again.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        // Attributes belong to one opening: after the next open(), readSettings() must run before
        // applySettings().
        haveAttr_ = false;
    }

    bool isOpen() const override { return fd_ >= 0; }

    bool readSettings(SerialSettings &s) override
    {
        // The whole attribute set is kept, not just the fields reported, because applySettings()
        // changes a copy of it.
        if (fd_ < 0 || ::tcgetattr(fd_, &attr_) != 0)
            return false;
        haveAttr_ = true;
        s.baudRate = baudOf(cfgetospeed(&attr_));
        s.dataBits = (attr_.c_cflag & CSIZE) == CS7 ? 7 : (attr_.c_cflag & CSIZE) == CS6 ? 6 : (attr_.c_cflag & CSIZE) == CS5 ? 5 : 8;
        s.parity = !(attr_.c_cflag & PARENB) ? SerialParity::None : (attr_.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
        s.stopBits = (attr_.c_cflag & CSTOPB) ? 2 : 1;
        s.parityCheck = (attr_.c_iflag & INPCK) != 0;
        return true;
    }

    bool applySettings(const SerialSettings &s) override
    {
        if (fd_ < 0 || !haveAttr_)
            return false;
        speed_t speed;
        if (!speedOf(s.baudRate, speed))
            return false;
        // Work on a copy, so that a failure below leaves attr_ as it was.
        termios t = attr_;
        // Binary transfer: no line editing, no translation, no flow control, no signals.
        t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
        t.c_oflag &= ~tcflag_t(OPOST);
        t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        // Clear the size, parity and stop bits first: they are OR-ed in below, and leftovers of
        // the old setting would mix with the new one.
        t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        // CREAD turns the receiver on; CLOCAL makes the driver ignore the carrier line, which a
        // three-wire cable does not drive.
        t.c_cflag |= CREAD | CLOCAL;
        switch (s.dataBits) {
        case 5: t.c_cflag |= CS5; break;
        case 6: t.c_cflag |= CS6; break;
        case 7: t.c_cflag |= CS7; break;
        default: t.c_cflag |= CS8; break;
        }
        if (s.parity != SerialParity::None)
            t.c_cflag |= PARENB | (s.parity == SerialParity::Odd ? PARODD : 0);
        if (s.stopBits == 2)
            t.c_cflag |= CSTOPB;
        if (s.parityCheck)
            t.c_iflag |= INPCK;
        else
            t.c_iflag &= ~tcflag_t(INPCK);
        // With both at 0 a read returns what is there without waiting; read() does its own timing
        // with poll().
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0)
            return false;
        if (::tcsetattr(fd_, TCSANOW, &t) != 0)
            return false;
        // Later calls build on what was set last, not on the state found at opening.
        attr_ = t;
        // DTR and RTS stay low; a pseudo-terminal has no modem lines, which is fine.
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIC, &lines);
        return true;
    }

    bool applyTimeouts(const SerialTimeouts &timeouts) override
    {
        if (fd_ < 0)
            return false;
        // Only stored here; read() and write() work out their deadlines from it on each call.
        timeouts_ = timeouts;
        return true;
    }

    bool purge() override { return fd_ >= 0 && ::tcflush(fd_, TCIOFLUSH) == 0; }

    bool clearErrors(SerialStatus &status) override
    {
        if (fd_ < 0)
            return false;
        int in = 0, out = 0;
        // The input count is required, while a driver that cannot report its output queue just
        // gives 0.
        if (::ioctl(fd_, FIONREAD, &in) != 0)
            return false;
        if (::ioctl(fd_, TIOCOUTQ, &out) != 0)
            out = 0;
        status.inQueue = in;
        status.outQueue = out;
        return true;
    }

    SerialWrite write(std::span<const uint8_t> bytes, int waitMs) override
    {
        if (fd_ < 0)
            return SerialWrite::Failed;
        const int count = int(bytes.size());
        const auto deadline = Clock::now() + std::chrono::milliseconds(
            totalWait(timeouts_.writeMultiplierMs, timeouts_.writeConstantMs, count, waitMs));
        int sent = 0;
        while (sent < count) {
            const std::span<const uint8_t> rest = bytes.subspan(size_t(sent));
            // The driver may take only part of the data, so the loop goes on from the first byte
            // not yet accepted. Trying before looking at the clock gives even a wait of 0 one
            // attempt.
            const ssize_t k = ::write(fd_, rest.data(), rest.size());
            if (k > 0) {
                sent += int(k);
                continue;
            }
            if (k < 0 && errno == EINTR)
                continue;
            // A full output queue is no error; it leads to the wait below.
            if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return SerialWrite::Failed;
            const int left = msUntil(deadline);
            if (left == 0) {
                // Nothing may stay outstanding: drop what the driver still holds.
                ::tcflush(fd_, TCOFLUSH);
                return SerialWrite::TimedOut;
            }
            pollfd p{fd_, POLLOUT, 0};
            // An expired or interrupted poll falls through to another write attempt, and the
            // deadline check ends the loop.
            const int r = ::poll(&p, 1, left);
            if (r < 0 && errno != EINTR)
                return SerialWrite::Failed;
            if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                return SerialWrite::Failed;
        }
        return SerialWrite::Done;
    }

    SerialWrite drain(int waitMs) override
    {
        if (fd_ < 0)
            return SerialWrite::Failed;
        // The write time-outs play no part here, only the caller's wait.
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        int nap = 20;
        for (;;) {
            int out = 0;
            // A driver that cannot report its queue is treated as having sent everything.
            if (::ioctl(fd_, TIOCOUTQ, &out) != 0 || out <= 0)
                return SerialWrite::Done;
            if (msUntil(deadline) == 0) {
                // Nothing may stay outstanding: drop what the driver still holds.
                ::tcflush(fd_, TCOFLUSH);
                return SerialWrite::TimedOut;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(nap));
            // Short naps first, for small frames, then longer ones to spare the processor: 20, 40,
            // 80 and so on to 640, then 1000 microseconds.
            nap = std::min(nap * 2, 1000);
        }
    }

    // Silence is not a failure: a time-out returns the bytes received so far, possibly 0, and the
    // caller compares that with what it expected. A failure returns -1 even if some bytes have
    // already been stored.
    int read(std::span<uint8_t> into, int waitMs) override
    {
        if (fd_ < 0)
            return -1;
        const int count = int(into.size());
        const auto deadline = Clock::now() + std::chrono::milliseconds(
            totalWait(timeouts_.readMultiplierMs, timeouts_.readConstantMs, count, waitMs));
        auto last = Clock::now();
        int got = 0;
        while (got < count) {
            int left = msUntil(deadline);
            // The gap limit starts with the first byte; until then only the total deadline
            // applies, so a slow answer is not cut off by the interval.
            if (got > 0 && timeouts_.readIntervalMs > 0)
                left = std::min(left, msUntil(last + std::chrono::milliseconds(timeouts_.readIntervalMs)));
            // A last non-blocking look, so that bytes already there are never missed.
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, left);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (r == 0) {
                // Only a poll with no time left ends the read. One that waited goes round again,
                // finds the remainder at 0 and looks once more.
                if (left == 0)
                    break;
                continue;
            }
            // Checked before the hang-up flags, so that bytes buffered before the far end went
            // away are still delivered.
            if (p.revents & POLLIN) {
                const std::span<uint8_t> rest = into.subspan(size_t(got));
                const ssize_t k = ::read(fd_, rest.data(), rest.size());
                if (k > 0) {
                    got += int(k);
                    last = Clock::now();
                    continue;
                }
                if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                    continue;
                return -1; // end of file or error: the other side is gone
            }
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                return -1;
        }
        return got;
    }

    int pending() override
    {
        int in = 0;
        // A caller can use this after read() to detect bytes beyond the expected frame.
        if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &in) != 0)
            return -1;
        return in;
    }

private:
    // -1 means closed; otherwise this object owns the descriptor.
    int fd_ = -1;
    // The attributes last read or successfully applied, valid only while haveAttr_ is true.
    termios attr_{};
    bool haveAttr_ = false;
    SerialTimeouts timeouts_;
};

} // namespace

// The port comes back closed, with all time-outs disabled until applyTimeouts() is called.
std::unique_ptr<SerialPort> createPosixSerialPort() { return std::make_unique<PosixSerialPort>(); }

} // namespace tarmin
