#pragma once
// The configuration image: the device's store of the block directory and every display name.
// Layout (16-bit words little-endian): used length at 0; at 2 x n the offset of the directory
// entry of the block occupying CAN address n (1..126); the block count at 254; the directory
// from 255 (per block: type, address, name record offset, then one offset per signal record);
// the records (length, kind, order number, 8-bit text); CRC-16/MODBUS of everything before it,
// high byte first.
#include "blocks/nodes.h"
#include "common/imagesizes.h"

#include <cstdint>

namespace tarmin {

constexpr int kConfigDirectoryStart = 255;
constexpr int kConfigBlockCountOffset = 254;

// Whether record j of the model goes into the image.
bool entersConfigImage(const sNode &n);

// The directory space the device-type table reserves for the records 0..125 of the model,
// whether or not a record enters the image (the sum used when the model is kept as it is).
int reservedDirectorySpace(const NodeArray &nodes);

// Writes the image of `nodes` into `image` (kConfigImageSize bytes) with the directory
// space `reserved`; the records start after it, or after the last directory entry when the
// entries need more. Returns false, with the image zero and `configLength` 0, when the image
// would exceed its capacity; otherwise `configLength` = the used length including the CRC.
bool BuildNamesImage(const NodeArray &nodes, int reserved, uint8_t *image, uint16_t &configLength);

// Keep-model mode: the reserved space summed over the model itself.
inline bool BuildNamesImage(const NodeArray &nodes, uint8_t *image, uint16_t &configLength)
{
    return BuildNamesImage(nodes, reservedDirectorySpace(nodes), image, configLength);
}

} // namespace tarmin
