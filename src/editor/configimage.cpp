/*
 * Packs the model's blocks and their names into one byte image. Each record that qualifies is
 * first collected into a Block, so that the directory size and the total length are known before
 * any block is written. Two cursors then advance together, one through the directory and one
 * through the records, each directory slot receiving the offset of the record about to be written.
 * The used length and the checksum close the image.
 */
#include "editor/configimage.h"

#include "common/bytes.h"
#include "common/cp1251.h"
#include "common/crc16.h"
#include "editor/devicetypes.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace tarmin {
namespace {

constexpr int kAddressWords = 126;

// One record to be written: a name, signal or empty record.
struct Record {
    uint8_t kind = 0;
    uint8_t order = 0;
    QByteArray text;
    // The stored length counts its own 4-byte header, so an empty record has length 4.
    int size() const { return 4 + int(text.size()); }
};

struct Block {
    int index = 0;
    uint8_t type = 0;
    Record name;
    std::vector<Record> signalRecords;
    // Four bytes for type, address and name offset, then two per signal: type 1 with its two
    // inputs and one output needs 4 + 2 * 3 = 10.
    int entrySize() const { return 4 + 2 * int(signalRecords.size()); }
};

// Signal records keep slot order, inputs before outputs. An unused slot below the type's
// guaranteed count still yields an empty record, so the later offsets keep their places; an unused
// slot beyond that count is left out.
Block collect(const sNode &n, int index)
{
    Block b;
    b.index = index;
    b.type = n.typeCode;
    b.name = Record{1, n.orderNumber, toCp1251(n.name)};
    const int inputsAlways = typeVodInputs(n.typeCode) + typeDiscreteInputs(n.typeCode);
    const int outputsAlways = typeOutputs(n.typeCode);
    for (int k = 0; k < kInputSlots; ++k) {
        const sSignal &s = n.inputs[size_t(k)];
        if (s.recordKind != 0)
            b.signalRecords.push_back(Record{s.recordKind, s.orderNumber, toCp1251(s.name)});
        else if (k < inputsAlways)
            b.signalRecords.push_back(Record{});
    }
    for (int k = 0; k < kOutputSlots; ++k) {
        const sOutSignal &s = n.outputs[size_t(k)];
        if (s.recordKind != 0)
            b.signalRecords.push_back(Record{s.recordKind, s.orderNumber, toCp1251(s.name)});
        else if (k < outputsAlways)
            b.signalRecords.push_back(Record{});
    }
    return b;
}

} // namespace

bool entersConfigImage(const sNode &n)
{
    return n.typeCode != 0 && n.notInConfig == 0 && n.occupied != 0;
}

// Sums over all 126 records, including those entersConfigImage rejects, so the result can exceed
// what the written entries take up.
int reservedDirectorySpace(const NodeArray &nodes)
{
    int r = 0;
    for (int j = 0; j < kAddressWords; ++j)
        r += typeDirectorySize(nodes[size_t(j)].typeCode);
    return r;
}

bool BuildNamesImage(const NodeArray &nodes, int reserved, uint8_t *image, uint16_t &configLength)
{
    std::memset(image, 0, size_t(kConfigImageSize));
    configLength = 0;

    std::vector<Block> blocks;
    int directory = 0;
    for (int j = 0; j < kAddressWords; ++j) {
        const sNode &n = nodes[size_t(j)];
        if (!entersConfigImage(n))
            continue;
        blocks.push_back(collect(n, j));
        directory += blocks.back().entrySize();
    }
    // The records never overlap the directory: types that reserve no directory space, or
    // blocks with more records than their type provides for, push the records further out.
    const int recordStart = kConfigDirectoryStart + std::max(reserved < 0 ? 0 : reserved, directory);
    int total = recordStart;
    for (const Block &b : blocks) {
        total += b.name.size();
        for (const Record &r : b.signalRecords)
            total += r.size();
    }
    // The 2 extra bytes are the checksum. Checking here, before the first block is written, leaves
    // the image zeroed on failure.
    if (total + 2 > kConfigImageSize)
        return false;

    int dir = kConfigDirectoryStart;
    int rec = recordStart;
    auto writeRecord = [&](const Record &r) {
        putLe16(image + rec, r.size());
        image[rec + 2] = r.kind;
        image[rec + 3] = r.order;
        if (!r.text.isEmpty())
            std::memcpy(image + rec + 4, r.text.constData(), size_t(r.text.size()));
        rec += r.size();
    };
    for (const Block &b : blocks) {
        const int addresses = typeAddressCount(b.type);
        // Each address of a block points to the same directory entry: index 4 with two addresses
        // fills the words at offsets 10 and 12. Address 126 ends at byte 253, just below the block
        // count.
        for (int a = b.index + 1; a <= b.index + addresses && a <= kAddressWords; ++a)
            putLe16(image + 2 * a, dir);
        image[dir] = b.type;
        image[dir + 1] = uint8_t(b.index + 1);
        putLe16(image + dir + 2, rec);
        dir += 4;
        writeRecord(b.name);
        for (const Record &r : b.signalRecords) {
            // The offset is stored first because writeRecord moves `rec` past the record.
            putLe16(image + dir, rec);
            dir += 2;
            writeRecord(r);
        }
    }
    image[kConfigBlockCountOffset] = uint8_t(blocks.size());
    // The length has to be in place before the checksum is computed, since the checksum covers it.
    putLe16(image, rec + 2);
    storeCrcImageOrder(image + rec, Crc16(image, size_t(rec)));
    configLength = uint16_t(rec + 2);
    return true;
}

} // namespace tarmin
