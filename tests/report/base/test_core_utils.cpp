/*
 * Checks the report engine's small helpers: area overlap, text and number parsing, page ranges,
 * paths, checksums, and the unpacking of resources stored as gzip. Most tests run a table of
 * inputs against fixed results; checksums and the packed strip are also compared with zlib, md5sum
 * and gzip. Several helpers take a stream or a list the caller has used before, so the tests look
 * at what is left behind too: the stream's position, old list entries, old bytes. Parsers are
 * shown both the odd input they tolerate and the input they must refuse with an Exception.
 */
#include "core_support.h"

#include "common/formatsettings.h"
#include "report/base/md5.h"
#include "report/base/packedres.h"
#include "report/base/utils.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

TEST(ReportUtils, AreasAndFloats)
{
    const TqnvRectArea a(0, 0, 10, 10);
    EXPECT_FALSE(a.InterceptsX(TqnvRectArea(10, 0, 20, 10)));        // touching edges
    // Overlap counts from a small tolerance on. Here the areas share 0.0002 and meet; in the next
    // check they share 0.00005 and do not. FloatDiffers below draws its line between the same two
    // sizes.
    EXPECT_TRUE(a.InterceptsX(TqnvRectArea(9.9998, 0, 20, 10)));
    EXPECT_FALSE(a.InterceptsY(TqnvRectArea(0, 9.99995, 5, 20)));
    TqnvRectArea r(0, 0, 0, 0);
    ASSERT_TRUE(a.InterceptX(TqnvRectArea(5, 3, 20, 4), r));
    EXPECT_EQ(r.X, 5);
    EXPECT_EQ(r.X1, 10);
    // InterceptX cuts along X alone: the result runs from 5 to 10, while Y stays 0 and does not
    // take the 3 of the other area.
    EXPECT_EQ(r.Y, 0);
    EXPECT_FALSE(a.InterceptY(TqnvRectArea(0, 11, 1, 12), r));
    EXPECT_FALSE(FloatDiffers(1, 1.00005));
    EXPECT_TRUE(FloatDiffers(1, 1.0002));
}

TEST(ReportUtils, TextSplittingAndNumbers)
{
    QStringList l;
    // Empty pieces between separators are kept, but a separator at the end adds none. The same
    // list is passed each time, so old entries have to be cleared, even for an empty text.
    SplitTextToList(QStringLiteral("a,,b"), l, QLatin1Char(','));
    EXPECT_EQ(l, (QStringList{"a", "", "b"}));
    SplitTextToList(QStringLiteral("a,"), l, QLatin1Char(','));
    EXPECT_EQ(l, QStringList{"a"});
    SplitTextToList(QString(), l, QLatin1Char(','));
    EXPECT_TRUE(l.isEmpty());

    // The result is a pair or nothing. The first value ends at the first separator, repeated
    // separators count as one, and the rest is kept whole, so "x;y;" gives "x" and "y;". With
    // either side empty the list is empty.
    const std::pair<const char *, QStringList> values[] = {
        {"x;y", {"x", "y"}}, {"x", {}}, {";", {}}, {"x;;y", {"x", "y"}}, {"x;y;", {"x", "y;"}}, {";x", {}},
    };
    for (const auto &[text, expected] : values) {
        SplitValues(l, QLatin1String(text), QLatin1Char(';'));
        EXPECT_EQ(l, expected) << text;
    }

    // Blanks between digits are dropped, and both comma and point work as the decimal sign.
    // Overflowing numbers, nan and inf are refused like plain words.
    EXPECT_EQ(ParseFloatText(QStringLiteral("1 234,5")), 1234.5);
    EXPECT_EQ(ParseFloatText(QStringLiteral("-2.25")), -2.25);
    for (const char *bad : {"abc", "1e400", "nan", "inf", ""})
        EXPECT_THROW(ParseFloatText(QString::fromLatin1(bad)), Exception) << bad;
    // Display text depends on the shared format settings, so they are put back first; the decimal
    // comma below comes from them.
    resetFormatSettings();
    EXPECT_EQ(FloatToDisplayText(3), QStringLiteral("3"));
    EXPECT_EQ(FloatToDisplayText(3.5), QStringLiteral("3,50"));
    EXPECT_EQ(SlashesToBackslashes(QStringLiteral("a/b/c")), QStringLiteral("a\\b\\c"));
}

