// The GIF picture and its graphic: the first frame drawn, transparency, loading that fails, the
// stored "Data" form and the stream test.
#include "report/pictures/gif/gifformat.h"
#include "report/pictures/gif/gifgraphic.h"

#include "common/exception.h"
#include "report/pictures/gif/gif_builder.h"

#include <gtest/gtest.h>

#include "report/canvas/paintercanvas.h"

#include <QBuffer>

using namespace tarmin::report;
namespace g = tarmin::test::gif;

namespace {

// Two frames on a 3 x 2 screen: frame 0 all colour 1 except a transparent pixel (index 3) at
// (2,1); frame 1 a single pixel of colour 2 at (0,0).
QByteArray animation(bool transparent = true)
{
    // With `transparent` false the same raster is written, but index 3 at (2,1) then shows as
    // plain colour 3, which the clipboard test relies on.
    QByteArray f = g::screen(3, 2);
    f += g::graphicControl(0, transparent, 10, 3) + g::pixelImage(0, 0, 3, 2, g::px({1, 1, 1, 1, 1, 3}));
    f += g::graphicControl(0, false, 10, 0) + g::pixelImage(0, 0, 1, 1, g::px({2}));
    return f + g::trailer();
}

// Takes the bytes by value because QBuffer needs a modifiable array that outlives it. An exception
// from the picture passes through to the caller, which the failed-load test depends on.
void load(TqnvGIFImage &image, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    image.LoadFromStream(buf);
}

QByteArray dataOf(const TqnvGIFGraphic &graphic)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    graphic.WriteData(buf);
    return out;
}

// Gives the message of the exception ReadData raises, or an empty string when it succeeds, so
// comparing with "" is the success check. Exceptions of other types are not caught and would fail
// the test.
QString readDataError(TqnvGIFGraphic &graphic, QByteArray data, bool sequential = false)
{
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    try {
        if (sequential) {
            // A device that cannot tell its size, like a pipe.
            struct Pipe : QIODevice {
                QBuffer *in;
                bool isSequential() const override { return true; }
                qint64 readData(char *d, qint64 n) override { return in->read(d, n); }
                qint64 writeData(const char *, qint64) override { return -1; }
                // The base class may already have pulled bytes from `in` into its own read buffer.
                // Adding its count keeps those bytes from disappearing from the total that a
                // reader checks against.
                qint64 bytesAvailable() const override { return in->bytesAvailable() + QIODevice::bytesAvailable(); }
            } pipe;
            // `in` has no initial value, so it must be set before anything reads from the pipe.
            pipe.in = &buf;
            pipe.open(QIODevice::ReadOnly);
            graphic.ReadData(pipe);
        } else {
            graphic.ReadData(buf);
        }
    } catch (const tarmin::Exception &e) {
        return e.message();
    }
    return QString();
}

// qRgb sets alpha to 255, so comparing with a canvas pixel also checks that the pixel came out
// opaque.
const QRgb kColour1 = qRgb(17, 254, 3);

} // namespace

TEST(GifPicture, DrawsTheFirstFrameThroughItsMask)
{
    TqnvGIFImage image;
    load(image, animation());
    EXPECT_EQ(image.NumFrames(), 2);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_TRUE(image.IsTransparent());
    // The `Transparent` member is separate from IsTransparent(): loading a file with a transparent
    // colour makes the method true and leaves the member false.
    EXPECT_FALSE(image.Transparent);
    // Frame numbers start at 1. Of two frames, number 2 is the one-pixel frame, while 0 and 3 lie
    // just outside the range and throw.
    EXPECT_EQ(image.Frames().GetFrame(2).frWidth, 1);
    EXPECT_THROW(image.Frames().GetFrame(0), tarmin::Exception);
    EXPECT_THROW(image.Frames().GetFrame(3), tarmin::Exception);
    ASSERT_TRUE(image.Strip());
    EXPECT_EQ(image.Strip()->Width(), 3);

    // Over a grey background at twice the size: frame 0's colour, and the background where its
    // pixel is transparent; frame 1 never shows.
    QImage canvas(6, 4, QImage::Format_ARGB32);
    canvas.fill(qRgb(128, 128, 128));
    {
        PainterCanvas p(&canvas);
        image.Draw(p, Rect{0, 0, 6, 4});
    }
    // At twice the size, canvas pixel (x,y) comes from frame pixel (x/2,y/2), rounded down. (0,0)
    // and (1,1) fall on (0,0), where frame 1 would have left colour 2; (4,2) and (5,3) fall on the
    // transparent (2,1); (3,3) falls on (1,1).
    EXPECT_EQ(canvas.pixel(0, 0), kColour1);
    EXPECT_EQ(canvas.pixel(1, 1), kColour1);
    EXPECT_EQ(canvas.pixel(4, 2), qRgb(128, 128, 128));
    EXPECT_EQ(canvas.pixel(5, 3), qRgb(128, 128, 128));
    EXPECT_EQ(canvas.pixel(3, 3), kColour1);

    // Invisible: nothing drawn.
    image.SetVisible(false);
    // Blue differs from the grey and from the frame's colours, so neither an earlier drawing nor a
    // new one can pass for the untouched fill.
    canvas.fill(qRgb(0, 0, 255));
    {
        PainterCanvas p(&canvas);
        image.Draw(p, Rect{0, 0, 6, 4});
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 255));

    // A copy draws the same and writes the same file.
    image.SetVisible(true);
    const auto copy = TqnvGIFImage::CreateCopy(image);
    EXPECT_EQ(copy->NumFrames(), 2);
    EXPECT_EQ(copy->Gif().SaveToBytes(), image.Gif().SaveToBytes());
    EXPECT_EQ(copy->Image(), image.Image());
}

