#pragma once
// Decoding the configuration image into the block model, and the load of a configuration
// from the device. The image comes from a device or a file and can hold anything: every
// offset, length and address byte is checked against the image and the block's slots, and a
// bad image leaves the model exactly as it was.
#include "app/core/catalogue.h"
#include "app/core/devicedata.h"
#include "app/model/nodes.h"
#include "editor/configimage.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tarmin {

// The block-type lookup the decoder asks for every directory entry (the catalogue's
// FindDeviceType, or a table in tests and tools).
using TypeLookup = std::function<bool(uint8_t typeCode, sDDFdevice &result)>;

struct DecodedConfig {
    uint16_t configLength = 0;
    uint8_t projectNodeCount = 0;
    uint8_t busMismatchFound = 0;
};

// Decodes `image` (kConfigImageCapacity bytes) into `nodes`, which holds the model's records
// on entry (texts and signals that the image does not overwrite keep their values).
// `tables` are the status tables as they stand for the decode. Returns false with `error` set
// when the image is malformed; `nodes` may then be half-written, so callers decode into a copy.
bool decodeConfigImage(const uint8_t *image, const StatusTables &tables, const TypeLookup &lookup,
                       NodeArray &nodes, DecodedConfig &out, QString *error);

// The main window's fields that the load and the decode read and write.
struct ConfigModel {
    NodeArray &nodes;
    uint8_t *configImage;     // kConfigImageCapacity bytes
    uint16_t &configLength;
    uint8_t &projectNodeCount;
    uint8_t *logicImage;      // kLogicImageSize bytes
    int32_t &logicLength;
    uint8_t &importDataFlag;
    uint8_t &noDeviceData;
    uint8_t &busMismatchFound;
    StatusTables &statusTables;
};

// Where a load from the device reads. Each read fills the whole buffer or fails.
class ConfigSource {
public:
    virtual ~ConfigSource() = default;
    virtual bool readConfigMemory(uint8_t *image) = 0;       // kConfigImageCapacity bytes
    virtual bool readStatusTable(int table, uint8_t *data) = 0; // kStatusTableSize bytes
    virtual bool readLogicMemory(uint8_t *image) = 0;        // kLogicImageSize bytes
};

// Reads the configuration image, the four status tables and the logic image from `source`
// (when it is not null) and decodes the image into the model; with a null source, decodes the
// configImage already in memory with the status tables at their presets. Every message goes
// through the message service. Returns 1 when the model was rebuilt (the caller then rebuilds
// the tree) and 0 when a read failed or the image was refused; the model, images, lengths,
// flags and status tables are then all as they were before.
int BuildDeviceModel(ConfigModel &model, DeviceCatalogue &catalogue, ConfigSource *source);

// The text shown for a refused image.
QString badConfigMessage();

} // namespace tarmin
