// The GIF codec: loading rules and their errors, LZW decoding of hand-built code streams, the
// encoder's exact output, round trips, the writer's structure, bitmaps and the strip.
#include "report/pictures/gif/gifcodec.h"

#include "common/exception.h"
#include "report/pictures/gif/gif_builder.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>
#include <random>

using namespace tarmin::report;
namespace g = tarmin::test::gif;

namespace {

// The message of the error loading raises, or "" when it loads.
QString loadError(TGif &gif, const QByteArray &bytes)
{
    try {
        gif.LoadFromBytes(bytes);
    } catch (const tarmin::Exception &e) {
        EXPECT_EQ(e.className(), "EInvalidGraphicOperation");
        return e.message();
    }
    return QString();
}

const QByteArray kPixels4x2 = g::px({0, 1, 2, 3, 3, 2, 1, 0});
const QByteArray kImage = g::pixelImage(0, 0, 4, 2, kPixels4x2);

struct Outcome {
    const char *name;
    QByteArray bytes;
    const char *error; // "" when the file loads
    int images;
    std::function<void(const TGif &)> check;
};

} // namespace

TEST(GifLoad, OutcomeTable)
{
    const QByteArray head = g::screen(4, 2);
    const auto pixelsOf = [](int i) { return [i](const TGif &gif) { EXPECT_EQ(gif.PixelList(i), kPixels4x2); }; };
    const auto noPixels = [](const TGif &gif) { EXPECT_FALSE(gif.ImageDescriptor(0).hasPixels()); };
    QByteArray truncatedBlock = head + kImage.left(kImage.size() - 4);
    const Outcome rows[] = {
        {"lower-case signature", g::screen(4, 2, 1, "gif89a") + kImage + g::trailer(), "", 1, pixelsOf(0)},
        {"GIF87a", g::screen(4, 2, 1, "GIF87a") + kImage + g::trailer(), "", 1, pixelsOf(0)},
        {"signature GIF88a", g::screen(4, 2, 1, "GIF88a") + kImage, "TGif: Invalid GIF Signature Code", 0, nullptr},
        {"no trailer", head + kImage, "", 1, pixelsOf(0)},
        {"0x2A before an image", head + "\x2A" + kImage, "TGif: Unknown Graphics Operation Code", 0, nullptr},
        {"0x2A after an image", head + kImage + "\x2A" + kImage, "", 1, pixelsOf(0)},
        {"trailer ends the file", head + kImage + g::trailer() + kImage, "", 1, nullptr},
        {"image taller than the screen", g::screen(4, 1) + kImage, "", 1,
         [](const TGif &gif) {
             EXPECT_EQ(gif.ImageHeight(0), 1);
             EXPECT_EQ(gif.ImageWidth(0), 4);
             EXPECT_EQ(gif.PixelList(0), g::px({0, 1, 2, 3}));
         }},
        {"graphic control of size 5 first", head + g::graphicControl(0, false, 0, 0, 5) + kImage, "TGif: Invalid Extension Block Size", 0,
         nullptr},
        {"graphic control of size 5 after an image", head + kImage + g::graphicControl(0, false, 0, 0, 5) + kImage, "", 1, pixelsOf(0)},
        {"graphic control terminator", head + g::graphicControl(0, false, 0, 0, 4, 1) + kImage, "TGif: Invalid Extension Block Terminator",
         0, nullptr},
        {"plain text of size 13", head + QByteArray("\x21\x01\x0D", 3) + QByteArray(13, 0) + kImage, "TGif: Invalid Extension Block Size",
         0, nullptr},
        {"unknown extension", head + QByteArray("\x21\xA5", 2) + kImage, "TGif: unknown extension: 00A5", 0, nullptr},
        {"truncated comment first", head + QByteArray("\x21\xFE\x09" "abc", 6), "TGif: Unexpected end of file", 0, nullptr},
        {"NETSCAPE loop 5", head + g::netscape(QByteArray("\x01\x05\x00", 3)) + kImage, "", 1,
         [](const TGif &gif) { EXPECT_EQ(gif.LoopCount(), 5); }},
        {"no looping block", head + kImage, "", 1, [](const TGif &gif) { EXPECT_EQ(gif.LoopCount(), -1); }},
        {"NETSCAPE block of another length", head + g::netscape(QByteArray("\x01\x05\x00\x00", 4)) + kImage, "", 1,
         [](const TGif &gif) { EXPECT_EQ(gif.LoopCount(), -1); }},
        {"zero width first image", head + g::image(0, 0, 0, 2, g::rootCodes(g::px({}), 2)) + kImage, "", 1, noPixels},
        {"zero height first image", head + g::image(0, 0, 4, 0, g::rootCodes(g::px({}), 2)), "", 1, noPixels},
        {"no colour table", g::screen(4, 2, -1) + kImage + g::screen(1, 1).mid(13), "", 1, noPixels},
        {"truncated sub-block", truncatedBlock, "", 1, noPixels},
        {"code size 12", head + g::image(0, 0, 4, 2, QByteArray(4, 0), 12), "", 1, noPixels},
        {"code size 255", head + g::image(0, 0, 4, 2, QByteArray(4, 0), 255), "", 1, noPixels},
        {"65535 x 65535 image", g::screen(65535, 65535) + g::image(0, 0, 65535, 65535, QByteArray(4, 0)), "", 1, noPixels},
        {"first code not a clear", head + g::image(0, 0, 4, 2, g::codes({{1, 3}, {5, 3}})), "", 1,
         [](const TGif &gif) { EXPECT_EQ(gif.PixelList(0), QByteArray(8, 0)); }},
        {"error in the second image keeps the first", head + kImage + g::image(0, 0, 0, 2, {}), "", 2, pixelsOf(0)},
        {"extensions after the last image are dropped", head + kImage + g::comment("tail") + g::trailer(), "", 1,
         [](const TGif &gif) { EXPECT_TRUE(gif.ImageDescriptor(0).rExtensionList.empty()); }},
        {"a missing introducer ends the file", head + kImage + QByteArray(1, 0) + kImage, "", 1, nullptr},
    };
    for (const Outcome &row : rows) {
        SCOPED_TRACE(row.name);
        TGif gif;
        EXPECT_EQ(loadError(gif, row.bytes), QString::fromLatin1(row.error));
        if (*row.error)
            continue;
        ASSERT_EQ(gif.ImageCount(), row.images);
        if (row.check)
            row.check(gif);
    }
}

