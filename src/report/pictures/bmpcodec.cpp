// BMP files: every header the platform writes (core, info, V4, V5), 1 to 32 bits per pixel,
// run-length coded 4 and 8 bit pictures, bit fields, bottom-up and top-down rows. Every
// size is checked against the bytes present before pixels are allocated.
#include "report/pictures/graphic.h"

#include "common/bytereader.h"
#include "common/bytes.h"

#include <cstring>

namespace tarmin::report {

namespace {

// Turns BMP file bytes, or a bare bitmap header with its pixels, into a QImage plus pixel and
// alpha format, and writes such pictures back. TBitmap::LoadFromBytes strips the file header and
// hands the rest to readDib, which runs decodeDib and turns a read past the end into the ordinary
// invalid-bitmap error. decodeDib takes the header, the colour table and the pixels from one
// ByteReader in file order, so the reader's position carries state from step to step. Loaded bytes
// are kept, and SaveToBytes returns them unchanged; it builds a new file only when there are none.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV2HeaderSize = 52; // with the colour masks
constexpr uint32_t kV3HeaderSize = 56; // with the alpha mask too

[[noreturn]] void invalidBitmap() { raiseInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

// A channel of a bit-field pixel scaled to 8 bits.
struct Channel {
    // The mask splits into the position of its lowest set bit and the length of the run of set
    // bits from there: 0x07E0 gives shift 5 and bits 6. A zero mask means the channel is absent.
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        // Without this return the search for the lowest set bit would never end on a zero mask.
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        // The bound keeps the shift count below 32: 0xFF000000 has shift 24 and stops at 8 bits.
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1))
            ++bits;
    }
    int get(uint32_t pixel) const
    {
        if (!mask)
            return 0;
        const uint32_t v = (pixel & mask) >> shift;
        // Wide channels drop their low bits; a 10-bit value is shifted right by 2.
        if (bits >= 8)
            return int(v >> (bits - 8));
        const uint32_t maxv = (1u << bits) - 1;
        // Narrow channels are stretched with rounding so that the largest value becomes 255. With
        // 5 bits, 16 gives (4080 + 15) / 31 = 132 and 31 gives 255.
        return int((v * 255 + maxv / 2) / maxv);
    }
};

// Reads byte pairs: a non-zero first byte is a repeat count, a zero one introduces a command or a
// literal run. The image must be indexed and already filled, because pixels that are skipped or
// never reached keep what they had. Data that stops between pairs ends the picture without an
// error.
void decodeRle(ByteReader &in, bool four, QImage &image, bool bottomUp)
{
    const int w = image.width();
    const int h = image.height();
    int x = 0;
    int row = 0;
    auto put = [&](int index) {
        // Pixels outside the picture are dropped rather than wrapped to the next row. The test is
        // needed because a delta can move x and row past the edges.
        if (x < w && row < h) {
            const int y = bottomUp ? h - 1 - row : row;
            image.scanLine(y)[x] = uchar(index);
        }
        ++x;
    };
    auto nibble = [four](std::span<const uint8_t> run, int k) { return four ? ((k & 1) ? run[k / 2] & 0x0F : run[k / 2] >> 4) : run[k]; };
    while (in.has(2) && row < h) {
        const uint8_t count = in.u8();
        const uint8_t value = in.u8();
        if (count) {
            // In 4-bit data the two halves of the byte alternate, high half first: count 3 with
            // value 0x5A writes 5, 10, 5.
            for (int k = 0; k < count && x < w; ++k)
                put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return;
        } else if (value == 2) { // delta
            if (!in.has(2))
                return;
            // Moves right and down from the current place, without returning x to the row start.
            x += in.u8();
            row += in.u8();
        } else { // absolute run, padded to a whole word
            // Here value is a pixel count of at least 3. Five 4-bit pixels take 3 bytes, so one
            // padding byte follows; a missing pad at the very end of the data is tolerated.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            const std::span<const uint8_t> run = in.bytes(bytes);
            for (int k = 0; k < value; ++k)
                put(nibble(run, k));
            if ((bytes & 1) && in.has(1))
                in.skip(1);
        }
    }
}

