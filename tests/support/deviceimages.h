#pragma once
// Device memory images whose own checksums match, as a device that the program wrote holds
// them: the bytes given, with the used length and the checksums written into them.
#include "common/bytes.h"
#include "common/crc16.h"
#include "common/imagesizes.h"

#include <QByteArray>

#include <cstdint>

namespace tarmin::test {

// A configuration image of `used` bytes through its checksum (the rest of `bytes` as given).
inline QByteArray sealedConfigImage(QByteArray bytes, uint16_t used)
{
    bytes.resize(kConfigImageSize);
    auto *b = reinterpret_cast<uint8_t *>(bytes.data());
    putLe16(b, used);
    storeCrcImageOrder(b + used - 2, Crc16(b, size_t(used - 2)));
    return bytes;
}

// A logic image of `total` bytes through its final checksum, with the header checksum.
inline QByteArray sealedLogicImage(QByteArray bytes, uint32_t total)
{
    constexpr int kHeaderChecked = 21;
    bytes.resize(kLogicImageSize);
    auto *b = reinterpret_cast<uint8_t *>(bytes.data());
    putLe32(b, total);
    storeCrcImageOrder(b + kHeaderChecked, Crc16(b, kHeaderChecked));
    storeCrcImageOrder(b + total - 2, Crc16(b, size_t(total - 2)));
    return bytes;
}

} // namespace tarmin::test
