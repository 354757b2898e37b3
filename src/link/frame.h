#pragma once
// The 39-byte frame that every exchange carries, and its checksum. Bytes 0-4 address the
// request; the names below are the values the device knows. How a frame travels on each kind of
// line belongs to that line's row (link/backends.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarmin {

struct TSprintM;

// Layout.
constexpr int kFrameSize = 39;        // request and reply frame
constexpr int kFrameData = 5;         // offset of the 32 data bytes
constexpr int kFrameDataSize = 32;
constexpr int kFrameChecked = 37;     // the frame checksum covers bytes 0-36 and sits at 37, 38
constexpr int kFrameStatus = 4;       // the reply byte that tells a refusal
constexpr int kKeySize = 4;           // the password key before the frame when checksums are keyed
constexpr uint8_t kRefused = 1;       // reply byte 4 when the device refused

using Frame = std::array<uint8_t, kFrameSize>;
using FrameBytes = std::span<const uint8_t, kFrameSize>;
using KeyPrefix = std::array<uint8_t, kKeySize>;

// Byte 0: who is addressed.
constexpr uint8_t kUnitRead = 0xFF;    // the control unit (CAN address 127), a read
constexpr uint8_t kUnitCommand = 0x7F; // the control unit, a write or a command
constexpr uint8_t kNodeReadFlag = 0x80; // or'ed into a block's CAN address to read one of its objects

// Byte 4: space (bits 7-6) and data length (bits 5-0).
constexpr uint8_t kConfigSpace = 0x20;  // 32 bytes of configuration memory
constexpr uint8_t kLogicSpace = 0x60;   // 32 bytes of logic memory
constexpr uint8_t kUnitData = 0xE0;     // 32 bytes of control-unit data
constexpr uint8_t kUnitNoData = 0xC0;   // a command without data; | n: a read of n bytes

// Control-unit register tables: byte 3 of a kUnitRead (0-3 are the block status tables).
enum UnitTable : uint8_t {
    kSettingsTable = 4,
    kClockTable = 5,
    kEventHeaderTable = 6,
    kEventCountersTable = 7,
    kFaultHeaderTable = 8,
    kFaultCountersTable = 9,
    kFrontPanelTable = 10,
    kIdentifyTable = 11,
};

// Control-unit commands: byte 1 of a kUnitCommand frame.
enum UnitCommand : uint8_t {
    kStartConfigWrite = 1,
    kStartLogicWrite = 2,
    kEndLogicWrite = 3,
    kResetUnit = 5,
    kReadEventRecord = 6,
    kWriteSetting = 7,
    kSetClock = 8,
    kReadFaultRecord = 9,
};

// The checksum R of a frame's bytes 0-36, keyed with the 4 key bytes before them when `keyed`.
uint16_t FrameChecksum(FrameBytes frame, bool keyed, uint32_t key);
// Seals frame bytes 37, 38; keyed with the password when it is required and `keyed` is set.
void SealFrame(TSprintM &link, bool keyed = true);
// Whether a reply carries its own checksum. The device stores a reply's checksum the other way
// round from a request's.
bool ReplyChecksumOk(FrameBytes reply, bool keyed, uint32_t key);
// Whether a reply says the device refused the request.
bool ReplyRefused(FrameBytes reply);
// The key as it stands before the frame: least significant byte first.
KeyPrefix KeyPrefixOf(uint32_t key);

} // namespace tarmin
