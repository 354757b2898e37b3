/*
 * Builds logic images from small designs and checks their bytes, listings and refusals. An image
 * has a header with the total length, a part at 256 that starts with its own length, a directory
 * of 125 offset and length pairs from 260, code from 1260 and a final two-byte checksum. Code
 * comes in groups of nine words and a checksum, which is what the expected lengths are worked out
 * from. One builder returns everything in its result, while the editor entry point writes into the
 * caller's buffers, so its test also checks what stays untouched.
 */
#include "common/crc16.h"
#include "editor/logicimage.h"
#include "toolchain_support.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// The checksum stored at `at` covers bytes 0..count-1, standard value's high byte first.
void expectCrc(const QByteArray &b, int at, int count)
{
    const uint16_t c = crcModbus(reinterpret_cast<const uint8_t *>(b.constData()), size_t(count));
    // QByteArray holds char, which may be signed, so the bytes are cast before they are compared
    // with the checksum's halves.
    EXPECT_EQ(uint8_t(b[at]), c >> 8) << at;
    EXPECT_EQ(uint8_t(b[at + 1]), c & 0xFF) << at;
}

// The total counts the final checksum as well. A failed ASSERT here leaves only this helper, and
// the calling test goes on.
void expectHeader(const QByteArray &img, uint32_t total)
{
    ASSERT_EQ(img.size(), kLogicImageSize);
    EXPECT_EQ(get32(img, 0), total);
    EXPECT_EQ(uint8_t(img[4]), 1);
    EXPECT_EQ(get32(img, 5), 256u);
    // The three words are OR-ed so that one comparison finds any bit set in bytes 9 to 20.
    EXPECT_EQ(get32(img, 9) | get32(img, 13) | get32(img, 17), 0u);
    expectCrc(img, 21, 21);
    EXPECT_EQ(get32(img, 256), total - 256);
    expectCrc(img, int(total) - 2, int(total) - 2);
    // Nothing after the final checksum.
    EXPECT_EQ(img.mid(int(total)).count('\0'), kLogicImageSize - int(total));
}

std::vector<sLogicBlock> oneSource() { return {logic("DIN_A", 0)}; }

} // namespace

TEST(LogicImage, NoCodeAtAll)
{
    // Record 125 and the control unit never get code, whatever their type.
    auto nodes = makeNodes();
    // Type 5 does give code in record 4 of the next test, so the empty directory here comes from
    // the record's position and not from its type.
    setBlock(*nodes, 125, 5);
    setBlock(*nodes, 126, 12);
    const LogicImageBuild r = buildLogicImage(*nodes, oneSource());
    ASSERT_TRUE(r.ok());
    // The directory ends at 1260, and the final checksum adds two bytes.
    EXPECT_EQ(r.length, 1262u);
    expectHeader(r.image, 1262);
    EXPECT_EQ(get32(r.image, 256), 1006u);
    for (int i = 0; i < 125; ++i)
        EXPECT_EQ(get32(r.image, 260 + 8 * i) | get32(r.image, 264 + 8 * i), 0u) << i;
    EXPECT_TRUE(r.listing.isEmpty());
}

TEST(LogicImage, DirectoryAndCodeInRecordOrder)
{
    auto nodes = makeNodes();
    setBlock(*nodes, 4, 5);   // eight NOP and END: one group
    setBlock(*nodes, 7, 3);   // no program
    setBlock(*nodes, 9, 22);  // two groups
    setInput(*nodes, 9, 0, QStringLiteral("DIN_A"));
    setOutput(*nodes, 9, 0, QStringLiteral("OUT_T1"));
    // The program for OUT_T1 takes ten lines (ST1, five AND, SAV, RED, SAV, END), one more than a
    // group holds, so record 9 is padded to 18 lines and 40 bytes.
    const std::vector<sLogicBlock> design = {logic("DIN_A", 0), logic("A1", 1, "DIN_A,DIN_A,DIN_A,DIN_A,DIN_A"),
                                             logic("OUT_T1", 2, "A1")};
    const LogicImageBuild r = buildLogicImage(*nodes, design);
    ASSERT_TRUE(r.ok()) << logicFaultName(r.fault);
    // 1260 + 20 for record 4 + 40 for record 9 + 2 = 1322.
    expectHeader(r.image, 1322);
    EXPECT_EQ(get32(r.image, 292), 1260u);
    EXPECT_EQ(get32(r.image, 296), 20u);
    EXPECT_EQ(get32(r.image, 260 + 8 * 7) | get32(r.image, 264 + 8 * 7), 0u);
    EXPECT_EQ(get32(r.image, 260 + 8 * 9), 1280u);
    EXPECT_EQ(get32(r.image, 264 + 8 * 9), 40u);
    EXPECT_EQ(r.listing.first(), "NODE,4,Блок 5");
    EXPECT_EQ(r.listing.at(10), "NODE,9,Блок 10");
    // A program lists its NODE line and then its words, padding included: 1 + 9 for record 4 and 1
    // + 18 for record 9.
    EXPECT_EQ(r.listing.size(), 10 + 19);
    EXPECT_EQ(r.outputs, QStringList{"OUT_T1"});
    // Each group of the second block carries its own checksum.
    for (int at : {1280, 1300})
        EXPECT_EQ(crcModbus(reinterpret_cast<const uint8_t *>(r.image.constData()) + at, 18),
                  uint16_t(uint8_t(r.image[at + 18]) << 8 | uint8_t(r.image[at + 19])));
}