struct DibHeader {
    uint32_t size = 0;
    // 64 bits wide so that the most negative 32-bit height can be negated without overflow.
    int64_t width = 0;
    int64_t height = 0;
    int bpp = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    bool core = false;
};

// The header and, after an info header, the bit fields that follow it; leaves `in` at the
// colour table.
DibHeader readHeader(ByteReader &in)
{
    DibHeader d;
    d.size = in.u32le();
    // The core header has 16-bit sizes and no compression or colour count, so those fields keep
    // their defaults: uncompressed, full colour table.
    if (d.size == kCoreHeaderSize) {
        d.core = true;
        d.width = in.u16le();
        d.height = in.i16le();
        in.skip(2); // planes
        d.bpp = in.u16le();
        return d;
    }
    if (d.size < kInfoHeaderSize || d.size > in.size())
        invalidBitmap();
    // The 4 bytes of the size field are already consumed. Taking the whole remainder as a
    // sub-reader moves past trailing header fields that are not read here.
    ByteReader header = in.sub(d.size - 4);
    d.width = header.i32le();
    d.height = header.i32le();
    header.skip(2); // planes
    d.bpp = header.u16le();
    d.compression = header.u32le();
    header.skip(4 + 8); // image size, resolution
    d.colorsUsed = header.u32le();
    header.skip(4); // important colours
    // V2 and later headers carry the masks; an info header has them after it.
    const int inHeader = d.size >= kV3HeaderSize ? 4 : d.size >= kV2HeaderSize ? 3 : 0;
    for (int k = 0; k < inHeader; ++k)
        d.masks[k] = header.u32le();
    if (d.size == kInfoHeaderSize && (d.compression == kBiBitfields || d.compression == kBiAlphaBitfields)) {
        const int count = d.compression == kBiAlphaBitfields ? 4 : 3;
        for (int k = 0; k < count; ++k)
            d.masks[k] = in.u32le();
    }
    return d;
}