TEST(ReportUtils, BracketScanner)
{
    struct Case {
        const char *text, *open, *close;
        qsizetype start;
        const char *inner;
        qsizetype end;
    };
    // The end is the position of the closing mark's last character, so "%>" at 9 and 10 gives 10.
    // Nested brackets are counted, and a closing bracket inside single or double quotes does not
    // count. Without an opening mark at the start the text is empty and the end equals the start;
    // without a closing one the text runs to its last character.
    const Case cases[] = {
        {"[a[b]c]", "[", "]", 0, "a[b]c", 6},
        {"x [a\"]\"b] y", "[", "]", 2, "a\"]\"b", 8},
        {"['it''s]'] z", "[", "]", 0, "'it''s]'", 9},
        {"<%a%> <%b%>", "<%", "%>", 6, "b", 10},
        {"%v%", "%", "%", 0, "v", 2},
        {"abc", "[", "]", 1, "", 1},
        {"[open", "[", "]", 0, "open", 4},
    };
    for (const Case &c : cases) {
        QString inner;
        // No case expects -1, so an end that was never set shows up as a failure.
        qsizetype end = -1;
        qsizetype start = c.start;
        ExtractBracketed(QLatin1String(c.text), QLatin1String(c.open), QLatin1String(c.close), inner, end, start);
        EXPECT_EQ(inner, QLatin1String(c.inner)) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST(ReportUtils, PageRanges)
{
    // With 10 pages "8-" runs to page 10. Letters after a number are ignored, a page named twice
    // is listed twice, and a range that runs backwards adds nothing.
    const std::pair<const char *, QStringList> cases[] = {
        {"1,3-5,8-", {"1", "3", "4", "5", "8", "9", "10"}},
        {"2a,4", {"2", "4"}},
        {"5-3,2,2", {"2", "2"}},
        {"", {}},
        {"xyz", {}},
        {"1-2000000000", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},   // never past the last page
    };
    QStringList l;
    for (const auto &[text, expected] : cases) {
        // Only a text of which nothing counts means every page; "5-3" chooses pages, none of them.
        EXPECT_EQ(ParsePageRange(QLatin1String(text), l, 10), *text && QLatin1String(text) != QLatin1String("xyz")) << text;
        EXPECT_EQ(l, expected) << text;
    }
    // An empty part, a missing first page, a second dash and a number too large for an int are
    // errors, not parts to skip.
    for (const char *bad : {"1,,2", "-3", "1-2-3", "99999999999"})
        EXPECT_THROW(ParsePageRange(QLatin1String(bad), l, 10), Exception) << bad;
}

// A job's range of a 2-page report: every page for an empty text, the pages it names that the
// report has, and an error, never every page, for a range that names none of them.
TEST(ReportUtils, PageRangeOfAJob)
{
    // Ranges are cut at the last page, so "2-4" gives 2. Single numbers pass as written once one
    // of them is a page of the report: "0,7,1" keeps 0 and 7 because of the 1, so a caller must be
    // ready for numbers that match no page.
    const std::pair<const char *, QStringList> cases[] = {
        {"", {}},
        {"2-4", {"2"}},
        {"0,7,1", {"0", "7", "1"}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(PageRangeOfJob(QLatin1String(text), 2), expected) << text;
    for (const char *none : {"3-5", "9-7", "5,6", "3-", "0"}) {
        try {
            PageRangeOfJob(QLatin1String(none), 2);
            ADD_FAILURE() << none << " printed every page";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Pages \"%1\" name no page of the report, which has 2 pages").arg(QLatin1String(none)));
        }
    }
    // A report without pages has nothing a range could name, so even "1" fails.
    EXPECT_THROW(PageRangeOfJob(QStringLiteral("1"), 0), Exception);
}

TEST(ReportUtils, PathsAndFiles)
{
    // Dots are resolved in absolute paths with either separator, and ".." stops at the drive's
    // root. Relative paths come back unchanged, as their start is not known here.
    const std::pair<const char *, const char *> paths[] = {
        {"C:\\a\\..\\b", "C:\\b"},     {"C:\\a\\.\\b", "C:\\a\\b"}, {"C:\\..\\x", "C:\\x"},
        {"a\\..\\b", "a\\..\\b"},      {"/a/./b/../c", "/a/c"},      {"rel/../x", "rel/../x"},
    };
    for (const auto &[in, out] : paths)
        EXPECT_EQ(ResolveDotSegments(QLatin1String(in)), QLatin1String(out)) << in;

    // This folder lies outside the tree to be deleted but is linked from within it. Deleting must
    // remove the link and not follow it, or keep.txt would go too.
    QTemporaryDir outside;
    QFile keep(outside.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    QTemporaryDir tmp;
    const QString tree = tmp.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/sub/deeper"));
    QFile::link(outside.path(), tree + QStringLiteral("/sub/link"));
    const QString made = TempFileInFolder(tree);
    EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QStringLiteral("qv")));
    EXPECT_TRUE(QFile::exists(made));
    DeleteDirectoryTree(tree);
    EXPECT_FALSE(QDir(tree).exists());
    EXPECT_TRUE(keep.exists());
    DeleteDirectoryTree(tree); // gone already: nothing happens
}

TEST(ReportUtils, ChecksumsAgreeWithZlibAndRfc1321)
{
    QByteArray data;
    for (int i = 0; i < 100000; ++i)
        data += char(i * 7 + i / 13);
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    // The stream is moved off its start on purpose: the checksum must still cover all 100000
    // bytes, and the position must be 17 again afterwards.
    b.seek(17);
    EXPECT_EQ(Crc32OfStream(b), uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))));
    EXPECT_EQ(b.pos(), 17);

    const std::pair<const char *, const char *> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &[message, digest] : vectors) {
        QByteArray m(message);
        QBuffer s(&m);
        s.open(QIODevice::ReadOnly);
        EXPECT_EQ(StreamMD5Hex(s), QLatin1String(digest)) << message;
    }
    QByteArray block(256, 'x');
    QBuffer s(&block);
    s.open(QIODevice::ReadOnly);
    s.seek(100);
    const ProcessResult md5 = runProcess(QStringLiteral("md5sum"), {}, {}, block);
    // md5sum prints the digest as the first 32 characters of its line. The digest covers the block
    // from byte 0, although the stream stood at 100.
    EXPECT_EQ(StreamMD5Hex(s), QString::fromLatin1(md5.out.left(32)));
    EXPECT_EQ(s.pos(), 100);

    QByteArray hexBytes("\x00\xAB\x7F", 3);
    QBuffer h(&hexBytes);
    h.open(QIODevice::ReadWrite);
    EXPECT_EQ(StreamToHexText(h), QStringLiteral("00AB7F"));
    // Reading stops at the first pair that is not hexadecimal, so "03" after "zz" is not written.
    // The three bytes held before are gone, not just overwritten at the front.
    HexTextToStream(QStringLiteral("0102zz03"), h);
    EXPECT_EQ(hexBytes, QByteArray("\x01\x02", 2));
}