// The write sends length / 32 + 1 blocks of 32 bytes; the longest image it can send whole is
// 131071 bytes. Code comes in groups of 20 bytes, so 6490 groups fit and 6491 do not.
TEST(LogicImage, FullImageIsRefusedNotOverrun)
{
    // Records 0 to 123 carry 52 groups each, 6448 in all, and record 124 carries the rest: 42
    // groups for the image that fits and 43 for the refused one. The two programs are named after
    // their group counts, so lastGroups must not be 52 or the names would clash.
    auto build = [](int lastGroups) {
        auto nodes = makeNodes();
        std::vector<sLogicBlock> d = {logic("DIN_A", 0)};
        auto program = [&](int groups) {
            // ST1, AND x m, SAV, RED, SAV and END make exactly 9 x groups lines.
            const QString id = QStringLiteral("A%1").arg(groups);
            const QString out = QStringLiteral("OUT_T%1").arg(groups);
            d.push_back(logic(id, 1, QStringList(9 * groups - 5, QStringLiteral("DIN_A")).join(u',')));
            d.push_back(logic(out, 2, id));
            return out;
        };
        const QString big = program(52), last = program(lastGroups);
        for (int i = 0; i < 125; ++i) {
            setBlock(*nodes, i, 23);
            setOutput(*nodes, i, 0, i < 124 ? big : last);
        }
        setInput(*nodes, 0, 0, QStringLiteral("DIN_A"));
        return buildLogicImage(*nodes, d);
    };
    const LogicImageBuild fits = build(6490 - 124 * 52);
    ASSERT_TRUE(fits.ok()) << logicFaultName(fits.fault);
    EXPECT_EQ(fits.length, 1260u + 6490 * 20 + 2);
    expectHeader(fits.image, fits.length);

    const LogicImageBuild over = build(6491 - 124 * 52);
    EXPECT_EQ(over.error, "Ошибка в файле");
    EXPECT_EQ(int(over.fault), int(LogicFault::ImageFull));
    EXPECT_TRUE(over.image.isEmpty());
}

TEST(LogicImage, EditorBuildWritesOnlyWhenBuilt)
{
    auto nodes = makeNodes();
    setBlock(*nodes, 4, 5);
    auto records = std::make_unique<EditorRecords>();
    std::vector<uint8_t> image(kLogicImageSize, 0xAA);
    uint32_t length = 77;
    QStringList listing{"old"}, memo1, memo2;
    const LogicImageTarget target{image.data(), &length, &listing};
    // Samples the first and last image byte, plus a length and a listing that were preset to
    // recognisable values.
    auto untouched = [&] {
        return length == 77 && listing == QStringList{"old"} && image[0] == 0xAA && image[kLogicImageSize - 1] == 0xAA;
    };

    // No logic blocks, or no import data: nothing happens.
    EXPECT_EQ(BuildLogicImage(*nodes, *records, 1, target), LogicBuildOutcome::Skipped);
    records->logicBlocks[0] = logic("DIN_A", 0);
    records->logicBlockCount = 1;
    EXPECT_EQ(BuildLogicImage(*nodes, *records, 0, target), LogicBuildOutcome::Skipped);
    EXPECT_TRUE(untouched());

    // A refused design leaves everything as it was.
    records->logicBlocks[1] = logic("O1", 1, "NOWHERE");
    records->logicBlocks[2] = logic("OUT_T1", 2, "O1");
    records->logicBlockCount = 3;
    setBlock(*nodes, 9, 22);
    setOutput(*nodes, 9, 0, QStringLiteral("OUT_T1"));
    QString error;
    EXPECT_EQ(BuildLogicImage(*nodes, *records, 1, target, &memo1, &memo2, &error), LogicBuildOutcome::Refused);
    EXPECT_EQ(error, "Ошибка в файле");
    EXPECT_TRUE(untouched());

    // With record 9 cleared no block asks for OUT_T1, so the faulty logic, still in the design, no
    // longer stops the build. Only record 4 gives code: 1260 + 20 + 2 = 1282.
    nodes->at(9).clear();
    EXPECT_EQ(BuildLogicImage(*nodes, *records, 1, target, &memo1, &memo2), LogicBuildOutcome::Built);
    EXPECT_EQ(length, 1282u);
    EXPECT_EQ(image[0], 1282 & 0xFF);
    // The unused tail is cleared too, so nothing of the 0xAA filling is left at the end.
    EXPECT_EQ(image[kLogicImageSize - 1], 0);
    EXPECT_EQ(listing.size(), 10);
    EXPECT_EQ(memo1, listing);
    EXPECT_TRUE(memo2.isEmpty());
}

TEST(EditorRecords, StartEmpty)
{
    auto records = std::make_unique<EditorRecords>();
    for (uint8_t b : records->canMap)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(records->logicBlockCount, 0);
    EXPECT_TRUE(records->usedLogicBlocks().empty());
    for (int l = 0; l < kLevelCount; ++l) {
        EXPECT_EQ(records->levels.levelCounts[size_t(l)], 0);
        EXPECT_EQ(records->levels.ranges[size_t(l)].List.back(), QString());
    }
    EXPECT_TRUE(records->logicBlocks.back().ID.isEmpty());
}
