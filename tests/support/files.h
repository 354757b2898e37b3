#pragma once
// Reading and writing whole files in tests.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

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

// The machine's null and full devices, as nodes of their own in `folder` so that a test never
// touches the machine's (making one needs root); empty when it cannot be made.
enum class DeviceNode { Null, Full };
QString makeDeviceNode(const QString &folder, DeviceNode which);

// The other end of a FIFO: a thread of its own opens it for reading and reads what its writer
// writes until the writer closes it, or only the first `readAtMost` bytes before it closes its
// end itself (a reader that goes away).
class FifoReader {
public:
    explicit FifoReader(const QString &path, qint64 readAtMost = -1);
    ~FifoReader();
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;
    // What it read, once the writer is done; a reader whose writer never came is let go.
    QByteArray take();

private:
    QString path_;
    std::mutex heldLock_;
    int held_ = -1;
    QByteArray bytes_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace tarmin::test
