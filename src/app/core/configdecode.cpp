/*
 * Turns a configuration image into the block model, and loads that image from the device together
 * with the status tables and the logic image. BuildDeviceModel gathers the data in a Scratch, lets
 * decodeConfigImage work on a copy of the nodes, and changes the model after the last step that
 * can refuse the data. decodeConfigImage walks a directory of 16-bit offsets, one per CAN address,
 * and follows them through Reader, which throws on a range outside the image. It catches that
 * exception itself and turns it into an error text.
 */
#include "app/core/configdecode.h"

#include "common/bytes.h"
#include "common/cp1251.h"
#include "common/imagecheck.h"
#include "link/requests.h"
#include "common/messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tarmin {

// Table 2 at 2 and table 3 at 0 make decodeConfigImage take neither its conflict branch nor its
// bus-only branch, so a decode without a device leaves busMismatchFound at 0.
void presetStatusTables(StatusTables &t)
{
    t[0].fill(0);
    t[1].fill(0xFF);
    t[2].fill(2);
    t[3].fill(0);
}

// ReadConfigMemory takes no buffer: the LinkTransfer ties the image and the progress to the link,
// so it has to stay in scope while the request runs. A result other than 1 counts as a failed
// read.
bool LinkConfigSource::readConfigMemory(uint8_t *image)
{
    const LinkTransfer transfer(link_, std::span<uint8_t>(image, kConfigImageSize), progress_);
    return ReadConfigMemory(link_) == 1;
}

bool LinkConfigSource::readStatusTable(int table, uint8_t *data)
{
    return ReadStatusTable(link_, uint8_t(table), std::span<uint8_t>(data, kStatusTableSize), uint8_t(kStatusTableSize)) == 1;
}

bool LinkConfigSource::readLogicMemory(uint8_t *image)
{
    const LinkTransfer transfer(link_, std::span<uint8_t>(image, kLogicImageSize), progress_);
    return ReadLogicMemory(link_) == 1;
}

// Rounds down to the block in progress: with 32-byte blocks, 96 bytes done gives 3, the fourth
// block counted from 0.
int LinkConfigSource::failedBlock() const { return int(link_.transferDone / kFrameDataSize); }

namespace {

constexpr int kDecodedAddresses = 125; // address 126 is never decoded

// Bounds-checked view of an image it does not own. byte, word and text call need before touching
// memory, so an offset found in the image can be followed without a test at the call site.
class Reader {
public:
    Reader(const uint8_t *image, int address) : image_(image), address_(address) {}

    // A range that ends exactly at the image end passes. Callers build offsets and lengths from
    // 16-bit words or from counts already limited by the image size, so the sum does not overflow
    // int.
    bool has(int offset, int count) const { return offset >= 0 && count >= 0 && offset + count <= kConfigImageSize; }
    uint8_t byte(int offset) const
    {
        need(offset, 1);
        return image_[offset];
    }
    int word(int offset) const
    {
        need(offset, 2);
        return getLe16(image_ + offset);
    }
    QString text(int offset, int count) const
    {
        need(offset, count);
        return fromCp1251(reinterpret_cast<const char *>(image_ + offset), count);
    }
    void need(int offset, int count) const
    {
        if (!has(offset, count))
            throw Bad{address_};
    }
    [[noreturn]] void fail() const { throw Bad{address_}; }