TEST(GifLoad, ScreenAndDescriptorFields)
{
    QByteArray file = g::screen(7, 5, 2);
    file += g::graphicControl(3, true, 25, 6);
    file += g::image(1, 2, 3, 2, g::rootCodes(g::px({0, 1, 2, 3, 4, 5}), 3), 3, false, 2);
    TGif gif;
    gif.LoadFromBytes(file + g::trailer());
    EXPECT_EQ(gif.Signature(), "GIF89a");
    EXPECT_EQ(gif.Width(), 7);
    EXPECT_EQ(gif.Height(), 5);
    EXPECT_EQ(gif.ScreenDescriptor().rColorResolution, 8);
    EXPECT_EQ(gif.ScreenDescriptor().rGlobalColorSize, 8);
    ASSERT_EQ(gif.ColorTableCount(), 2);
    EXPECT_EQ(gif.ColorTable(0).rColors[3], g::tableColor(3));
    EXPECT_EQ(gif.ImageDescriptor(0).rLocalColorTable, 1);
    EXPECT_EQ(gif.ImageLeft(0), 1);
    EXPECT_EQ(gif.ImageTop(0), 2);
    EXPECT_EQ(gif.ImageDepth(0), 8);
    EXPECT_EQ(gif.ImageDelay(0), 25);
    EXPECT_EQ(gif.ImageDisposal(0), 3);
    EXPECT_EQ(gif.TransparentIndex(0), 6);
    EXPECT_TRUE(gif.Transparent());
    EXPECT_EQ(gif.PixelList(0), g::px({0, 1, 2, 3, 4, 5}));
    for (int bad : {-1, 1})
        EXPECT_THROW(gif.ImageDelay(bad), tarmin::Exception);
    EXPECT_THROW(gif.ColorTable(2), tarmin::Exception);

    // Delay 0 reads as 1; disposal keeps its low two bits; no flag, no transparent index.
    gif.LoadFromBytes(g::screen(4, 2) + g::graphicControl(6, false, 0, 2) + kImage);
    EXPECT_EQ(gif.ImageDelay(0), 1);
    EXPECT_EQ(gif.ImageDisposal(0), 2);
    EXPECT_EQ(gif.TransparentIndex(0), -1);
    EXPECT_FALSE(gif.Transparent());

    gif.FreeImage();
    EXPECT_EQ(gif.Signature(), "------");
    EXPECT_EQ(gif.ImageCount(), 0);
    EXPECT_EQ(gif.LoopCount(), -1);
}

