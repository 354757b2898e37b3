// Decoding the configuration image: round trips through the builder, the classification by
// the status tables and the catalogue, hostile images, and the load from a device.
#include "app/core/configdecode.h"
#include "editor/configimage.h"
#include "editor/devicetypes.h"
#include "support/deviceimages.h"
#include "support/fakes.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace tarmin;
using tarmin::test::RecordingMessages;

namespace {

QString cataloguePath() { return tarmin::test::dataPath(QStringLiteral("catalogue/kestrin_devs.xml")); }

// A configuration image in memory, with word access for tests that read or damage single fields.
// Words are little-endian: setWord(0, 0x8001) stores 0x01 at byte 0 and 0x80 at byte 1. Word 0 is
// the length word and the word at 2 * address leads to the entry of that address, so address 5 is
// found through word 10. Neither accessor checks its range, so at + 1 must stay inside the image.
struct Image {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kConfigImageSize, 0);
    uint16_t length = 0;
    int word(int at) const { return bytes[size_t(at)] | bytes[size_t(at) + 1] << 8; }
    // Only the low 16 bits of v are kept. The image's checksum is not renewed, so an edited image
    // suits decodeConfigImage but is refused by BuildDeviceModel.
    void setWord(int at, int v)
    {
        bytes[size_t(at)] = uint8_t(v);
        bytes[size_t(at) + 1] = uint8_t(v >> 8);
    }
};

// A failed build is recorded as a test failure but does not stop the caller, which then goes on
// with whatever the builder left in the image.
Image buildImage(const NodeArray &nodes)
{
    Image im;
    EXPECT_TRUE(BuildNamesImage(nodes, im.bytes.data(), im.length));
    return im;
}

// Puts a block into the slot for its address: address 1 is slot 0, so address must be at least 1.
// The input and output counts are left alone, which lets tests show that the decoder takes them
// from the type lookup. The reference points into nodes, so a caller can go on to fill signals in
// place.
sNode &place(NodeArray &nodes, int address, uint8_t type, const QString &name, uint8_t order = 1)
{
    sNode &n = nodes[size_t(address - 1)];
    n.typeCode = type;
    n.canAddress = uint8_t(address);
    n.occupied = 1;
    n.recordKind = 1;
    n.orderNumber = order;
    n.name = name;
    return n;
}

// A block with every slot the catalogue lists for its type in use.
sNode &placeFull(NodeArray &nodes, DeviceCatalogue &catalogue, int address, uint8_t type)
{
    sNode &n = place(nodes, address, type, QStringLiteral("Блок %1").arg(type), uint8_t(address));
    sDDFdevice d;
    EXPECT_TRUE(catalogue.FindDeviceType(type, d)) << int(type);
    // The counts are set here because expectSameBlock compares them and uses them as its loop
    // bounds.
    n.inputCount = uint8_t(d.InCount);
    n.outputCount = uint8_t(d.OutCount);
    for (int i = 0; i < d.InCount; ++i) {
        // Inputs alternate between kinds 2 and 3, and their order numbers and names differ from
        // slot to slot, so a signal decoded into the wrong slot or block shows up as a mismatch.
        n.inputs[size_t(i)].recordKind = uint8_t(i % 2 ? 3 : 2);
        n.inputs[size_t(i)].orderNumber = uint8_t(10 + i);
        n.inputs[size_t(i)].name = QStringLiteral("Вход %1.%2").arg(address).arg(i);
    }
    for (int o = 0; o < d.OutCount; ++o) {
        n.outputs[size_t(o)].recordKind = 4;
        n.outputs[size_t(o)].orderNumber = uint8_t(30 + o);
        n.outputs[size_t(o)].name = QStringLiteral("Выход %1.%2").arg(address).arg(o);
    }
    return n;
}

