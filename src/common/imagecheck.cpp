#include "common/imagecheck.h"

#include "common/bytes.h"
#include "common/crc16.h"
#include "common/imagesizes.h"

#include <algorithm>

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

// A used length of 0 covers nothing and leaves no room for a checksum, so nothing can tell a
// store that was never written from one whose length word was lost; but every byte past the
// used length is zero in an image as the device keeps it, so a blank store is zero throughout.
// An image with anything else in it is judged by its checksums alone.
ImageState stateOf(std::span<const uint8_t> image, bool intact)
{
    if (intact)
        return ImageState::Intact;
    return std::ranges::all_of(image, [](uint8_t b) { return b == 0; }) ? ImageState::Blank : ImageState::Damaged;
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

ImageState ConfigImageState(std::span<const uint8_t> image) { return stateOf(image, ConfigImageIntact(image)); }

bool LogicImageIntact(std::span<const uint8_t> image)
{
    if (image.size() < sizeof(uint32_t))
        return false;
    const size_t total = getLe32(image.data());
    return total >= kLogicHeaderChecked + 2 * kCrcSize && crcAfter(image, kLogicHeaderChecked) && crcAfter(image, total - kCrcSize);
}

// A length word of 0 or past the image says the store holds no logic, whatever follows it: an
// erased store reads as all ones, which is such a length, and the configuration is decoded
// without the logic either way. Only a length that claims logic must match its checksums.
ImageState LogicImageState(std::span<const uint8_t> image)
{
    if (image.size() < sizeof(uint32_t))
        return ImageState::Damaged;
    const uint32_t length = getLe32(image.data());
    if (length == 0 || length > uint32_t(kLogicImageSize))
        return ImageState::Blank;
    return LogicImageIntact(image) ? ImageState::Intact : ImageState::Damaged;
}

} // namespace tarmin
