#include "link/requests.h"

#include <QCoreApplication>

#include <cstring>

namespace tarmin {
namespace {

void processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

enum class Refusal { Fails, IsAnswer };

// One request from open to close. Every way out closes the port and frees the link, unless the
// port could not be taken at all (then the link is left as it was found).
class Request {
public:
    explicit Request(TSprintM &link) : link_(link) {}
    ~Request()
    {
        if (open_) {
            if (progressUsed_ && link_.progress)
                link_.progress->setPosition(0);
            ClosePort(link_);
        }
    }
    Request(const Request &) = delete;
    Request &operator=(const Request &) = delete;

    bool begin()
    {
        if (!link_.connected)
            return false;
        if (OpenPort(link_) != 1)
            return false;
        open_ = true;
        return link_.portHandle->purge();
    }

    // Fills bytes 0-4 of the frame; bytes not named keep what the last exchange left.
    void head(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
    {
        link_.frame[0] = b0;
        link_.frame[1] = b1;
        link_.frame[2] = b2;
        link_.frame[3] = b3;
        link_.frame[4] = b4;
    }
    uint8_t *data() { return link_.frame + kFrameData; }
    void zeroData() { std::memset(data(), 0, kFrameDataSize); }
    void setData(const uint8_t *from) { std::memcpy(data(), from, kFrameDataSize); }

    // Seals, sends and checks one frame.
    bool exchange(Refusal refusal = Refusal::Fails, bool keyed = true)
    {
        SealFrame(link_, keyed);
        SerialPort &port = *link_.portHandle;
        if (!port.purge())
            return false;
        bool ok;
        if (link_.linkType == 0) {
            ok = TransceiveUsb(link_) == 1;
        } else {
            ok = TransceiveRs485(link_) == 1;
            // The failed try may have left part of a reply behind; drop it before the second.
            if (!ok)
                ok = port.purge() && TransceiveRs485(link_) == 1;
        }
        if (!ok)
            return false;
        return refusal == Refusal::IsAnswer || link_.frame[4] != kRefused;
    }

    void progressStart(int maximum)
    {
        progressUsed_ = true;
        if (link_.progress) {
            link_.progress->setMaximum(maximum);
            link_.progress->setPosition(0);
        }
    }
    void progressStep()
    {
        if (link_.progress)
            link_.progress->step();
    }

private:
    TSprintM &link_;
    bool open_ = false;
    bool progressUsed_ = false;
};

int result(bool ok) { return ok ? 1 : 2; }

// A control-unit register read of 32 bytes from table t.
int readRegister(TSprintM &link, uint8_t b1, uint8_t table, uint8_t *destination)
{
    if (!destination)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(0xFF, b1, 0, table, 0xE0);
    if (!r.exchange())
        return 2;
    std::memcpy(destination, r.data(), kFrameDataSize);
    return 1;
}

// A control-unit command with 32 bytes of data.
int command(TSprintM &link, uint8_t b1, uint8_t b2, uint8_t b3, const uint8_t *source, Refusal refusal = Refusal::Fails)
{
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(0x7F, b1, b2, b3, 0xE0);
    if (source)
        r.setData(source);
    else
        r.zeroData();
    return result(r.exchange(refusal));
}

bool bufferHolds(const TSprintM &link, size_t bytes) { return link.transferBuffer && link.transferLength >= bytes; }

int readMemory(TSprintM &link, int blocks, uint8_t space, bool addressHigh)
{
    if (!link.connected || !bufferHolds(link, size_t(blocks) * 32))
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    processEvents();
    r.progressStart(blocks - 1);
    for (int i = 0; i < blocks; ++i) {
        const uint32_t a = uint32_t(i) * 32;
        r.progressStep();
        r.head(0xFF, uint8_t(a), uint8_t(a >> 8), addressHigh ? uint8_t(a >> 16) : link.frame[3], space);
        processEvents();
        if (!r.exchange())
            return 2;
        processEvents();
        std::memcpy(link.transferBuffer + a, r.data(), kFrameDataSize);
    }
    return 1;
}

int readRecords(TSprintM &link, uint8_t cmd, int records, int recordSize, uint8_t *buffer)
{
    if (!buffer)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.progressStart(records);
    for (int i = 0; i < records; ++i) {
        r.progressStep();
        r.head(0x7F, cmd, uint8_t(i), uint8_t(i >> 8), 0xC0);
        r.zeroData();
        if (!r.exchange())
            return 2;
        processEvents();
        std::memcpy(buffer + size_t(i) * recordSize, r.data(), size_t(recordSize));
    }
    return 1;
}

} // namespace

int ReadConfigMemory(TSprintM &link) { return readMemory(link, kConfigMemoryBlocks, 0x20, false); }

int ReadLogicMemory(TSprintM &link) { return readMemory(link, kLogicMemoryBlocks, 0x60, true); }

int WriteConfigMemory(TSprintM &link, uint16_t length)
{
    // A buffer that cannot hold the blocks fails before the device is told to expect them.
    if (length < 32736 && !bufferHolds(link, size_t(length / 32 + 1) * 32))
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(0x7F, 0x01, link.frame[2], link.frame[3], 0xC0);
    if (!r.exchange())
        return 2;
    if (length >= 32736)
        return 2;
    const int last = length / 32;
    r.progressStart(last);
    for (int i = 0; i <= last; ++i) {
        const uint32_t a = uint32_t(i) * 32;
        r.head(0x7F, uint8_t(a), uint8_t(a >> 8), link.frame[3], 0x20);
        r.setData(link.transferBuffer + a);
        processEvents();
        if (!r.exchange())
            return 2;
        r.progressStep();
        processEvents();
    }
    return 1;
}

int WriteLogicMemory(TSprintM &link, uint32_t length)
{
    // Counted wide: a 16-bit count would wrap for huge lengths and pass the limit.
    const uint64_t n = uint64_t(length) / 32 + 1;
    if (n < 4096 && !bufferHolds(link, size_t(n) * 32))
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(0x7F, 0x02, link.frame[2], link.frame[3], 0xC0);
    if (!r.exchange())
        return 2;
    if (n >= 4096)
        return 2;
    r.progressStart(int(n) - 1);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = i * 32;
        r.head(0x7F, uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), 0x60);
        r.setData(link.transferBuffer + a);
        processEvents();
        if (!r.exchange())
            return 2;
        r.progressStep();
        processEvents();
    }
    r.head(0x7F, 0x03, link.frame[2], link.frame[3], 0xC0);
    r.data()[0] = r.data()[1] = r.data()[2] = 0;
    return result(r.exchange());
}

