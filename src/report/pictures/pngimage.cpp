/*
 * Reads, stores and writes PNG pictures. LoadFromBytes checks the chunks and feeds the IDAT data
 * to Inflater, whose lines RowWriter unfilters straight into the rows, so the whole filtered
 * stream is never held at once. The rows stay in PNG sample layout, and ToImage turns them into a
 * cached 32-bit image. The loaded file bytes are kept too and returned by SaveToBytes until the
 * picture is modified. Code that changes the pixels, palette or transparency must therefore go
 * through Modified, which drops both copies.
 */
#include "report/pictures/pngimage.h"

#include "common/bytereader.h"
#include "common/exception.h"
#include "common/heapreserve.h"

#include <QBuffer>

#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarmin::report {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The PNG format limits a chunk length to 31 bits.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

// Chunk types as the four bytes read big-endian: one comparison per chunk instead of a string.
constexpr uint32_t chunkType(const char (&name)[5])
{
    // "IHDR" becomes 0x49484452, the value that u32be gives for these four bytes. The casts to
    // uint8_t keep a signed char from spreading its sign into the higher bits.
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]);
}
constexpr uint32_t kIHDR = chunkType("IHDR");
constexpr uint32_t kPLTE = chunkType("PLTE");
constexpr uint32_t kTRNS = chunkType("tRNS");
constexpr uint32_t kIDAT = chunkType("IDAT");
constexpr uint32_t kIEND = chunkType("IEND");
// Bit 5 of the first byte: a chunk a reader may skip when it does not know it.
constexpr uint32_t kAncillaryBit = 0x20u << 24;
constexpr size_t kChunkFrame = 12; // length, type and CRC around the body
constexpr size_t kIhdrLength = 13;

QString chunkName(uint32_t type)
{
    // Characters of a damaged chunk name are taken as Latin-1, so the error message can show
    // whatever four bytes stood there.
    const char name[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
    return QString::fromLatin1(name, 4);
}

[[noreturn]] void invalidPng(const QString &why) { raiseInvalidGraphic(QStringLiteral("PNG image is not valid: %1").arg(why)); }

void putBe32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

bool validDepth(PngColorType type, int depth)
{
    // Depths below 8 exist only for one-channel pictures, and a palette index has at most 8 bits.
    // A value outside the enumeration reaches the final false.
    switch (type) {
    case COLOR_GRAYSCALE:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case COLOR_PALETTE:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case COLOR_RGB:
    case COLOR_GRAYSCALEALPHA:
    case COLOR_RGBALPHA:
        return depth == 8 || depth == 16;
    }
    return false;
}

int channelsOf(PngColorType type)
{
    switch (type) {
    case COLOR_RGB:
        return 3;
    case COLOR_GRAYSCALEALPHA:
        return 2;
    case COLOR_RGBALPHA:
        return 4;
    // Grey and palette pictures store one sample per pixel.
    default:
        return 1;
    }
}

inline uint8_t paeth(int a, int b, int c)
{
    // The Paeth estimate is a + b - c, and its distances to a, b and c reduce to |b - c|, |a - c|
    // and |a + b - 2c|. With a = 10, b = 20 and c = 15 they are 5, 5 and 0, so c is chosen.
    const int p = b - c;
    const int q = a - c;
    const int pa = p < 0 ? -p : p;
    const int pb = q < 0 ? -q : q;
    const int pc = (p + q) < 0 ? -(p + q) : p + q;
    // Ties go to a, then to b. The PNG format fixes this order, and a decoder that broke ties
    // differently would garble the row.
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Reverses a row's filter from `src` into `dst`; `prev` is the row above after unfiltering
// (a row of zeros for the first row of a pass). Instantiated per pixel size, so that the
// loops have constant strides.
template <size_t BPP>
void unfilterRowT(int filter, const uint8_t *src, uint8_t *dst, const uint8_t *prev, size_t n)
{
    // The first pixel has no left neighbour, so it is handled apart with zero in its place. The
    // minimum keeps this within a row shorter than a pixel.
    const size_t head = std::min(BPP, n);
    switch (filter) {
    case 0:
        memcpy(dst, src, n);
        break;
    case 1:
        memcpy(dst, src, head);
        // Sums wrap modulo 256, as the filters require: 250 + 10 gives 4.
        for (size_t i = BPP; i < n; ++i)
            dst[i] = uint8_t(src[i] + dst[i - BPP]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            dst[i] = uint8_t(src[i] + prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < head; ++i)
            dst[i] = uint8_t(src[i] + (prev[i] >> 1));
        // The sum is formed as int, so its ninth bit survives until the shift, which rounds down.
        for (size_t i = BPP; i < n; ++i)
            dst[i] = uint8_t(src[i] + ((dst[i - BPP] + prev[i]) >> 1));
        break;
    case 4:
        // With nothing on the left, a and c are zero and the Paeth predictor comes out as the byte
        // above.
        for (size_t i = 0; i < head; ++i)
            dst[i] = uint8_t(src[i] + prev[i]);
        for (size_t i = BPP; i < n; ++i)
            dst[i] = uint8_t(src[i] + paeth(dst[i - BPP], prev[i], prev[i - BPP]));
        break;
    default:
        invalidPng(QStringLiteral("unknown filter type %1").arg(filter));
    }
}

#if defined(__SSE2__)
// Pixels of two, four or eight bytes carry their bytes through the left-neighbour predictors
// (sub, average, Paeth) side by side in 16-bit lanes; each pixel still waits for the one on its
// left, as the predictors require, but without a branch per byte. (Three- and six-byte pixels
// measured faster byte by byte.) Lanes never mix, so the lanes a
// wide load fills past the pixel only carry bytes that are stored over afterwards.
// A pixel's bytes widened to 16-bit lanes. Where the row goes on far enough, one load of four
// or eight bytes (the bytes past the pixel are ignored); the last pixels byte by byte.
template <size_t BPP>
inline __m128i loadPixel(const uint8_t *p, bool wide)
{
    __m128i v;
    // For two-byte pixels the wide load takes in the next pixel as well, which is why it is
    // allowed only while four bytes remain in the row.
    if (wide && BPP <= 4) {
        uint32_t w;
        memcpy(&w, p, 4);
        v = _mm_cvtsi32_si128(int(w));
    } else if (wide) {
        v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    } else {
        uint32_t lo = 0, hi = 0;
        for (size_t k = 0; k < BPP; ++k)
            (k < 4 ? lo : hi) |= uint32_t(p[k]) << (8 * (k % 4));
        v = _mm_set_epi32(0, 0, int(hi), int(lo));
    }
    // Widening to 16 bits leaves room for sums up to 510 and for the negative differences of the
    // Paeth filter.
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// Stores a pixel; a wide store also writes the bytes after it, which the next pixels overwrite.
template <size_t BPP>
inline void storePixel(uint8_t *p, __m128i v, bool wide)
{
    // The values were masked to 0 to 255 before, so the saturating pack does not change them.
    const __m128i packed = _mm_packus_epi16(v, v);
    if (wide && BPP <= 4) {
        const auto w = uint32_t(_mm_cvtsi128_si32(packed));
        memcpy(p, &w, 4);
    } else if (wide) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(p), packed);
    } else {
        const auto lo = uint32_t(_mm_cvtsi128_si32(packed));
        const auto hi = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4)));
        for (size_t k = 0; k < BPP; ++k)
            p[k] = uint8_t((k < 4 ? lo : hi) >> (8 * (k % 4)));
    }
}