TEST(GifPicture, FailedLoadLeavesThePictureAsItWas)
{
    TqnvGIFImage image;
    load(image, animation());
    const QByteArray before = image.Gif().SaveToBytes();
    // The picture itself throws on a bad signature. TqnvGIFGraphic::LoadFromStream, tested further
    // down, keeps the same error to itself.
    EXPECT_THROW(load(image, "GIF88a"), tarmin::Exception);
    EXPECT_EQ(image.NumFrames(), 2);
    EXPECT_EQ(image.Gif().SaveToBytes(), before);
    EXPECT_EQ(image.Frames().Count(), 2);
}

TEST(GifPicture, StripOverTheLimitKeepsTheCodec)
{
    // 100 transparent frames on a 1000 x 500 screen: the strip is refused, but the file is kept
    // so that the picture saves back.
    QByteArray f = g::screen(1000, 500);
    for (int i = 0; i < 100; ++i)
        f += g::graphicControl(0, true, 1, 0) + g::pixelImage(0, 0, 1, 1, g::px({1}));
    TqnvGIFGraphic graphic;
    QByteArray bytes = f;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // No exception comes out here even though the strip is refused. The refusal shows only in the
    // state: 100 images in the codec beside 0 frames. Reading the same bytes through ReadData does
    // report it.
    graphic.LoadFromStream(buf);
    EXPECT_FALSE(graphic.Empty());
    EXPECT_EQ(graphic.GIFImage().Gif().ImageCount(), 100);
    EXPECT_EQ(graphic.GIFImage().Frames().Count(), 0);
    const QByteArray data = dataOf(graphic);
    EXPECT_EQ(data.mid(4), graphic.GIFImage().Gif().SaveToBytes());
    TqnvGIFGraphic again;
    EXPECT_TRUE(readDataError(again, data).startsWith("TGif: Animated GIF too large: 100 frame(s) on a 1000 x 500 screen"));
}

TEST(GifGraphic, DataIsCountAndCodecBytes)
{
    TqnvGIFGraphic graphic;
    int changes = 0;
    graphic.OnChange = [&](const void *sender) {
        EXPECT_EQ(sender, &graphic);
        ++changes;
    };
    QByteArray file = animation();
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(in);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(in.atEnd());
    const QByteArray data = dataOf(graphic);
    const QByteArray codecBytes = graphic.GIFImage().Gif().SaveToBytes();
    const QByteArray count("\x00\x00\x00\x00", 4);
    ASSERT_GT(data.size(), 4);
    // The count is stored low byte first, so bytes 2C 01 would mean 44 + 256 = 300. Only the two
    // low bytes are compared, which is enough while the codec's output stays below 65536 bytes.
    EXPECT_EQ(uint8_t(data[0]) | uint8_t(data[1]) << 8, codecBytes.size());
    EXPECT_EQ(data.mid(4), codecBytes);

    TqnvGIFGraphic back;
    // The count bounds the read, so bytes that follow the GIF in the same stream do no harm.
    EXPECT_EQ(readDataError(back, data + "tail"), "");
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_TRUE(back.IsTransparent());
    EXPECT_EQ(dataOf(back), data);

    // Assigning copies deeply and notifies with the destination as sender.
    TqnvGIFGraphic dest;
    const void *seen = nullptr;
    // The handler is set on the source and `dest` is given none, yet it must be called with `dest`
    // as its sender.
    back.OnChange = [&](const void *sender) { seen = sender; };
    back.AssignTo(dest);
    EXPECT_EQ(seen, &dest);
    EXPECT_EQ(dataOf(dest), data);

    // An empty graphic writes a file with no image, which reads back empty.
    TqnvGIFGraphic empty;
    EXPECT_TRUE(empty.Empty());
    TqnvGIFGraphic emptyBack;
    EXPECT_EQ(readDataError(emptyBack, dataOf(empty)), "");
    EXPECT_TRUE(emptyBack.Empty());
}