// pixelOffset counts from the start of the bitmap header, not of the file. With icon set, the
// stored height covers the picture and a 1-bit mask after it. An invalid largest sets no limit.
DibResult decodeDib(ByteReader in, size_t pixelOffset, bool icon, QSize largest)
{
    const DibHeader d = readHeader(in);
    const uint32_t compression = d.compression;
    const int bpp = d.bpp;
    // Run lengths are accepted only at their own depth, 8 or 4 bits.
    if (compression != kBiRgb && compression != kBiBitfields && compression != kBiAlphaBitfields &&
        !(compression == kBiRle8 && bpp == 8) && !(compression == kBiRle4 && bpp == 4))
        invalidBitmap();
    int64_t height = d.height;
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    // The sign is removed first, then the mask's half: a stored height of 64 is a 32-row icon.
    if (icon)
        height /= 2;
    // Top-down run-length pictures are refused, which is why decodeRle is later told bottom-up
    // unconditionally.
    if (d.width <= 0 || height <= 0 || (topDown && (compression == kBiRle8 || compression == kBiRle4)))
        invalidBitmap();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        invalidBitmap();
    checkPictureSize(d.width, height, QStringLiteral("Bitmap"));
    if (largest.isValid() && (d.width > largest.width() || height > largest.height()))
        invalidBitmap();

    DibResult r;
    const int w = int(d.width);
    const int h = int(height);
    QList<QRgb> table;
    if (bpp <= 8) {
        const uint32_t maxColors = 1u << bpp;
        if (d.colorsUsed > 256)
            invalidBitmap();
        // Zero, or a count at or above what the depth can address, means a full table: at 4 bits,
        // 10 reads 10 entries, while 0 or 20 reads 16.
        const uint32_t count = d.colorsUsed && d.colorsUsed < maxColors ? d.colorsUsed : maxColors;
        // Entries are stored blue, green, red; the fourth byte, absent after a core header, is
        // ignored.
        const size_t entry = d.core ? 3 : 4;
        ByteReader colors = in.sub(entry * count);
        for (uint32_t k = 0; k < count; ++k) {
            const std::span<const uint8_t> c = colors.bytes(entry);
            table.append(qRgb(c[2], c[1], c[0]));
        }
        // Padding with black gives every index the depth can express an entry, even when the
        // file's table is short.
        while (table.size() < int(maxColors) && table.size() < 256)
            table.append(qRgb(0, 0, 0));
    }
    // A pixel offset of 0, or one inside the headers, means the pixels follow the colours.
    if (pixelOffset == 0 || pixelOffset < in.position())
        pixelOffset = in.position();
    in.seek(pixelOffset);
    const bool runLengths = compression == kBiRle8 || compression == kBiRle4;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits need 30 bytes and occupy 32.
    const size_t rowBytes = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;
    // All the rows are there before the picture is allocated (run lengths say their size as
    // they go).
    if (!runLengths)
        in.need(rowBytes * size_t(h));

    if (bpp <= 8) {
        r.pf = bpp == 1 ? TPixelFormat::pf1bit : bpp == 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
        r.image = QImage(w, h, QImage::Format_Indexed8);
        r.image.setColorTable(table);
        // Run-length data may leave pixels unwritten; they show colour 0.
        r.image.fill(0);
    } else {
        // For 16 bits this is provisional: it becomes pf16bit below once the masks show a 6-bit
        // green.
        r.pf = bpp == 16 ? TPixelFormat::pf15bit : bpp == 24 ? TPixelFormat::pf24bit : TPixelFormat::pf32bit;
        r.image = QImage(w, h, bpp == 24 || bpp == 16 ? QImage::Format_RGB888 : QImage::Format_ARGB32);
    }
    if (r.image.isNull())
        invalidBitmap();

    if (runLengths) {
        decodeRle(in, compression == kBiRle4, r.image, true);
        return r;
    }
    Channel red;
    Channel green;
    Channel blue;
    Channel alpha;
    const uint32_t *masks = d.masks;
    const bool fields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (bpp == 16) {
        // Without bit fields, 16-bit pixels are read as 5-5-5.
        red = Channel(fields ? masks[0] : 0x7C00);
        green = Channel(fields ? masks[1] : 0x03E0);
        blue = Channel(fields ? masks[2] : 0x001F);
        if (fields && masks[1] == 0x07E0)
            r.pf = TPixelFormat::pf16bit;
    } else if (bpp == 32 && fields) {
        red = Channel(masks[0]);
        green = Channel(masks[1]);
        blue = Channel(masks[2]);
        alpha = Channel(masks[3]);
    }
    // Alpha is declared only when the header itself is large enough to hold an alpha mask; the
    // pixels get their alpha byte either way.
    if (bpp == 32 && (masks[3] || compression == kBiAlphaBitfields) && d.size >= kV3HeaderSize)
        r.af = TAlphaFormat::afDefined;
    for (int row = 0; row < h; ++row) {
        const uint8_t *src = in.bytes(rowBytes).data();
        uchar *dst = r.image.scanLine(topDown ? row : h - 1 - row);
        switch (bpp) {
        case 1:
        case 4:
            for (int x = 0; x < w; ++x) {
                const int bit = x * bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12: byte
                // 1, shift 0, the low half.
                const int v = (src[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1 << bpp) - 1);
                dst[x] = uchar(v);
            }
            break;
        case 8:
            memcpy(dst, src, size_t(w));
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const uint32_t v = getLe16(src + 2 * x);
                dst[3 * x] = uchar(red.get(v));
                dst[3 * x + 1] = uchar(green.get(v));
                dst[3 * x + 2] = uchar(blue.get(v));
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
            break;
        default: {
            auto *line = reinterpret_cast<QRgb *>(dst);
            for (int x = 0; x < w; ++x) {
                const uint32_t v = getLe32(src + 4 * x);
                // With no alpha mask the top byte of the pixel is used as alpha.
                line[x] = fields ? qRgba(red.get(v), green.get(v), blue.get(v), alpha.mask ? alpha.get(v) : int(v >> 24))
                                 : qRgba(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(v >> 24));
            }
            break;
        }
        }
    }
    // The rows were expanded to 8 bits per channel; this packs them so that the image's format
    // agrees with r.pf.
    if (bpp == 16)
        r.image = r.image.convertToFormat(r.pf == TPixelFormat::pf16bit ? QImage::Format_RGB16 : QImage::Format_RGB555);

    if (icon) {
        // The mask rows directly follow the picture rows, so the reader already stands on them.
        // They are stored bottom-up and padded to 4 bytes like 1-bit pixels.
        const size_t maskRow = ((size_t(w) + 31) / 32) * 4;
        r.mask = QImage(w, h, QImage::Format_Mono);
        r.mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        r.mask.fill(0);
        // A missing or short mask leaves the rows it lacks opaque.
        for (int row = 0; row < h && in.has(maskRow); ++row)
            memcpy(r.mask.scanLine(h - 1 - row), in.bytes(maskRow).data(), std::min(maskRow, size_t(r.mask.bytesPerLine())));
    }
    return r;
}

} // namespace

