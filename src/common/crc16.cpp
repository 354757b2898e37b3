#include "common/crc16.h"

#include <array>

namespace tarmin {
namespace {

// The two tables of the Modbus serial-line checksum, computed from the reflected polynomial
// 0xA001: the high table starts 00 C1 81 40, the low one 00 C0 C1 01.
struct Tables {
    std::array<uint8_t, 256> hi{};
    std::array<uint8_t, 256> lo{};
    constexpr Tables()
    {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i;
            for (int b = 0; b < 8; ++b)
                crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
            // crc is the table entry of the byte-wise reflected algorithm; the two-table form
            // splits it into the byte XORed into the running high byte and the new low byte.
            hi[i] = uint8_t(crc & 0xFF);
            lo[i] = uint8_t(crc >> 8);
        }
    }
};
constexpr Tables kTables;

} // namespace

uint16_t Crc16Continue(uint16_t r, const uint8_t *data, size_t count)
{
    uint8_t hi = uint8_t(r >> 8);
    uint8_t lo = uint8_t(r & 0xFF);
    for (size_t n = 0; n < count; ++n) {
        const uint8_t i = data[n] ^ hi;
        hi = kTables.hi[i] ^ lo;
        lo = kTables.lo[i];
    }
    return uint16_t(hi << 8 | lo);
}

uint16_t Crc16(const uint8_t *data, size_t count) { return Crc16Continue(0xFFFF, data, count); }

} // namespace tarmin
