// The configuration image builder: byte layout, address words, empty records and the limits
// of the 32 KB image.
#include "common/crc16.h"
#include "editor/configimage.h"
#include "editor/devicetypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tarmin;

namespace {

struct Built {
    std::vector<uint8_t> image = std::vector<uint8_t>(kConfigImageSize, 0xAA);
    uint16_t length = 0xBEEF;
    bool ok = false;
    int word(int at) const { return image[size_t(at)] | image[size_t(at) + 1] << 8; }
};

Built build(const NodeArray &nodes)
{
    Built b;
    b.ok = BuildNamesImage(nodes, b.image.data(), b.length);
    return b;
}

sNode &place(NodeArray &nodes, int address, uint8_t type, const QString &name, uint8_t order = 0)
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

uint16_t storedCrc(const Built &b, int at) { return loadCrcImageOrder(&b.image[size_t(at)]); }

} // namespace

TEST(ConfigImage, WorkedExampleByteForByte)
{
    auto nodes = std::make_unique<NodeArray>();
    place(*nodes, 3, 1, QStringLiteral("A"), 1);
    const Built b = build(*nodes);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.length, 284);
    EXPECT_EQ(b.image[0], 0x1C);
    EXPECT_EQ(b.image[1], 0x01);
    for (int a = 1; a <= 126; ++a)
        EXPECT_EQ(b.word(2 * a), a == 3 ? 255 : 0) << "address " << a;
    EXPECT_EQ(b.image[254], 1);
    const std::vector<uint8_t> dir = {0x01, 0x03, 0x09, 0x01, 0x0E, 0x01, 0x12, 0x01, 0x16, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(b.image.begin() + 255, b.image.begin() + 265), dir);
    const std::vector<uint8_t> records = {0x05, 0x00, 0x01, 0x01, 0x41, 0x04, 0x00, 0x00, 0x00,
                                          0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(b.image.begin() + 265, b.image.begin() + 282), records);
    // The standard CRC value, high byte first.
    const uint16_t c = crcModbus(b.image.data(), 282);
    EXPECT_EQ(b.image[282], c >> 8);
    EXPECT_EQ(b.image[283], c & 0xFF);
    for (size_t i = 284; i < b.image.size(); ++i)
        ASSERT_EQ(b.image[i], 0) << i;
}

TEST(ConfigImage, EmptyModelAndBlocksLeftOut)
{
    auto nodes = std::make_unique<NodeArray>();
    // The control unit never enters; a block found only on the bus neither, though its type
    // still reserves directory space; a free record of a known type likewise.
    place(*nodes, 127, 12, QStringLiteral("CU"));
    Built b = build(*nodes);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.length, 257);
    EXPECT_EQ(b.word(0), 257);
    EXPECT_EQ(b.image[254], 0);
    EXPECT_EQ(storedCrc(b, 255), Crc16(b.image.data(), 255));

    place(*nodes, 10, 3, QStringLiteral("X")).notInConfig = 1;
    place(*nodes, 11, 4, QStringLiteral("Y")).occupied = 0;
    place(*nodes, 2, 6, QStringLiteral("Z"));
    b = build(*nodes);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.image[254], 1);
    EXPECT_EQ(b.word(2 * 10), 0);
    // R = 8 + 6 + 6: the name record of the one block starts at 255 + 20.
    EXPECT_EQ(b.word(255 + 2), 275);
    EXPECT_EQ(b.word(255 + 4), 275 + 5); // its one empty output record
}

TEST(ConfigImage, AddressWordsOfMultiAddressTypes)
{
    struct Case {
        uint8_t type;
        int address;
        int first;
        int last;
    };
    const Case cases[] = {
        {23, 25, 25, 34}, {25, 25, 25, 34}, {64, 9, 9, 12}, {22, 124, 124, 126}, {25, 120, 120, 126}, {55, 30, 0, -1},
    };
    for (const Case &c : cases) {
        auto nodes = std::make_unique<NodeArray>();
        place(*nodes, c.address, c.type, QStringLiteral("B"));
        const Built b = build(*nodes);
        ASSERT_TRUE(b.ok);
        for (int a = 1; a <= 126; ++a)
            EXPECT_EQ(b.word(2 * a), a >= c.first && a <= c.last ? 255 : 0) << int(c.type) << " address " << a;
        EXPECT_EQ(b.image[255], c.type);
        EXPECT_EQ(b.image[256], c.address);
    }
}