// Callers meet one kind of error for both malformed and truncated data.
DibResult readDib(const uint8_t *data, size_t size, size_t pixelOffset, bool icon, QSize largest)
{
    try {
        return decodeDib(ByteReader(std::span(data, size)), pixelOffset, icon, largest);
    } catch (const ReadPastEnd &) {
        invalidBitmap();
    }
}

// The members are assigned only after decoding has succeeded, so a failed load leaves the previous
// picture in place.
void TBitmap::LoadFromBytes(const QByteArray &bytes)
{
    ByteReader file(bytes);
    if (!file.has(kFileHeaderSize + kCoreHeaderSize) || file.u8() != 'B' || file.u8() != 'M')
        invalidBitmap();
    file.skip(8); // file size, reserved
    const uint32_t offset = file.u32le();
    // The lower bound also keeps the subtraction below from wrapping. A file offset of 54 becomes
    // 40, just past an info header; 14 becomes 0, which decodeDib takes as unspecified.
    if (offset < kFileHeaderSize || offset > file.size())
        invalidBitmap();
    const std::span<const uint8_t> dib = file.rest();
    DibResult r = readDib(dib.data(), dib.size(), offset - kFileHeaderSize, false);
    // 1-bit pictures keep their two palette colours: they stay indexed.
    image_ = r.image;
    pf_ = r.pf;
    af_ = r.af;
    source_ = bytes;
    Changed();
}