// Bundles what decodeConfigImage needs besides the image. The tables start from the presets, with
// which a configured block shows no mismatch; a test changes single cells before calling decode()
// to play a state of the bus.
struct Decoder {
    DeviceCatalogue catalogue{cataloguePath()};
    StatusTables tables{};
    Decoder() { presetStatusTables(tables); }
    TypeLookup lookup()
    {
        // The lambda keeps a pointer to this Decoder, so the lookup must not outlive it.
        return [this](uint8_t code, sDDFdevice &d) { return catalogue.FindDeviceType(code, d); };
    }
    bool decode(const Image &im, NodeArray &nodes, DecodedConfig &out, QString *error = nullptr)
    {
        return decodeConfigImage(im.bytes.data(), tables, lookup(), nodes, out, error);
    }
};

// Compares a block of the model, a, with its decoded counterpart, b. The loops run over the counts
// of a, so unused slots beyond them are not looked at.
void expectSameBlock(const sNode &a, const sNode &b, int index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(a.typeCode, b.typeCode);
    EXPECT_EQ(a.canAddress, b.canAddress);
    EXPECT_EQ(a.recordKind, b.recordKind);
    EXPECT_EQ(a.orderNumber, b.orderNumber);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.inputCount, b.inputCount);
    EXPECT_EQ(a.outputCount, b.outputCount);
    EXPECT_EQ(a.occupied, b.occupied);
    for (int i = 0; i < a.inputCount; ++i) {
        EXPECT_EQ(a.inputs[size_t(i)].recordKind, b.inputs[size_t(i)].recordKind);
        EXPECT_EQ(a.inputs[size_t(i)].orderNumber, b.inputs[size_t(i)].orderNumber);
        EXPECT_EQ(a.inputs[size_t(i)].name, b.inputs[size_t(i)].name);
        // index and node are checked against the expected position and not against a, because the
        // builder helpers never set them: the decoder has to fill in the slot number and the
        // owning block.
        EXPECT_EQ(b.inputs[size_t(i)].index, i);
        EXPECT_EQ(b.inputs[size_t(i)].node, index);
    }
    for (int o = 0; o < a.outputCount; ++o) {
        EXPECT_EQ(a.outputs[size_t(o)].recordKind, b.outputs[size_t(o)].recordKind);
        EXPECT_EQ(a.outputs[size_t(o)].name, b.outputs[size_t(o)].name);
        EXPECT_EQ(b.outputs[size_t(o)].node, index);
    }
}

// A device that serves fixed data and can fail at one chosen read. Each read copies its data
// before it reports failure, so the caller's buffer is full even then, and a loader that ignored
// the result would take over plausible data.
class FakeSource : public ConfigSource {
public:
    Image config;
    StatusTables tables{};
    std::vector<uint8_t> logic = std::vector<uint8_t>(131072, 0);
    // With -1 no read fails. Status table t fails when failAt is t + 1, so 3 makes table 2 fail.
    int failAt = -1; // 0 config, 1..4 status tables, 5 logic
    bool readConfigMemory(uint8_t *image) override
    {
        std::memcpy(image, config.bytes.data(), config.bytes.size());
        return failAt != 0;
    }
    bool readStatusTable(int table, uint8_t *data) override
    {
        std::memcpy(data, tables[size_t(table)].data(), 127);
        // The four tables are numbered 0 to 3 here but take the values 1 to 4 in failAt, as 0
        // belongs to the configuration.
        return failAt != table + 1;
    }
    bool readLogicMemory(uint8_t *image) override
    {
        std::memcpy(image, logic.data(), logic.size());
        return failAt != 5;
    }
};

} // namespace

