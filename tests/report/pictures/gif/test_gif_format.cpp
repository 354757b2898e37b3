// The GIF entry of the picture-format registry: its constants and stream test, a transparent GIF
// drawn by the format over a background, and a GIF assigned to a bitmap.
#include "report/pictures/gif/gifformat.h"
#include "report/pictures/gif/gifgraphic.h"

#include "report/canvas/paintercanvas.h"
#include "report/pictures/graphicformats.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/pictures/gif/gif_builder.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace tarmin::report;
namespace g = tarmin::test::gif;

namespace {

// A 3 x 2 GIF, colour 1 everywhere but a transparent pixel (index 3) at (2,1).
QByteArray transparentGif()
{
    return g::screen(3, 2) + g::graphicControl(0, true, 10, 3) + g::pixelImage(0, 0, 3, 2, QByteArray("\x01\x01\x01\x01\x01\x03", 6)) +
           g::trailer();
}

void load(TqnvGIFGraphic &graphic, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(buf);
}

} // namespace

TEST(GifFormat, RegisteredWithItsConstants)
{
    PictureFormatsScope formats;
    const TqnvGIFGraphicFormat &f = TqnvGIFGraphicFormat::Instance();
    EXPECT_EQ(f.GetGraphicConst(), 7);
    EXPECT_EQ(f.GetGraphicName(), "GIF");
    EXPECT_EQ(f.GetGraphicExt(), ".gif");
    EXPECT_EQ(f.GetGraphicMime(), "image/gif");
    EXPECT_EQ(&f.GetGraphicClass(), &TqnvGIFGraphic::Class);
    EXPECT_TRUE(f.HasCaps(capsOf({gcLoadFrom, gcDraw, gcConvertToBitmap})));
    EXPECT_FALSE(f.HasCaps(capsOf({gcSaveTo})));
    EXPECT_FALSE(f.HasCaps(capsOf({gcGetCanvas})));
    EXPECT_FALSE(f.HasCaps(capsOf({gcConvert})));
    EXPECT_EQ(TPicture::FindExtension(QStringLiteral(".GIF")), &TqnvGIFGraphic::Class);

    QByteArray bytes = "gif89A" + transparentGif().mid(6);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    EXPECT_EQ(GlobalGraphicFormats().FindByFormat(buf), &f);
    EXPECT_EQ(buf.pos(), 0);
    EXPECT_EQ(GlobalGraphicFormats().FindByGraphic(TqnvGIFGraphic::Class), &f);
}

TEST(GifFormat, TransparentGifShowsTheBackground)
{
    PictureFormatsScope formats;
    TqnvGIFGraphic graphic;
    load(graphic, transparentGif());
    ASSERT_TRUE(graphic.IsTransparent());
    for (TqnvGraphicQuality quality : {gqDefault, gqHiQuality, gqPrint}) {
        // Three times the size: the middle of each scaled pixel is clear of any smoothing.
        QImage canvasImage(9, 6, QImage::Format_ARGB32);
        canvasImage.fill(qRgb(128, 128, 128));
        {
            PainterCanvas canvas(&canvasImage);
            TqnvGIFGraphicFormat::Instance().Draw(canvas, graphic, Rect{0, 0, 9, 6}, quality);
        }
        EXPECT_EQ(canvasImage.pixel(1, 1), qRgb(17, 254, 3)) << int(quality);
        EXPECT_EQ(canvasImage.pixel(4, 4), qRgb(17, 254, 3)) << int(quality);
        EXPECT_EQ(canvasImage.pixel(7, 4), qRgb(128, 128, 128)) << int(quality);
    }
}

TEST(GifFormat, AssigningToABitmapLeavesItUnchanged)
{
    TqnvGIFGraphic graphic;
    load(graphic, transparentGif());
    TBitmap bitmap(2, 2);
    const QImage before = bitmap.Image();
    EXPECT_NO_THROW(bitmap.Assign(graphic));
    EXPECT_EQ(bitmap.Image(), before);
    // Into another GIF graphic it is a copy.
    TqnvGIFGraphic other;
    other.Assign(graphic);
    EXPECT_EQ(other.GIFImage().Gif().SaveToBytes(), graphic.GIFImage().Gif().SaveToBytes());
}
