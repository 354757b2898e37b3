#pragma once
#include "common/imagesizes.h"
#include "link/tsprintm.h"

#include <cstdint>

// The requests to the control unit. Each returns 1 on success and 2 on failure (also when the
// link is not connected), never throws, and leaves the link with busy 0 and no port open.
// Destinations and sources of single-frame requests are 32 bytes.
namespace tarmin {

constexpr int kConfigMemoryBlocks = kConfigImageSize / 32;
constexpr int kLogicMemoryBlocks = kLogicImageSize / 32;
constexpr int kEventRecords = 1850;
constexpr int kEventRecordSize = 13;
constexpr int kFaultRecords = 500;
constexpr int kFaultRecordSize = 19;
constexpr int kStatusTableSize = 127;

// Memory images, through the link's transferBuffer (which must hold transferLength bytes: a
// whole image for a read, the blocks up to the length for a write) and progress.
int ReadConfigMemory(TSprintM &link);
int WriteConfigMemory(TSprintM &link, uint16_t length);
int ReadLogicMemory(TSprintM &link);
int WriteLogicMemory(TSprintM &link, uint32_t length);

// Block status table t (0-3): count bytes into buffer.
int ReadStatusTable(TSprintM &link, uint8_t table, uint8_t *buffer, uint8_t count);

int ReadUnitSetting(TSprintM &link, uint8_t setting, uint8_t *destination);
int WriteUnitSetting(TSprintM &link, uint8_t setting, const uint8_t *source);

// Objects of the block at CAN address node (1-127); node 0 fails at once.
int ReadNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length,
                   uint8_t *destination);
int WriteNodeObject(TSprintM &link, uint8_t node, uint16_t index, uint8_t subindex, uint8_t length,
                    const uint8_t *source);

// All records: buffer of kEventRecords x kEventRecordSize (faults: kFaultRecords x kFaultRecordSize).
int ReadEventRecords(TSprintM &link, uint8_t *buffer);
int ReadFaultRecords(TSprintM &link, uint8_t *buffer);

int ReadClock(TSprintM &link, uint8_t *destination);
int WriteClock(TSprintM &link, const uint8_t *source);
int ReadEventLogHeader(TSprintM &link, uint8_t *destination);
int ReadEventLogCounters(TSprintM &link, uint8_t *destination);
int ReadFaultLogHeader(TSprintM &link, uint8_t *destination);
int ReadFaultLogCounters(TSprintM &link, uint8_t *destination);
int ReadFrontPanel(TSprintM &link, uint8_t *destination);

// passwordWanted receives the reply's first data byte (1: the device wants the password).
int IdentifyDevice(TSprintM &link, uint8_t &passwordWanted);
int ResetDevice(TSprintM &link);

} // namespace tarmin
