#pragma once
// The checksums the device's memory images carry, checked where an image comes in from a
// device or a file: a reply garbled on the line, or a line that only echoes what was sent,
// leaves an image whose own checksum does not match.
#include <cstdint>
#include <span>

namespace tarmin {

// The configuration image (kConfigImageSize bytes): its used length lies inside it and the
// checksum after the used bytes matches them.
bool ConfigImageIntact(std::span<const uint8_t> image);

// Whether a logic image's length word says it holds logic: 0, or a length past the image, is
// a device (or file) without it.
bool HoldsLogic(uint32_t logicLength);

// The logic image (kLogicImageSize bytes) that holds logic: its header checksum and the
// checksum after its code match.
bool LogicImageIntact(std::span<const uint8_t> image);

} // namespace tarmin