TEST(GifLoad, InterlacedRowsPlacedByPass)
{
    // Ten rows of one pixel, each holding its own row number.
    QByteArray natural;
    for (int y = 0; y < 10; ++y)
        natural.append(char(y));
    TGif gif;
    gif.LoadFromBytes(g::screen(1, 10, 3) + g::pixelImage(0, 0, 1, 10, natural, 4, true));
    EXPECT_EQ(gif.PixelList(0), natural);
    const std::vector<int> order = gifStoredRowOrder(10, true);
    EXPECT_EQ(order, (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
}

// Hand-built code streams for a minimum code size of 2: clear 4, end 5, first free slot 6.
TEST(GifLzw, CodeStreams)
{
    struct Stream {
        const char *name;
        std::vector<std::pair<int, int>> codes;
        int pixels;
        QByteArray expected;
    };
    // Roots only: the width grows after the entries at slots 7 and 15, so codes 1-3 are read
    // with 3 bits, 4-11 with 4 and the rest with 5.
    std::vector<std::pair<int, int>> growth{{4, 3}};
    QByteArray growthPixels;
    for (int k = 1; k <= 14; ++k) {
        growth.push_back({k % 4, k <= 3 ? 3 : k <= 11 ? 4 : 5});
        growthPixels.append(char(k % 4));
    }
    growth.push_back({5, 5});
    const Stream streams[] = {
        {"KwKwK", {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, 3, g::px({1, 1, 1})},
        {"growth at slots 7 and 15", growth, 14, growthPixels},
        {"clear mid-stream", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 4}, {0, 3}, {1, 3}, {5, 3}}, 5, g::px({1, 2, 3, 0, 1})},
        {"repeated clears", {{4, 3}, {4, 3}, {4, 3}, {2, 3}, {5, 3}}, 1, g::px({2})},
        {"code above the next slot", {{4, 3}, {1, 3}, {7, 3}, {5, 3}}, 3, g::px({1, 0, 0})},
        {"end code right after a clear", {{4, 3}, {5, 3}}, 2, g::px({0, 0})},
        {"no end code", {{4, 3}, {3, 3}, {2, 3}}, 2, g::px({3, 2})},
        {"pixels beyond the image are dropped", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}}, 2, g::px({1, 2})},
    };
    for (const Stream &s : streams) {
        SCOPED_TRACE(s.name);
        TGif gif;
        gif.LoadFromBytes(g::screen(s.pixels, 1) + g::image(0, 0, s.pixels, 1, g::codes(s.codes)) + g::trailer());
        ASSERT_EQ(gif.ImageCount(), 1);
        EXPECT_EQ(gif.PixelList(0), s.expected);
    }
}

