#pragma once
#include "common/imagesizes.h"
#include "link/tsprintm.h"

#include <cstdint>
#include <span>

// The requests to the control unit. Each returns 1 on success and 2 on failure (also when the
// link is not connected), never throws, and leaves the link with busy 0 and no port open.
namespace tarmin {

constexpr int kConfigMemoryBlocks = kConfigImageSize / kFrameDataSize;
constexpr int kLogicMemoryBlocks = kLogicImageSize / kFrameDataSize;
// The device takes a configuration image shorter than this many bytes, and a logic image of
// fewer blocks than this.
constexpr int kConfigWriteLimit = 32736;
constexpr int kLogicWriteBlockLimit = 4096;

// The data field of one frame, as single-frame requests send and receive it.
using FrameData = std::span<uint8_t, kFrameDataSize>;
using ConstFrameData = std::span<const uint8_t, kFrameDataSize>;
// Every record of a log, as the record reads fill it.
using EventRecordsBuffer = std::span<uint8_t, kEventRecords * kEventRecordSize>;
using FaultRecordsBuffer = std::span<uint8_t, kFaultRecords * kFaultRecordSize>;

// Points the link at one memory image (and progress bar) for the transfers made while it
// lives, and lets go of the image afterwards, so that no later request can reach into it
// through a stale pointer. The progress bar stays the link's, as the windows expect.
class LinkTransfer {
public:
    LinkTransfer(TSprintM &link, std::span<uint8_t> image, LinkProgress *progress);
    ~LinkTransfer();
    LinkTransfer(const LinkTransfer &) = delete;
    LinkTransfer &operator=(const LinkTransfer &) = delete;

private:
    TSprintM &link_;
    uint8_t *buffer_;
    size_t length_;
};

// Memory images, through the link's transferBuffer (which must hold transferLength bytes: a
// whole image for a read, the blocks up to the length for a write) and progress.
int ReadConfigMemory(TSprintM &link);
int WriteConfigMemory(TSprintM &link, uint16_t length);
int ReadLogicMemory(TSprintM &link);
int WriteLogicMemory(TSprintM &link, uint32_t length);

// Block status table t (0-3): count bytes into buffer; a buffer shorter than count fails.
int ReadStatusTable(TSprintM &link, uint8_t table, std::span<uint8_t> buffer, uint8_t count);

int ReadUnitSetting(TSprintM &link, uint8_t setting, FrameData destination);
int WriteUnitSetting(TSprintM &link, uint8_t setting, ConstFrameData source);

// Objects of the block at CAN address node (1-127); node 0 fails at once.
int ReadNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length,
                   FrameData destination);
int WriteNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length,
                    ConstFrameData source);

int ReadEventRecords(TSprintM &link, EventRecordsBuffer buffer);
int ReadFaultRecords(TSprintM &link, FaultRecordsBuffer buffer);

int ReadClock(TSprintM &link, FrameData destination);
int WriteClock(TSprintM &link, ConstFrameData source);
int ReadEventLogHeader(TSprintM &link, FrameData destination);
int ReadEventLogCounters(TSprintM &link, FrameData destination);
int ReadFaultLogHeader(TSprintM &link, FrameData destination);
int ReadFaultLogCounters(TSprintM &link, FrameData destination);
int ReadFrontPanel(TSprintM &link, FrameData destination);

// passwordWanted receives the reply's first data byte (1: the device wants the password).
int IdentifyDevice(TSprintM &link, uint8_t &passwordWanted);
int ResetDevice(TSprintM &link);

} // namespace tarmin
