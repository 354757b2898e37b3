#pragma once
// The checksums the device's memory images carry, checked where an image comes in from a
// device or a file: a reply garbled on the line, or a line that only echoes what was sent,
// leaves an image whose own checksum does not match.
#include <cstdint>
#include <span>

namespace tarmin {

// What an image read from a device or a file holds.
enum class ImageState {
    Intact,  // its checksums match what they cover
    Blank,   // nothing: a store never written (a configuration zero throughout, a logic length
             // word of 0 or past the image)
    Damaged, // anything else
};

// The configuration image (kConfigImageSize bytes): its used length lies inside it and the
// checksum after the used bytes matches them.
bool ConfigImageIntact(std::span<const uint8_t> image);
ImageState ConfigImageState(std::span<const uint8_t> image);

// The logic image (kLogicImageSize bytes) that holds logic: its header checksum and the
// checksum after its code match.
bool LogicImageIntact(std::span<const uint8_t> image);
ImageState LogicImageState(std::span<const uint8_t> image);

} // namespace tarmin
