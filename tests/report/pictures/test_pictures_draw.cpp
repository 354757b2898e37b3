// The drawing helpers and the PNG format's drawing: masks and dithering, transparent drawing on
// image and printer canvases, premultiplied alpha kept to the last bit, and pictures stored
// under the library's PNG class name.
#include "report/pictures/calllog.h"

#include "report/pictures/drawhelpers.h"
#include "report/pictures/formatclasses.h"
#include "report/pictures/formats/pictureformats.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <zlib.h>

using namespace tarmin::report;
using tarmin::test::CallLogCanvas;

namespace {

// Returns one PNG chunk: the body's length in four bytes, high byte first, then the four type
// letters, the body and a CRC-32. The length counts the body alone, while the CRC covers type and
// body, so the two are joined before it is taken.
QByteArray chunk(const char *type, const QByteArray &body)
{
    QByteArray out;
    for (int k = 3; k >= 0; --k)
        out.append(char((body.size() >> (8 * k)) & 0xFF));
    const QByteArray typed = QByteArray(type, 4) + body;
    out += typed;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    for (int k = 3; k >= 0; --k)
        out.append(char((crc >> (8 * k)) & 0xFF));
    return out;
}

// A PNG file with the given header fields, palette, tRNS and unfiltered rows.
QByteArray pngFile(int w, int h, int depth, int type, const QByteArray &plte, const QByteArray &trns, const QList<QByteArray> &rows)
{
    // The header body is 13 bytes: width and height high byte first, then bit depth, colour type,
    // and three zeros for compression, filter method and no interlacing.
    QByteArray ihdr;
    for (int v : {w, h})
        for (int k = 3; k >= 0; --k)
            ihdr.append(char((v >> (8 * k)) & 0xFF));
    ihdr += QByteArray(1, char(depth)) + QByteArray(1, char(type)) + QByteArray(3, '\0');
    // Every row gets a leading filter byte 0, meaning its bytes stand as given. A row must
    // therefore arrive already packed at the picture's bit depth.
    QByteArray raw;
    for (const QByteArray &r : rows)
        raw += QByteArray(1, '\0') + r;
    // compressBound gives only an upper limit for the buffer. compress then writes the real size
    // back into n, and the buffer is cut to it so that no padding follows the packed data in IDAT.
    uLongf n = compressBound(uLong(raw.size()));
    QByteArray packed(qsizetype(n), '\0');
    compress(reinterpret_cast<Bytef *>(packed.data()), &n, reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()));
    packed.truncate(qsizetype(n));
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += chunk("IHDR", ihdr);
    // PNG wants PLTE before tRNS and both before IDAT. An empty array leaves the chunk out
    // altogether, which is how callers make pictures without a palette or transparency.
    if (!plte.isEmpty())
        file += chunk("PLTE", plte);
    if (!trns.isEmpty())
        file += chunk("tRNS", trns);
    return file + chunk("IDAT", packed) + chunk("IEND", QByteArray());
}

std::unique_ptr<TPNGObject> png(const QByteArray &bytes)
{
    auto p = std::make_unique<TPNGObject>();
    p->LoadFromBytes(bytes);
    return p;
}

// A colour that depends on the position, so that a pixel left alone can be told from one painted
// or moved: (1, 2) holds 20, 40, 99. Above 12 columns or rows the steps of 20 would leave the
// range of a byte.
QImage patterned(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 20, 99));
    return image;
}

} // namespace