TEST(GifLzw, FullTableWithoutClear)
{
    // Roots 0,1,2,3,0,... with min code size 2: the k-th code after the clear (k >= 2) adds the
    // entry (r[k-1], r[k]) at slot k + 4. After 4091 codes slot 4095 is taken and the table is
    // full: later codes are read with 12 bits and add nothing.
    auto widthBefore = [](int k) {
        const int slot = 6 + std::max(0, k - 2);
        int w = 3;
        while (w < 12 && slot >= (1 << w))
            ++w;
        return w;
    };
    std::vector<std::pair<int, int>> c{{4, 3}};
    QByteArray expected;
    for (int k = 1; k <= 4091; ++k) {
        c.push_back({k % 4, widthBefore(k)});
        expected.append(char(k % 4));
    }
    // Slot 4095 holds (r[4090], r[4091]) = (2, 3); slot 6 holds (1, 2). A decoder that added an
    // entry at 4096 or widened to 13 bits would read these wrongly.
    for (int code : {4095, 6, 4095, 1}) {
        c.push_back({code, 12});
        expected.append(code == 4095 ? g::px({2, 3}) : code == 6 ? g::px({1, 2}) : g::px({1}));
    }
    c.push_back({5, 12});
    TGif gif;
    const int n = int(expected.size());
    gif.LoadFromBytes(g::screen(n, 1) + g::image(0, 0, n, 1, g::codes(c)) + g::trailer());
    ASSERT_EQ(gif.ImageCount(), 1);
    EXPECT_EQ(gif.PixelList(0), expected);
}

TEST(GifSave, EncoderOutputWorkedByHand)
{
    // Pixels 0 1 0 1 0 1 0 1, minimum code size 2. Codes written: clear 4, 0, 1, 6 (= "0 1";
    // the entry at slot 8 makes the width 4), 8 (= "0 1 0", added just before), 1, end 5:
    //   4:100 0:000 1:001 6:110 8:1000 1:0001 5:0101, packed from the least significant bit:
    //   0x44 0x8C 0x51.
    TGif gif;
    gif.LoadFromBytes(g::screen(8, 1) + g::pixelImage(0, 0, 8, 1, g::px({0, 1, 0, 1, 0, 1, 0, 1})));
    const QByteArray saved = gif.SaveToBytes();
    const QByteArray expected = QByteArray("GIF87a\x08\x00\x01\x00\xF1\x00\x00", 13) + g::tableBytes(4) +
                                QByteArray("\x2C\x00\x00\x00\x00\x08\x00\x01\x00\x00\x02\x03\x44\x8C\x51\x00\x3B", 17);
    EXPECT_EQ(QString(saved.toHex(' ')), QString(expected.toHex(' ')));
    EXPECT_EQ(gif.Signature(), "GIF87a");
}

TEST(GifSave, DecodeOfEncodeOverRandomImages)
{
    std::mt19937 rng(37);
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 200);
        const int minCode = round < 4 ? 1 + round % 2 : 2 + int(rng() % 7);
        const int colours = std::min(1 << std::min(minCode, 8), 256);
        const bool interlaced = rng() % 2;
        // Runs and noise, so that long strings and full-table clears both happen.
        QByteArray pixels(qsizetype(w) * h, 0);
        for (qsizetype i = 0; i < pixels.size();) {
            const int run = rng() % 3 == 0 ? 1 + int(rng() % 40) : 1;
            const char v = char(rng() % uint32_t(colours));
            for (int r = 0; r < run && i < pixels.size(); ++r)
                pixels[i++] = v;
        }
        // The fixture is written with root codes only; the codec's own encoder then writes what
        // is compared.
        const QByteArray file = g::screen(w, h, 7) + g::pixelImage(0, 0, w, h, pixels, minCode, interlaced);
        TGif gif;
        gif.LoadFromBytes(file);
        ASSERT_EQ(gif.PixelList(0), pixels) << "fixture " << round;
        TGif again;
        again.LoadFromBytes(gif.SaveToBytes());
        ASSERT_EQ(again.ImageCount(), 1);
        ASSERT_EQ(again.PixelList(0), pixels) << "round " << round << " " << w << "x" << h << " min " << minCode;
        // Code sizes below 2 are written as 2.
        EXPECT_EQ(again.ImageDescriptor(0).rLZWSize, std::max(minCode, 2));
        EXPECT_EQ(again.SaveToBytes(), gif.SaveToBytes());
    }
}