// SSE2 has no absolute value for 16-bit lanes, so the larger of v and -v is taken. The lanes stay
// within -510 and 510, so the negation cannot overflow.
inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

template <size_t BPP>
bool unfilterRowWide(int filter, const uint8_t *src, uint8_t *dst, const uint8_t *prev, size_t n)
{
    // Copying and the filter that adds the row above need no left neighbour and stay with
    // unfilterRowT, which also reports unknown filter numbers.
    if (filter != 1 && filter != 3 && filter != 4)
        return false;
    const __m128i mask = _mm_set1_epi16(0xFF);
    const __m128i ones = _mm_set1_epi16(-1);
    // The pixels to the left and above left start at zero, so the first pixel needs no separate
    // treatment.
    __m128i a = _mm_setzero_si128();
    __m128i c = _mm_setzero_si128();
    constexpr size_t kWide = BPP <= 4 ? 4 : 8;
    for (size_t i = 0; i + BPP <= n; i += BPP) {
        // For a row of 6 bytes with two-byte pixels, offsets 0 and 2 are wide, while offset 4 is
        // read and written byte by byte, because a wide access would end at byte 8.
        const bool wide = i + kWide <= n;
        const __m128i x = loadPixel<BPP>(src + i, wide);
        __m128i pred;
        if (filter == 1) {
            pred = a;
        } else if (filter == 3) {
            // The average rounds down, as the format asks: 3 and 4 give 3. The processor's own
            // byte average rounds up and would give 4.
            pred = _mm_srli_epi16(_mm_add_epi16(a, loadPixel<BPP>(prev + i, wide)), 1);
        } else {
            const __m128i b = loadPixel<BPP>(prev + i, wide);
            const __m128i p = _mm_sub_epi16(b, c);
            const __m128i q = _mm_sub_epi16(a, c);
            const __m128i pa = abs16(p);
            const __m128i pb = abs16(q);
            const __m128i pc = abs16(_mm_add_epi16(p, q));
            // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
            const __m128i useA = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)), ones);
            // SSE2 compares only for greater-than, so "less or equal" is built as its complement.
            // The two masks then pick a, b or c in each lane, with the same tie order as paeth.
            const __m128i useB = _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), ones);
            const __m128i bc = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
            pred = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bc));
            // The pixel above becomes the one above left for the next step.
            c = b;
        }
        // The mask gives the wrap-around modulo 256 that the scalar code gets from its cast. The
        // result is also the left neighbour of the next pixel.
        a = _mm_and_si128(_mm_add_epi16(x, pred), mask);
        storePixel<BPP>(dst + i, a, wide);
    }
    return true;
}

bool unfilterRowSse(int filter, const uint8_t *src, uint8_t *dst, const uint8_t *prev, size_t n, size_t bpp)
{
    switch (bpp) {
    case 2:
        return unfilterRowWide<2>(filter, src, dst, prev, n);
    case 4:
        return unfilterRowWide<4>(filter, src, dst, prev, n);
    case 8:
        return unfilterRowWide<8>(filter, src, dst, prev, n);
    // False sends the row to the scalar code; this covers sizes of one, three and six bytes.
    default:
        return false;
    }
}
#endif

void unfilterRow(int filter, const uint8_t *src, uint8_t *dst, const uint8_t *prev, size_t n, size_t bpp)
{
#if defined(__SSE2__)
    // A false result means that nothing has been written yet, so the scalar code can start from
    // the untouched row.
    if (unfilterRowSse(filter, src, dst, prev, n, bpp))
        return;
#endif
    switch (bpp) {
    case 1:
        return unfilterRowT<1>(filter, src, dst, prev, n);
    case 2:
        return unfilterRowT<2>(filter, src, dst, prev, n);
    case 3:
        return unfilterRowT<3>(filter, src, dst, prev, n);
    case 4:
        return unfilterRowT<4>(filter, src, dst, prev, n);
    case 6:
        return unfilterRowT<6>(filter, src, dst, prev, n);
    // The remaining size is 8 bytes, four channels of 16 bits. RowWriter passes at least 1, also
    // for pixels smaller than a byte.
    default:
        return unfilterRowT<8>(filter, src, dst, prev, n);
    }
}

// One pass of an interlaced picture: its first pixel and the distance between its pixels, across
// and down.
struct Pass {
    int x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Counts the pixels of a pass along one side, rounding up. With 5 pixels, start 4 and step 8 the
// result is (5 - 4 + 7) / 8 = 1; with only 4 pixels the pass has none and the answer is 0.
int passSize(int full, int start, int step) { return full > start ? (full - start + step - 1) / step : 0; }

// Copies `bits` bits of pixel `from` in `src` to pixel `to` in `dst`.
inline void copyPixel(const uint8_t *src, int from, uint8_t *dst, int to, int bits)
{
    const int fbit = from * bits;
    const int tbit = to * bits;
    // Pixels are counted from the high bit. With 2 bits, pixel 3 of the source needs a shift of 8
    // - 2 - 6 = 0, and pixel 1 of the target a shift of 8 - 2 - 2 = 4. The other bits of the
    // target byte are kept.
    const int mask = (1 << bits) - 1;
    const int v = (src[fbit >> 3] >> (8 - bits - (fbit & 7))) & mask;
    const int shift = 8 - bits - (tbit & 7);
    dst[tbit >> 3] = uint8_t((dst[tbit >> 3] & ~(mask << shift)) | (v << shift));
}

// Spreads `count` pixels of BYTES bytes each to every `step`-th pixel of `dst`. Instantiated
// per pixel size, so that each pixel is one fixed-size move.
template <size_t Bytes>
void spreadPixels(const uint8_t *src, int count, uint8_t *dst, int step)
{
    const size_t stride = Bytes * size_t(step);
    for (int i = 0; i < count; ++i, src += Bytes, dst += stride)
        memcpy(dst, src, Bytes);
}

// The pixels of one row of an interlaced pass to their places in the picture's row.
void spreadPassRow(const uint8_t *src, int count, uint8_t *dst, int x0, int step, int bits)
{
    // Pixels smaller than a byte may share a byte with their neighbours and have to be moved bit
    // by bit.
    if (bits < 8) {
        for (int i = 0; i < count; ++i)
            copyPixel(src, i, dst, x0 + i * step, bits);
        return;
    }
    const size_t bytes = size_t(bits) / 8;
    dst += size_t(x0) * bytes;
    switch (bytes) {
    case 1:
        return spreadPixels<1>(src, count, dst, step);
    case 2:
        return spreadPixels<2>(src, count, dst, step);
    case 3:
        return spreadPixels<3>(src, count, dst, step);
    case 4:
        return spreadPixels<4>(src, count, dst, step);
    case 6:
        return spreadPixels<6>(src, count, dst, step);
    default:
        return spreadPixels<8>(src, count, dst, step);
    }
}

// The inflater over the IDAT chunks. The stream must make exactly `expected` bytes: more
// than that is an error (a picture that inflates beyond its size). Lines go to the sink as soon
// as they are made, through a window of a few lines, so that the filtered stream never exists
// whole: the sink is handed what the window holds and answers how many bytes of whole lines it
// took. `longestLine` is the longest line the sink waits for, so that the window holds one.
class Inflater {
public:
    using Sink = std::function<size_t(const uint8_t *bytes, size_t available)>;