TEST(DrawHelpers, DitherMaskUsesTheTableByColumnAndRow)
{
    // Each pixel holds its own threshold and the one below it: the first becomes opaque, the
    // second transparent, which tells a transposed table apart.
    TBitmap at(8, 8, TPixelFormat::pf8bit);
    TBitmap below(8, 8, TPixelFormat::pf8bit);
    TBitmap zero(8, 8, TPixelFormat::pf8bit);
    TBitmap full(8, 8, TPixelFormat::pf8bit);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The four bitmaps together hold the thresholds to 1 to 255: a threshold of 0 would
            // turn the all-zero bitmap opaque, and one above 255 would leave the full one with a
            // hole.
            at.MutableImage().scanLine(y)[x] = uchar(ditherThreshold(x, y));
            below.MutableImage().scanLine(y)[x] = uchar(ditherThreshold(x, y) - 1);
            zero.MutableImage().scanLine(y)[x] = 0;
            full.MutableImage().scanLine(y)[x] = 255;
        }
    // The loop below builds its input from ditherThreshold itself, so it would still pass if the
    // table and its user were both transposed. These fixed values settle the direction: (1, 0) is
    // 192 and (0, 1) is 128.
    EXPECT_EQ(ditherThreshold(0, 0), 10);
    EXPECT_EQ(ditherThreshold(1, 0), 192);
    EXPECT_EQ(ditherThreshold(0, 1), 128);
    for (TBitmap *b : {&at, &below, &zero, &full})
        DitherMask(*b);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(at.Image().scanLine(y)[x], 255) << x << "," << y;
            EXPECT_EQ(below.Image().scanLine(y)[x], 0) << x << "," << y;
            EXPECT_EQ(zero.Image().scanLine(y)[x], 0);
            EXPECT_EQ(full.Image().scanLine(y)[x], 255);
        }
}

TEST(DrawHelpers, TransparentDrawingKeepsTheDestinationWhereTheColourWas)
{
    // A 4 x 4 bitmap, red with a white cross; white is the transparent colour. Drawn 1:1 on a
    // patterned image through every path that honours a mask colour.
    TBitmap picture(4, 4, TPixelFormat::pf24bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.MutableImage().setPixel(x, y, (x == 1 || y == 2) ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
    // Path 0 calls TransparentStretchDraw itself. Paths 1 and 2 go through SafeStretchDraw with
    // the fifth or the fourth argument true, and path 2 also draws on a canvas of the printer
    // kind.
    for (int path = 0; path < 3; ++path) {
        QImage target = patterned(6, 6);
        // The copy shares its pixels with target until the first change, when Qt detaches the two,
        // so it keeps the state from before the drawing.
        const QImage before = target;
        {
            PainterCanvas canvas(&target, path == 2 ? DeviceKind::Printer : DeviceKind::Image);
            if (path == 0)
                TransparentStretchDraw(canvas, Rect{1, 1, 5, 5}, picture, nullptr, clWhite, false);
            else
                SafeStretchDraw(canvas, Rect{1, 1, 5, 5}, picture, path == 2, path == 1, true, clWhite, nullptr);
        }
        // The rectangle's right and bottom edges are exclusive, so 1 to 5 holds four pixels and
        // picture pixel (x, y) lands on (x + 1, y + 1). Column 1 and row 2 of the picture are the
        // white cross.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool keep = x == 1 || y == 2;
                EXPECT_EQ(target.pixel(x + 1, y + 1), keep ? before.pixel(x + 1, y + 1) : qRgb(255, 0, 0))
                    << "path " << path << " at " << x << "," << y;
            }
        // This pixel lies outside the rectangle, so a change here would mean that the drawing
        // spilled over its edge.
        EXPECT_EQ(target.pixel(0, 0), before.pixel(0, 0));
    }
}

TEST(DrawHelpers, PremultipliedPixelsStoreBackWithoutWrappingRound)
{
    // Every colour and alpha through the premultiplied form and back.
    QList<QByteArray> list;
    // Row a carries alpha a and column c carries red c, green 255 - c and blue c / 2, so the
    // position of a pixel alone tells what it should hold.
    for (int a = 0; a < 256; ++a) {
        QByteArray row;
        for (int c = 0; c < 256; ++c)
            row += QByteArray(1, char(c)) + QByteArray(1, char(255 - c)) + QByteArray(1, char(c / 2)) + QByteArray(1, char(a));
        list << row;
    }
    const auto source = png(pngFile(256, 256, 8, COLOR_RGBALPHA, {}, {}, list));
    const std::unique_ptr<TBitmap> pre = PremultipliedBitmap(*source);
    TPngImage back;
    back.CreateBlank(COLOR_RGBALPHA, 8, 256, 256);
    StorePremultipliedBitmap(back, *pre);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            // Red is compared only from alpha 128 up. There one premultiplied step is 255 / 128,
            // just under 2 colour units, so rounding costs at most 1. At alpha 1 the premultiplied
            // red can only be 0 or 1, and a red of 100 comes back as 0 or 255. At alpha 0 no
            // colour survives, and 0 is expected.
            const uint8_t *p = back.Scanline(a) + 4 * c;
            ASSERT_EQ(p[3], a);
            if (a == 0) {
                ASSERT_EQ(p[0], 0);
            } else if (a >= 128) {
                ASSERT_LE(std::abs(p[0] - c), 1) << c << " " << a;
            }
        }
    // A colour above its alpha (painted opaquely onto a translucent pixel) stays at 255.
    TBitmap painted(1, 1, TPixelFormat::pf32bit);
    painted.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    // Dividing by the alpha gives 200 * 255 / 100 = 510, which does not fit a byte. Cut to its low
    // byte it would be 254, close enough to look right, hence the exact comparison with 255 below.
    reinterpret_cast<QRgb *>(painted.MutableImage().scanLine(0))[0] = 0x64C80000u | 200u; // a 100, r 200, b 200
    TPngImage one;
    one.CreateBlank(COLOR_RGBALPHA, 8, 1, 1);
    StorePremultipliedBitmap(one, painted);
    EXPECT_EQ(one.Scanline(0)[0], 255);
    EXPECT_EQ(one.Scanline(0)[2], 255);
    EXPECT_EQ(one.Scanline(0)[3], 100);
}

