#pragma once
#include <QColor>
#include <cstdint>

namespace tarmin {

// Colours are kept as platform values 0x00BBGGRR (0x0000FF is red). Never hand one to
// QColor(uint), which reads 0xAARRGGBB.
inline QColor colorFromPlatform(uint32_t v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline uint32_t colorToPlatform(const QColor &c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

} // namespace tarmin