    Inflater(size_t expected, size_t longestLine, Sink sink) : expected_(expected), sink_(std::move(sink))
    {
        // The window holds whole lines. For lines of 4001 bytes it is 65 * 4001 = 260065 bytes; a
        // line longer than kWindowBytes makes the quotient 0 and gets a window of exactly its own
        // length. longestLine must not be 0.
        window_.resize(std::max(longestLine, kWindowBytes / longestLine * longestLine));
        // Zeroed allocator fields make zlib use its own memory functions, and inflateInit reads
        // the input fields as well.
        memset(&z_, 0, sizeof z_);
        if (inflateInit(&z_) != Z_OK)
            invalidPng(QStringLiteral("cannot start zlib"));
    }
    ~Inflater() { inflateEnd(&z_); }
    // The zlib state is released in the destructor, so a copy would release it a second time.
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    void feed(const uint8_t *data, size_t n)
    {
        // zlib does not write through next_in; the cast only meets its older signature. The data
        // has to stay valid for the duration of this call alone.
        z_.next_in = const_cast<Bytef *>(data);
        z_.avail_in = uInt(n);
        // A line or even a zlib code may be split between two chunks; window_ and z_ carry the
        // remainder over to the next call. Input after the end of the zlib stream is ignored.
        while (z_.avail_in > 0 && !done_) {
            if (produced_ == expected_)
                finishStream();
            else
                inflateMore();
        }
    }
    size_t produced() const { return produced_; }

private:
    // A window of about this many bytes of whole lines: large enough that zlib works in long
    // runs, small enough to stay in the cache while the lines are unfiltered.
    static constexpr size_t kWindowBytes = 256 * 1024;

    void inflateMore()
    {
        z_.next_out = window_.data() + filled_;
        // Output is limited twice: by the free part of the window and by what the picture still
        // lacks. produced_ therefore never exceeds expected_. There is always free space, because
        // the sink takes each complete line and the window holds at least the longest one.
        z_.avail_out = uInt(std::min(window_.size() - filled_, expected_ - produced_));
        const uInt room = z_.avail_out;
        const int rc = inflate(&z_, Z_NO_FLUSH);
        const size_t made = room - z_.avail_out;
        filled_ += made;
        produced_ += made;
        // Lines are delivered before the return code is examined, so that the bytes made by the
        // last call also reach the picture.
        deliverLines();
        if (rc == Z_STREAM_END) {
            done_ = true;
            return;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            invalidPng(QStringLiteral("corrupt image data"));
        // Z_BUF_ERROR by itself only says that zlib needs more input or room. With both still
        // available it means no progress, and the loop in feed would never end.
        if (rc == Z_BUF_ERROR && z_.avail_in > 0 && z_.avail_out > 0)
            invalidPng(QStringLiteral("corrupt image data"));
    }

    // The rows are complete; what follows in the stream is ignored, as long as it is only the
    // end of the zlib stream (a few bytes).
    void finishStream()
    {
        // The picture is full, so zlib gets a small side buffer just to read the end of its
        // stream. A single byte written there is already too much data.
        uint8_t spill[64];
        z_.next_out = spill;
        z_.avail_out = sizeof spill;
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            done_ = true;
            return;
        }
        if (z_.avail_out != sizeof spill)
            invalidPng(QStringLiteral("too much image data"));
        if (rc != Z_OK)
            invalidPng(QStringLiteral("corrupt image data"));
    }

    void deliverLines()
    {
        const size_t used = sink_(window_.data(), filled_);
        // Less than one complete line has arrived; it stays at the front of the window and grows
        // with the next call.
        if (!used)
            return;
        // The start of an unfinished line moves to the front, so that the sink always sees a line
        // from its first byte. The two areas can overlap, hence memmove.
        memmove(window_.data(), window_.data() + used, filled_ - used);
        filled_ -= used;
    }

    size_t expected_;
    Sink sink_;
    PngBytes window_;
    // Bytes waiting in the window, as opposed to produced_, which counts the output from the
    // beginning of the stream.
    size_t filled_ = 0;
    size_t produced_ = 0;
    z_stream z_;
    // Set at the end of the zlib stream; inflate is not called again after that.
    bool done_ = false;
};

// Unfilters the inflated lines into the picture's rows as they come: in order for a picture
// without interlacing, pass after pass for an interlaced one, each pass row's pixels spread to
// their places. A pass's rows that are whole picture rows (the last pass) are unfiltered in
// place, their row above being the pass's row two picture rows up.
class RowWriter {
public:
    RowWriter(uint8_t *rows, int width, int height, int bits, bool interlaced)
        : rows_(rows), width_(width), height_(height), bits_(bits), rowBytes_((size_t(width) * size_t(bits) + 7) / 8),
          bpp_(size_t(std::max(1, bits / 8))), passes_(interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole)),
          row_(rowBytes_), above_(rowBytes_), zeros_(rowBytes_, 0)
    {
        // Pixels of fewer than 8 bits are set bit by bit into bytes that start clear.
        if (interlaced && bits < 8)
            memset(rows_, 0, rowBytes_ * size_t(height_));
        // This finds the first pass that has pixels and sets the line length that take depends on.
        startPass(0);
    }

    // Takes the whole lines of `available` bytes; answers how many bytes they were.
    size_t take(const uint8_t *lines, size_t available)
    {
        size_t used = 0;
        // Each line is one filter byte followed by lineBytes_ bytes of pixels. After the last pass
        // the loop takes nothing more.
        while (pass_ < passes_.size() && available - used >= lineBytes_ + 1) {
            // The last line of a pass starts the next one, whose lines are of another length.
            const size_t line = lineBytes_ + 1;
            writeLine(lines + used);
            used += line;
        }
        return used;
    }

private:
    static constexpr Pass kWhole[1] = {{0, 0, 1, 1}};

    void startPass(size_t pass)
    {
        // Passes without pixels have no lines in the stream and are skipped. A picture 3 pixels
        // wide has none in the second pass, which starts at column 4. If no pass is left, pass_
        // equals the number of passes and take stops there.
        for (pass_ = pass; pass_ < passes_.size(); ++pass_) {
            const Pass &p = passes_[pass_];
            passWidth_ = passSize(width_, p.x0, p.dx);
            passRows_ = passSize(height_, p.y0, p.dy);
            if (passWidth_ && passRows_)
                break;
        }
        lineBytes_ = (size_t(passWidth_) * size_t(bits_) + 7) / 8;
        line_ = 0;
        // Each pass is filtered as a picture of its own, so its first line must not see the last
        // line of the pass before.
        std::fill(above_.begin(), above_.end(), 0);
    }

