#pragma once
// Writing a configuration to the device: the CAN-node settings of the four-address blocks,
// then the configuration image, then the logic image. Every request's result is checked and
// the first failure ends the write, so that a device left half-written is never reported as
// written.
#include "blocks/nodes.h"

#include <cstdint>

namespace tarmin {

struct TSprintM;
class LinkProgress;
class MainModel;

// Block types that occupy four CAN addresses and take their node settings from the configurator.
inline bool isFourAddressType(uint8_t typeCode) { return typeCode >= 0x40 && typeCode <= 0x43; }

// The node settings of the block in record `index`: its type (object 0x1018/2), then for each of
// its eight inputs whether the input is unused (object 0x2012, subindices 1-4 and 9-12).
// 1 when every request succeeded, 2 at the first that failed.
int WriteBlockSettings(TSprintM &link, const NodeArray &nodes, int index);
// WriteBlockSettings for every four-address block, from the last record down to the first.
int WriteNodeSettings(TSprintM &link, const NodeArray &nodes);

enum class WriteFailure { None, NodeSettings, ConfigImage, LogicImage };

// The whole write of the model's configuration, the memory transfers advancing `progress`
// (may be null). Stops at the first failed request and says which step failed.
WriteFailure writeConfiguration(TSprintM &link, MainModel &model, LinkProgress *progress);

} // namespace tarmin
