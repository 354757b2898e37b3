// Block drive files: the parameter-file codec with its checksums, the drive layouts of both
// generations and the versions text.
#include "app/core/blockfiles.h"
#include "common/crc16.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;

namespace {

// Returns a value, so it can only use EXPECT: a missing fixture yields empty bytes and a failed
// test that still runs on.
QByteArray fixture(const QString &name)
{
    QFile f(test::dataPath(QStringLiteral("drive/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Reads three bytes, low byte first, and leaves out the fourth, which holds the CRC-8 in an L6
// record. Bytes 01 02 00 give 0x0201.
uint32_t le24(const ParamFile &p, int at) { return p.bytes()[at] | p.bytes()[at + 1] << 8 | p.bytes()[at + 2] << 16; }

// The stored CRC-16 is the standard value, high byte first.
void expectFileCrc(const ParamFile &p)
{
    // The checksum sits right after the bytes it covers: at 162 and 163 for L6, at 160 and 161 for
    // L2.
    const int covered = p.generation() == DriveGeneration::L6 ? 162 : 160;
    const uint16_t c = crcModbus(p.bytes().data(), size_t(covered));
    EXPECT_EQ(p.bytes()[covered], c >> 8);
    EXPECT_EQ(p.bytes()[covered + 1], c & 0xFF);
}

} // namespace

TEST(DriveParamFile, Crc8IsRohc)
{
    // 0xD0 is the published check value of CRC-8/ROHC for these nine digits. With no data the
    // result is the initial value 0xFF, and the null pointer is not read.
    const char *check = "123456789";
    EXPECT_EQ(crc8Rohc(reinterpret_cast<const uint8_t *>(check), 9), 0xD0);
    EXPECT_EQ(crc8Rohc(nullptr, 0), 0xFF);
}

TEST(DriveParamFile, ModelsAndAddressesRoundTripWithChecksums)
{
    // An offset of -1 marks a field the generation does not have; the generation branch below
    // keeps it from being used as an index.
    struct Case {
        DriveGeneration gen;
        uint32_t from, to;
        uint8_t address;
        bool compat;
        int rateItem;
        int compatAt, rateAt; // L6 fields of the family
        int mark1, mark2;     // L2 bytes set to 0x11
    };
    // In each row both codes share their third byte, the family, because setModel refuses to cross
    // families. The L6 rate field lies one 4-byte record after the compatibility field, for
    // example 96 and 100.
    const Case cases[] = {
        {DriveGeneration::L6, 0x01010101, 0x01010110, 1, true, 2, 96, 100, -1, -1},
        {DriveGeneration::L6, 0x01010201, 0x01010205, 125, false, 1, 44, 48, -1, -1},
        {DriveGeneration::L6, 0x01010302, 0x01010301, 64, true, 0, 68, 72, -1, -1},
        {DriveGeneration::L2, 0x01010104, 0x0101010F, 17, false, 0, -1, -1, 80, 84},
        {DriveGeneration::L2, 0x01010203, 0x01010201, 99, true, 2, -1, -1, 36, 40},
        {DriveGeneration::L2, 0x01010301, 0x01010302, 2, false, 1, -1, -1, 52, 56},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.from << " -> " << c.to);
        // Start from a file that holds `from`.
        QByteArray raw(kParamFileSize, '\0');
        // L2 keeps the code as four bytes from offset 4, low byte first. L6 splits it over two
        // records: 0x01010201 becomes 01 01 at offset 4 and 01 02 at offset 8.
        if (c.gen == DriveGeneration::L2) {
            for (int i = 0; i < 4; ++i)
                raw[4 + i] = char(c.from >> (8 * i));
        } else {
            raw[4] = 0x01, raw[5] = 0x01;
            raw[8] = char(c.from & 0xFF), raw[9] = char((c.from >> 8) & 0xFF);
        }
        // The raw bytes carry no valid checksums yet; the constructor takes them as they are.
        ParamFile p(c.gen, raw);
        ASSERT_EQ(p.modelCode(), c.from);
        ASSERT_TRUE(p.setModel(c.to));
        p.setAddress(c.address);
        p.applyFamilySettings(c.compat, bitRateOfItem(c.rateItem));
        // Must come last, because the checksums cover the bytes changed by the three calls above.
        p.seal();

        EXPECT_TRUE(p.checksumsValid());
        expectFileCrc(p);
        // Parsed again from the bytes, so the checks below see what a file would hold and not the
        // state of the first object.
        const ParamFile back(c.gen, p.toByteArray());
        EXPECT_EQ(back.modelCode(), c.to);
        EXPECT_EQ(back.address(), c.address);
        if (c.gen == DriveGeneration::L6) {
            EXPECT_EQ(le24(back, 4), 0x0101u);
            EXPECT_EQ(le24(back, 8), c.to & 0xFFFF);
            EXPECT_EQ(back.compatibility(), c.compat);
            EXPECT_EQ(back.bytes()[c.compatAt], c.compat ? 1 : 0);
            EXPECT_EQ(le24(back, c.rateAt), kCanBitRates[size_t(c.rateItem)]);
            // The 40 records fill bytes 0 to 159, each with its CRC-8 over the three bytes before
            // it. Bytes 160 and 161 belong to no record and are covered by the file CRC only.
            for (int r = 0; r < 40; ++r)
                EXPECT_EQ(back.bytes()[4 * r + 3], crc8Rohc(back.bytes().data() + 4 * r, 3)) << "record " << r;
        } else {
            // The L2 marks are 0x11 whatever was asked for: the row for model 0x01010203 passes
            // true, yet compatibility reads false.
            EXPECT_EQ(back.bytes()[c.mark1], 0x11);
            EXPECT_EQ(back.bytes()[c.mark2], 0x11);
            EXPECT_FALSE(back.compatibility());
        }
    }
}

TEST(DriveParamFile, ModelOfAnotherFamilyIsRefused)
{
    QByteArray raw(kParamFileSize, '\0');
    raw[4] = 0x02, raw[5] = 0x01, raw[6] = 0x01, raw[7] = 0x01; // L2 ТКМН-2
    ParamFile p(DriveGeneration::L2, raw);
    EXPECT_FALSE(p.setModel(0x01010203)); // ТРЕМН-3
    EXPECT_FALSE(p.setModel(0x01010111)); // past the family
    // A refused model leaves the bytes untouched, so a caller may go on using the file.
    EXPECT_EQ(p.toByteArray(), raw);
    EXPECT_EQ(modelName(p.modelCode()), QStringLiteral("ТКМН-2-Л"));

    // A model outside every family takes no family settings either.
    QByteArray odd(kParamFileSize, '\0');
    // Gives the code 0x00000005, which belongs to no family.
    odd[4] = 0x05;
    ParamFile q(DriveGeneration::L2, odd);
    q.applyFamilySettings(true, 500000);
    EXPECT_EQ(q.toByteArray(), odd);
    EXPECT_EQ(q.family(), ModelFamily::None);
}

TEST(DriveParamFile, L6ModelCodeTakesHighWordAndLow24Bits)
{
    QByteArray raw(kParamFileSize, '\0');
    raw[4] = 0x01, raw[5] = 0x01, raw[6] = 0x7F, raw[7] = char(0xAA); // bytes 6-7 drop out of the shift
    raw[8] = 0x10, raw[9] = 0x01, raw[10] = 0x00, raw[11] = char(0xEE); // byte 11 is the record's CRC-8
    EXPECT_EQ(ParamFile(DriveGeneration::L6, raw).modelCode(), 0x01010110u);
    // Byte 10 lands on the same bits as the low byte of the high word, so 0x01 and 0x02 combine to
    // 0x03.
    raw[10] = 0x02;
    EXPECT_EQ(ParamFile(DriveGeneration::L6, raw).modelCode(), 0x01030110u);
}

TEST(DriveParamFile, FixturesMatchIndependentChecksums)
{
    // An L6 block rewritten with a new address: every byte but the address, its record's CRC-8
    // and the file CRC stays as read.
    ParamFile l6(DriveGeneration::L6, fixture(QStringLiteral("l6/param.tl6")));
    EXPECT_TRUE(l6.checksumsValid());
    EXPECT_EQ(l6.address(), 5);
    EXPECT_EQ(l6.modelCode(), 0x01010203u);
    EXPECT_TRUE(l6.compatibility());
    EXPECT_EQ(l6.bitRate(), 500000u);
    l6.setAddress(17);
    // The rate goes through its list item and back, which is lossless only for a listed rate such
    // as 500000.
    l6.applyFamilySettings(l6.compatibility(), bitRateOfItem(bitRateItem(l6.bitRate())));
    l6.seal();
    EXPECT_EQ(l6.toByteArray(), fixture(QStringLiteral("expected/param_l6_addr17.tl6")));

    ParamFile l2(DriveGeneration::L2, fixture(QStringLiteral("l2/param.tl2")));
    EXPECT_TRUE(l2.checksumsValid());
    ASSERT_TRUE(l2.setModel(0x01010302));
    l2.applyFamilySettings(false, 125000);
    l2.seal();
    EXPECT_EQ(l2.toByteArray(), fixture(QStringLiteral("expected/param_l2_tork2.tl2")));

    // Any changed byte breaks a checksum.
    QByteArray bad = fixture(QStringLiteral("l6/param.tl6"));
    // Byte 50 is the third byte of record 12, so this one flipped bit falls under both the
    // record's CRC-8 and the file CRC.
    bad[50] = char(bad[50] ^ 1);
    EXPECT_FALSE(ParamFile(DriveGeneration::L6, bad).checksumsValid());
}

TEST(DriveParamFile, UnlistedBitRateShowsFirstItemAndShortFilesArePadded)
{
    const ParamFile odd(DriveGeneration::L6, fixture(QStringLiteral("l6_oddrate/param.tl6")));
    // The stored rate is reported as it is, even if unlisted; only the item falls back to the
    // first. Indices outside the list give 125000 in the same way.
    EXPECT_EQ(odd.bitRate(), 250000u);
    EXPECT_EQ(bitRateItem(odd.bitRate()), 0);
    EXPECT_EQ(bitRateOfItem(-1), 125000u);
    EXPECT_EQ(bitRateOfItem(7), 125000u);

    // The address is the first byte, so a single byte is enough to carry it. Missing bytes are
    // filled up to the full size and surplus ones are cut off.
    const ParamFile shortFile(DriveGeneration::L2, QByteArray("\x07", 1));
    EXPECT_EQ(shortFile.address(), 7);
    EXPECT_EQ(shortFile.toByteArray().size(), kParamFileSize);
    const ParamFile longFile(DriveGeneration::L2, QByteArray(500, '\x09'));
    EXPECT_EQ(longFile.toByteArray(), QByteArray(kParamFileSize, '\x09'));
}

TEST(DriveLayout, GenerationFromTheFilesPresent)
{
    struct Case {
        QStringList files;
        std::optional<DriveGeneration> expected;
    };
    // Either param.tl6 or logic.tl6 is enough for L6, and L6 wins when both generations are
    // present. L2 needs both of its files, and versions.tl6 alone decides nothing.
    const Case cases[] = {
        {{"logic.tl6", "param.tl6", "versions.tl6"}, DriveGeneration::L6},
        {{"param.tl6"}, DriveGeneration::L6},
        {{"logic.tl6"}, DriveGeneration::L6},
        {{"logic.tl2", "param.tl2"}, DriveGeneration::L2},
        {{"logic.tl2", "param.tl2", "param.tl6"}, DriveGeneration::L6},
        {{"param.tl2"}, std::nullopt},
        {{"logic.tl2"}, std::nullopt},
        {{"versions.tl6", "PARAM.TL2.bak"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.join(u',').toStdString());
        QTemporaryDir dir;
        for (const QString &name : c.files) {
            QFile f(dir.filePath(name));
            // Opening for writing creates an empty file; detection goes by names, so no content is
            // needed.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(detectGeneration(dir.path()), c.expected);
        EXPECT_EQ(detectGeneration(dir.path() + u'/'), c.expected);
    }
    // A folder named like a block file is no block file, and no folder is no block.
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("param.tl6"));
    EXPECT_EQ(detectGeneration(dir.path()), std::nullopt);
    EXPECT_EQ(detectGeneration(QString()), std::nullopt);
    EXPECT_EQ(blockFileNames(DriveGeneration::L2), (QStringList{"logic.tl2", "param.tl2"}));
    EXPECT_EQ(blockFileNames(DriveGeneration::L6), (QStringList{"logic.tl6", "param.tl6", "versions.tl6"}));
}

TEST(DriveLayout, VersionsText)
{
    const BlockVersions v = parseVersions(fixture(QStringLiteral("l6/versions.tl6")));
    EXPECT_EQ(v.hardware, QStringLiteral("0102"));
    EXPECT_EQ(v.software, QStringLiteral("0315"));
    EXPECT_EQ(v.date, QStringLiteral("12.03.2024"));
    // The literal is split so that the hex escape does not swallow the digit 1. Length 8 takes in
    // the closing zero of the literal: the fields are C0 CF 31, then v2, then an empty date. C0
    // and CF are А and П in Windows-1251.
    const BlockVersions cyr = parseVersions(QByteArray("\xC0\xCF" "1\0" "v2\0", 8));
    EXPECT_EQ(cyr.hardware, QStringLiteral("АП1"));
    EXPECT_EQ(cyr.software, QStringLiteral("v2"));
    EXPECT_TRUE(cyr.date.isEmpty());
}
