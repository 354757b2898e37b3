/*
 * Checks how project data becomes bytes and comes back, without a window. A filled ProjectData is
 * encoded and its bytes are compared at fixed offsets, then decoded and encoded again, which must
 * give the same bytes. Data without the import flag yields the two images alone, and decoding
 * those takes the logic length from the logic image. Input of another size must be refused with
 * the target left as it was. The last test takes the same data through real files and checks the
 * error texts.
 */
#include "app/core/projectfile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

using namespace tarmin;

namespace {

// Fills the fields with patterns whose bytes can be told apart at their offsets, and sets the last
// logic block, range and reserved byte so that a shifted record shows. The texts are set only to
// prove that they do not survive a round trip. logicLength must stay within the logic image, or
// the full form would not decode.
std::unique_ptr<ProjectData> sample(bool importData)
{
    auto d = std::make_unique<ProjectData>();
    for (int i = 0; i < kConfigImageSize; ++i)
        d->configImage[i] = char(i * 7);
    for (int i = 0; i < kLogicImageSize; ++i)
        d->logicImage[i] = char(i * 13 + 1);
    d->importDataFlag = importData ? 1 : 0;
    for (int i = 0; i < 256; ++i)
        d->canMap[size_t(i)] = uint8_t(255 - i);
    d->nodeCount = 9;
    d->counts = {0x1234, 2, 3, 0xFFFF};
    d->logicLength = 0x00012345;
    d->words = {-1, 7, 0x01020304};
    d->logicBlocks[0].Number = 3;
    d->logicBlocks[0].Inversion = 1;
    d->logicBlocks[0].ID = QStringLiteral("LB1"); // texts are never stored
    d->logicBlocks[999].Number = 25;
    d->ranges[24].Reserved = 0x0A0B0C0D;
    d->ranges[24].List[0] = QStringLiteral("X");
    d->reserved[99] = 0x5A;
    return d;
}

} // namespace

TEST(ProjectFile, FullLayoutAtItsOffsetsAndRoundTrip)
{
    auto d = sample(true);
    const QByteArray bytes = encodeProject(*d);
    ASSERT_EQ(bytes.size(), 230321);
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    EXPECT_EQ(b[163840], 255);        // canMap[0]
    EXPECT_EQ(b[163967], 255 - 128);  // canMap[128]
    EXPECT_EQ(b[164094], 255 - 127);  // count of the fixed region
    EXPECT_EQ(b[164095], 0);          // count of the changeable region (canMap[255])
    EXPECT_EQ(b[164096], 9);
    EXPECT_EQ(b[164097], 0x34);
    EXPECT_EQ(b[164098], 0x12);
    EXPECT_EQ(b[164105], 0x45);
    EXPECT_EQ(b[164107], 0x01);
    EXPECT_EQ(b[164109], 0xFF);
    // Logic-block record 0: text slots zero, then Number and Inversion.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(b[164121 + i], 0);
    EXPECT_EQ(b[164121 + 12], 3);
    EXPECT_EQ(b[164121 + 13], 1);
    EXPECT_EQ(b[180121 + 24 * 2004], 0x0D);
    EXPECT_EQ(b[180121 + 24 * 2004 + 4], 0); // list text slot
    EXPECT_EQ(b[230320], 0x5A);

    // Encoding the decoded data again compares all the stored fields at once. The texts cannot
    // differ in the bytes, as their slots are zero, so they are checked apart.
    auto back = std::make_unique<ProjectData>();
    ASSERT_EQ(decodeProject(bytes, *back), ProjectRead::Ok);
    EXPECT_EQ(back->importDataFlag, 1);
    EXPECT_EQ(encodeProject(*back), bytes);
    EXPECT_TRUE(back->logicBlocks[0].ID.isEmpty());
    EXPECT_TRUE(back->ranges[24].List[0].isEmpty());
}

TEST(ProjectFile, ImagesOnlyTakesLogicLengthFromTheImage)
{
    auto d = sample(false);
    const QByteArray bytes = encodeProject(*d);
    ASSERT_EQ(bytes.size(), 163840);
    auto back = std::make_unique<ProjectData>();
    // Set beforehand, so that the 0 expected below has to come from decoding.
    back->importDataFlag = 1;
    ASSERT_EQ(decodeProject(bytes, *back), ProjectRead::NoLogicData);
    EXPECT_EQ(back->importDataFlag, 0);
    const auto *l = reinterpret_cast<const uint8_t *>(d->logicImage.constData());
    // The sample's logic image begins 1, 14, 27, 40, that is 01 0E 1B 28, so the expected length
    // is 0x281B0E01 and not the 0x00012345 held in the field. The top byte is widened to unsigned
    // before its shift.
    EXPECT_EQ(back->logicLength, int32_t(l[0] | l[1] << 8 | l[2] << 16 | uint32_t(l[3]) << 24));
    EXPECT_EQ(back->configImage, d->configImage);
}

TEST(ProjectFile, RefusesShortLongAndPartialFilesUnchanged)
{
    const QByteArray full = encodeProject(*sample(true));
    for (qsizetype size : {qsizetype(0), qsizetype(100), qsizetype(163839), qsizetype(163841), qsizetype(200000),
                           qsizetype(230320), qsizetype(230322)}) {
        // left() stops at the end of the array, so for 230322 it gives all 230321 bytes and resize
        // adds one 0x11. The smaller sizes are plain prefixes, which resize leaves alone.
        QByteArray bytes = full.left(size);
        bytes.resize(size, '\x11');
        auto target = std::make_unique<ProjectData>();
        target->nodeCount = 42;
        EXPECT_EQ(decodeProject(bytes, *target), ProjectRead::Error) << size;
        EXPECT_EQ(target->nodeCount, 42);
        EXPECT_EQ(target->configImage, QByteArray(kConfigImageSize, '\0'));
    }
}

TEST(ProjectFile, FilesThroughSaveAndLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.kv5"));
    auto d = sample(true);
    QString err;
    ASSERT_TRUE(saveProjectFile(path, *d, &err));
    auto back = std::make_unique<ProjectData>();
    EXPECT_EQ(loadProjectFile(path, *back, &err), ProjectRead::Ok);
    EXPECT_EQ(encodeProject(*back), encodeProject(*d));
    EXPECT_EQ(loadProjectFile(dir.filePath(QStringLiteral("missing.kv5")), *back, &err), ProjectRead::Error);
    EXPECT_EQ(err, QStringLiteral("Ошибка при чтении файла"));
    EXPECT_FALSE(saveProjectFile(dir.filePath(QStringLiteral("no/such/dir/p.kv5")), *d, &err));
    EXPECT_EQ(err, QStringLiteral("Ошибка сохранения файла\nNo such file or directory"));
}
