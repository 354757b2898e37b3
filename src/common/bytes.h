#pragma once
// Numbers stored in bytes, in either order: the device's images and the program's files are
// little-endian, several picture formats big-endian. These trust the caller with the length;
// input from outside is read through common/bytereader.h, which checks it.
#include <cstdint>

namespace tarmin {

inline void putLe16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void putLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline uint16_t getLe16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t getLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t getBe16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t getBe32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace tarmin