TEST(GifSave, StructureAndRoundTrip)
{
    // Two images with a local table, extensions of every kind, a loop count and an application
    // block of an unusual size: everything comes back from the written file.
    QByteArray file = g::screen(300, 2, 2);
    file += g::netscape(QByteArray("\x01\x05\x00", 3));
    file += g::comment(QByteArray(600, 'c'));
    file += QByteArray("\x21\xFF\x05" "ABCDE", 8) + g::subBlocks("xy");
    file += g::graphicControl(2, true, 7, 3);
    file += g::pixelImage(0, 0, 300, 2, QByteArray(600, 3));
    file += QByteArray("\x21\x01\x0C", 3) + QByteArray("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x06\x07\x08", 12) + g::subBlocks("text");
    file += g::image(1, 1, 1, 1, g::rootCodes(g::px({1}), 2), 2, true, 0);
    TGif gif;
    gif.LoadFromBytes(file + g::trailer());
    const QByteArray saved = gif.SaveToBytes();
    EXPECT_TRUE(saved.startsWith("GIF89a"));
    // The graphic control with disposal 2 and the transparent flag packs to 0x09.
    EXPECT_TRUE(saved.contains(QByteArray("\x21\xF9\x04\x09\x07\x00\x03\x00", 8)));
    EXPECT_TRUE(saved.contains(QByteArray("\x21\xFF\x05" "ABCDE\x02xy\x00", 11)));

    TGif back;
    back.LoadFromBytes(saved);
    ASSERT_EQ(back.ImageCount(), 2);
    EXPECT_EQ(back.LoopCount(), 5);
    EXPECT_EQ(back.ColorTableCount(), 2);
    EXPECT_EQ(back.ColorTable(1).rSize, 2);
    EXPECT_EQ(back.ColorTable(1).rColors[1], g::tableColor(1));
    EXPECT_TRUE(back.ImageDescriptor(1).rInterlaced);
    EXPECT_EQ(back.PixelList(1), g::px({1}));
    const auto &ext = back.ImageDescriptor(0).rExtensionList;
    ASSERT_EQ(ext.size(), 4u);
    EXPECT_EQ(ext[1].subBlocks.join(), QByteArray(600, 'c'));
    EXPECT_EQ(ext[1].subBlocks.size(), 3); // 255 + 255 + 90
    EXPECT_EQ(ext[2].otherHeader, "ABCDE");
    const auto &text = back.ImageDescriptor(1).rExtensionList.at(0);
    EXPECT_EQ(text.gridWidth, 3);
    EXPECT_EQ(text.background, 8);
    EXPECT_EQ(text.subBlocks.join(), "text");
    EXPECT_EQ(back.SaveToBytes(), saved);

    // The LZW data is cut into sub-blocks of at most 255 bytes.
    TGif noise;
    QByteArray pixels(4000, 0);
    std::mt19937 rng(5);
    for (char &c : pixels)
        c = char(rng() % 256);
    noise.LoadFromBytes(g::screen(100, 40, 7) + g::pixelImage(0, 0, 100, 40, pixels, 8));
    const QByteArray big = noise.SaveToBytes();
    qsizetype at = 13 + 768 + 10 + 1;
    int blocks = 0;
    while (big[at] != 0) {
        ++blocks;
        const int n = uint8_t(big[at]);
        EXPECT_TRUE(n == 255 || big[at + 1 + n] == 0);
        at += 1 + n;
    }
    EXPECT_GT(blocks, 10);
    EXPECT_EQ(big.mid(at), QByteArray("\x00\x3B", 2));
}

TEST(GifSave, SignatureChoice)
{
    const QByteArray head = g::screen(4, 2);
    struct Row {
        QByteArray body;
        const char *signature;
    } rows[] = {
        {kImage, "GIF87a"},
        {kImage + kImage, "GIF89a"},
        {g::comment("x") + kImage, "GIF89a"},
        {{}, "GIF89a"},
    };
    for (const Row &r : rows) {
        TGif gif;
        gif.LoadFromBytes(head + r.body);
        EXPECT_TRUE(gif.SaveToBytes().startsWith(r.signature)) << r.signature;
    }
    // A codec that never loaded writes an empty file that loads again.
    TGif empty;
    TGif back;
    EXPECT_NO_THROW(back.LoadFromBytes(empty.SaveToBytes()));
    EXPECT_EQ(back.ImageCount(), 0);
}

