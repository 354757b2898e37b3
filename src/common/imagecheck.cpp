#include "common/imagecheck.h"

#include "common/bytes.h"
#include "common/crc16.h"
#include "common/imagesizes.h"

namespace tarmin {

namespace {

constexpr size_t kCrcSize = 2;
// The logic image's header: its length and layout words, then their checksum.
constexpr size_t kLogicHeaderChecked = 21;

// The checksum stored right after the first `count` bytes matches them.
bool crcAfter(std::span<const uint8_t> image, size_t count)
{
    return count + kCrcSize <= image.size() && loadCrcImageOrder(image.data() + count) == Crc16(image.data(), count);
}

} // namespace

bool ConfigImageIntact(std::span<const uint8_t> image)
{
    if (image.size() < kCrcSize)
        return false;
    // The used length counts the checksum at its end.
    const size_t used = getLe16(image.data());
    return used >= kCrcSize && crcAfter(image, used - kCrcSize);
}

bool HoldsLogic(uint32_t logicLength) { return logicLength != 0 && logicLength <= uint32_t(kLogicImageSize); }

bool LogicImageIntact(std::span<const uint8_t> image)
{
    if (image.size() < sizeof(uint32_t))
        return false;
    const size_t total = getLe32(image.data());
    return total >= kLogicHeaderChecked + 2 * kCrcSize && crcAfter(image, kLogicHeaderChecked) && crcAfter(image, total - kCrcSize);
}

} // namespace tarmin