    void writeLine(const uint8_t *line)
    {
        const Pass &p = passes_[pass_];
        uint8_t *dst = rows_ + size_t(p.y0 + line_ * p.dy) * rowBytes_;
        // With a column step of 1 the line has the layout of a picture row and needs no spreading.
        // Interlaced pictures with pixels below 8 bits take the other branch in the last pass too.
        if (p.dx == 1 && (bits_ >= 8 || passes_.size() == 1)) {
            unfilterRow(line[0], line + 1, dst, line_ ? dst - size_t(p.dy) * rowBytes_ : zeros_.data(), lineBytes_, bpp_);
        } else {
            // A pass line is unfiltered in scratch space, since its predictors need the pixels of
            // the pass side by side and not spread out.
            unfilterRow(line[0], line + 1, row_.data(), above_.data(), lineBytes_, bpp_);
            spreadPassRow(row_.data(), passWidth_, dst, p.x0, p.dx, bits_);
            // The unfiltered line becomes the row above for the next one without being copied; the
            // old buffer is overwritten next time.
            std::swap(row_, above_);
        }
        if (++line_ == passRows_)
            startPass(pass_ + 1);
    }

    // Borrowed from the picture being loaded, whose row buffer must not be resized while lines
    // arrive.
    uint8_t *rows_;
    int width_, height_, bits_;
    // bpp_ is the distance in bytes to the left neighbour used by the filters, and 1 for pixels
    // smaller than a byte.
    size_t rowBytes_, bpp_;
    std::span<const Pass> passes_;
    // row_ and above_ swap roles with each spread line; zeros_ stands above the first line where
    // rows are unfiltered in place.
    std::vector<uint8_t> row_, above_, zeros_;
    size_t pass_ = 0;
    int passWidth_ = 0, passRows_ = 0, line_ = 0;
    size_t lineBytes_ = 0;
};

// 16-bit samples become 8 bits by v / 257, as ImageMagick reduces them.
int scale16(int v) { return v / 257; }
// Alpha is reduced from the transparent end, as ImageMagick reduces its opacity.
int scaleAlpha16(int v) { return 255 - (65535 - v) / 257; }

} // namespace

// A class record holds the name, the parent record and a function that makes an empty object.
// TPNGObject below names this record as its parent.
const GraphicClass TPngImage::Class = {"TPngImage", nullptr, [] { return std::unique_ptr<TGraphic>(new TPngImage()); }};
const GraphicClass TPNGObject::Class = {"TPNGObject", &TPngImage::Class, [] { return std::unique_ptr<TGraphic>(new TPNGObject()); }};

TPngImage::TPngImage() = default;

int TPngImage::Channels() const { return channelsOf(colorType_); }

uint8_t *TPngImage::MutableScanline(int y)
{
    // The copies are dropped when the pointer is fetched, not when it is written through. After a
    // call to ToImage the row has to be fetched again before writing, or the cached image would
    // keep the old pixels. Replacing the rows makes the pointer invalid.
    Modified();
    return rows_.data() + size_t(y) * size_t(RowBytes());
}

void TPngImage::Modified()
{
    // Without the source bytes SaveToBytes encodes the rows anew, and without the cache ToImage
    // builds a new image.
    source_.clear();
    cache_ = QImage();
}

int TPngImage::PaletteAlpha(int index) const
{
    // The table may be shorter than the palette. Entries beyond it, and pictures of other colour
    // types, are opaque.
    if (hasTrns_ && colorType_ == COLOR_PALETTE && index >= 0 && index < trns_.size())
        return uint8_t(trns_[index]);
    return 255;
}

TPNGTransparencyMode TPngImage::TransparencyMode() const
{
    // An alpha channel counts as partial transparency without a look at the pixels, even if they
    // are all opaque.
    if (colorType_ == COLOR_GRAYSCALEALPHA || colorType_ == COLOR_RGBALPHA)
        return TPNGTransparencyMode::ptmPartial;
    if (!hasTrns_)
        return TPNGTransparencyMode::ptmNone;
    if (colorType_ == COLOR_PALETTE) {
        for (char a : trns_)
            if (uint8_t(a) != 0 && uint8_t(a) != 255)
                return TPNGTransparencyMode::ptmPartial;
    }
    return TPNGTransparencyMode::ptmBit;
}

Color TPngImage::TransparentColor() const
{
    if (TransparencyMode() != TPNGTransparencyMode::ptmBit)
        return clNone;
    // The tRNS samples of grey and RGB pictures take two bytes each, high byte first, at the
    // picture's own bit depth.
    const auto *t = reinterpret_cast<const uint8_t *>(trns_.constData());
    auto sample = [&](int at) {
        const int v = t[at] << 8 | t[at + 1];
        if (bitDepth_ == 16)
            return scale16(v);
        // Small depths are stretched to 0 to 255: the 4-bit sample 5 becomes 5 * 255 / 15 = 85.
        // Bits above the depth are masked off.
        return bitDepth_ == 8 ? v & 0xFF : (v & ((1 << bitDepth_) - 1)) * 255 / ((1 << bitDepth_) - 1);
    };
    if (colorType_ == COLOR_PALETTE) {
        for (int i = 0; i < trns_.size() && i < int(palette_.size()); ++i)
            if (uint8_t(trns_[i]) == 0)
                return Color(palette_[size_t(i)][0] | palette_[size_t(i)][1] << 8 | palette_[size_t(i)][2] << 16);
        return clNone;
    }
    if (colorType_ == COLOR_GRAYSCALE && trns_.size() >= 2) {
        const int g = sample(0);
        return Color(g | g << 8 | g << 16);
    }
    if (colorType_ == COLOR_RGB && trns_.size() >= 6)
        return Color(sample(0) | sample(2) << 8 | sample(4) << 16);
    return clNone;
}

void TPngImage::RemoveTransparency()
{
    // Alpha is the last sample of a pixel, so copying all but the last sample of each one removes
    // it. The colours are not blended with anything.
    if (colorType_ == COLOR_GRAYSCALEALPHA || colorType_ == COLOR_RGBALPHA) {
        const int bytes = bitDepth_ / 8;
        const int from = Channels();
        const int to = from - 1;
        PngBytes out(size_t(height_) * size_t(width_) * size_t(to * bytes));
        for (int y = 0; y < height_; ++y) {
            const uint8_t *s = Scanline(y);
            uint8_t *d = out.data() + size_t(y) * size_t(width_) * size_t(to * bytes);
            for (int x = 0; x < width_; ++x)
                memcpy(d + size_t(x) * size_t(to * bytes), s + size_t(x) * size_t(from * bytes), size_t(to * bytes));
        }
        // Scanline depends on the old rows and the old colour type, so both are replaced only
        // after the loop.
        rows_ = std::move(out);
        colorType_ = colorType_ == COLOR_RGBALPHA ? COLOR_RGB : COLOR_GRAYSCALE;
    }
    // For grey, RGB and palette pictures the transparency lies in this table alone, and the rows
    // stay as they are.
    hasTrns_ = false;
    trns_.clear();
    Modified();
    Changed();
}

