#pragma once
#include <cstddef>
#include <cstdint>

namespace tarmin {

// CRC-16/MODBUS of `count` bytes, returned with its two bytes exchanged: R = swap(C), where C is
// the standard value (so the check string "123456789" gives C = 0x4B37, R = 0x374B).
// The count is a size_t: the logic image's checksum covers more than 65535 bytes.
uint16_t Crc16(const uint8_t *data, size_t count);

// The standard CRC-16/MODBUS value C.
inline uint16_t crcModbus(const uint8_t *data, size_t count)
{
    const uint16_t r = Crc16(data, count);
    return uint16_t((r >> 8) | (r << 8));
}

// Continues a running R over more bytes (R of the bytes so far, 0xFFFF to start).
uint16_t Crc16Continue(uint16_t r, const uint8_t *data, size_t count);

// Stored forms. A request frame and the RS-485 envelope carry (R >> 8, R & 0xFF), the Modbus
// order (C's low byte first); images, the instruction stream and block files carry R as a
// little-endian word (C's high byte first).
inline void storeCrcFrameOrder(uint8_t *at, uint16_t r)
{
    at[0] = uint8_t(r >> 8);
    at[1] = uint8_t(r & 0xFF);
}
inline void storeCrcImageOrder(uint8_t *at, uint16_t r)
{
    at[0] = uint8_t(r & 0xFF);
    at[1] = uint8_t(r >> 8);
}
inline uint16_t loadCrcFrameOrder(const uint8_t *at) { return uint16_t(at[0] << 8 | at[1]); }
inline uint16_t loadCrcImageOrder(const uint8_t *at) { return uint16_t(at[1] << 8 | at[0]); }

} // namespace tarmin
