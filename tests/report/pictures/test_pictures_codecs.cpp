// JPEG, BMP and icon decoding against the independent tools: djpeg's pixels for JPEG,
// ImageMagick's for BMP and icon files it writes; and our writers read back by them.
#include "report/pictures/pictureoracle.h"

#include "report/pictures/formatclasses.h"
#include "report/pictures/formats/pictureformats.h"
#include "support/files.h"
#include "support/jpegscans.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// A PPM/PGM file as djpeg writes it, as ARGB32.
QImage readPnm(const QByteArray &bytes)
{
    QList<QByteArray> fields;
    qsizetype at = 0;
    // The header is four fields split by whitespace: the magic, width, height and maximum sample
    // value. Each pass skips the whitespace in front of a field and then takes the bytes up to the
    // next whitespace, with at left on the byte that ended it.
    while (fields.size() < 4 && at < bytes.size()) {
        while (at < bytes.size() && QChar(bytes[at]).isSpace())
            ++at;
        const qsizetype start = at;
        while (at < bytes.size() && !QChar(bytes[at]).isSpace())
            ++at;
        fields << bytes.mid(start, at - start);
    }
    // Exactly one whitespace byte stands between the header and the samples. Skipping a run of
    // them would eat samples whose value happens to be that of a blank or a line feed.
    ++at;
    if (fields.size() < 4)
        return QImage();
    const bool grey = fields[0] == "P5";
    const int w = fields[1].toInt();
    const int h = fields[2].toInt();
    const int ch = grey ? 1 : 3;
    // Widening the width first keeps the product out of int range trouble. A 45 x 31 colour
    // picture needs 45 * 31 * 3 = 4185 bytes after the header; with fewer the result is a null
    // image instead of a read past the end.
    if (bytes.size() - at < qsizetype(w) * h * ch)
        return QImage();
    QImage image(w, h, QImage::Format_ARGB32);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + at;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding, so in a colour picture 45 wide the pixel x =
            // 2, y = 1 starts at sample (45 + 2) * 3 = 141.
            const uchar *s = p + (qsizetype(y) * w + x) * ch;
            image.setPixel(x, y, grey ? qRgb(s[0], s[0], s[0]) : qRgb(s[0], s[1], s[2]));
        }
    return image;
}

QImage djpegPixels(const QString &file)
{
    // Any exit status but 0 gives a null image, and that includes the status djpeg returns when it
    // decodes with a warning. A test that expects a warning has to run djpeg itself and pass its
    // output to readPnm.
    const ProcessResult r = runProcess(QStringLiteral("djpeg"), {"-pnm", file});
    return r.code == 0 ? readPnm(r.out) : QImage();
}

// GoogleTest builds a new fixture for every test, so files made by one test are gone in the next.
// A test that reads src.ppm or src.png must call makeSource first.
class Codecs : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PictureFormatsScope formats;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Neither side is a multiple of 8, so JPEG blocks are cut at the right and bottom edges, and a
    // 24-bit BMP row of 135 bytes needs padding to 136. The PNG's alpha is row / height: 0 in the
    // top row and 30/31 in the last.
    void makeSource()
    {
        runProcess(kConvert, {"-size", "45x31", "plasma:fractal", "-seed", "7", "-depth", "8", path("src.ppm")});
        runProcess(kConvert, {"-size", "45x31", "gradient:yellow-navy", "-alpha", "set", "-channel", "A", "-fx", "j/h", "+channel", path("src.png")});
    }
};

} // namespace

