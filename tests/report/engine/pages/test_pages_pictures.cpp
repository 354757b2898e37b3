// The picture cache of prepared pages: one copy per picture, kept through save and load, and
// still there after a second preparation into the same store.
#include "report/engine/picturecache.h"
#include "report/engine/previewpages.h"
#include "support/saved.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace tarmin::report;
using tarmin::test::savedBytes;

namespace {

QImage picture(QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(3, 4, qRgb(1, 2, 3));
    return image;
}

} // namespace

TEST(PagePictures, StoredOnceAndKeptThroughSaveAndLoad)
{
    TqnvPreviewPages pages;
    const int first = pages.AddPicture(picture(qRgb(51, 102, 204)));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(pages.AddPicture(picture(qRgb(51, 102, 204))), first);
    EXPECT_EQ(pages.AddPicture(picture(qRgb(200, 0, 0))), 2);
    EXPECT_EQ(pages.AddPicture(QImage()), 0);
    EXPECT_EQ(pages.PictureCache().Count(), 2);

    const QByteArray saved = savedBytes(pages);
    const QByteArray hex = pages.PictureCache().Bytes(1).toHex().toUpper();
    EXPECT_EQ(saved.count("<item stream="), 2);
    EXPECT_TRUE(saved.contains("stream=\"" + hex + "\"><size w=\"40\" h=\"30\"/>")) << saved.left(400).toStdString();

    TqnvPreviewPages again;
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    again.LoadFromStream(in);
    ASSERT_EQ(again.PictureCache().Count(), 2);
    EXPECT_EQ(again.PictureCache().OriginalSize(1), QSize(40, 30));
    EXPECT_EQ(again.PictureCache().GetGraphic(1).convertToFormat(QImage::Format_RGB32), picture(qRgb(51, 102, 204)));
    // A picture the loaded store already holds is not stored again.
    EXPECT_EQ(again.AddPicture(picture(qRgb(200, 0, 0))), 2);
}

// A second preparation clears the store: a picture seen in the first must be stored again,
// not answered with an index into the emptied cache.
TEST(PagePictures, SurviveSecondPreparation)
{
    TqnvPreviewPages pages;
    ASSERT_EQ(pages.AddPicture(picture(qRgb(9, 9, 9))), 1);
    pages.Clear();
    ASSERT_EQ(pages.AddPicture(picture(qRgb(9, 9, 9))), 1);
    EXPECT_FALSE(pages.PictureCache().GetGraphic(1).isNull());
}

TEST(PagePictures, HashOffHexAndBadEntries)
{
    TqnvPictureCache cache;
    cache.CalculateHash = false;
    EXPECT_EQ(cache.AddPicture("abc", 1, 1), 1);
    EXPECT_EQ(cache.AddPicture("abc", 1, 1), 2);
    EXPECT_EQ(cache.AddPicture("abc", 0, 0), 0);
    EXPECT_EQ(cache.AddPicture(QByteArray(), 5, 5), 0);
    EXPECT_TRUE(cache.GetGraphic(1).isNull());
    EXPECT_TRUE(cache.GetGraphic(0).isNull());
    EXPECT_TRUE(cache.GetGraphic(3).isNull());

    EXPECT_EQ(HexTextToBytes(QStringLiteral("00FFa1")), QByteArray("\x00\xFF\xA1", 3));
    EXPECT_EQ(HexTextToBytes(QStringLiteral("0AzzFF")), QByteArray("\x0A", 1));
    EXPECT_EQ(HexTextToBytes(QStringLiteral("ABC")), QByteArray("\xAB", 1));
    EXPECT_EQ(BytesToHexText(QByteArray("\x0A\xFF", 2)), QStringLiteral("0AFF"));
}