void TPngImage::AddAlphaChannel()
{
    // Palette pictures and those that already have alpha are left unchanged.
    if (colorType_ != COLOR_GRAYSCALE && colorType_ != COLOR_RGB)
        return;
    if (bitDepth_ < 8) {
        // The copying below works in whole bytes, and SetPixels raises the depth to 8.
        SetPixels(ToImage());
    }
    const int bytes = bitDepth_ / 8;
    const int from = Channels();
    const int to = from + 1;
    // The buffer starts as 0xFF and only the colour samples are copied in, so the added alpha is
    // opaque for 8-bit and 16-bit samples alike.
    PngBytes out(size_t(height_) * size_t(width_) * size_t(to * bytes), 0xFF);
    for (int y = 0; y < height_; ++y) {
        const uint8_t *s = Scanline(y);
        uint8_t *d = out.data() + size_t(y) * size_t(width_) * size_t(to * bytes);
        for (int x = 0; x < width_; ++x)
            memcpy(d + size_t(x) * size_t(to * bytes), s + size_t(x) * size_t(from * bytes), size_t(from * bytes));
    }
    rows_ = std::move(out);
    colorType_ = colorType_ == COLOR_RGB ? COLOR_RGBALPHA : COLOR_GRAYSCALEALPHA;
    // A colour key cannot stand beside an alpha channel; LoadFromBytes refuses a tRNS chunk for
    // these colour types.
    hasTrns_ = false;
    trns_.clear();
    Modified();
}

void TPngImage::SetTransparentColor(Color c)
{
    // These types cannot hold a colour key, so the alpha channel goes first and colorType_ is grey
    // or RGB afterwards.
    if (colorType_ == COLOR_GRAYSCALEALPHA || colorType_ == COLOR_RGBALPHA)
        RemoveTransparency();
    const Color rgb = colorToRGB(c);
    const int r = rgb & 0xFF;
    const int g = (rgb >> 8) & 0xFF;
    const int b = (rgb >> 16) & 0xFF;
    // The inverse of the scaling in TransparentColor: at depth 4 the value 85 becomes 85 * 15 /
    // 255 = 5, and at depth 16 it becomes 85 * 257 = 21845.
    auto stored = [&](int v) { return bitDepth_ == 16 ? v * 257 : bitDepth_ == 8 ? v : v * ((1 << bitDepth_) - 1) / 255; };
    if (colorType_ == COLOR_PALETTE) {
        // The table starts opaque for the whole palette, and each entry of exactly this colour is
        // cleared. Without a match the picture looks opaque, but hasTrns_ is still set.
        trns_ = QByteArray(qsizetype(palette_.size()), char(0xFF));
        for (size_t i = 0; i < palette_.size(); ++i)
            if (palette_[i][0] == r && palette_[i][1] == g && palette_[i][2] == b)
                trns_[qsizetype(i)] = 0;
    } else if (colorType_ == COLOR_GRAYSCALE) {
        // A grey picture has one sample, so only the red part of the colour counts.
        const int v = stored(r);
        trns_.clear();
        trns_.append(char(v >> 8));
        trns_.append(char(v & 0xFF));
    } else {
        trns_.clear();
        for (int v : {stored(r), stored(g), stored(b)}) {
            trns_.append(char(v >> 8));
            trns_.append(char(v & 0xFF));
        }
    }
    hasTrns_ = true;
    Modified();
    Changed();
}

void TPngImage::CreateBlank(PngColorType colorType, int bitDepth, int width, int height)
{
    // Both checks come before the first assignment, so a refused request leaves the picture as it
    // was.
    if (!validDepth(colorType, bitDepth))
        invalidPng(QStringLiteral("bit depth %1 for colour type %2").arg(bitDepth).arg(int(colorType)));
    checkPictureSize(width, height, QStringLiteral("PNG image"));
    width_ = width;
    height_ = height;
    bitDepth_ = bitDepth;
    colorType_ = colorType;
    interlaced_ = false;
    hasTrns_ = false;
    trns_.clear();
    palette_.clear();
    if (colorType == COLOR_PALETTE) {
        const int n = 1 << bitDepth;
        for (int i = 0; i < n; ++i) {
            // An even grey ramp from black to white: with depth 2 the four entries are 0, 85, 170
            // and 255.
            const auto v = uint8_t(i * 255 / (n - 1));
            palette_.push_back({v, v, v});
        }
    }
    // Zeros mean black for grey, RGB and the ramp palette, and transparent black for types with
    // alpha. RowBytes depends on the fields set above, so this comes after them.
    rows_.assign(size_t(height) * size_t(RowBytes()), 0);
    Modified();
}

QImage TPngImage::ToImage() const
{
    // The cached image is reused until Modified drops it. A picture without a size gives a null
    // image.
    if (!cache_.isNull() || width_ <= 0 || height_ <= 0)
        return cache_;
    QImage out(width_, height_, QImage::Format_ARGB32);
    adviseLargePages(out.bits(), size_t(out.sizeInBytes()));
    const int maxv = (1 << bitDepth_) - 1;
    const auto *t = reinterpret_cast<const uint8_t *>(trns_.constData());
    const bool greyKey = hasTrns_ && colorType_ == COLOR_GRAYSCALE && trns_.size() >= 2;
    const bool rgbKey = hasTrns_ && colorType_ == COLOR_RGB && trns_.size() >= 6;
    // Keys are compared with the stored samples before these are scaled. In a 16-bit picture 0 and
    // 256 both scale to 0, but only the one equal to the key may become transparent. Without a key
    // the value is -1, which no sample has.
    const int keyG = greyKey ? (t[0] << 8 | t[1]) : -1;
    const int keyR = rgbKey ? (t[0] << 8 | t[1]) : -1;
    const int keyGr = rgbKey ? (t[2] << 8 | t[3]) : -1;
    const int keyB = rgbKey ? (t[4] << 8 | t[5]) : -1;
    QRgb paletteRgb[256];
    // All 256 places are filled, with opaque black after the end of the palette, so the loop below
    // can use an index without checking it.
    for (int i = 0; i < 256; ++i)
        paletteRgb[i] = i < int(palette_.size()) ? qRgba(palette_[size_t(i)][0], palette_[size_t(i)][1], palette_[size_t(i)][2], PaletteAlpha(i))
                                                 : qRgba(0, 0, 0, 255);
    for (int y = 0; y < height_; ++y) {
        const uint8_t *s = Scanline(y);
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        switch (colorType_) {
        case COLOR_GRAYSCALE:
        case COLOR_PALETTE:
            if (bitDepth_ == 16) {
                for (int x = 0; x < width_; ++x) {
                    const int v = s[2 * x] << 8 | s[2 * x + 1];
                    const int g = scale16(v);
                    d[x] = qRgba(g, g, g, v == keyG ? 0 : 255);
                }
            } else {
                for (int x = 0; x < width_; ++x) {
                    const int bit = x * bitDepth_;
                    // With depth 2 and x = 5, bit is 10, so byte 1 is shifted right by 8 - 2 - 2 =
                    // 4 and masked with 3. A grey value of 2 then becomes 2 * 255 / 3 = 170.
                    const int v = bitDepth_ == 8 ? s[x] : (s[bit >> 3] >> (8 - bitDepth_ - (bit & 7))) & maxv;
                    if (colorType_ == COLOR_PALETTE) {
                        d[x] = paletteRgb[v];
                    } else {
                        const int g = v * 255 / maxv;
                        d[x] = qRgba(g, g, g, v == keyG ? 0 : 255);
                    }
                }
            }
            break;
        case COLOR_RGB:
            if (bitDepth_ == 16) {
                for (int x = 0; x < width_; ++x) {
                    const uint8_t *p = s + 6 * x;
                    const int r = p[0] << 8 | p[1];
                    const int g = p[2] << 8 | p[3];
                    const int b = p[4] << 8 | p[5];
                    d[x] = qRgba(scale16(r), scale16(g), scale16(b), (r == keyR && g == keyGr && b == keyB) ? 0 : 255);
                }
            } else {
                for (int x = 0; x < width_; ++x) {
                    const uint8_t *p = s + 3 * x;
                    d[x] = qRgba(p[0], p[1], p[2], (p[0] == keyR && p[1] == keyGr && p[2] == keyB) ? 0 : 255);
                }
            }
            break;
        case COLOR_GRAYSCALEALPHA:
            for (int x = 0; x < width_; ++x) {
                // At 16 bits a pixel takes four bytes, two of grey and two of alpha, and at 8 bits
                // it takes two. Alpha has a scaling of its own.
                const int g = bitDepth_ == 16 ? scale16(s[4 * x] << 8 | s[4 * x + 1]) : s[2 * x];
                const int a = bitDepth_ == 16 ? scaleAlpha16(s[4 * x + 2] << 8 | s[4 * x + 3]) : s[2 * x + 1];
                d[x] = qRgba(g, g, g, a);
            }
            break;
        case COLOR_RGBALPHA:
            if (bitDepth_ == 16) {
                for (int x = 0; x < width_; ++x) {
                    const uint8_t *p = s + 8 * x;
                    d[x] = qRgba(scale16(p[0] << 8 | p[1]), scale16(p[2] << 8 | p[3]), scale16(p[4] << 8 | p[5]), scaleAlpha16(p[6] << 8 | p[7]));
                }
            } else {
                for (int x = 0; x < width_; ++x) {
                    const uint8_t *p = s + 4 * x;
                    d[x] = qRgba(p[0], p[1], p[2], p[3]);
                }
            }
            break;
        }
    }
    cache_ = out;
    return cache_;
}

