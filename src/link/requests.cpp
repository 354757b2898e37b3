#include "link/requests.h"

#include "link/transport.h"

#include <algorithm>
#include <optional>

namespace tarmin {
namespace {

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
        // OpenPort only opens a port for a link type that has a row.
        backend_ = FindLinkBackend(link_.linkType);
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
    FrameData data() { return std::span(link_.frame).subspan<kFrameData, kFrameDataSize>(); }
    void zeroData() { std::ranges::fill(data(), uint8_t(0)); }
    void setData(ConstFrameData from) { std::ranges::copy(from, data().begin()); }
    // The data field of the reply the last exchange brought.
    ByteReader reply() const { return ByteReader(link_.frame).slice(kFrameData, kFrameDataSize); }
    // Bytes 1-3 as they were before the frame was filled, for the requests that leave them.
    uint8_t previous(int byte) const { return link_.frame[byte]; }

    // Seals, sends and checks one frame.
    bool exchange(Refusal refusal = Refusal::Fails, bool keyed = true)
    {
        SealFrame(link_, keyed);
        SerialPort &port = *link_.portHandle;
        if (!port.purge())
            return false;
        bool ok = false;
        for (int attempt = 0; attempt < backend_->tries && !ok; ++attempt) {
            // A failed try may have left part of a reply behind; drop it before the next.
            if (attempt > 0 && !port.purge())
                return false;
            ok = Transceive(link_, *backend_) == 1;
        }
        if (!ok)
            return false;
        return refusal == Refusal::IsAnswer || !ReplyRefused(link_.frame);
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
    const LinkBackend *backend_ = nullptr;
    bool open_ = false;
    bool progressUsed_ = false;
};

int result(bool ok) { return ok ? 1 : 2; }

// A reply's data field holds a whole record or table piece: reading one never runs out.
static_assert(kEventRecordSize <= kFrameDataSize && kFaultRecordSize <= kFrameDataSize);

// A control-unit register read of 32 bytes from a table.
int readRegister(TSprintM &link, uint8_t b1, uint8_t table, FrameData destination)
{
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(kUnitRead, b1, 0, table, kUnitData);
    if (!r.exchange())
        return 2;
    r.reply().copyTo(destination);
    return 1;
}

// A control-unit command with 32 bytes of data (zeros without a source).
int command(TSprintM &link, uint8_t cmd, uint8_t b2, uint8_t b3, std::optional<ConstFrameData> source,
            Refusal refusal = Refusal::Fails)
{
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(kUnitCommand, cmd, b2, b3, kUnitData);
    if (source)
        r.setData(*source);
    else
        r.zeroData();
    return result(r.exchange(refusal));
}

bool bufferHolds(const TSprintM &link, size_t bytes) { return link.transferBuffer && link.transferLength >= bytes; }

std::span<uint8_t> transferImage(const TSprintM &link) { return {link.transferBuffer, link.transferLength}; }

// The 32 bytes of block `a` (a byte offset) of the transfer image, which holds them.
FrameData transferBlock(const TSprintM &link, uint32_t a)
{
    return transferImage(link).subspan(a).first<kFrameDataSize>();
}

int readMemory(TSprintM &link, int blocks, uint8_t space, bool addressHigh)
{
    link.transferDone = 0;
    if (!link.connected || !bufferHolds(link, size_t(blocks) * kFrameDataSize))
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    ProcessPendingEvents();
    r.progressStart(blocks - 1);
    for (int i = 0; i < blocks; ++i) {
        const uint32_t a = uint32_t(i) * kFrameDataSize;
        r.progressStep();
        r.head(kUnitRead, uint8_t(a), uint8_t(a >> 8), addressHigh ? uint8_t(a >> 16) : r.previous(3), space);
        ProcessPendingEvents();
        if (!r.exchange())
            return 2;
        ProcessPendingEvents();
        r.reply().copyTo(transferBlock(link, a));
        link.transferDone = a + kFrameDataSize;
    }
    return 1;
}

int readRecords(TSprintM &link, uint8_t cmd, int records, int recordSize, std::span<uint8_t> buffer)
{
    Request r(link);
    if (!r.begin())
        return 2;
    r.progressStart(records);
    for (int i = 0; i < records; ++i) {
        r.progressStep();
        r.head(kUnitCommand, cmd, uint8_t(i), uint8_t(i >> 8), kUnitNoData);
        r.zeroData();
        if (!r.exchange())
            return 2;
        ProcessPendingEvents();
        r.reply().copyTo(buffer.subspan(size_t(i) * size_t(recordSize), size_t(recordSize)));
    }
    return 1;
}

// Sends blocks 0 to count - 1 of the transfer buffer into a memory space.
bool writeBlocks(Request &r, TSprintM &link, uint32_t count, uint8_t space, bool addressHigh)
{
    r.progressStart(int(count) - 1);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t a = i * kFrameDataSize;
        r.head(kUnitCommand, uint8_t(a), uint8_t(a >> 8), addressHigh ? uint8_t(a >> 16) : r.previous(3), space);
        r.setData(transferBlock(link, a));
        ProcessPendingEvents();
        if (!r.exchange())
            return false;
        r.progressStep();
        ProcessPendingEvents();
    }
    return true;
}

} // namespace

LinkTransfer::LinkTransfer(TSprintM &link, std::span<uint8_t> image, LinkProgress *progress)
    : link_(link), buffer_(link.transferBuffer), length_(link.transferLength)
{
    link_.transferBuffer = image.data();
    link_.transferLength = image.size();
    link_.progress = progress;
}

LinkTransfer::~LinkTransfer()
{
    link_.transferBuffer = buffer_;
    link_.transferLength = length_;
}