TEST(ConfigImage, SignalSlotsAndEmptyRecords)
{
    auto nodes = std::make_unique<NodeArray>();
    sNode &n = place(*nodes, 1, 1, QStringLiteral("Блок"), 2);
    n.inputs[5].recordKind = 2;
    n.inputs[5].orderNumber = 7;
    n.inputs[5].name = QStringLiteral("Вход");
    n.outputs[0].recordKind = 4;
    n.outputs[0].orderNumber = 3;
    n.outputs[0].name = QStringLiteral("Q");
    const Built b = build(*nodes);
    ASSERT_TRUE(b.ok);
    // Entry: head, empty inputs 0 and 1, input 5, output 0 -> 12 bytes, more than the 10 the
    // type reserves: the records start after the entry, not inside it.
    const int nameAt = b.word(257);
    EXPECT_EQ(nameAt, 255 + 12);
    EXPECT_EQ(b.word(nameAt), 8);
    EXPECT_EQ(b.image[size_t(nameAt) + 2], 1);
    EXPECT_EQ(b.image[size_t(nameAt) + 3], 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&b.image[size_t(nameAt) + 4]), 4), QByteArray("\xC1\xEB\xEE\xEA"));
    const int in0 = b.word(259), in1 = b.word(261), in5 = b.word(263), out0 = b.word(265);
    EXPECT_EQ(in0, nameAt + 8);
    EXPECT_EQ(in1, in0 + 4);
    EXPECT_EQ(in5, in1 + 4);
    EXPECT_EQ(out0, in5 + 8);
    EXPECT_EQ(b.word(in0), 4);
    EXPECT_EQ(b.image[size_t(in0) + 2], 0);
    EXPECT_EQ(b.image[size_t(in5) + 2], 2);
    EXPECT_EQ(b.image[size_t(in5) + 3], 7);
    EXPECT_EQ(b.image[size_t(out0) + 2], 4);
    EXPECT_EQ(b.length, out0 + 5 + 2);
}

TEST(ConfigImage, DirectoryNeverRunsIntoRecords)
{
    // Types that reserve no directory space still get entries; the records follow them.
    auto nodes = std::make_unique<NodeArray>();
    place(*nodes, 1, 13, QStringLiteral("a"));
    place(*nodes, 2, 45, QStringLiteral("b"));
    place(*nodes, 5, 90, QStringLiteral("c")); // beyond the table: occupies no address
    const Built b = build(*nodes);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.image[254], 3);
    EXPECT_EQ(b.word(2), 255);
    EXPECT_EQ(b.word(4), 259);
    EXPECT_EQ(b.word(10), 0);
    EXPECT_EQ(b.word(255 + 2), 255 + 12);
    EXPECT_EQ(b.word(259 + 2), 255 + 12 + 5);
    EXPECT_EQ(b.word(263 + 2), 255 + 12 + 10);
}

TEST(ConfigImage, ContentThatDoesNotFitIsRefused)
{
    auto nodes = std::make_unique<NodeArray>();
    const QString longName(250, QLatin1Char('N'));
    for (int a = 1; a <= 125; ++a) {
        sNode &n = place(*nodes, a, 25, longName);
        for (auto &o : n.outputs) {
            o.recordKind = 4;
            o.name = longName;
        }
    }
    Built b = build(*nodes);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.length, 0);
    EXPECT_EQ(std::count(b.image.begin(), b.image.end(), 0), kConfigImageSize);

    // Exactly full is accepted: one block whose name fills the image to its last byte.
    auto one = std::make_unique<NodeArray>();
    place(*one, 1, 90, QString(kConfigImageSize - 255 - 4 - 4 - 2, QLatin1Char('x')));
    b = build(*one);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.length, kConfigImageSize);
    one->at(0).name += QLatin1Char('x');
    EXPECT_FALSE(build(*one).ok);
}