void TPngImage::SetPixels(const QImage &image)
{
    // The pixels are held locally before the rows change, so a caller may pass this picture's own
    // ToImage, as AddAlphaChannel does.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // A single transparent colour, read at the old bit depth before the rows change.
    const Color key = hasTrns_ && colorType_ != COLOR_PALETTE ? TransparentColor() : clNone;
    const int w = argb.width();
    const int h = argb.height();
    if (colorType_ == COLOR_PALETTE) {
        QList<QRgb> table;
        for (const auto &c : palette_)
            table.append(qRgb(c[0], c[1], c[2]));
        if (table.isEmpty())
            table.append(qRgb(0, 0, 0));
        // Each pixel takes a near palette colour without dithering. Palette and transparency table
        // keep their order, so an entry that was transparent still is; the alpha of the given
        // image is not used.
        const QImage indexed = argb.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
        bitDepth_ = 8;
        width_ = w;
        height_ = h;
        rows_.assign(size_t(h) * size_t(RowBytes()), 0);
        // At 8 bits a row is exactly w bytes here, while rows of the QImage may be padded, so they
        // are copied one at a time.
        for (int y = 0; y < h; ++y)
            memcpy(rows_.data() + size_t(y) * size_t(w), indexed.constScanLine(y), size_t(w));
    } else {
        const PngColorType type = colorType_;
        // The new rows always have 8 bits per sample, also where the picture had 16 or fewer than
        // 8. The colour type stays the same.
        bitDepth_ = 8;
        width_ = w;
        height_ = h;
        const int ch = channelsOf(type);
        rows_.assign(size_t(h) * size_t(w) * size_t(ch), 0);
        for (int y = 0; y < h; ++y) {
            const auto *s = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            uint8_t *d = rows_.data() + size_t(y) * size_t(w) * size_t(ch);
            for (int x = 0; x < w; ++x) {
                const QRgb c = s[x];
                switch (type) {
                case COLOR_GRAYSCALE:
                    d[x] = uint8_t(qGray(c));
                    break;
                case COLOR_GRAYSCALEALPHA:
                    d[2 * x] = uint8_t(qGray(c));
                    d[2 * x + 1] = uint8_t(qAlpha(c));
                    break;
                case COLOR_RGB:
                    d[3 * x] = uint8_t(qRed(c));
                    d[3 * x + 1] = uint8_t(qGreen(c));
                    d[3 * x + 2] = uint8_t(qBlue(c));
                    break;
                default:
                    d[4 * x] = uint8_t(qRed(c));
                    d[4 * x + 1] = uint8_t(qGreen(c));
                    d[4 * x + 2] = uint8_t(qBlue(c));
                    d[4 * x + 3] = uint8_t(qAlpha(c));
                    break;
                }
            }
        }
        if (key != clNone) {
            // The key was stored at the old depth and is written again at 8 bits.
            // SetTransparentColor also calls Modified and Changed, hence the early return.
            hasTrns_ = false;
            SetTransparentColor(key);
            return;
        }
    }
    Modified();
    Changed();
}

void TPngImage::LoadFromStream(QIODevice &stream) { LoadFromBytes(stream.readAll()); }

void TPngImage::SaveToStream(QIODevice &stream) const { writeAll(stream, SaveToBytes()); }

void TPngImage::copyFrom(const TPngImage &o)
{
    width_ = o.width_;
    height_ = o.height_;
    bitDepth_ = o.bitDepth_;
    colorType_ = o.colorType_;
    interlaced_ = o.interlaced_;
    palette_ = o.palette_;
    trns_ = o.trns_;
    hasTrns_ = o.hasTrns_;
    rows_ = o.rows_;
    // The kept file bytes and the cached image go along, so a copy of a loaded picture saves to
    // the same bytes until it is modified.
    source_ = o.source_;
    cache_ = o.cache_;
}

void TPngImage::takeFrom(TPngImage &o)
{
    // Moves the large buffers instead of copying them, which leaves the other picture unusable.
    // LoadFromBytes gives it a local picture that ends right after.
    width_ = o.width_;
    height_ = o.height_;
    bitDepth_ = o.bitDepth_;
    colorType_ = o.colorType_;
    interlaced_ = o.interlaced_;
    palette_ = std::move(o.palette_);
    trns_ = std::move(o.trns_);
    hasTrns_ = o.hasTrns_;
    rows_ = std::move(o.rows_);
    source_ = std::move(o.source_);
    cache_ = QImage();
}