int ReadConfigMemory(TSprintM &link) { return readMemory(link, kConfigMemoryBlocks, kConfigSpace, false); }

int ReadLogicMemory(TSprintM &link) { return readMemory(link, kLogicMemoryBlocks, kLogicSpace, true); }

int WriteConfigMemory(TSprintM &link, uint16_t length)
{
    const uint32_t blocks = uint32_t(length) / kFrameDataSize + 1;
    // A buffer that cannot hold the blocks fails before the device is told to expect them.
    if (length < kConfigWriteLimit && !bufferHolds(link, size_t(blocks) * kFrameDataSize))
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(kUnitCommand, kStartConfigWrite, r.previous(2), r.previous(3), kUnitNoData);
    if (!r.exchange())
        return 2;
    if (length >= kConfigWriteLimit)
        return 2;
    // No end command: the device takes the image as it comes.
    return result(writeBlocks(r, link, blocks, kConfigSpace, false));
}

int WriteLogicMemory(TSprintM &link, uint32_t length)
{
    // Counted wide: a 16-bit count would wrap for huge lengths and pass the limit.
    const uint64_t n = uint64_t(length) / kFrameDataSize + 1;
    if (n < kLogicWriteBlockLimit && !bufferHolds(link, size_t(n) * kFrameDataSize))
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(kUnitCommand, kStartLogicWrite, r.previous(2), r.previous(3), kUnitNoData);
    if (!r.exchange())
        return 2;
    if (n >= kLogicWriteBlockLimit)
        return 2;
    if (!writeBlocks(r, link, uint32_t(n), kLogicSpace, true))
        return 2;
    r.head(kUnitCommand, kEndLogicWrite, r.previous(2), r.previous(3), kUnitNoData);
    r.data()[0] = r.data()[1] = r.data()[2] = 0;
    return result(r.exchange());
}

int ReadStatusTable(TSprintM &link, uint8_t table, std::span<uint8_t> buffer, uint8_t count)
{
    if (buffer.size() < count)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    const int full = count / kFrameDataSize;
    const int rest = count % kFrameDataSize;
    r.progressStart(full + (rest > 0 ? 1 : 0));
    for (int k = 0; k <= full; ++k) {
        const int size = k < full ? kFrameDataSize : rest;
        if (size == 0)
            break;
        r.progressStep();
        const uint8_t offset = uint8_t(kFrameDataSize * k);
        if (k < full)
            r.head(kUnitRead, offset, kFrameDataSize, table, kUnitData);
        else
            r.head(kUnitRead, offset, uint8_t(rest), table, uint8_t(kUnitNoData | rest));
        ProcessPendingEvents();
        if (!r.exchange())
            return 2;
        ProcessPendingEvents();
        r.reply().copyTo(buffer.subspan(offset, size_t(size)));
    }
    return 1;
}

int ReadUnitSetting(TSprintM &link, uint8_t setting, FrameData destination)
{
    return readRegister(link, setting, kSettingsTable, destination);
}

int WriteUnitSetting(TSprintM &link, uint8_t setting, ConstFrameData source)
{
    return command(link, kWriteSetting, 0, setting, source);
}

int ReadNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length, FrameData destination)
{
    if (node == 0)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(uint8_t(node | kNodeReadFlag), uint8_t(index), uint8_t(index >> 8), subindex, length);
    if (!r.exchange(Refusal::IsAnswer))
        return 2;
    r.reply().copyTo(destination);
    return 1;
}

int WriteNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length, ConstFrameData source)
{
    if (node == 0)
        return 2;
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(node, uint8_t(index), uint8_t(index >> 8), subindex, length);
    r.setData(source);
    return result(r.exchange());
}

int ReadEventRecords(TSprintM &link, EventRecordsBuffer buffer)
{
    return readRecords(link, kReadEventRecord, kEventRecords, kEventRecordSize, buffer);
}

int ReadFaultRecords(TSprintM &link, FaultRecordsBuffer buffer)
{
    return readRecords(link, kReadFaultRecord, kFaultRecords, kFaultRecordSize, buffer);
}

int ReadClock(TSprintM &link, FrameData destination) { return readRegister(link, 0, kClockTable, destination); }

int WriteClock(TSprintM &link, ConstFrameData source) { return command(link, kSetClock, 0, 0, source); }

int ReadEventLogHeader(TSprintM &link, FrameData destination) { return readRegister(link, 0, kEventHeaderTable, destination); }
int ReadEventLogCounters(TSprintM &link, FrameData destination) { return readRegister(link, 0, kEventCountersTable, destination); }
int ReadFaultLogHeader(TSprintM &link, FrameData destination) { return readRegister(link, 0, kFaultHeaderTable, destination); }
int ReadFaultLogCounters(TSprintM &link, FrameData destination) { return readRegister(link, 0, kFaultCountersTable, destination); }
int ReadFrontPanel(TSprintM &link, FrameData destination) { return readRegister(link, 0, kFrontPanelTable, destination); }

int IdentifyDevice(TSprintM &link, uint8_t &passwordWanted)
{
    Request r(link);
    if (!r.begin())
        return 2;
    r.head(kUnitRead, 0, 0, kIdentifyTable, kUnitData);
    // Never keyed: this is the request that tells whether a key is needed.
    if (!r.exchange(Refusal::IsAnswer, false))
        return 2;
    passwordWanted = r.reply().u8();
    return 1;
}

int ResetDevice(TSprintM &link) { return command(link, kResetUnit, 0, 0, std::nullopt, Refusal::IsAnswer); }

} // namespace tarmin
