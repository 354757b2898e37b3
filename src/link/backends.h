#pragma once
// The kinds of line the link speaks over, one row each. A row holds everything that differs
// between them: the port settings, how a frame is put on the line and taken off it, and the
// line's habits. The exchange itself (link/transport.h) is the same for all, so another kind of
// line is another row.
#include "common/bytereader.h"
#include "link/tsprintm.h"

#include <cstdint>
#include <span>

namespace tarmin {

// Indexes into the speed, parity, stop-bit and time-out tables.
struct PortChoice {
    int speedIndex;
    int parityIndex;
    int stopBitsIndex;
    int timeoutIndex;
};

struct LinkBackend {
    int32_t linkType;
    PortChoice (*portChoice)(const TSprintM &link);
    // Puts the link's frame into `wire` (wireSize bytes) as the line carries it.
    void (*wrap)(const TSprintM &link, std::span<uint8_t> wire);
    // Takes a reply of wireSize bytes into the link's frame; false leaves the frame as it was.
    bool (*unwrap)(TSprintM &link, ByteReader reply);
    int tries;         // sends of one frame before the exchange fails
    int wireSize;      // bytes on the line in each direction
    bool halfDuplex;   // pause before sending; the reply may come only once the transmitter is empty
};

// The most bytes any row puts on the line for one frame.
constexpr int kMaxWireSize = 64;

// The row of a link type; null for a type that has none.
const LinkBackend *FindLinkBackend(int32_t linkType);

// The RS-485 row's envelope: Modbus address, function code, the frame, the envelope checksum.
constexpr int kEnvelopeSize = 43;
constexpr int kEnvelopeHead = 2;      // the frame starts after address and function code
constexpr int kEnvelopeChecked = 41;  // the envelope checksum covers bytes 0-40 and sits at 41, 42
constexpr uint8_t kRs485Function = 0x41;
using Envelope = std::array<uint8_t, kEnvelopeSize>;

// Builds the envelope around a sealed frame.
void WrapRs485(std::span<uint8_t, kEnvelopeSize> envelope, uint8_t modbusAddress, FrameBytes frame);
// Checks a received envelope: length, envelope checksum, inner checksum (keyed when `keyed`),
// refusal byte. On success copies the inner frame to `frameOut`.
bool CheckRs485Reply(std::span<const uint8_t> envelope, bool keyed, uint32_t key, std::span<uint8_t, kFrameSize> frameOut);

} // namespace tarmin