TEST(GifGraphic, DamagedBytesSilentThroughStreamRaisingThroughData)
{
    const QByteArray good = animation();
    // In the "unknown block" row, 13 bytes are the signature and screen descriptor (6 + 7) and 12
    // are the colour table (4 entries of 3 bytes). The added 2A therefore stands where a block
    // must begin, and it is none of the introducers 21, 2C or 3B.
    struct Row {
        const char *name;
        QByteArray file;
        const char *error;
    } rows[] = {
        {"bad signature", "GIF88a" + good.mid(6), "TGif: Invalid GIF Signature Code"},
        {"unknown block", good.left(13 + 12) + "\x2A", "TGif: Unknown Graphics Operation Code"},
        {"truncated", good.left(4), "TGif: Invalid GIF Signature Code"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TqnvGIFGraphic graphic;
        QByteArray bytes = r.file;
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        EXPECT_NO_THROW(graphic.LoadFromStream(buf));
        EXPECT_TRUE(graphic.Empty());

        QByteArray data(4, 0);
        // Only the lowest count byte is filled in, so a row's file must stay under 256 bytes. The
        // truncated row gives 04 00 00 00.
        data[0] = char(r.file.size());
        data += r.file;
        EXPECT_EQ(readDataError(graphic, data), r.error);
        EXPECT_TRUE(graphic.Empty());
    }

    // A loaded graphic keeps its picture when a damaged one is loaded over it.
    TqnvGIFGraphic graphic;
    QByteArray bytes = good;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(buf);
    QByteArray damaged = "GIF88a";
    QBuffer bad(&damaged);
    bad.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(bad);
    EXPECT_FALSE(graphic.Empty());
    EXPECT_EQ(graphic.Width(), 3);
}

// The second row promises 100 bytes (hex 64) and supplies at most 50. The last row ends inside the
// count itself, after two of its four bytes.
TEST(GifGraphic, DataCountCheckedBeforeReading)
{
    // A negative count, one beyond the bytes present and one of 2 GB over ten bytes: the read
    // error, before anything of that size is allocated, on files and on pipes alike.
    const QByteArray rows[] = {
        QByteArray("\xFF\xFF\xFF\xFF", 4) + animation(),
        QByteArray("\x64\x00\x00\x00", 4) + animation().left(50),
        QByteArray("\xFF\xFF\xFF\x7F", 4) + QByteArray(10, 'x'),
        QByteArray("\x01\x00", 2),
    };
    for (bool sequential : {false, true}) {
        for (const QByteArray &data : rows) {
            TqnvGIFGraphic graphic;
            // On failure the row is identified by its first four bytes, printed as eight hex
            // digits.
            EXPECT_EQ(readDataError(graphic, data, sequential), "Stream read error") << data.toHex().left(8).constData();
        }
    }
}

TEST(GifGraphic, LoadFromFileAndClipboard)
{
    TqnvGIFGraphic graphic;
    // A file that cannot be opened raises an error, unlike damaged content given to
    // LoadFromStream.
    EXPECT_THROW(graphic.LoadFromFile(QStringLiteral("/nonexistent/x.gif")), tarmin::Exception);
    QByteArray file = animation(false);
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(in);
    const QImage drawn = graphic.SaveToClipboardFormat();
    ASSERT_EQ(drawn.size(), QSize(3, 2));
    EXPECT_EQ(drawn.pixel(2, 1), qRgb(49, 252, 9)); // colour 3: no transparency in this file
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    graphic.LoadFromClipboardFormat(red);
    EXPECT_EQ(graphic.Width(), 2);
    // The pasted image decides the width, now 2 instead of 3, but the frames of the GIF loaded
    // before are still counted.
    EXPECT_EQ(graphic.GIFImage().NumFrames(), 2);
}

TEST(GifFormat, StreamTest)
{
    struct Row {
        QByteArray bytes;
        bool gif;
    } rows[] = {
        {"gif89A", true}, {"GIF87a", true}, {"GiF87A..", true}, {"GIF88a", false}, {"GIF89", false}, {"GIF89b", false}, {"", false},
        {"BM6\x00\x00\x00", false},
    };
    for (const Row &r : rows) {
        // The two leading bytes put the signature at position 2. A test that rewound to the start
        // of the device, and not to where it began, would be caught.
        QByteArray bytes = "xx" + r.bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        buf.seek(2);
        EXPECT_EQ(gifIsSupportedFormat(buf), r.gif) << r.bytes.constData();
        EXPECT_EQ(buf.pos(), 2);
    }
}

TEST(GifGraphic, FailedWritesAreReported)
{
    TqnvGIFGraphic graphic;
    QByteArray file = animation();
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(in);
    QByteArray target;
    QBuffer readOnly(&target);
    readOnly.open(QIODevice::ReadOnly);
    // The unary plus turns each lambda into a plain function pointer. Without it the two would
    // have different types and the braced list could not be looped over.
    for (auto write : {+[](const TqnvGIFGraphic &g, QIODevice &d) { g.WriteData(d); },
                       +[](const TqnvGIFGraphic &g, QIODevice &d) { g.SaveToStream(d); }}) {
        try {
            write(graphic, readOnly);
            ADD_FAILURE() << "no error";
        } catch (const tarmin::Exception &e) {
            EXPECT_EQ(e.message(), "Stream write error");
            EXPECT_EQ(e.className(), "EWriteError");
        }
    }
}