TEST(PngFormat, PaletteOfTwoBitsGivesItsColoursAndAlphas)
{
    const QByteArray plte("\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0", 12);
    // The byte 0x1B is 00 01 10 11 in bits, leftmost pixel first, so the row uses each palette
    // entry once. tRNS lists only two alphas, and the entries after them count as opaque.
    const auto p = png(pngFile(4, 1, 2, COLOR_PALETTE, plte, QByteArray("\x00\x80", 2), {QByteArray(1, char(0x1B))})); // 0 1 2 3
    const std::unique_ptr<TPNGObject> rgba = MakeRGBAPng(*p);
    const QByteArray row(reinterpret_cast<const char *>(rgba->Scanline(0)), 16);
    // Each pixel is red, green, blue, alpha: entry 0 gives 102030 with 00, entry 1 gives 405060
    // with 80, and entries 2 and 3 end in ff. The space only keeps the literal readable and is
    // removed before comparing.
    EXPECT_EQ(row.toHex(), QByteArray("10203000405060807080 90ffa0b0c0ff").replace(" ", ""));
    EXPECT_TRUE(TqnvPNGGraphicFormat::Instance().HasAlphaChanel(*p));
    const std::unique_ptr<TBitmap> alpha = TqnvPNGGraphicFormat::Instance().GetAlphaBitmap(*p);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(alpha->Image().constScanLine(0)), 4).toHex(), "0080ffff");
}

