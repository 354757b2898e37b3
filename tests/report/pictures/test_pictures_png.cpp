// PNG decoding and writing against independent tools: a set of every colour type, bit depth,
// interlacing and transparency written with Python's zlib and by ImageMagick, checked by
// pngcheck, decodes to the pixels ImageMagick decodes; damaged files are refused; the files
// our writer makes pass pngcheck and decode in ImageMagick to the pixels written.
#include "report/pictures/pictureoracle.h"

#include "report/pictures/formatclasses.h"
#include "report/pictures/formats/pictureformats.h"
#include "support/files.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <zlib.h>

using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class PngSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        const ProcessResult made = runProcess(QStringLiteral("python3"),
                                              {tarmin::test::dataPath(QStringLiteral("../report/pictures/make_pngs.py")), s_dir->path()});
        ASSERT_EQ(made.code, 0) << made.errText().toStdString();
        // ImageMagick's own writer for the colour types it chooses itself.
        const QString base = s_dir->filePath("im_base.png");
        runProcess(kConvert, {"-size", "29x17", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel", base});
        const QStringList variants[] = {
            {"-define", "png:color-type=6", "-define", "png:bit-depth=16", "im_rgba16.png"},
            {"-define", "png:color-type=4", "im_ga8.png"},
            {"-interlace", "PNG", "im_rgba_i.png"},
            {"-alpha", "off", "-colors", "4", "-type", "Palette", "-transparent", "blue", "PNG8:im_pal_t.png"},
        };
        for (const QStringList &v : variants) {
            QStringList args = {base};
            args << v.mid(0, v.size() - 1);
            const QString out = v.last();
            const QString target = out.contains(':') ? out.section(':', 0, 0) + ':' + s_dir->filePath(out.section(':', 1)) : s_dir->filePath(out);
            args << target;
            runProcess(kConvert, args);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QStringList files()
    {
        QStringList out;
        for (const QString &f : QDir(s_dir->path()).entryList({"*.png"}, QDir::Files, QDir::Name))
            out << s_dir->filePath(f);
        return out;
    }
    static QTemporaryDir *s_dir;
};

QTemporaryDir *PngSet::s_dir = nullptr;

std::unique_ptr<TPngImage> load(const QByteArray &bytes)
{
    auto png = std::make_unique<TPngImage>();
    png->LoadFromBytes(bytes);
    return png;
}

} // namespace

TEST_F(PngSet, EveryKindDecodesToImageMagicksPixels)
{
    const QStringList all = files();
    ASSERT_GE(all.size(), 58);
    for (const QString &f : all) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_EQ(runProcess(QStringLiteral("pngcheck"), {"-q", f}).code, 0);
        TPngImage png;
        ASSERT_NO_THROW(png.LoadFromBytes(readFileBytes(f)));
        const QImage theirs = imageMagickPixels(f, png.Width(), png.Height());
        ASSERT_FALSE(theirs.isNull());
        EXPECT_EQ(firstDifference(png.ToImage(), theirs), "");
    }
}

TEST_F(PngSet, TransparencyModesFollowTheChunks)
{
    struct Case {
        const char *file;
        TPNGTransparencyMode mode;
        PngColorType type;
    } cases[] = {
        {"c0_d8.png", TPNGTransparencyMode::ptmNone, COLOR_GRAYSCALE},
        {"c0_d4_t.png", TPNGTransparencyMode::ptmBit, COLOR_GRAYSCALE},
        {"c2_d16_t.png", TPNGTransparencyMode::ptmBit, COLOR_RGB},
        {"c3_d1_t.png", TPNGTransparencyMode::ptmBit, COLOR_PALETTE},
        {"c3_d2_t.png", TPNGTransparencyMode::ptmPartial, COLOR_PALETTE},
        {"c4_d8.png", TPNGTransparencyMode::ptmPartial, COLOR_GRAYSCALEALPHA},
        {"c6_d16_i.png", TPNGTransparencyMode::ptmPartial, COLOR_RGBALPHA},
    };
    for (const Case &c : cases) {
        const auto png = load(readFileBytes(s_dir->filePath(c.file)));
        EXPECT_EQ(png->TransparencyMode(), c.mode) << c.file;
        EXPECT_EQ(png->ColorType(), c.type) << c.file;
    }
}