    // Carries the CAN address being decoded; 0 stands for the image header, and the error text
    // then names no address.
    struct Bad {
        int address;
    };

private:
    const uint8_t *image_;
    int address_;
};

// toUpper applies to the digits alone, so 10 gives 0x0A and the prefix keeps its case.
QString hexType(uint8_t v)
{
    return QStringLiteral("Тип блока 0x") + QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// Reads a signal record at `offset` into kind, order number and name; a record shorter than
// five bytes reads as an empty one.
template <typename Signal>
void readSignal(const Reader &r, int offset, Signal &s)
{
    const int length = r.word(offset);
    // The length counts its own two bytes, the kind and the order number, so 4 leaves no room for
    // a name and 9 gives a name of 5 bytes.
    if (length < 5) {
        s.recordKind = 0;
        s.orderNumber = 0;
        s.name = noDataText();
        return;
    }
    // Checking the whole record first makes a name that runs past the image fail before a field of
    // the signal is changed.
    r.need(offset, length);
    s.recordKind = r.byte(offset + 2);
    s.orderNumber = r.byte(offset + 3);
    s.name = r.text(offset + 4, length - 4);
}

// Negative counts become 0 and larger ones the slot count, so the stored count never names a slot
// the record lacks.
int clampCount(int32_t count, int slotCount) { return std::clamp(int(count), 0, slotCount); }

// Decodes the directory entry at d: type byte, address byte, offset of the name record, then one
// offset per input and one per output. The address byte in the entry picks the record, not the
// directory position, so positions that share an entry rewrite the same record with the same
// values.
void decodeKnown(const Reader &r, int d, const sDDFdevice &type, const StatusTables &tables,
                 const TypeLookup &lookup, NodeArray &nodes, DecodedConfig &out)
{
    const uint8_t typeCode = r.byte(d);
    const uint8_t address = r.byte(d + 1);
    // The address becomes an array index below, so 0 and values above 125 refuse the image.
    if (address < 1 || address > kDecodedAddresses)
        r.fail();
    const int ri = address - 1;
    sNode &b = nodes[size_t(ri)];
    b.typeCode = typeCode;
    b.canAddress = address;
    // Without a name record the block keeps its type and address but is not marked occupied here.
    // The tree skips such a record, while the log decoders, which look at canAddress, still count
    // it as a block.
    const int n = r.word(d + 2);
    if (n == 0)
        return;

    const int length = r.word(n);
    // Stricter than readSignal: 0 means an empty record, 1 to 3 refuse the image, and 4 is a valid
    // record with an empty name.
    if (length == 0) {
        b.recordKind = 0;
        b.orderNumber = 0;
        b.name = noDataText();
    } else {
        if (length < 4)
            r.fail();
        r.need(n, length);
        b.recordKind = r.byte(n + 2);
        b.orderNumber = r.byte(n + 3);
        b.name = r.text(n + 4, length - 4);
    }
    // The catalogue's counts give the number of offsets in the entry; slots beyond the
    // block's own are stepped over.
    const int inCount = std::max(0, int(type.InCount));
    const int outCount = std::max(0, int(type.OutCount));
    // Summed in 64 bits because two large catalogue counts could overflow int. The limit also
    // keeps the doubled sum in the check below within range.
    if (int64_t(inCount) + outCount > kConfigImageSize)
        r.fail();
    b.inputCount = uint8_t(clampCount(type.InCount, kInputSlots));
    b.outputCount = uint8_t(clampCount(type.OutCount, kOutputSlots));
    r.need(d + 4, 2 * (inCount + outCount));
    for (int m = 0; m < std::min(inCount, kInputSlots); ++m) {
        // A zero offset leaves the slot with whatever the copied node already held.
        const int off = r.word(d + 4 + 2 * m);
        if (off == 0)
            continue;
        sSignal &s = b.inputs[size_t(m)];
        readSignal(r, off, s);
        s.index = uint8_t(m);
        s.node = ri;
    }
    for (int c = 0; c < std::min(outCount, kOutputSlots); ++c) {
        // Outputs start after the catalogue's full input count, not the clamped one. With 10
        // inputs the first output offset is at d + 24, even though only 8 inputs are stored.
        const int off = r.word(d + 4 + 2 * inCount + 2 * c);
        if (off == 0)
            continue;
        sOutSignal &s = b.outputs[size_t(c)];
        readSignal(r, off, s);
        s.index = uint8_t(c);
        s.node = ri;
    }
    b.occupied = 1;
    // The configured type stays in typeCode; the type seen on the bus goes to busType, and its
    // name to typeName for the conflict group of the tree.
    if (tables[2][size_t(ri)] == 1) {
        b.typeConflict = 1;
        b.busType = tables[1][size_t(ri)];
        out.busMismatchFound = 1;
        sDDFdevice busType;
        b.typeName = lookup(b.busType, busType) ? busType.name_ru : hexType(b.busType);
    }
}

} // namespace

QString badConfigMessage() { return QStringLiteral("Данные конфигурации устройства повреждены"); }

QString configChecksumMessage() { return badConfigMessage() + QStringLiteral(": контрольная сумма образа конфигурации не совпадает"); }

QString logicChecksumMessage()
{
    return QStringLiteral("Данные логики работы устройства повреждены: контрольная сумма образа логики не совпадает");
}

// Reader::Bad ends here, but an exception thrown by the lookup passes through to the caller.
// Either way the nodes may be partly rewritten.
bool decodeConfigImage(const uint8_t *image, const StatusTables &tables, const TypeLookup &lookup,
                       NodeArray &nodes, DecodedConfig &out, QString *error)
{
    out = DecodedConfig{};
    int address = 0;
    try {
        const Reader head(image, 0);
        // The first word of the image is its length. A value above the image size is refused with
        // address 0, hence without an address in the message.
        out.configLength = uint16_t(head.word(0));
        if (out.configLength > kConfigImageSize)
            head.fail();
        out.projectNodeCount = head.byte(kConfigBlockCountOffset);

        // Types, addresses, counts and flags are cleared so that no block of an earlier decode
        // survives. Names and signals are left alone.
        for (sNode &n : nodes) {
            n.typeCode = n.canAddress = n.busType = n.recordKind = 0;
            n.inputCount = n.outputCount = 0;
            n.notInConfig = n.typeConflict = n.occupied = n.unknownType = 0;
        }
        // The control unit has no directory entry in this loop's range, so its record is filled
        // from constants.
        sNode &cu = nodes[kControlUnitIndex];
        cu.typeCode = kControlUnitType;
        cu.canAddress = kControlUnitIndex + 1;
        cu.occupied = 1;
        cu.name = controlUnitName();

        int lastUnknownName = 0;
        for (address = 1; address <= kDecodedAddresses; ++address) {
            const Reader r(image, address);
            const int k = address - 1;
            // The directory follows the length word: address 1 is read at byte 2, address 125 at
            // byte 250. Zero means the address has no entry.
            const int d = r.word(2 * address);
            if (d != 0) {
                sDDFdevice type;
                if (lookup(r.byte(d), type)) {
                    decodeKnown(r, d, type, tables, lookup, nodes, out);
                    continue;
                }
                // A block of a type the catalogue lacks: one record at its first address; the
                // further addresses of the same block point at the same name record.
                const int n = r.word(d + 2);
                if (n == lastUnknownName)
                    continue;
                // Just the latest unknown name offset is remembered, so a block's addresses must
                // follow one another. If 10 to 13 share one name record, the block is stored once,
                // at index 9.
                lastUnknownName = n;
                sNode &b = nodes[size_t(k)];
                b.canAddress = uint8_t(address);
                b.occupied = 1;
                b.unknownType = 1;
                b.typeCode = r.byte(d);
                const int length = n == 0 ? 0 : r.word(n);
                if (length < 5) {
                    b.recordKind = 0;
                    b.orderNumber = 0;
                    b.name = noDataText();
                } else {
                    r.need(n, length);
                    b.recordKind = r.byte(n + 2);
                    b.orderNumber = r.byte(n + 3);
                    b.name = r.text(n + 4, length - 4);
                }
                if (tables[2][size_t(k)] == 1) {
                    b.typeConflict = 1;
                    b.busType = tables[1][size_t(k)];
                    out.busMismatchFound = 1;
                }
            } else if (tables[3][size_t(k)] != 0 && tables[3][size_t(k)] != 3) {
                // A block answers where the configuration has none.
                out.busMismatchFound = 1;
                // The image has no name for such a block, so the catalogue's type name serves, or
                // the hexadecimal code. In the latter case unknownType puts it in the unknown
                // group of the tree as well as in the bus group.
                sNode &b = nodes[size_t(k)];
                b.canAddress = uint8_t(address);
                b.occupied = 1;
                b.notInConfig = 1;
                b.busType = tables[1][size_t(k)];
                sDDFdevice type;
                if (lookup(b.busType, type)) {
                    b.name = type.name_ru;
                } else {
                    b.name = hexType(b.busType);
                    b.unknownType = 1;
                }
            }
        }
    } catch (const Reader::Bad &bad) {
        if (error)
            *error = bad.address > 0 ? badConfigMessage() + QStringLiteral(" (адрес CAN %1)").arg(bad.address)
                                     : badConfigMessage();
        return false;
    }
    return true;
}

namespace {

// Holds the load until it is complete, so an early return drops it without touching the model. The
// logic vector stays empty when there is no source.
struct Scratch {
    std::unique_ptr<NodeArray> nodes = std::make_unique<NodeArray>();
    std::vector<uint8_t> config = std::vector<uint8_t>(size_t(kConfigImageSize));
    std::vector<uint8_t> logic;
    StatusTables tables{};
};

void showReadFailure() { showError(QStringLiteral("Ошибка при чтении данных из устройства")); }

QString logicNotTakenMessage()
{
    return QStringLiteral("Данные логики работы устройства повреждены и не были загружены: контрольная сумма образа логики не совпадает");
}

// A failed image read names the block it stopped at, when the source knows it.
void showImageReadFailure(const ConfigSource &source, const QString &image)
{
    const int block = source.failedBlock();
    if (block < 0) {
        showReadFailure();
        return;
    }
    showError(QStringLiteral("Ошибка при чтении данных из устройства (блок %1 образа %2)").arg(block).arg(image));
}

} // namespace

// Each return of 0 comes before the first assignment to the model, which is what keeps the old
// state on failure. New steps that can fail belong above that point.
int BuildDeviceModel(MainModel &model, DeviceCatalogue &catalogue, ConfigSource *source)
{
    Scratch s;
    presetStatusTables(s.tables);
    if (source) {
        if (!source->readConfigMemory(s.config.data())) {
            showImageReadFailure(*source, QStringLiteral("конфигурации"));
            return 0;
        }
        // Every reply may have passed its own check and the image still be no image (a line
        // that echoes the requests): nothing of it is taken. A control unit never written holds
        // no configuration: it decodes to the control unit and the blocks found on the bus.
        if (ConfigImageState(s.config) == ImageState::Damaged) {
            showError(configChecksumMessage());
            return 0;
        }
        for (int t = 0; t < int(s.tables.size()); ++t) {
            if (!source->readStatusTable(t, s.tables[size_t(t)].data())) {
                showReadFailure();
                return 0;
            }
        }
        s.logic.assign(size_t(kLogicImageSize), 0);
        if (!source->readLogicMemory(s.logic.data())) {
            showImageReadFailure(*source, QStringLiteral("логики"));
            return 0;
        }
        switch (LogicImageState(s.logic)) {
        case ImageState::Intact:
            break;
        case ImageState::Blank:
            showWarning(QStringLiteral("Данные логики работы устройства не были загружены"));
            break;
        case ImageState::Damaged:
            // The configuration image was read whole and is still decoded. Neither the damaged
            // logic nor the logic held before belongs to it, and a later write would send either
            // to the device: the logic is left empty, as a store never written reads.
            showWarning(logicNotTakenMessage());
            std::fill(s.logic.begin(), s.logic.end(), uint8_t(0));
            break;
        }
    } else {
        std::memcpy(s.config.data(), model.configImage.data(), size_t(kConfigImageSize));
    }
    // Set after the tables are read, since a read overwrites this row. The value 2 counts as
    // answering.
    s.tables[3][kControlUnitIndex] = 2;

    *s.nodes = model.nodes;
    DecodedConfig decoded;
    QString error;
    const TypeLookup lookup = [&catalogue](uint8_t code, sDDFdevice &result) {
        return catalogue.FindDeviceType(code, result);
    };
    // The lookup runs inside decodeConfigImage, which catches only its own exception, so a
    // catalogue error surfaces here.
    try {
        if (!decodeConfigImage(s.config.data(), s.tables, lookup, *s.nodes, decoded, &error)) {
            showError(error);
            return 0;
        }
    } catch (const XmlConversionError &e) {
        // A catalogue entry without an attribute the lookup reads ends the command.
        showMessage(QCoreApplication::applicationName(), MsgIcon::Error, e.message());
        return 0;
    }

    // Everything was read and decoded: take it over.
    if (source) {
        std::memcpy(model.configImage.data(), s.config.data(), size_t(kConfigImageSize));
        std::memcpy(model.logicImage.data(), s.logic.data(), size_t(kLogicImageSize));
        // The logic length is the little-endian number in the first four bytes: 10 01 00 00
        // (hexadecimal) gives 272. A cleared image gives 0.
        model.logicLength = int32_t(getLe32(s.logic.data()));
        model.noDeviceData = 0;
        model.importDataFlag = 0;
    }
    model.statusTables = s.tables;
    model.nodes = *s.nodes;
    model.configLength = decoded.configLength;
    model.projectNodeCount = decoded.projectNodeCount;
    model.busMismatchFound = decoded.busMismatchFound;
    return 1;
}

} // namespace tarmin