void TPngImage::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    if (const auto *png = dynamic_cast<const TPngImage *>(&source)) {
        copyFrom(*png);
        Changed();
        return;
    }
    if (const auto *bmp = dynamic_cast<const TBitmap *>(&source)) {
        const bool alpha = bmp->PixelFormat() == TPixelFormat::pf32bit && bmp->AlphaFormat() != TAlphaFormat::afIgnored;
        // CreateBlank gets at least 1 by 1, so an empty bitmap becomes a single blank pixel.
        CreateBlank(alpha ? COLOR_RGBALPHA : COLOR_RGB, 8, std::max(bmp->Width(), 1), std::max(bmp->Height(), 1));
        if (!bmp->Empty())
            SetPixels(alpha ? bmp->Image().convertToFormat(QImage::Format_ARGB32) : bmp->ToARGB());
        Changed();
        return;
    }
    raiseCannotAssign(source);
}

void TPngImage::Draw(Canvas &canvas, const Rect &rect) const
{
    if (Empty())
        return;
    canvas.stretchDraw(rect, ToImage());
}

void TPngImage::LoadFromBytes(const QByteArray &bytes)
{
    if (size_t(bytes.size()) < sizeof kSignature || memcmp(bytes.constData(), kSignature, sizeof kSignature) != 0)
        invalidPng(QStringLiteral("no PNG signature"));

    // The file is read into a local picture and taken over only at the end, so an exception on the
    // way leaves this one unchanged.
    TPngImage img;
    bool haveHeader = false;
    bool haveData = false;
    bool dataEnded = false;
    bool ended = false;
    size_t streamBytes = 0;
    std::unique_ptr<Inflater> inflater;
    // Rows are unfiltered straight into the picture as soon as the inflater has made them.
    std::optional<RowWriter> rows;
    ByteReader in(bytes);
    in.skip(sizeof kSignature);
    while (!ended) {
        if (!in.has(kChunkFrame))
            invalidPng(QStringLiteral("the file is truncated"));
        const uint32_t length = in.u32be();
        // The 8 bytes are the type and the CRC. Once this test has passed, the reads of this chunk
        // stay inside the file.
        if (length > kMaxChunkLength || !in.has(size_t(length) + 8))
            invalidPng(QStringLiteral("the file is truncated"));
        // The CRC covers the type and the body.
        const std::span<const uint8_t> covered = in.rest().first(4 + size_t(length));
        const uint32_t type = in.u32be();
        ByteReader chunk = in.sub(length);
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), covered.data(), uInt(covered.size())));
        // The sum is checked before the body is interpreted, and for chunks that are skipped later
        // as well.
        if (crc != in.u32be())
            invalidPng(QStringLiteral("bad CRC in chunk %1").arg(chunkName(type)));
        if (!haveHeader && type != kIHDR)
            invalidPng(QStringLiteral("the first chunk is not IHDR"));
        if (type == kIHDR) {
            if (haveHeader || length != kIhdrLength)
                invalidPng(QStringLiteral("bad IHDR"));
            const uint32_t w = chunk.u32be();
            const uint32_t h = chunk.u32be();
            const uint8_t depth = chunk.u8();
            const uint8_t color = chunk.u8();
            const uint8_t compression = chunk.u8();
            const uint8_t filter = chunk.u8();
            const uint8_t interlace = chunk.u8();
            img.bitDepth_ = depth;
            img.colorType_ = PngColorType(color);
            // The valid colour types are 0, 2, 3, 4 and 6, each with its own set of depths.
            if (color > 6 || color == 1 || color == 5 || !validDepth(img.colorType_, img.bitDepth_))
                invalidPng(QStringLiteral("bad colour type %1 or bit depth %2").arg(color).arg(depth));
            if (compression != 0 || filter != 0 || interlace > 1)
                invalidPng(QStringLiteral("bad IHDR"));
            // Values above 31 bits would turn negative in the int fields set below.
            if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
                invalidPng(QStringLiteral("bad size"));
            checkPictureSize(w, h, QStringLiteral("PNG image"));
            img.width_ = int(w);
            img.height_ = int(h);
            img.interlaced_ = interlace == 1;
            // Counts the filtered bytes that the image data must inflate to, one filter byte per
            // line included. An 8-bit picture of 3 by 1 pixels needs 3 + 1 = 4 bytes; interlaced,
            // its pixels lie in three passes of one line each, 2 bytes per line, 6 in total.
            // Inflater and the final check rely on this number.
            int64_t total = 0;
            if (img.interlaced_) {
                for (const Pass &p : kAdam7) {
                    const int pw = passSize(img.width_, p.x0, p.dx);
                    const int ph = passSize(img.height_, p.y0, p.dy);
                    // An empty pass adds no filter bytes, which matches RowWriter::startPass.
                    if (pw && ph)
                        total += int64_t(ph) * ((int64_t(pw) * img.BitsPerPixel() + 7) / 8 + 1);
                }
            } else {
                total = int64_t(img.height_) * (img.RowBytes() + 1);
            }
            if (total > kMaxPngRowBytes)
                invalidPng(QStringLiteral("the picture is larger than a picture may be"));
            haveHeader = true;
            streamBytes = size_t(total);
            // The rows get their final size here, because RowWriter keeps a plain pointer to them.
            img.rows_.resize(size_t(img.height_) * size_t(img.RowBytes()));
            adviseLargePages(img.rows_.data(), img.rows_.size());
        } else if (type == kPLTE) {
            // The palette may come once, before the image data, with 1 to 256 entries of three
            // bytes each.
            if (haveData || !img.palette_.empty() || length % 3 != 0 || length == 0 || length > 768)
                invalidPng(QStringLiteral("bad PLTE"));
            if (img.colorType_ == COLOR_GRAYSCALE || img.colorType_ == COLOR_GRAYSCALEALPHA)
                invalidPng(QStringLiteral("PLTE in a grey picture"));
            // A 2-bit picture can address 4 entries, so a fifth is refused.
            if (img.colorType_ == COLOR_PALETTE && length / 3 > (1u << img.bitDepth_))
                invalidPng(QStringLiteral("PLTE longer than the bit depth allows"));
            while (!chunk.atEnd()) {
                const auto rgb = chunk.bytes<3>();
                img.palette_.push_back({rgb[0], rgb[1], rgb[2]});
            }
        } else if (type == kTRNS) {
            if (haveData || img.hasTrns_)
                invalidPng(QStringLiteral("bad tRNS"));
            if (img.colorType_ == COLOR_PALETTE) {
                // The palette has to come first, because the length is measured against it. A
                // shorter table is allowed, and PaletteAlpha treats the remaining entries as
                // opaque.
                if (img.palette_.empty() || length > img.palette_.size())
                    invalidPng(QStringLiteral("tRNS longer than the palette"));
            } else if ((img.colorType_ == COLOR_GRAYSCALE && length != 2) || (img.colorType_ == COLOR_RGB && length != 6) ||
                       img.colorType_ == COLOR_GRAYSCALEALPHA || img.colorType_ == COLOR_RGBALPHA) {
                invalidPng(QStringLiteral("bad tRNS"));
            }
            const auto alpha = chunk.bytes(length);
            img.trns_ = QByteArray(reinterpret_cast<const char *>(alpha.data()), qsizetype(alpha.size()));
            img.hasTrns_ = true;
        } else if (type == kIDAT) {
            if (dataEnded)
                invalidPng(QStringLiteral("IDAT chunks are not consecutive"));
            if (img.colorType_ == COLOR_PALETTE && img.palette_.empty())
                invalidPng(QStringLiteral("no PLTE in a palette picture"));
            // Both objects are made at the first IDAT chunk, when the header with size, depth and
            // interlacing has been read. Later IDAT chunks continue the same zlib stream.
            if (!inflater) {
                rows.emplace(img.rows_.data(), img.width_, img.height_, img.BitsPerPixel(), img.interlaced_);
                // The last interlaced pass has lines of full width, so a picture row plus its
                // filter byte is the longest line in either case.
                inflater = std::make_unique<Inflater>(streamBytes, size_t(img.RowBytes()) + 1,
                                                      [&](const uint8_t *lines, size_t available) { return rows->take(lines, available); });
            }
            haveData = true;
            const auto packed = chunk.bytes(length);
            inflater->feed(packed.data(), packed.size());
        } else if (type == kIEND) {
            // Reading stops here, and bytes after the IEND chunk are not examined.
            ended = true;
        } else {
            // Another chunk after image data closes the run of IDAT chunks, and a later IDAT is
            // then refused.
            if (haveData)
                dataEnded = true;
            // In "tEXt" the first letter is lower case, 0x74, and has the bit set, so the chunk is
            // skipped. An upper-case first letter marks a chunk without which the picture cannot
            // be shown correctly.
            if (!(type & kAncillaryBit))
                invalidPng(QStringLiteral("unknown critical chunk %1").arg(chunkName(type)));
        }
    }
    // Without an IDAT chunk the inflater is still null, so haveData has to be tested first. A
    // count below streamBytes would leave rows unfilled.
    if (!haveData || inflater->produced() != streamBytes)
        invalidPng(QStringLiteral("the image data is incomplete"));

    // The inflater's sink writes through rows into the buffer of img, so it ends before that
    // buffer is moved.
    inflater.reset();
    // Keeps the file as it was read, so that saving an unmodified picture returns the same bytes,
    // including chunks that were skipped here.
    img.source_ = bytes;
    takeFrom(img);
    Changed();
}

