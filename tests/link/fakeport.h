/*
 * Keeps the port's state in a FakeLine that the test shares with the ports made for the link, so
 * counters and recorded frames outlive the ports. A write is recorded and answered within the same
 * call, and the answer waits in unread until it is read or purged. No call waits, so silence is
 * seen at once as a read of 0 bytes.
 */
#pragma once
// A serial port in memory: records what the link writes and answers from a script, so that
// frames and state rules can be checked byte for byte without a terminal.
#include "link/tsprintm.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

namespace tarmin::test {

struct FakeLine {
    // Bytes of every write, in order.
    QList<QByteArray> writes;
    // Counts successful opens; a failed one leaves only openedPath behind.
    int opens = 0;
    int closes = 0;
    bool failOpen = false;
    bool failPurge = false;
    QString openedPath;
    SerialSettings applied;
    SerialTimeouts timeouts;
    // Answer to one write; an empty answer is silence.
    std::function<QByteArray(const QByteArray &written)> respond;
    QByteArray unread;
};

class FakePort final : public SerialPort {
public:
    explicit FakePort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
    bool open(const QString &path) override
    {
        line_->openedPath = path;
        if (line_->failOpen)
            return false;
        ++line_->opens;
        open_ = true;
        return true;
    }
    void close() override
    {
        // A repeated close is not counted, so it cannot hide a port that was left open.
        if (open_)
            ++line_->closes;
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    bool readSettings(SerialSettings &s) override
    {
        // Differs from the expected USB settings in every field, so one the link does not set
        // shows up in applied.
        s = SerialSettings{9600, 7, SerialParity::Odd, 2, false};
        return true;
    }
    bool applySettings(const SerialSettings &s) override
    {
        line_->applied = s;
        return true;
    }
    bool applyTimeouts(const SerialTimeouts &t) override
    {
        line_->timeouts = t;
        return true;
    }
    bool purge() override
    {
        // Pending bytes are dropped even when the purge then reports failure.
        line_->unread.clear();
        return !line_->failPurge;
    }
    bool clearErrors(SerialStatus &) override { return true; }
    SerialWrite write(std::span<const uint8_t> data, int) override
    {
        const QByteArray bytes(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
        line_->writes.append(bytes);
        if (line_->respond)
            line_->unread += line_->respond(bytes);
        return SerialWrite::Done;
    }
    SerialWrite drain(int) override { return SerialWrite::Done; }
    int read(std::span<uint8_t> into, int) override
    {
        const int n = std::min<int>(int(into.size()), int(line_->unread.size()));
        std::memcpy(into.data(), line_->unread.constData(), size_t(n));
        line_->unread.remove(0, n);
        return n;
    }
    int pending() override { return int(line_->unread.size()); }

private:
    std::shared_ptr<FakeLine> line_;
    bool open_ = false;
};

inline void attachFake(TSprintM &link, const std::shared_ptr<FakeLine> &line)
{
    // The pointer is captured by value, so the factory keeps the line alive and each port it makes
    // uses the same one.
    link.portFactory = [line] { return std::make_unique<FakePort>(line); };
}

} // namespace tarmin::test