int ReadStatusTable(TSprintM &link, uint8_t table, uint8_t *buffer, uint8_t count)
{
    if (!buffer)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    const int full = count / 32;
    const int rest = count % 32;
    r.progressStart(full + (rest > 0 ? 1 : 0));
    for (int k = 0; k <= full; ++k) {
        const int size = k < full ? 32 : rest;
        if (size == 0)
            break;
        r.progressStep();
        if (k < full)
            r.head(0xFF, uint8_t(32 * k), 32, table, 0xE0);
        else
            r.head(0xFF, uint8_t(32 * k), uint8_t(rest), table, uint8_t(0xC0 | rest));
        processEvents();
        if (!r.exchange())
            return 2;
        processEvents();
        std::memcpy(buffer + 32 * k, r.data(), size_t(size));
    }
    return 1;
}

int ReadUnitSetting(TSprintM &link, uint8_t setting, uint8_t *destination)
{
    return readRegister(link, setting, 0x04, destination);
}

int WriteUnitSetting(TSprintM &link, uint8_t setting, const uint8_t *source)
{
    if (!source)
        return 2;
    return command(link, 0x07, 0, setting, source);
}

int ReadNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length, uint8_t *destination)
{
    if (node == 0 || !destination)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(uint8_t(node | 0x80), uint8_t(index), uint8_t(index >> 8), subindex, length);
    if (!r.exchange(Refusal::IsAnswer))
        return 2;
    std::memcpy(destination, r.data(), kFrameDataSize);
    return 1;
}

int WriteNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length, const uint8_t *source)
{
    if (node == 0 || !source)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(node, uint8_t(index), uint8_t(index >> 8), subindex, length);
    r.setData(source);
    return result(r.exchange());
}

int ReadEventRecords(TSprintM &link, uint8_t *buffer)
{
    return readRecords(link, 0x06, kEventRecords, kEventRecordSize, buffer);
}

int ReadFaultRecords(TSprintM &link, uint8_t *buffer)
{
    return readRecords(link, 0x09, kFaultRecords, kFaultRecordSize, buffer);
}

int ReadClock(TSprintM &link, uint8_t *destination) { return readRegister(link, 0, 0x05, destination); }

int WriteClock(TSprintM &link, const uint8_t *source)
{
    if (!source)
        return 2;
    return command(link, 0x08, 0, 0, source);
}

int ReadEventLogHeader(TSprintM &link, uint8_t *destination) { return readRegister(link, 0, 0x06, destination); }
int ReadEventLogCounters(TSprintM &link, uint8_t *destination) { return readRegister(link, 0, 0x07, destination); }
int ReadFaultLogHeader(TSprintM &link, uint8_t *destination) { return readRegister(link, 0, 0x08, destination); }
int ReadFaultLogCounters(TSprintM &link, uint8_t *destination) { return readRegister(link, 0, 0x09, destination); }
int ReadFrontPanel(TSprintM &link, uint8_t *destination) { return readRegister(link, 0, 0x0A, destination); }

int IdentifyDevice(TSprintM &link, uint8_t &passwordWanted)
{
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(0xFF, 0, 0, 0x0B, 0xE0);
    // Never keyed: this is the request that tells whether a key is needed.
    if (!r.exchange(Refusal::IsAnswer, false))
        return 2;
    passwordWanted = r.data()[0];
    return 1;
}

int ResetDevice(TSprintM &link) { return command(link, 0x05, 0, 0, nullptr, Refusal::IsAnswer); }

} // namespace tarmin