TEST_F(PngSet, DamagedFilesAreRefused)
{
    const QByteArray good = readFileBytes(s_dir->filePath("c2_d8_i.png"));
    ASSERT_FALSE(good.isEmpty());
    auto withChunk = [](QByteArray bytes, const char *type, auto edit) {
        const qsizetype at = bytes.indexOf(type) - 4;
        edit(bytes, at);
        return bytes;
    };
    auto fixCrc = [](QByteArray &b, qsizetype at) {
        const auto *p = reinterpret_cast<const uchar *>(b.constData());
        const uint32_t len = uint32_t(p[at]) << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3];
        const uint32_t crc = uint32_t(crc32(0, p + at + 4, uInt(len + 4)));
        for (int k = 0; k < 4; ++k)
            b[at + 8 + len + k] = char(crc >> (24 - 8 * k));
    };
    // A picture whose rows inflate to far more than its size says.
    QByteArray bombRows(1 << 20, '\0');
    uLongf packedSize = compressBound(uLong(bombRows.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(bombRows.constData()), uLong(bombRows.size()), 9);
    packed.truncate(qsizetype(packedSize));
    QByteArray bomb = good.left(good.indexOf("IDAT") - 4);
    QByteArray idat = QByteArray("\0\0\0\0IDAT", 8) + packed + QByteArray(4, '\0');
    const uint32_t n = uint32_t(packed.size());
    for (int k = 0; k < 4; ++k)
        idat[k] = char(n >> (24 - 8 * k));
    fixCrc(idat, 0);
    bomb += idat + good.right(12);

    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"bad CRC", withChunk(good, "IHDR", [](QByteArray &b, qsizetype at) { b[at + 8 + 13] = char(b[at + 8 + 13] ^ 1); })},
        {"truncated", good.left(good.size() - 20)},
        {"no IEND", good.left(good.size() - 12)},
        {"oversized IHDR", withChunk(good, "IHDR", [&](QByteArray &b, qsizetype at) {
             b[at + 8] = 0;
             b[at + 9] = 1;
             b[at + 10] = char(0x86);
             b[at + 11] = char(0xA0); // 100000 pixels wide
             b[at + 12] = 0;
             b[at + 13] = 1;
             b[at + 14] = char(0x86);
             b[at + 15] = char(0xA0);
             fixCrc(b, at);
         })},
        {"bad colour type", withChunk(good, "IHDR", [&](QByteArray &b, qsizetype at) {
             b[at + 17] = 5;
             fixCrc(b, at);
         })},
        {"16-bit palette", withChunk(readFileBytes(s_dir->filePath("c3_d8.png")), "IHDR", [&](QByteArray &b, qsizetype at) {
             b[at + 16] = 16;
             fixCrc(b, at);
         })},
        {"palette picture without PLTE", [&] {
             QByteArray b = readFileBytes(s_dir->filePath("c3_d8.png"));
             const qsizetype at = b.indexOf("PLTE") - 4;
             return b.left(at) + b.mid(at + 12 + 3 * 256);
         }()},
        {"inflates past its size", bomb},
        {"no signature", good.mid(1)},
    };
    for (const Case &c : cases) {
        TPngImage png;
        EXPECT_THROW(png.LoadFromBytes(c.bytes), tarmin::Exception) << c.what;
        EXPECT_TRUE(png.Empty()) << c.what;
    }

    // A bad filter type: the first filter byte of the rows, found by inflating them.
    const auto plain = load(readFileBytes(s_dir->filePath("c2_d8.png")));
    TPngImage copy;
    copy.Assign(*plain);
    copy.Modified();
    QByteArray rewritten = copy.SaveToBytes(0); // stored blocks: the row bytes are plain to see
    const qsizetype idatAt = rewritten.indexOf("IDAT");
    const qsizetype filterAt = idatAt + 4 + 2 + 5; // zlib header, stored-block header
    rewritten[filterAt] = 9;
    rewritten = withChunk(rewritten, "IDAT", fixCrc);
    EXPECT_THROW(load(rewritten), tarmin::Exception);
}

TEST_F(PngSet, OurFilesPassPngcheckAndDecodeInImageMagick)
{
    // Every colour type the writer meets: the set's pictures re-written after a change, and
    // the blank pictures of the format's CreateNew.
    PictureFormatsScope formats;
    int written = 0;
    for (const QString &f : files()) {
        const auto png = load(readFileBytes(f));
        const QImage pixels = png->ToImage();
        png->SetPixels(pixels); // bit depth 8, source bytes dropped
        const QString out = s_dir->filePath("ours.png.out");
        ASSERT_TRUE(writeFileBytes(out, png->SaveToBytes()));
        SCOPED_TRACE(f.toStdString());
        const ProcessResult check = runProcess(QStringLiteral("pngcheck"), {"-q", out});
        EXPECT_EQ(check.code, 0) << check.outText().toStdString();
        const QImage theirs = imageMagickPixels(QStringLiteral("png:") + out, png->Width(), png->Height());
        EXPECT_EQ(firstDifference(png->ToImage(), theirs), "");
        ++written;
    }
    EXPECT_GT(written, 50);
}