// A rebuilt file has a 40-byte info header and uncompressed bottom-up rows; a null image gives an
// empty array. Code that alters image_ must also clear source_, or the old bytes are returned.
QByteArray TBitmap::SaveToBytes() const
{
    if (!source_.isEmpty())
        return source_;
    if (image_.isNull())
        return QByteArray();
    int bpp = 24;
    switch (pf_) {
    case TPixelFormat::pf1bit:
        bpp = 1;
        break;
    case TPixelFormat::pf4bit:
        bpp = 4;
        break;
    case TPixelFormat::pf8bit:
        bpp = 8;
        break;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
        bpp = 16;
        break;
    case TPixelFormat::pf32bit:
        bpp = 32;
        break;
    default:
        break;
    }
    const int w = image_.width();
    const int h = image_.height();
    const bool bitfields = pf_ == TPixelFormat::pf16bit;
    // Depths up to 8 are read as indexes and the others as 32-bit QRgb values, which the pixel
    // loop depends on when it casts the row pointer.
    const QImage src = bpp <= 8 ? image_.convertToFormat(QImage::Format_Indexed8)
                       : bpp == 32 ? image_.convertToFormat(af_ == TAlphaFormat::afPremultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                                                  : QImage::Format_ARGB32)
                                   : image_.convertToFormat(QImage::Format_RGB32);
    const int colors = bpp <= 8 ? (1 << bpp) : 0;
    const size_t rowBytes = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;
    // A 4-bit picture needs 40 + 16 * 4 = 104 bytes here; a 5-6-5 one needs 40 + 12 = 52.
    const size_t header = 40 + (bitfields ? 12 : 0) + size_t(colors) * 4;
    const size_t total = kFileHeaderSize + header + rowBytes * size_t(h);
    // The zero fill matters: row padding, reserved fields and the fourth palette byte are never
    // written, and low-depth pixels are ORed in.
    QByteArray out(qsizetype(total), '\0');
    auto *p = reinterpret_cast<uint8_t *>(out.data());
    p[0] = 'B';
    p[1] = 'M';
    putLe32(p + 2, uint32_t(total));
    putLe32(p + 10, uint32_t(kFileHeaderSize + header));
    uint8_t *ih = p + kFileHeaderSize;
    putLe32(ih, 40);
    putLe32(ih + 4, uint32_t(w));
    putLe32(ih + 8, uint32_t(h));
    putLe16(ih + 12, 1);
    putLe16(ih + 14, uint32_t(bpp));
    putLe32(ih + 16, bitfields ? kBiBitfields : kBiRgb);
    putLe32(ih + 20, uint32_t(rowBytes * size_t(h)));
    putLe32(ih + 24, 3780);
    putLe32(ih + 28, 3780);
    putLe32(ih + 32, uint32_t(colors));
    uint8_t *q = ih + 40;
    if (bitfields) {
        // These masks must match the 5-6-5 packing in the pixel loop; the 5-5-5 form needs none,
        // being what readers assume.
        putLe32(q, 0xF800);
        putLe32(q + 4, 0x07E0);
        putLe32(q + 8, 0x001F);
        q += 12;
    }
    const QList<QRgb> table = src.colorTable();
    for (int k = 0; k < colors; ++k) {
        // The header promises a full table, so entries the image lacks are written as black.
        const QRgb c = k < table.size() ? table[k] : 0;
        q[4 * k] = uchar(qBlue(c));
        q[4 * k + 1] = uchar(qGreen(c));
        q[4 * k + 2] = uchar(qRed(c));
    }
    q += 4 * colors;
    for (int row = 0; row < h; ++row) {
        // The first image row goes last in the file, matching the positive height in the header.
        uint8_t *dst = q + rowBytes * size_t(h - 1 - row);
        const uchar *s = src.constScanLine(row);
        const auto *rgb = reinterpret_cast<const QRgb *>(s);
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            case 1:
            case 4:
                // Several pixels share a byte: at 1 bit, x = 9 sets bit 6 of byte 1.
                dst[(x * bpp) >> 3] |= uint8_t((s[x] & ((1 << bpp) - 1)) << (8 - bpp - ((x * bpp) & 7)));
                break;
            case 8:
                dst[x] = s[x];
                break;
            case 16: {
                const QRgb c = rgb[x];
                // White packs to 0xFFFF with bit fields and to 0x7FFF without.
                const uint32_t v = bitfields ? uint32_t((qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | (qBlue(c) >> 3))
                                             : uint32_t((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3));
                putLe16(dst + 2 * x, v);
                break;
            }
            case 24:
                dst[3 * x] = uint8_t(qBlue(rgb[x]));
                dst[3 * x + 1] = uint8_t(qGreen(rgb[x]));
                dst[3 * x + 2] = uint8_t(qRed(rgb[x]));
                break;
            default:
                // Little-endian order puts blue first and alpha in the top byte, where decodeDib
                // looks for it.
                putLe32(dst + 4 * x, rgb[x]);
                break;
            }
        }
    }
    return out;
}

} // namespace tarmin::report