TEST(PngFormat, ConversionsKeepTransparencyTheirWay)
{
    PictureFormatsScope formats;
    // The first pixel is 200, 100, 0 at alpha 128, the second opaque white. One half-transparent
    // and one opaque pixel show both sides of each conversion below.
    const auto p = png(pngFile(2, 1, 8, COLOR_RGBALPHA, {}, {}, {QByteArray("\xC8\x64\x00\x80\xFF\xFF\xFF\xFF", 8)}));
    const TqnvPNGGraphicFormat &f = TqnvPNGGraphicFormat::Instance();
    // To 24 bits: blended onto black.
    std::unique_ptr<TGraphic> b24 = f.ConvertToBitmap(*p, TPixelFormat::pf24bit);
    const QImage &img = static_cast<TBitmap &>(*b24).Image();
    // Over black a colour shrinks by its alpha: 200 * 128 / 255 is 100 and 100 * 128 / 255 is 50,
    // while the opaque white pixel stays as it is.
    EXPECT_EQ(qRed(img.pixel(0, 0)), 100);
    EXPECT_EQ(qGreen(img.pixel(0, 0)), 50);
    EXPECT_EQ(img.pixel(1, 0), qRgb(255, 255, 255));
    // Scaling keeps the alpha.
    std::unique_ptr<TGraphic> scaled = GlobalGraphicFormats().ScaleGraphicToNew(*p, 4, 2);
    ASSERT_NE(scaled, nullptr);
    EXPECT_TRUE(f.HasAlphaChanel(*scaled));
    // Pixel (3, 1) comes from the opaque right half and must stay at 255. Pixel (0, 0) comes from
    // the half with alpha 128; the loose limit of 200 leaves room for interpolation between the
    // two.
    EXPECT_EQ(qAlpha(static_cast<TPngImage &>(*scaled).ToImage().pixel(3, 1)), 255);
    EXPECT_LT(qAlpha(static_cast<TPngImage &>(*scaled).ToImage().pixel(0, 0)), 200);
    // A transparent colour replaces the alpha channel.
    TPNGObject copy;
    copy.Assign(*p);
    f.SetTransparentColor(copy, 0xFFFFFF);
    EXPECT_EQ(copy.ColorType(), COLOR_RGB);
    EXPECT_EQ(f.GetTransparentColor(copy), 0xFFFFFF);
    EXPECT_TRUE(f.HasMaskColor(copy));
    // A transparent 24-bit bitmap keeps its colour when scaled.
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    bitmap.SetTransparent(true);
    bitmap.SetTransparentColor(0x00FF00);
    std::unique_ptr<TGraphic> bigger = GlobalGraphicFormats().ScaleGraphicToNew(bitmap, 4, 4);
    EXPECT_EQ(static_cast<TBitmap &>(*bigger).TransparentColor(), 0x00FF00);
    EXPECT_TRUE(bigger->Transparent());
}

TEST(PngFormat, AlphaReachesMetafilesAndPrintersAsAlpha)
{
    PictureFormatsScope formats;
    const auto p = png(pngFile(2, 1, 8, COLOR_RGBALPHA, {}, {}, {QByteArray("\xC8\x64\x00\x80\xFF\xFF\xFF\x00", 8)}));
    TMetafile m;
    m.SetSize(2, 1);
    {
        TMetafileCanvas canvas(m);
        GlobalGraphicFormats().Draw(canvas, *p, Rect{0, 0, 2, 1}, gqDefault);
    }
    bool blended = false;
    // One blend record is enough, whatever else the drawing recorded. Without one, the alpha would
    // have been flattened before it reached the metafile.
    for (const MetafileRecord &r : m.Records())
        blended = blended || r.type == EMR_ALPHABLEND;
    EXPECT_TRUE(blended);

    // A single transparent colour printed: the destination shows through where it was.
    const auto keyed = png(pngFile(2, 1, 8, COLOR_RGB, {}, QByteArray("\x00\xFF\x00\x00\x00\x00", 6), {QByteArray("\xFF\x00\x00\x00\x00\x00", 6)}));
    EXPECT_TRUE(TqnvPNGGraphicFormat::Instance().HasMaskColor(*keyed));
    for (TqnvGraphicQuality q : {gqPrint, gqDefault}) {
        QImage target = patterned(2, 1);
        const QImage before = target;
        {
            PainterCanvas canvas(&target, q == gqPrint ? DeviceKind::Printer : DeviceKind::Image);
            GlobalGraphicFormats().Draw(canvas, *keyed, Rect{0, 0, 2, 1}, q);
        }
        EXPECT_EQ(target.pixel(0, 0), before.pixel(0, 0)) << int(q);
        EXPECT_EQ(target.pixel(1, 0), qRgb(0, 0, 0)) << int(q);
    }
}