namespace {

void appendChunk(QByteArray &out, uint32_t type, const uint8_t *body, size_t n)
{
    uint8_t head[8];
    // The length counts the body only, while the CRC below covers type and body.
    putBe32(head, uint32_t(n));
    putBe32(head + 4, type);
    out.append(reinterpret_cast<const char *>(head), 8);
    if (n)
        out.append(reinterpret_cast<const char *>(body), qsizetype(n));
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, head + 4, 4);
    if (n)
        crc = crc32(crc, body, uInt(n));
    uint8_t tail[4];
    putBe32(tail, uint32_t(crc));
    out.append(reinterpret_cast<const char *>(tail), 4);
}

// Filters a row with the filter that gives the smallest sum of absolute differences.
int chooseFilter(const uint8_t *row, const uint8_t *prev, size_t n, size_t bpp, uint8_t *out)
{
    // The scratch row is kept per thread and reused from row to row, which saves an allocation for
    // each.
    static thread_local std::vector<uint8_t> trial;
    trial.resize(n);
    uint64_t best = UINT64_MAX;
    int bestFilter = 0;
    for (int f = 0; f < 5; ++f) {
        // In the first row, with zeros above, filter 2 equals no filter and filter 4 equals filter
        // 1, so neither can do better.
        if (!prev && (f == 2 || f == 4))
            continue;
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = prev ? prev[i] : 0;
            const int c = prev && i >= bpp ? prev[i - bpp] : 0;
            int pred = 0;
            switch (f) {
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                pred = (a + b) >> 1;
                break;
            case 4:
                pred = paeth(a, b, c);
                break;
            default:
                break;
            }
            const auto v = uint8_t(row[i] - pred);
            trial[i] = v;
            // Differences count as signed distances: 250 stands for -6 and adds 6. Small sums tend
            // to compress well.
            sum += v < 128 ? v : 256 - v;
        }
        // Filter 0 always beats the starting value, so the output row is filled in every case. On
        // a tie the lower filter number stays.
        if (sum < best) {
            best = sum;
            bestFilter = f;
            memcpy(out, trial.data(), n);
        }
    }
    return bestFilter;
}

} // namespace

QByteArray TPngImage::SaveToBytes(int level) const
{
    // An unmodified picture is returned as it was loaded, and level has no effect then; it counts
    // only when the rows are encoded anew.
    if (!source_.isEmpty())
        return source_;
    // A picture without a size has no valid PNG form and gives an empty array.
    if (width_ <= 0 || height_ <= 0)
        return QByteArray();
    QByteArray out(reinterpret_cast<const char *>(kSignature), 8);
    uint8_t ihdr[kIhdrLength];
    putBe32(ihdr, uint32_t(width_));
    putBe32(ihdr + 4, uint32_t(height_));
    ihdr[8] = uint8_t(bitDepth_);
    ihdr[9] = uint8_t(colorType_);
    ihdr[10] = 0;
    ihdr[11] = 0;
    ihdr[12] = 0; // rows are written without interlacing
    appendChunk(out, kIHDR, ihdr, kIhdrLength);
    if (!palette_.empty() && colorType_ == COLOR_PALETTE) {
        std::vector<uint8_t> plte;
        for (const auto &c : palette_)
            plte.insert(plte.end(), c.begin(), c.end());
        appendChunk(out, kPLTE, plte.data(), plte.size());
    }
    if (hasTrns_)
        appendChunk(out, kTRNS, reinterpret_cast<const uint8_t *>(trns_.constData()), size_t(trns_.size()));

    const size_t rowBytes = size_t(RowBytes());
    const size_t bpp = size_t(std::max(1, BitsPerPixel() / 8));
    std::vector<uint8_t> filtered(size_t(height_) * (rowBytes + 1));
    for (int y = 0; y < height_; ++y) {
        uint8_t *dst = filtered.data() + size_t(y) * (rowBytes + 1);
        // Each line starts with its filter number. The prediction uses the unfiltered row above,
        // which is also what the reader has at that point.
        dst[0] = uint8_t(chooseFilter(Scanline(y), y ? Scanline(y - 1) : nullptr, rowBytes, bpp, dst + 1));
    }
    // compressBound gives the largest size the packed data can have, and compress2 then sets
    // packedSize to the real one.
    uLongf packedSize = compressBound(uLong(filtered.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), level) != Z_OK)
        throw Exception(QStringLiteral("PNG image could not be compressed"), QStringLiteral("EInvalidGraphic"));
    constexpr size_t kIdatPiece = 1 << 20;
    // Large data is split into several IDAT chunks: 2500000 bytes give two of 1048576 and one of
    // 402848. They follow each other directly, as LoadFromBytes requires.
    for (size_t at = 0; at < packedSize; at += kIdatPiece)
        appendChunk(out, kIDAT, packed.data() + at, std::min(kIdatPiece, size_t(packedSize) - at));
    appendChunk(out, kIEND, nullptr, 0);
    return out;
}

} // namespace tarmin::report