namespace {

// The file with its image data cut into IDAT chunks of `piece` bytes.
QByteArray recutImageData(const QByteArray &file, qsizetype piece)
{
    auto be32 = [](const QByteArray &b, qsizetype at) {
        return uint32_t(uchar(b[at])) << 24 | uint32_t(uchar(b[at + 1])) << 16 | uint32_t(uchar(b[at + 2])) << 8 | uchar(b[at + 3]);
    };
    auto chunk = [](const char *type, const QByteArray &body) {
        QByteArray c(4, '\0');
        for (int k = 0; k < 4; ++k)
            c[k] = char(uint32_t(body.size()) >> (24 - 8 * k));
        c += QByteArray(type, 4) + body;
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(c.constData()) + 4, uInt(body.size() + 4)));
        for (int k = 0; k < 4; ++k)
            c += char(crc >> (24 - 8 * k));
        return c;
    };
    QByteArray head, data, tail;
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const qsizetype n = qsizetype(be32(file, at));
        const QByteArray type = file.mid(at + 4, 4);
        if (type == "IDAT")
            data += file.mid(at + 8, n);
        else
            (data.isEmpty() ? head : tail) += file.mid(at, n + 12);
        at += n + 12;
    }
    QByteArray out = file.left(8) + head;
    for (qsizetype at = 0; at < data.size(); at += piece)
        out += chunk("IDAT", data.mid(at, piece));
    return out + tail;
}

} // namespace

// Rows reach the decoder in whatever pieces the chunks and the inflater cut them, across many
// windows of rows: a picture of several hundred kilobytes of rows whose filters vary from row to
// row decodes to the pixels written, however its data is cut.
TEST(PngFormat, LargeRowsDecodeTheSameHoweverTheDataIsCut)
{
    constexpr int kW = 520, kH = 181;
    QImage pixels(kW, kH, QImage::Format_ARGB32);
    uint32_t seed = 5;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = y % 3 == 0 ? int(seed >> 24) : int(seed >> 29);
            pixels.setPixel(x, y, qRgba((x + noise) & 0xFF, (y * 3 + noise) & 0xFF, (x ^ y) & 0xFF, (255 - noise) & 0xFF));
        }
    for (const PngColorType type : {COLOR_RGBALPHA, COLOR_RGB, COLOR_GRAYSCALE}) {
        TPngImage written;
        written.CreateBlank(type, 8, kW, kH);
        written.SetPixels(pixels);
        const QByteArray file = written.SaveToBytes();
        for (const qsizetype piece : {qsizetype(7), qsizetype(997), qsizetype(1) << 20}) {
            SCOPED_TRACE(testing::Message() << "colour type " << int(type) << ", pieces of " << piece);
            const auto read = load(recutImageData(file, piece));
            ASSERT_EQ(read->Height(), kH);
            for (int y = 0; y < kH; ++y)
                ASSERT_EQ(memcmp(read->Scanline(y), written.Scanline(y), size_t(written.RowBytes())), 0) << "row " << y;
        }
    }
}

// The passes of an interlaced picture reach the decoder in the same pieces, across many windows
// of rows, each pass row's pixels spread to their places as soon as the row is whole: large
// interlaced pictures (ImageMagick's; ours writes none) of pixels below a byte, of four bytes and
// of wide samples, sized so that the last passes are cut short, decode to ImageMagick's pixels.
TEST(PngFormat, LargeInterlacedPicturesDecodeTheSameHoweverTheDataIsCut)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.png"));
    ASSERT_EQ(runProcess(kConvert, {"-seed", "7", "-size", "601x403", "plasma:", source}).code, 0);
    const QStringList kinds[] = {
        {"-alpha", "set", "-channel", "A", "-evaluate", "set", "70%", "+channel", "-define", "png:color-type=6", "-define",
         "png:bit-depth=8", "rgba8.png"},
        {"-define", "png:color-type=2", "-define", "png:bit-depth=16", "rgb16.png"},
        {"-colorspace", "gray", "-threshold", "50%", "-define", "png:color-type=0", "-define", "png:bit-depth=1", "grey1.png"},
    };
    for (const QStringList &kind : kinds) {
        const QString file = dir.filePath(kind.last());
        ASSERT_EQ(runProcess(kConvert, QStringList{source} + kind.mid(0, kind.size() - 1) + QStringList{"-interlace", "PNG", file}).code, 0);
        const QByteArray bytes = readFileBytes(file);
        const auto whole = load(bytes);
        ASSERT_TRUE(whole->Interlaced()) << kind.last().toStdString();
        const QImage theirs = imageMagickPixels(file, whole->Width(), whole->Height());
        ASSERT_FALSE(theirs.isNull());
        for (const qsizetype piece : {qsizetype(7), qsizetype(997), qsizetype(1) << 20}) {
            SCOPED_TRACE(testing::Message() << kind.last().toStdString() << ", pieces of " << piece);
            EXPECT_EQ(firstDifference(load(recutImageData(bytes, piece))->ToImage(), theirs), "");
        }
    }
}

TEST(PngFormat, AKeptFileIsSavedByteForByteUntilItChanges)
{
    TPngImage png;
    png.CreateBlank(COLOR_RGBALPHA, 8, 3, 2);
    const QByteArray first = png.SaveToBytes();
    TPngImage again;
    again.LoadFromBytes(first);
    EXPECT_EQ(again.SaveToBytes(), first);
    again.MutableScanline(0)[0] = 7;
    EXPECT_NE(again.SaveToBytes(), first);
}