// Both decoders read the same cjpeg file and must agree exactly, so a different rounding,
// upsampling or colour conversion shows up as a failure even where the eye would see none.
TEST_F(Codecs, JpegPixelsEqualDjpegs)
{
    makeSource();
    // The sampling factors choose how chroma is stored: 1x1 keeps it at full size, 2x1 halves it
    // across, and cjpeg's default in the other colour cases halves it both ways. Each takes a
    // different upsampling path.
    struct Case {
        const char *name;
        QStringList args;
    } cases[] = {
        {"q75.jpg", {"-quality", "75"}},
        {"grey.jpg", {"-grayscale"}},
        {"progressive.jpg", {"-progressive"}},
        {"s444.jpg", {"-sample", "1x1"}},
        {"s422.jpg", {"-sample", "2x1", "-optimize"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = c.args;
        args << "-outfile" << path(c.name) << path("src.ppm");
        ASSERT_EQ(runProcess(QStringLiteral("cjpeg"), args).code, 0);
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(readFileBytes(path(c.name)));
        // The flag has to come from the file itself, as the loader is told nothing about how it
        // was made; it is expected in the grey.jpg case alone.
        EXPECT_EQ(jpeg.Grayscale(), QString::fromLatin1(c.name) == "grey.jpg");
        const QImage theirs = djpegPixels(path(c.name));
        ASSERT_FALSE(theirs.isNull());
        EXPECT_EQ(firstDifference(jpeg.Bitmap(), theirs), "");
    }
}

TEST_F(Codecs, JpegWritesItsQualityAndConvertsThroughA24BitBitmap)
{
    makeSource();
    TPngImage png;
    png.LoadFromBytes(readFileBytes(path("src.png")));
    std::unique_ptr<TGraphic> jpeg = GlobalGraphicFormats().Convert(png, QStringLiteral("JPG"), TPixelFormat::pf32bit, 63);
    ASSERT_NE(jpeg, nullptr);
    const auto &j = dynamic_cast<const TJPEGImage &>(*jpeg);
    ASSERT_TRUE(writeFileBytes(path("ours.jpg"), j.Bytes()));
    // ImageMagick works the quality out from the quantisation tables in the file, so 63 here shows
    // that the argument of Convert reached the encoder.
    EXPECT_EQ(runProcess(kConvert, {path("ours.jpg"), "-format", "%Q %w %h", "info:"}).outText(), "63 45 31");
    // The converted graphic must show what its own bytes decode to, with the losses of
    // compression, and not the pixels of the PNG it came from.
    EXPECT_EQ(firstDifference(j.Bitmap(), djpegPixels(path("ours.jpg"))), "");
    EXPECT_FALSE(j.Grayscale());

    // A zero side gives an empty graphic rather than an error, and an 8-bit pixel format selects
    // greyscale.
    EXPECT_TRUE(TqnvJPEGPictureFormat::Instance().CreateNew(0, 5, TPixelFormat::pf24bit, false, 90)->Empty());
    std::unique_ptr<TGraphic> grey = TqnvJPEGPictureFormat::Instance().CreateNew(4, 3, TPixelFormat::pf8bit, false, 90);
    EXPECT_TRUE(dynamic_cast<TJPEGImage &>(*grey).Grayscale());
    EXPECT_EQ(grey->Width(), 4);
}

TEST_F(Codecs, DamagedJpegsRaiseTheLibrarysError)
{
    makeSource();
    ASSERT_EQ(runProcess(QStringLiteral("cjpeg"), {"-outfile", path("a.jpg"), path("src.ppm")}).code, 0);
    const QByteArray good = readFileBytes(path("a.jpg"));
    QByteArray badTable = good;
    // The segment starts with two marker bytes and two length bytes, so the byte that holds the
    // table's number is at dqt + 4.
    const qsizetype dqt = badTable.indexOf("\xFF\xDB");
    badTable[dqt + 4] = char(0x3F); // a quantisation table numbered past the four there are
    // The first case ends right after the start marker. The second puts a frame header claiming
    // 65535 x 65535 pixels in front of the real segments; its length of 12 is given because the
    // zero byte inside would otherwise end the string.
    const QByteArray cases[] = {good.left(2), QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03", 12) + good.mid(2), badTable};
    for (const QByteArray &bytes : cases) {
        TJPEGImage jpeg;
        // Loading and decoding are both inside, because an error may come from either: a file can
        // load and fail later, when Bitmap decodes it.
        EXPECT_THROW(
            {
                jpeg.LoadFromBytes(bytes);
                jpeg.Bitmap();
            },
            tarmin::Exception);
    }
}

TEST_F(Codecs, AnUnreadableJpegSaysWhatItStartsWith)
{
    // The first case has a valid start and gets past the signature check, so its message is about
    // the missing image. In the last the data is one byte long, and the absent second byte is
    // reported as 0x00.
    const struct {
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0garbage after the marker"), "JPEG datastream contains no image"},
        {QByteArray("\x89PNG"), "Not a JPEG file: starts with 0x89 0x50"},
        {QByteArray("\x01"), "Not a JPEG file: starts with 0x01 0x00"},
    };
    for (const auto &c : cases) {
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromBytes(c.bytes);
            ADD_FAILURE() << c.message;
        } catch (const tarmin::Exception &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(Codecs, AJpegPastTheScanLimitIsRefusedAsDjpegsMaxscanRefusesIt)
{
    makeSource();
    ASSERT_EQ(runProcess(QStringLiteral("cjpeg"), {"-progressive", "-outfile", path("p.jpg"), path("src.ppm")}).code, 0);
    const QByteArray progressive = readFileBytes(path("p.jpg"));
    const QString maxscan = QString::number(kMaxJpegScans);
    // djpeg warns of the repeated scans (status 2) and decodes; past its -maxscan it fails (1).
    constexpr int kDjpegWarned = 2, kDjpegFailed = 1;
    // At the limit the picture decodes, to djpeg's pixels.
    ASSERT_TRUE(writeFileBytes(path("at.jpg"), tarmin::test::jpegWithScans(progressive, kMaxJpegScans)));
    TJPEGImage at;
    at.LoadFromBytes(readFileBytes(path("at.jpg")));
    // djpeg is run directly here because djpegPixels would turn its warning status into a null
    // image.
    const ProcessResult theirs = runProcess(QStringLiteral("djpeg"), {"-maxscan", maxscan, "-pnm", path("at.jpg")});
    ASSERT_EQ(theirs.code, kDjpegWarned) << theirs.errText().toStdString();
    EXPECT_EQ(firstDifference(at.Bitmap(), readPnm(theirs.out)), "");
    // One scan more and a hundred thousand more are refused alike, the second after the same work.
    for (const int scans : {kMaxJpegScans + 1, 100000}) {
        SCOPED_TRACE(scans);
        ASSERT_TRUE(writeFileBytes(path("past.jpg"), tarmin::test::jpegWithScans(progressive, scans)));
        EXPECT_EQ(runProcess(QStringLiteral("djpeg"), {"-maxscan", maxscan, "-outfile", path("past.ppm"), path("past.jpg")}).code, kDjpegFailed);
        TJPEGImage past;
        // Loading stays outside the try block: the scan limit is enforced when Bitmap decodes, and
        // an exception here would fail the test.
        past.LoadFromBytes(readFileBytes(path("past.jpg")));
        try {
            past.Bitmap();
            ADD_FAILURE() << "decoded";
        } catch (const tarmin::Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("JPEG image has more than %1 scans").arg(kMaxJpegScans));
            EXPECT_EQ(e.className(), QStringLiteral("EJPEG"));
        }
    }
}

TEST_F(Codecs, BmpVariantsEqualImageMagicksPixels)
{
    makeSource();
    struct Case {
        const char *name;
        QStringList args;
    } cases[] = {
        {"b24.bmp", {"-type", "TrueColor", "BMP3:"}},
        {"b8.bmp", {"-colors", "200", "-type", "Palette", "BMP3:"}},
        {"b4.bmp", {"-colors", "16", "BMP3:"}},
        {"b1.bmp", {"-monochrome", "BMP3:"}},
        {"b8rle.bmp", {"-colors", "60", "-type", "Palette", "-compress", "RLE", "BMP3:"}},
        {"b32a.bmp", {"-define", "bmp:format=bmp4", "BMP:"}},
        {"b16.bmp", {"-define", "bmp:subtype=RGB565", "BMP:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The 32-bit case needs a source with transparency, or its alpha channel would go
        // untested.
        const QString source = QString::fromLatin1(c.name) == "b32a.bmp" ? path("src.png") : path("src.ppm");
        QStringList args = {source};
        // The last argument is a format prefix, not an option. It is joined to the output path, as
        // in BMP3: followed by the file name, and so fixes the BMP version written.
        args << c.args.mid(0, c.args.size() - 1) << c.args.last() + path(c.name);
        ASSERT_EQ(runProcess(kConvert, args).code, 0);
        TBitmap bmp;
        ASSERT_NO_THROW(bmp.LoadFromBytes(readFileBytes(path(c.name))));
        // A 32-bit bitmap is compared as it stands so that its alpha takes part; the other depths
        // are first brought to ARGB.
        QImage ours = bmp.PixelFormat() == TPixelFormat::pf32bit ? bmp.Image() : bmp.ToARGB();
        EXPECT_EQ(firstDifference(ours, imageMagickPixels(path(c.name), bmp.Width(), bmp.Height())), "");
        // Written anew by us, ImageMagick reads the same pixels.
        bmp.MutableImage();
        // The pixels in ours were taken before the bitmap was opened for change, so the second
        // comparison still refers to what was decoded from ImageMagick's file.
        ASSERT_TRUE(writeFileBytes(path("ours.bmp"), bmp.SaveToBytes()));
        EXPECT_EQ(firstDifference(ours, imageMagickPixels(path("ours.bmp"), bmp.Width(), bmp.Height())), "");
    }
}

TEST_F(Codecs, DamagedBitmapsAreRefusedBeforeAllocating)
{
    // A 14-byte file header and a 40-byte info header make 54 bytes, which is also the pixel
    // offset stored at 10. No pixels follow, so even the plain 4 x 4 case lacks its 48 bytes.
    QByteArray header(54, '\0');
    header[0] = 'B';
    header[1] = 'M';
    header[10] = 54;
    header[14] = 40;
    auto with = [&](int32_t w, int32_t h, int bpp, uint32_t colors) {
        QByteArray b = header;
        // The fields are little-endian: 100000 is 0x000186A0 and is stored as A0 86 01 00. Going
        // through uint32_t gives -4 its two's complement bytes, FC FF FF FF.
        for (int k = 0; k < 4; ++k) {
            b[18 + k] = char(uint32_t(w) >> (8 * k));
            b[22 + k] = char(uint32_t(h) >> (8 * k));
            b[46 + k] = char(colors >> (8 * k));
        }
        b[26] = 1;
        b[28] = char(bpp);
        return b;
    };
    const QByteArray cases[] = {
        with(100000, 100000, 24, 0), // huge: refused before the pixels are allocated
        with(4, 4, 24, 0),           // pixel data missing
        with(-4, 4, 24, 0),          // negative width
        with(4, 4, 8, 100000),       // more palette entries than any picture has
        with(4, 4, 7, 0),            // no such depth
    };
    for (const QByteArray &bytes : cases) {
        TBitmap bmp;
        EXPECT_THROW(bmp.LoadFromBytes(bytes), tarmin::Exception);
    }
}

TEST_F(Codecs, IconEntriesEqualImageMagicksPixels)
{
    runProcess(kConvert, {"-size", "16x16", "radial-gradient:red-none", path("i16.png")});
    runProcess(kConvert, {"-size", "32x32", "gradient:green-none", path("i32.png")});
    runProcess(kConvert, {"-size", "48x48", "xc:blue", "-colors", "2", path("i48.png")});
    ASSERT_EQ(runProcess(kConvert, {path("i16.png"), path("i32.png"), path("i48.png"), path("three.ico")}).code, 0);
    TIcon icon;
    icon.LoadFromBytes(readFileBytes(path("three.ico")));
    ASSERT_EQ(icon.Entries().size(), 3u);
    EXPECT_EQ(icon.Current(), 1); // the 32 x 32 entry
    EXPECT_EQ(icon.Width(), 32);
    for (int i = 0; i < 3; ++i) {
        const QImage ours = icon.EntryImage(i);
        // The index in brackets makes ImageMagick read that one picture of the icon file, in the
        // order of the directory.
        const QImage theirs = imageMagickPixels(path("three.ico") + QStringLiteral("[%1]").arg(i), ours.width(), ours.height());
        EXPECT_EQ(firstDifference(ours, theirs, false), "") << i;
    }
    QByteArray bytes = readFileBytes(path("three.ico"));
    // The directory starts after a 6-byte header, and an entry's offset fills its bytes 12 to 15,
    // lowest first. Byte 15 is therefore the top one, and 0x7F there puts the data past two
    // thousand million.
    bytes[6 + 15] = char(0x7F); // the first entry's data offset far beyond the file
    TIcon damaged;
    EXPECT_THROW(damaged.LoadFromBytes(bytes), tarmin::Exception);
    EXPECT_THROW(damaged.LoadFromBytes(QByteArray(6, '\0')), tarmin::Exception);
}

// A bitmap entry may not claim more than its directory entry (a side of 0 there is 256): a few
// run-length codes in a 16 x 16 entry must not become a picture of 41 million pixels.
TEST_F(Codecs, IconBitmapsLargerThanTheirEntryAreRefused)
{
    const QByteArray hostile = readFileBytes(dataPath("fuzz/fuzz_report_ico/rle_entry_larger_than_directory.ico"));
    ASSERT_FALSE(hostile.isEmpty());
    QByteArray largestEntry = hostile;
    // Bytes 6 and 7 are the first entry's width and height. Zero in both raises the claim to 256 x
    // 256, or 65536 pixels, which is still far below what the bitmap inside asks for.
    largestEntry[6] = 0;
    largestEntry[7] = 0;
    for (const QByteArray &bytes : {hostile, largestEntry}) {
        TIcon icon;
        EXPECT_THROW(icon.LoadFromBytes(bytes), tarmin::Exception);
    }
}

TEST_F(Codecs, SavedPicturesLoadAgainAsTheSameClass)
{
    makeSource();
    TPngImage png;
    png.LoadFromBytes(readFileBytes(path("src.png")));
    std::vector<std::unique_ptr<TGraphic>> graphics;
    for (const char *format : {"PNG", "JPG", "BMP", "WMF", "EMF", "QVEMF"})
        graphics.push_back(GlobalGraphicFormats().Convert(png, QString::fromLatin1(format), TPixelFormat::pf24bit, 80));
    for (const auto &g : graphics) {
        ASSERT_NE(g, nullptr);
        SCOPED_TRACE(g->ClassName().toStdString());
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        g->SaveToStream(out);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        // No format name is passed, so the class has to be found from the bytes alone.
        std::unique_ptr<TGraphic> again = GlobalGraphicFormats().LoadFromStream(in);
        ASSERT_NE(again, nullptr);
        // Either class may be the ancestor of the other: formats that share a file type may come
        // back as a base or a derived class of the one saved.
        EXPECT_TRUE(again->InheritsFrom(g->graphicClass()) || g->InheritsFrom(again->graphicClass()));
        EXPECT_EQ(again->Width(), 45);
        EXPECT_EQ(again->Height(), 31);
    }
}