TEST(ReportPackedResources, PreviewStripUnpacks)
{
    const QByteArray packed = PackedResource(QStringLiteral("PreviewButtons"));
    QBuffer in;
    in.setData(packed);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(UnpackGzipResource(in, out), QStringLiteral("1"));
    const QByteArray bmp = out.data();
    // 448 * 32 pixels of 3 bytes are 43008, and the bitmap's headers add 54.
    EXPECT_EQ(bmp.size(), 43062);
    const QImage image = QImage::fromData(bmp, "BMP");
    EXPECT_EQ(image.size(), QSize(448, 32));
    EXPECT_EQ(uint8_t(bmp[28]), 24); // bits per pixel

    // gzip accepts the member, gives the bitmap in the source tree, and MTIME is its Adler-32.
    QFile src(QStringLiteral(TARMIN_CORE_RES "/preview_strip.bmp"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    EXPECT_EQ(src.readAll(), bmp);
    const QString gz = QStringLiteral(TARMIN_CORE_RES "/PreviewButtons.gz");
    EXPECT_EQ(runProcess(QStringLiteral("gzip"), {QStringLiteral("-t"), gz}).code, 0);
    EXPECT_EQ(runProcess(QStringLiteral("gzip"), {QStringLiteral("-dc"), gz}).out, bmp);
    const uLong adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bmp.constData()), uInt(bmp.size()));
    // Bytes 4 to 7 are the gzip header's MTIME field. The checksum is stored there with its
    // highest byte first, unlike gzip's own low-byte-first numbers, so it is put together by hand.
    const auto *m = reinterpret_cast<const uint8_t *>(packed.constData() + 4);
    EXPECT_EQ(uLong(m[0]) << 24 | uLong(m[1]) << 16 | uLong(m[2]) << 8 | m[3], adler);

    QByteArray broken = packed;
    // The compressed data stays intact; wiping the stored checksum alone must make unpacking fail.
    broken.replace(4, 4, QByteArray(4, '\0'));
    QBuffer bad(&broken);
    bad.open(QIODevice::ReadOnly);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    try {
        UnpackGzipResource(bad, sink);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("data error"));
        EXPECT_EQ(e.className(), QStringLiteral("EZDecompressionError"));
    }
    EXPECT_THROW(PackedResource(QStringLiteral("DesgnButtons")), Exception);
}