TEST(GifSave, ImagesLeftWithoutPixelsSaveStably)
{
    // An image refused for its size or its code size keeps no data; one cut short is written
    // with the pixels "read as 0". Either way a second save equals the first.
    const QByteArray files[] = {
        g::screen(65535, 65535) + g::image(0, 0, 65535, 65535, QByteArray(4, 0)),
        g::screen(4, 2) + g::image(0, 0, 4, 2, QByteArray(4, 0), 255),
        g::screen(4, 2) + kImage.left(kImage.size() - 4),
    };
    for (const QByteArray &f : files) {
        TGif gif;
        gif.LoadFromBytes(f);
        const QByteArray once = gif.SaveToBytes();
        TGif back;
        back.LoadFromBytes(once);
        EXPECT_EQ(back.SaveToBytes(), once);
    }
    TGif huge;
    huge.LoadFromBytes(files[0]);
    EXPECT_LT(huge.SaveToBytes().size(), 64);
}

TEST(GifBitmaps, PerImageBitmapMarksTransparentPixels)
{
    TGif gif;
    gif.LoadFromBytes(g::screen(4, 2) + g::graphicControl(0, true, 0, 2) + kImage + kImage + g::trailer());
    const TqnvHtBitmap &b = gif.Bitmap(0);
    ASSERT_EQ(b.Width(), 4);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_TRUE(b.Transparent);
    EXPECT_EQ(b.TransparentColorValue, 0x170725u);
    EXPECT_EQ(b.Image().pixel(2, 0), qRgb(0x25, 0x07, 0x17));
    EXPECT_EQ(b.Image().pixel(1, 0), qRgb(17, 254, 3));
    // The table is not changed, and the second image has no transparency.
    EXPECT_EQ(gif.ColorTable(0).rColors[2], g::tableColor(2));
    EXPECT_FALSE(gif.Bitmap(1).Transparent);
    EXPECT_EQ(gif.Bitmap(1).Image().pixel(2, 0), qRgb(33, 253, 6));
    EXPECT_THROW(gif.Bitmap(2), tarmin::Exception);
}