TEST(PngFormat, PicturesStoredUnderTheLibrarysClassNameLoad)
{
    PictureFormatsScope formats;
    const QByteArray file = pngFile(1, 1, 8, COLOR_GRAYSCALE, {}, {}, {QByteArray(1, char(0x7F))});
    // The stored form is a length byte, the class name and then the plain PNG file. The 10 is the
    // number of letters in TPNGObject and has to change with the name.
    QByteArray stored = QByteArray(1, char(10)) + "TPNGObject" + file;
    QBuffer in(&stored);
    in.open(QIODevice::ReadOnly);
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TPicture &) { ++changes; };
    picture.ReadData(in);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassName(), "TPNGObject");
    EXPECT_EQ(picture.Width(), 1);
    EXPECT_GT(changes, 0);
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    picture.WriteData(out);
    // The comparison covers the class name as well as the picture, so saving must give back the
    // very PNG bytes that were read, not just an equal picture.
    EXPECT_EQ(written, stored);
    EXPECT_EQ(TPicture::FindExtension("PNG_OLD"), &TPNGObject::Class);
}

TEST(DrawHelpers, AlphaMasksKeepTheirAlphaOnTheScreen)
{
    // A 32-bit bitmap drawn transparently at high quality goes through the off-screen copy with
    // its alpha as mask: where the alpha is 0 the destination must stay, not turn white.
    TBitmap picture(2, 1, TPixelFormat::pf32bit);
    picture.SetAlphaFormat(TAlphaFormat::afDefined);
    auto *line = reinterpret_cast<QRgb *>(picture.MutableImage().scanLine(0));
    // Red under alpha 0 must leave no trace, so a red result would mean the mask was ignored. The
    // opaque blue beside it shows that the drawing took place at all.
    line[0] = qRgba(255, 0, 0, 0);
    line[1] = qRgba(0, 0, 255, 255);
    QImage target = patterned(2, 1);
    const QImage before = target;
    {
        PainterCanvas canvas(&target);
        TqnvBitmapGraphicFormat::Instance().DrawTransparent(canvas, picture, Rect{0, 0, 2, 1}, clNone, gqHiQuality);
    }
    EXPECT_EQ(target.pixel(0, 0), before.pixel(0, 0));
    EXPECT_EQ(target.pixel(1, 0), qRgb(0, 0, 255));
}

TEST(DrawHelpers, TransparentDrawingReachesPdfAsIs)
{
    // The same transparent drawing through the PDF engine, read back by pdftoppm: the grey
    // background shows where the picture had its transparent colour.
    // Cells of 20 x 20 pixels drawn at their size, so that no resampling blurs their edges.
    TBitmap picture(80, 80, TPixelFormat::pf24bit);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            picture.MutableImage().setPixel(x, y, ((x / 20 + y / 20) % 2) ? qRgb(255, 255, 255) : qRgb(255, 0, 0));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("t.pdf");
    {
        // 30 millimetres at 96 pixels per inch are about 113.4 pixels, which is why the grey
        // background is filled to 113.
        PdfCanvas canvas(pdf, QSizeF(30, 30), 96);
        canvas.setBrush(Brush{0x808080, BrushStyle::Solid});
        canvas.fillRect(Rect{0, 0, 113, 113});
        SafeStretchDraw(canvas, Rect{20, 20, 100, 100}, picture, true, false, true, clWhite, nullptr);
        // The PDF has to be finished before another program reads it, so a failure here ends the
        // test instead of passing a partial file to pdftoppm.
        ASSERT_TRUE(canvas.finish());
    }
    // Rendering at 96 pixels per inch, the resolution given to the canvas, makes one page pixel of
    // one canvas unit, so the canvas coordinates can be used on the page. With -singlefile the
    // output is named page.png without a page number.
    const tarmin::test::ProcessResult r =
        tarmin::test::runProcess(QStringLiteral("pdftoppm"), {"-r", "96", "-png", "-singlefile", pdf, dir.filePath("page")});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The PDF engine may store the picture's colours a step off: a few units are allowed.
            const QRgb p = page.pixel(30 + 20 * x, 30 + 20 * y);
            const QRgb want = (x + y) % 2 ? qRgb(128, 128, 128) : qRgb(255, 0, 0);
            EXPECT_LE(std::abs(qRed(p) - qRed(want)) + std::abs(qGreen(p) - qGreen(want)) + std::abs(qBlue(p) - qBlue(want)), 8)
                << x << "," << y << " " << std::hex << p;
        }
}