TEST(ReportPackedResources, InflateFailuresEnd)
{
    // A stream that asks for a preset dictionary, and one cut short, fail without looping.
    QByteArray raw(5000, 'q');
    // compress needs room for the worst case and reports the real length through zlen, to which
    // the array is then cut.
    QByteArray z(compressBound(uLong(raw.size())), '\0');
    uLongf zlen = uLongf(z.size());
    compress(reinterpret_cast<Bytef *>(z.data()), &zlen, reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()));
    z.truncate(qsizetype(zlen));
    EXPECT_EQ(InflateBuffer(z), raw);
    // The second argument does not limit the output: with 10 all 5000 bytes still come back.
    EXPECT_EQ(InflateBuffer(z, 10), raw);
    // Gives the error's text, or an empty string when nothing was thrown, so a wrongly accepted
    // stream fails the checks below.
    const auto message = [](const QByteArray &in) {
        try {
            InflateBuffer(in);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // Six bytes less removes the 4-byte checksum at the end and 2 bytes of the compressed data, so
    // the input runs out before the stream ends.
    EXPECT_EQ(message(z.left(z.size() - 6)), QStringLiteral("buffer error"));
    // 0x78BB is 30907 = 31 * 997, so the header passes zlib's check and the failure comes from the
    // dictionary it asks for.
    QByteArray dict("\x78\xBB\x00\x00\x00\x01\x03\x00", 8); // FDICT set, header check valid
    EXPECT_FALSE(message(dict).isEmpty());
}

TEST(ReportPackedResources, PictureCacheOptions)
{
    TqnvPictureCacheOptions o;
    o.OriginalQualityReducer()->SetReducePercent(50);
    // The percentage was set for originals, so thumbnails get 0. Among originals the size decides:
    // 20 and 500 are reduced, 20 and 10 are not.
    EXPECT_EQ(o.GetPercentFor(cgOriginal, 20, 500), 50);
    EXPECT_EQ(o.GetPercentFor(cgOriginal, 20, 10), 0);
    EXPECT_EQ(o.GetPercentFor(cgThumbnail, 100, 100), 0);
    TqnvPictureConverterOptions c;
    EXPECT_EQ(c.MinWidth(), 0);
    c.SetMinWidth(10);
    // Values set too low are raised to 32, although the untouched default is 0.
    EXPECT_EQ(c.MinWidth(), 32);
    TqnvPictureCacheOptions copy;
    // Assigning has to carry over the nested reducer's settings as well.
    copy.assign(&o);
    EXPECT_EQ(copy.OriginalQualityReducer()->ReducePercent(), 50);
}
