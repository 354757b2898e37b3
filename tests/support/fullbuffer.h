#pragma once
// A file in memory that fills up as a disk does: bytes go in up to a chosen total, the write
// that reaches it takes what still fits and the next one fails with the system's words. Reads
// can be made to fail too, as a disk that went bad.
#include <QBuffer>

#include <limits>

namespace tarmin::test {

class FullBuffer : public QBuffer {
public:
    // No byte beyond Room goes in; Room < 0 leaves it unbounded.
    explicit FullBuffer(qint64 Room = -1) : room_(Room) {}
    void SetRoom(qint64 Room) { room_ = Room; }
    void FailReads(bool Fail) { failReads_ = Fail; }
    // Bytes taken by every write so far, those that were given back included.
    qint64 Taken() const { return taken_; }

protected:
    qint64 writeData(const char *Data, qint64 Size) override
    {
        const qint64 left = room_ < 0 ? std::numeric_limits<qint64>::max() : std::max<qint64>(0, room_ - pos());
        if (left == 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 n = QBuffer::writeData(Data, std::min(Size, left));
        taken_ += std::max<qint64>(n, 0);
        return n;
    }
    qint64 readData(char *Data, qint64 Size) override
    {
        if (failReads_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        return QBuffer::readData(Data, Size);
    }

private:
    qint64 room_;
    qint64 taken_ = 0;
    bool failReads_ = false;
};

} // namespace tarmin::test
