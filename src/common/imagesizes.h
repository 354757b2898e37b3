#pragma once
// Sizes of the device's two memory images, shared by the link, the image builders, the model
// and the file formats.

namespace tarmin {

constexpr int kConfigImageSize = 32768;
constexpr int kLogicImageSize = 131072;

} // namespace tarmin