// Packs one full block of each listed type into the address range, builds the image and expects
// the decoder to return the same blocks, with nothing extra but the control unit.
TEST(ConfigDecode, BuildThenDecodeGivesBackTheModel)
{
    RecordingMessages messages;
    Decoder dec;
    const uint8_t types[] = {1, 2, 3, 5, 6, 10, 11, 18, 22, 25, 26, 32, 45, 52, 53, 64, 76};
    auto model = std::make_unique<NodeArray>();
    int address = 1;
    std::vector<int> placed;
    for (uint8_t t : types) {
        placeFull(*model, dec.catalogue, address, t);
        placed.push_back(address - 1);
        // Blocks that span several addresses must not overlap: after type 64, which takes four,
        // the next block starts four addresses on. The lower bound of 1 keeps the address moving
        // if a type reports no count.
        address += std::max<int>(1, typeAddressCount(t));
    }
    // address is now the first free one, so 126 still means that the last block ends at 125, the
    // highest address a block may have.
    ASSERT_LE(address, 126);
    const Image im = buildImage(*model);

    auto decoded = std::make_unique<NodeArray>();
    DecodedConfig out;
    QString error;
    ASSERT_TRUE(dec.decode(im, *decoded, out, &error)) << error.toStdString();
    EXPECT_EQ(out.configLength, im.length);
    EXPECT_EQ(out.projectNodeCount, std::size(types));
    EXPECT_EQ(out.busMismatchFound, 0);
    for (int i : placed)
        expectSameBlock((*model)[size_t(i)], (*decoded)[size_t(i)], i);
    // The further addresses of a multi-address block count as empty slots too, since only its
    // first address is in placed.
    for (int i = 0; i < 125; ++i) {
        if (std::find(placed.begin(), placed.end(), i) == placed.end()) {
            EXPECT_EQ((*decoded)[size_t(i)].occupied, 0) << i;
        }
    }
    // Slot 126, address 127, was never placed in the model: the decoder adds the control unit by
    // itself.
    const sNode &cu = (*decoded)[126];
    EXPECT_EQ(cu.typeCode, 12);
    EXPECT_EQ(cu.canAddress, 127);
    EXPECT_EQ(cu.name, QStringLiteral("Блок управления ТЛМ"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(ConfigDecode, EmptyRecordsAndMultiAddressBlocks)
{
    Decoder dec;
    auto model = std::make_unique<NodeArray>();
    place(*model, 3, 1, QStringLiteral("A"));  // the worked example: nothing in use
    place(*model, 9, 64, QStringLiteral("B")); // four addresses, 9..12
    place(*model, 20, 18, QString());          // an empty name
    const Image im = buildImage(*model);

    auto nodes = std::make_unique<NodeArray>();
    (*nodes)[9].name = QStringLiteral("old text stays");
    DecodedConfig out;
    ASSERT_TRUE(dec.decode(im, *nodes, out));
    const sNode &a = (*nodes)[2];
    EXPECT_EQ(a.name, QStringLiteral("A"));
    // place() set no counts, so 2 and 1 come from the catalogue entry for type 1.
    EXPECT_EQ(a.inputCount, 2);
    EXPECT_EQ(a.outputCount, 1);
    EXPECT_EQ(a.inputs[0].recordKind, 0);
    // A signal slot that is not in use gets this placeholder text, whereas an empty block name, as
    // at address 20 below, stays an empty string.
    EXPECT_EQ(a.inputs[0].name, QStringLiteral("Нет данных"));
    EXPECT_EQ(a.outputs[0].name, QStringLiteral("Нет данных"));
    EXPECT_EQ((*nodes)[8].canAddress, 9);
    EXPECT_EQ((*nodes)[8].occupied, 1);
    for (int i = 9; i <= 11; ++i)
        EXPECT_EQ((*nodes)[size_t(i)].occupied, 0);
    EXPECT_EQ((*nodes)[9].name, QStringLiteral("old text stays"));
    EXPECT_EQ((*nodes)[19].name, QString());
    EXPECT_EQ((*nodes)[19].recordKind, 1);
}

// Each table is indexed by address - 1. As the results below show, table 1 gives the type found on
// the bus, the value 1 in table 2 marks a type conflict, and table 3 tells whether a block
// answers. The cases cover conflicts with known and unknown types, and blocks that exist only on
// the bus.
TEST(ConfigDecode, StatusTablesClassifyTheBlocks)
{
    Decoder dec;
    auto model = std::make_unique<NodeArray>();
    place(*model, 1, 1, QStringLiteral("Конфликт"));
    place(*model, 2, 1, QStringLiteral("Конфликт неизв. шины"));
    place(*model, 4, 1, QStringLiteral("Таблица 2 = 2"));
    place(*model, 20, 18, QStringLiteral("Неизвестный"));
    // Changed after building, with no new checksum: decodeConfigImage itself accepts such an
    // image, as the successful decode below shows.
    Image im = buildImage(*model);
    // Turn the two-address block at 20 into a type the catalogue lacks.
    im.bytes[size_t(im.word(40))] = 14;
    dec.tables[2][0] = 1;
    dec.tables[1][0] = 5;
    dec.tables[2][1] = 1;
    dec.tables[1][1] = 0x9C;
    // Only the value 1 in table 2 is a conflict here. With 2 the block at address 4 keeps
    // typeConflict and busType at 0.
    dec.tables[2][3] = 2;
    dec.tables[2][19] = 1;
    dec.tables[1][19] = 3;
    dec.tables[3][29] = 2; // only on the bus, known type
    dec.tables[1][29] = 5;
    dec.tables[3][30] = 1; // only on the bus, unknown type
    dec.tables[1][30] = 0xAB;
    dec.tables[3][31] = 3; // does not answer

    auto nodes = std::make_unique<NodeArray>();
    DecodedConfig out;
    ASSERT_TRUE(dec.decode(im, *nodes, out));
    EXPECT_EQ(out.busMismatchFound, 1);
    const auto &n = *nodes;
    EXPECT_EQ(n[0].typeConflict, 1);
    EXPECT_EQ(n[0].busType, 5);
    // typeName describes the type found on the bus, not the configured one: the configuration says
    // type 1, and this is the name of type 5.
    EXPECT_EQ(n[0].typeName, QStringLiteral("Блок выходов 2"));
    // A bus type that the catalogue does not know is named by its code in hexadecimal.
    EXPECT_EQ(n[1].typeName, QStringLiteral("Тип блока 0x9C"));
    EXPECT_EQ(n[3].typeConflict, 0);
    EXPECT_EQ(n[3].busType, 0);
    EXPECT_EQ(n[19].unknownType, 1);
    EXPECT_EQ(n[19].typeCode, 14);
    EXPECT_EQ(n[19].typeConflict, 1);
    EXPECT_EQ(n[19].busType, 3);
    // When the configured type itself is unknown, no bus type name is filled in, although the
    // conflict and bus type 3 are recorded.
    EXPECT_EQ(n[19].typeName, QString());
    EXPECT_EQ(n[19].inputCount, 0);
    EXPECT_EQ(n[19].name, QStringLiteral("Неизвестный"));
    EXPECT_EQ(n[20].occupied, 0); // its second address is skipped
    EXPECT_EQ(n[29].notInConfig, 1);
    // A block missing from the configuration has no name of its own, so it is shown under the name
    // of its type.
    EXPECT_EQ(n[29].name, QStringLiteral("Блок выходов 2"));
    EXPECT_EQ(n[29].unknownType, 0);
    EXPECT_EQ(n[30].notInConfig, 1);
    EXPECT_EQ(n[30].unknownType, 1);
    EXPECT_EQ(n[30].name, QStringLiteral("Тип блока 0xAB"));
    EXPECT_EQ(n[31].occupied, 0);
    EXPECT_EQ(n[125].occupied, 0);
}

// Damages one field at a time in a good image. Each case must be refused with an error text, and
// the decoder must not read outside the image to find that out.
TEST(ConfigDecode, HostileImagesAreRefused)
{
    RecordingMessages messages;
    Decoder dec;
    auto model = std::make_unique<NodeArray>();
    sNode &b = place(*model, 5, 1, QStringLiteral("Блок"));
    b.inputs[0].recordKind = 2;
    b.inputs[0].name = QStringLiteral("in");
    const Image good = buildImage(*model);
    // Address 5 has its word at 10. The entry it leads to holds the type at byte 0, the address at
    // byte 1, the offset of the name record at 2 and that of the first input's record at 4. Name
    // and signal records both begin with a length word.
    const int entry = good.word(10);
    const int nameAt = good.word(entry + 2);
    const int inAt = good.word(entry + 4);

    struct Case {
        const char *what;
        std::function<void(Image &)> patch;
    };
    const Case cases[] = {
        {"length word past the image", [](Image &im) { im.setWord(0, 0x8001); }},
        {"address word past the image", [](Image &im) { im.setWord(10, 0xFFFF); }},
        {"address word at the last byte", [](Image &im) { im.setWord(10, 32767); }},
        {"entry address 0", [&](Image &im) { im.bytes[size_t(entry + 1)] = 0; }},
        {"entry address 126", [&](Image &im) { im.bytes[size_t(entry + 1)] = 126; }},
        {"entry address 200", [&](Image &im) { im.bytes[size_t(entry + 1)] = 200; }},
        {"name offset past the image", [&](Image &im) { im.setWord(entry + 2, 32767); }},
        {"name length below its head", [&](Image &im) { im.setWord(nameAt, 3); }},
        {"name length past the image", [&](Image &im) { im.setWord(nameAt, 0xFFFF); }},
        {"signal offset past the image", [&](Image &im) { im.setWord(entry + 4, 0xFFF0); }},
        {"signal length past the image", [&](Image &im) {
             // The record's offset and its length word both lie inside the image, but 32760 + 100
             // = 32860 runs past 32768. Checking the offset alone would let this through.
             im.setWord(entry + 4, 32760);
             im.setWord(32760, 100);
         }},
        {"entry at the end of the image", [&](Image &im) {
             // The type and the matching address 5 take up the last two bytes, so the entry looks
             // right until the name offset is read at 32768, just past the end.
             im.setWord(10, 32766);
             im.bytes[32766] = 1;
             im.bytes[32767] = 5;
         }},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps the patches from adding up, so a refusal comes from the
        // one field named in what.
        Image im = good;
        c.patch(im);
        auto nodes = std::make_unique<NodeArray>();
        DecodedConfig out;
        QString error;
        EXPECT_FALSE(dec.decode(im, *nodes, out, &error)) << c.what;
        // Only the common beginning is compared, so the text that follows it may differ between
        // the cases.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Данные конфигурации устройства повреждены"))) << c.what;
    }
    (void)inAt;
    // Lengths that stay inside the image decode: a short signal record reads as empty.
    Image im = good;
    // The input was built with kind 2 and the name "in"; cutting its record to 4 bytes leaves no
    // name to read, and the slot falls back to the placeholder.
    im.setWord(inAt, 4);
    auto nodes = std::make_unique<NodeArray>();
    DecodedConfig out;
    ASSERT_TRUE(dec.decode(im, *nodes, out));
    EXPECT_EQ((*nodes)[4].inputs[0].name, QStringLiteral("Нет данных"));
    // The decoder reports through the error string alone; showing a message is left to its caller.
    EXPECT_TRUE(messages.shown.isEmpty());
}

// A catalogue is a file that can hold any numbers, so counts larger than a block's slot arrays
// must not make the decoder write beyond them.
TEST(ConfigDecode, CatalogueCountsBeyondTheSlots)
{
    Decoder dec;
    auto model = std::make_unique<NodeArray>();
    place(*model, 1, 1, QStringLiteral("B"));
    const Image im = buildImage(*model);
    // Ignores the type code and answers for every block. The counts 12 and 40 exceed the 8 input
    // and 20 output slots and are cut down to them.
    const TypeLookup wide = [](uint8_t, sDDFdevice &d) {
        d.InCount = 12;
        d.OutCount = 40;
        d.name_ru = QStringLiteral("wide");
        return true;
    };
    // Counts this large are refused outright instead of being cut down.
    const TypeLookup huge = [](uint8_t, sDDFdevice &d) {
        d.InCount = 2000000000;
        d.OutCount = 2000000000;
        return true;
    };
    auto nodes = std::make_unique<NodeArray>();
    DecodedConfig out;
    ASSERT_TRUE(decodeConfigImage(im.bytes.data(), dec.tables, wide, *nodes, out, nullptr));
    EXPECT_EQ((*nodes)[0].inputCount, 8);
    EXPECT_EQ((*nodes)[0].outputCount, 20);
    // Passing no error string is allowed on the failing path as well.
    EXPECT_FALSE(decodeConfigImage(im.bytes.data(), dec.tables, huge, *nodes, out, nullptr));
}

// BuildDeviceModel must replace the model only once all reads and checks have succeeded. The test
// goes from failed reads through a damaged image to a good load on the same model, then to logic
// stores that cannot be used.
TEST(ConfigDecode, LoadFromDeviceTakesEverythingOverOrNothing)
{
    RecordingMessages messages;
    DeviceCatalogue catalogue(cataloguePath());
    auto blocks = std::make_unique<NodeArray>();
    place(*blocks, 3, 1, QStringLiteral("Новый"));
    FakeSource source;
    source.config = buildImage(*blocks);
    presetStatusTables(source.tables);
    // Slot 2 is address 3: the new block answers on the bus. The 0x0D below is a marker to be
    // found again in the loaded model.
    source.tables[3][2] = 1;
    source.tables[0][2] = 0x0D;
    const QByteArray logic = test::sealedLogicImage(QByteArray(), 0x40);
    source.logic.assign(logic.begin(), logic.end());

    // The old block and the odd values 99 and 0x77 mark the previous contents, so that any partial
    // takeover shows.
    auto model = std::make_unique<MainModel>();
    place(model->nodes, 7, 5, QStringLiteral("Прежний"));
    model->importDataFlag = 1;
    model->configLength = 99;
    model->configImage[100] = 0x77;
    // Steps through the configuration, the four status tables and the logic. At 5 everything but
    // the logic reads well, and still none of it may reach the model.
    for (int failAt = 0; failAt <= 5; ++failAt) {
        source.failAt = failAt;
        messages.shown.clear();
        EXPECT_EQ(BuildDeviceModel(*model, catalogue, &source), 0);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Ошибка при чтении данных из устройства")});
        EXPECT_EQ(messages.shown.value(0).caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(model->nodes[6].name, QStringLiteral("Прежний"));
        EXPECT_EQ(model->nodes[6].occupied, 1);
        EXPECT_EQ(model->configLength, 99);
        EXPECT_EQ(model->configImage[100], 0x77);
        EXPECT_EQ(model->importDataFlag, 1);
        EXPECT_EQ(model->noDeviceData, 1);
        // The tables of the source come from the presets, where table 1 is filled with 0xFF, so a
        // 0 here means that they were not copied.
        EXPECT_EQ(model->statusTables[1][0], 0);
    }

    // A garbled image: refused with the model kept.
    source.failAt = -1;
    // Despite its name, bad keeps the intact image; source.config is the one that gets garbled, in
    // the word of address 3, and is restored from bad afterwards.
    Image bad = source.config;
    source.config.setWord(6, 0xFFFF);
    messages.shown.clear();
    EXPECT_EQ(BuildDeviceModel(*model, catalogue, &source), 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(model->nodes[6].name, QStringLiteral("Прежний"));
    source.config = bad;

    messages.shown.clear();
    ASSERT_EQ(BuildDeviceModel(*model, catalogue, &source), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    // The old block at address 7 is gone: a load replaces the whole node array and does not merge
    // into it.
    EXPECT_EQ(model->nodes[6].occupied, 0);
    EXPECT_EQ(model->nodes[2].name, QStringLiteral("Новый"));
    EXPECT_EQ(model->configLength, source.config.length);
    // Only the block from the configuration is counted, not the control unit that the decoder
    // adds.
    EXPECT_EQ(model->projectNodeCount, 1);
    EXPECT_EQ(model->logicLength, 0x40);
    EXPECT_EQ(model->noDeviceData, 0);
    EXPECT_EQ(model->importDataFlag, 0);
    EXPECT_EQ(model->statusTables[0][2], 0x0D);
    EXPECT_EQ(model->statusTables[3][126], 2);
    EXPECT_EQ(std::memcmp(model->configImage.data(), source.config.bytes.data(), 32768), 0);

    // A logic store whose length word is 0 or past the image holds no logic, whatever follows
    // it (a unit never given logic, an erased store of all ones): only reported, and the
    // configuration is decoded. A length that claims logic must match its checksums, or the
    // logic is left out with a word and the configuration still decoded.
    const std::vector<uint8_t> sealed = source.logic;
    // The logic store is 131072 bytes, or 0x20000, so 0x20001 is the smallest length that is past
    // it.
    for (uint32_t length : {0u, 0x20001u, 0xFFFFFFFFu}) {
        source.logic = sealed;
        // The store begins with its 32-bit length word. The sealed contents behind it stay intact,
        // which shows that the length alone decides.
        std::memcpy(source.logic.data(), &length, 4);
        messages.shown.clear();
        ASSERT_EQ(BuildDeviceModel(*model, catalogue, &source), 1);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Предупреждение"));
        EXPECT_EQ(messages.shown[0].icon, MsgIcon::Information);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("Данные логики работы устройства не были загружены"));
        // The model keeps the length word as it was read, even an impossible one. The cast makes
        // 0xFFFFFFFF compare equal to a field that holds it as a signed number.
        EXPECT_EQ(uint32_t(model->logicLength), length);
    }
    source.logic = sealed;
    // Byte 30 lies within the 0x40 bytes of logic and outside the length word, so the length still
    // claims logic and only the checksum fails.
    source.logic[30] ^= 1;
    messages.shown.clear();
    // Earlier loads already put the new name here. Without this reset the check below would pass
    // even if the configuration were not decoded again.
    model->nodes[2].name = QStringLiteral("Прежний");
    ASSERT_EQ(BuildDeviceModel(*model, catalogue, &source), 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Предупреждение"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Данные логики работы устройства повреждены и не были загружены: "
                                                     "контрольная сумма образа логики не совпадает"));
    EXPECT_EQ(model->nodes[2].name, QStringLiteral("Новый"));
    // Unlike a store without logic, whose length is kept, damaged logic leaves length 0 and a
    // cleared image, so nothing of the logic loaded before remains.
    EXPECT_EQ(model->logicLength, 0);
    EXPECT_TRUE(std::ranges::all_of(model->logicImage, [](uint8_t b) { return b == 0; }));
}

// A new control unit: nothing written in either store. It loads as the control unit and the
// blocks that answer on the bus, with the word that it holds no logic.
TEST(ConfigDecode, ABlankControlUnitLoadsAsTheUnitAndTheBlocksOnTheBus)
{
    RecordingMessages messages;
    DeviceCatalogue catalogue(cataloguePath());
    // Both stores of a FakeSource start as all zeros, which is the blank unit wanted here.
    FakeSource source;
    presetStatusTables(source.tables);
    // Slot 4 is address 5: a block of type 1 answers there although no configuration names it.
    source.tables[3][4] = 1;
    source.tables[1][4] = 1;
    auto model = std::make_unique<MainModel>();
    place(model->nodes, 7, 5, QStringLiteral("Прежний"));
    ASSERT_EQ(BuildDeviceModel(*model, catalogue, &source), 1);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Данные логики работы устройства не были загружены")});
    EXPECT_EQ(model->configLength, 0);
    EXPECT_EQ(model->logicLength, 0);
    EXPECT_EQ(model->projectNodeCount, 0);
    // Sums the flags over the whole array. The two are the control unit and the block at address
    // 5; a leftover of the old block at address 7 would make it 3.
    int occupied = 0;
    for (const sNode &n : model->nodes)
        occupied += n.occupied;
    EXPECT_EQ(occupied, 2);
    EXPECT_EQ(model->nodes[126].name, QStringLiteral("Блок управления ТЛМ"));
    EXPECT_EQ(model->nodes[4].notInConfig, 1);
    EXPECT_EQ(model->nodes[4].canAddress, 5);
    // A block found only on the bus is enough to set the mismatch flag; no type conflict is
    // needed.
    EXPECT_EQ(model->busMismatchFound, 1);

    // One byte off zero anywhere and the store is not blank but damaged.
    source.config.bytes[20000] = 1;
    messages.shown.clear();
    EXPECT_EQ(BuildDeviceModel(*model, catalogue, &source), 0);
    EXPECT_EQ(messages.texts(), QStringList{configChecksumMessage()});
}

// With no source, BuildDeviceModel decodes the image already in the model. The test then runs the
// same decode with a catalogue file that is absent, and with one that is incomplete.
TEST(ConfigDecode, DecodeFromMemoryAndMissingCatalogue)
{
    RecordingMessages messages;
    auto blocks = std::make_unique<NodeArray>();
    place(*blocks, 3, 1, QStringLiteral("A"));
    place(*blocks, 9, 64, QStringLiteral("B"));
    const Image im = buildImage(*blocks);

    auto model = std::make_unique<MainModel>();
    std::memcpy(model->configImage.data(), im.bytes.data(), im.bytes.size());
    // Planted to show that a decode from memory puts the status tables back to the presets, since
    // there is no device whose state they could describe.
    model->statusTables[3][2] = 1;
    model->importDataFlag = 1;
    model->logicLength = 1234;
    DeviceCatalogue catalogue(cataloguePath());
    ASSERT_EQ(BuildDeviceModel(*model, catalogue, nullptr), 1);
    EXPECT_EQ(model->statusTables[3][2], 0);
    EXPECT_EQ(model->statusTables[1][2], 0xFF);
    EXPECT_EQ(model->statusTables[2][2], 2);
    EXPECT_EQ(model->statusTables[3][126], 2);
    // The import flag and the logic length belong to a device load and are left as they were.
    EXPECT_EQ(model->importDataFlag, 1);
    EXPECT_EQ(model->noDeviceData, 1);
    EXPECT_EQ(model->logicLength, 1234);
    EXPECT_EQ(model->nodes[2].unknownType, 0);

    // Without a catalogue every entry's lookup reports, and the blocks read as unknown.
    QTemporaryDir dir;
    // The directory is empty, so the file does not exist yet. The same object is used again after
    // the file has been written, and it then reads the new file at lookup.
    DeviceCatalogue missing(dir.filePath(QStringLiteral("kestrin_devs.xml")));
    messages.shown.clear();
    ASSERT_EQ(BuildDeviceModel(*model, missing, nullptr), 1);
    EXPECT_EQ(messages.shown.size(), 5); // address 3 and the four addresses of the block at 9
    for (const Message &m : messages.shown) {
        EXPECT_EQ(m.caption, QStringLiteral("Error"));
        EXPECT_EQ(m.text, QStringLiteral("Не найден файл описания аппаратуры"));
    }
    // A missing catalogue does not fail the decode: the blocks stay in the model, marked as
    // unknown and with no inputs.
    EXPECT_EQ(model->nodes[2].unknownType, 1);
    EXPECT_EQ(model->nodes[8].unknownType, 1);
    EXPECT_EQ(model->nodes[8].inputCount, 0);

    // A catalogue entry that lacks an attribute ends the decode, the model kept.
    QFile f(dir.filePath(QStringLiteral("kestrin_devs.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Type 1 is listed without OutCount, so the lookup for the block at address 3 fails on
    // converting the absent value. The file must be closed before the next decode so that its
    // contents are on disk.
    f.write("<d><device code=\"1\" InCount=\"2\" name_ru=\"x\" name_eng=\"y\"/></d>");
    f.close();
    messages.shown.clear();
    EXPECT_EQ(BuildDeviceModel(*model, missing, nullptr), 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    // Still 1 from the decode before, because the failed one did not touch the model.
    EXPECT_EQ(model->nodes[2].unknownType, 1);
}