TEST(GifBitmaps, StripOfTransparentAnimation)
{
    // Screen 4 x 3. Frame 0 fills it, transparent index 3, disposal 2. Frame 1 is 2 x 2 at (1,1),
    // transparent index 3.
    QByteArray file = g::screen(4, 3);
    file += g::graphicControl(2, true, 10, 3) + g::pixelImage(0, 0, 4, 3, g::px({0, 0, 3, 3, 1, 1, 1, 1, 3, 2, 2, 3}));
    file += g::graphicControl(0, true, 10, 3) + g::pixelImage(1, 1, 2, 2, g::px({2, 3, 3, 0}));
    TGif gif;
    gif.LoadFromBytes(file + g::trailer());
    const auto strip = gif.GetStripBitmap();
    ASSERT_EQ(strip->Width(), 8);
    ASSERT_EQ(strip->Height(), 3);
    const QImage *mask = strip->BitmapMask();
    ASSERT_TRUE(mask);
    const QRgb c0 = qRgb(1, 255, 0), c1 = qRgb(17, 254, 3), c2 = qRgb(33, 253, 6), black = qRgb(0, 0, 0);
    auto clear = [&](int x, int y) { return mask->pixel(x, y) == qRgb(255, 255, 255); };
    struct Probe {
        int x, y;
        QRgb colour;
        bool transparent;
    } probes[] = {
        // slot 0: frame 0 alone; its transparent pixels are black and clear
        {0, 0, c0, false}, {2, 0, black, true}, {3, 0, black, true}, {1, 1, c1, false}, {0, 2, black, true}, {1, 2, c2, false},
        // slot 1: a copy of slot 0 whose mask is cleared over frame 0 (disposal 2), then frame 1
        {4, 0, c0, true}, {5, 1, c2, false}, {6, 1, c1, true}, {5, 2, c2, true}, {6, 2, c0, false}, {7, 1, c1, true},
    };
    for (const Probe &p : probes) {
        EXPECT_EQ(strip->Image().pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
        EXPECT_EQ(clear(p.x, p.y), p.transparent) << p.x << "," << p.y;
    }
    // Only the first frame: the same pixels as slot 0.
    const auto first = gif.GetStripBitmap(1);
    ASSERT_EQ(first->Width(), 4);
    EXPECT_EQ(first->Image(), strip->Image().copy(0, 0, 4, 3));
}

TEST(GifBitmaps, StripWithoutTransparencyAndClipping)
{
    // An image running past the screen's right and bottom edges is cut; no mask without
    // transparency; a frame without pixels shows through the mask.
    QByteArray file = g::screen(3, 2) + g::pixelImage(1, 1, 3, 2, g::px({1, 2, 3, 3, 2, 1}));
    TGif gif;
    gif.LoadFromBytes(file);
    auto strip = gif.GetStripBitmap();
    EXPECT_FALSE(strip->BitmapMask());
    EXPECT_EQ(strip->Image().pixel(1, 1), qRgb(17, 254, 3));
    EXPECT_EQ(strip->Image().pixel(2, 1), qRgb(33, 253, 6));
    EXPECT_EQ(strip->Image().pixel(0, 0), qRgb(0, 0, 0));

    gif.LoadFromBytes(g::screen(4, 2) + kImage.left(kImage.size() - 4));
    strip = gif.GetStripBitmap();
    ASSERT_TRUE(strip->BitmapMask());
    EXPECT_EQ(strip->BitmapMask()->pixel(0, 0), qRgb(255, 255, 255));
}

TEST(GifBitmaps, StripSizeLimit)
{
    // 100 frames on a 1000 x 500 screen: rows of 300,000 bytes, 150,000,054 bytes with the
    // header; refused only when a frame is transparent.
    auto animation = [](bool transparent) {
        QByteArray f = g::screen(1000, 500);
        for (int i = 0; i < 100; ++i)
            f += g::graphicControl(0, transparent && i == 50, 1, 0) + g::pixelImage(0, 0, 1, 1, g::px({1}));
        return f;
    };
    TGif gif;
    gif.LoadFromBytes(animation(false));
    EXPECT_EQ(gif.StripSize(), 150000054);
    const auto first = gif.GetStripBitmap(1);
    EXPECT_EQ(first->Width(), 1000);
    gif.LoadFromBytes(animation(true));
    try {
        gif.GetStripBitmap(1);
        FAIL() << "no error";
    } catch (const tarmin::Exception &e) {
        EXPECT_EQ(e.message(), "TGif: Animated GIF too large: 100 frame(s) on a 1000 x 500 screen need 150000054 bytes, "
                               "the limit is 100000000 bytes");
    }
    // The arithmetic is 64-bit. A single 1 x 1 frame is refused for its screen, and the
    // message names the screen, not the frame.
    QByteArray wide = g::screen(65535, 65535);
    TGif big;
    big.LoadFromBytes(wide + g::image(0, 0, 1, 1, g::rootCodes(g::px({0}), 2)));
    const int64_t wideStrip = int64_t((65535 * 3 + 3) / 4 * 4) * 65535 + 54;
    EXPECT_EQ(big.StripSize(), wideStrip);
    try {
        big.GetStripBitmap(1);
        FAIL() << "no error";
    } catch (const tarmin::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TGif: Animated GIF too large: 1 frame(s) on a 65535 x 65535 screen need %1 bytes, "
                                              "the limit is 200000000 bytes")
                                   .arg(wideStrip));
    }
}

TEST(GifCopy, CreateCopyWritesAndReads)
{
    TGif gif;
    gif.LoadFromBytes(g::screen(4, 2) + g::netscape(QByteArray("\x01\x00\x00", 3)) + kImage + kImage);
    const auto copy = TGif::CreateCopy(gif);
    EXPECT_EQ(copy->ImageCount(), 2);
    EXPECT_EQ(copy->LoopCount(), 0);
    EXPECT_EQ(copy->PixelList(1), kPixels4x2);
    EXPECT_EQ(copy->SaveToBytes(), gif.SaveToBytes());

    QByteArray bytes = "xyz" + gif.SaveToBytes();
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    buf.seek(3);
    TGif fromStream;
    fromStream.LoadFromStream(buf);
    EXPECT_EQ(fromStream.ImageCount(), 2);
    EXPECT_TRUE(buf.atEnd());
}
