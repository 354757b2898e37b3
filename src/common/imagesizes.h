#pragma once
// Sizes of the device's memory images and record stores, shared by the link, the image
// builders, the model and the file formats.

namespace tarmin {

constexpr int kConfigImageSize = 32768;
constexpr int kLogicImageSize = 131072;

// The control unit's block status tables: four of this many bytes.
constexpr int kStatusTableCount = 4;
constexpr int kStatusTableSize = 127;
// The event and fault logs: this many records of this many bytes.
constexpr int kEventRecords = 1850;
constexpr int kEventRecordSize = 13;
constexpr int kFaultRecords = 500;
constexpr int kFaultRecordSize = 19;

} // namespace tarmin
