#pragma once
// Decoding the configuration image into the block model, and the load of a configuration
// from the device. The image comes from a device or a file and can hold anything: every
// offset, length and address byte is checked against the image and the block's slots, and a
// bad image leaves the model exactly as it was.
#include "app/core/catalogue.h"
#include "app/core/mainmodel.h"
#include "blocks/nodes.h"
#include "editor/configimage.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tarmin {

struct TSprintM;
class LinkProgress;

// The four block status tables, index = CAN address - 1. Table 0: state bits (bit 0 the block,
// bits 2 and 3 the two inputs an address serves); table 1: the type each block reports on the
// bus; table 2: 1 where the bus type differs from the configured one; table 3: link state
// (1 or 2 answers, 0 or 3 does not).
using StatusTables = decltype(MainModel::statusTables);

// The values the tables hold before a read: nothing answers, no conflicts.
void presetStatusTables(StatusTables &tables);

// The block-type lookup the decoder asks for every directory entry (the catalogue's
// FindDeviceType, or a table in tests and tools).
using TypeLookup = std::function<bool(uint8_t typeCode, sDDFdevice &result)>;

struct DecodedConfig {
    uint16_t configLength = 0;
    uint8_t projectNodeCount = 0;
    uint8_t busMismatchFound = 0;
};

// Decodes `image` (kConfigImageSize bytes) into `nodes`, which holds the model's records
// on entry (texts and signals that the image does not overwrite keep their values).
// `tables` are the status tables as they stand for the decode. Returns false with `error` set
// when the image is malformed; `nodes` may then be half-written, so callers decode into a copy.
bool decodeConfigImage(const uint8_t *image, const StatusTables &tables, const TypeLookup &lookup,
                       NodeArray &nodes, DecodedConfig &out, QString *error);

// Where a load from the device reads. Each read fills the whole buffer or fails.
class ConfigSource {
public:
    virtual ~ConfigSource() = default;
    virtual bool readConfigMemory(uint8_t *image) = 0;       // kConfigImageSize bytes
    virtual bool readStatusTable(int table, uint8_t *data) = 0; // 127 bytes
    virtual bool readLogicMemory(uint8_t *image) = 0;        // 131072 bytes
    // The block (of 32 bytes) at which the last image read failed; -1 when it cannot say.
    virtual int failedBlock() const { return -1; }
};

// Reads through the device link, the block transfers advancing `progress` (may be null).
class LinkConfigSource : public ConfigSource {
public:
    LinkConfigSource(TSprintM &link, LinkProgress *progress) : link_(link), progress_(progress) {}
    bool readConfigMemory(uint8_t *image) override;
    bool readStatusTable(int table, uint8_t *data) override;
    bool readLogicMemory(uint8_t *image) override;
    int failedBlock() const override;

private:
    TSprintM &link_;
    LinkProgress *progress_;
};

// Reads the configuration image, the four status tables and the logic image from `source`
// (when it is not null) and decodes the image into the model; with a null source, decodes the
// configImage already in memory with the status tables at their presets. Every message goes
// through the message service. A logic image whose checksums fail is not taken: the
// configuration is decoded and the model holds no logic (an image of zeros, length 0). Returns 1
// when the model was rebuilt (the caller then rebuilds the tree) and 0 when a read failed or the
// configuration image was refused; the model, images, lengths, flags and status tables are then
// all as they were before.
int BuildDeviceModel(MainModel &model, DeviceCatalogue &catalogue, ConfigSource *source);

// The text shown for a refused image.
QString badConfigMessage();
// The texts shown for an image whose own checksum does not match it.
QString configChecksumMessage();
QString logicChecksumMessage();

} // namespace tarmin
