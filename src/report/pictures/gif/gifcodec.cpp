/*
 * Loads a GIF file into screen and image descriptors, colour tables and extensions, writes them
 * back as a GIF, and paints the images as single bitmaps or as one horizontal strip. Loading goes
 * from the screen header to a loop over blocks, in which an extension waits in a shared pending
 * list until the next image takes it over. The file's bytes are kept, and an image's pixels are
 * decoded from them on request; only the first image's pixels are cached. Saving decodes each
 * image that has pixels and compresses it anew, so the result need not match the source byte for
 * byte. An error after the first image has begun ends the reading but keeps what was read, so
 * later steps must cope with images that have no pixels or only some.
 */
#include "report/pictures/gif/gifcodec.h"

#include "common/bytereader.h"
#include "common/bytes.h"
#include "common/exception.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace tarmin::report {

namespace {

// Indexed directly by error code, so the order must follow the codes and the last entry must stay
// at gifNextMessage, the upper bound that gifErrorText checks.
const char *const kErrorTexts[] = {
    "no error",
    "Invalid GIF Signature Code",
    "No Local or Global Color Table for Image",
    "Unknown Graphics Extension Type",
    "Unknown Graphics Operation Code",
    "Invalid Extension Block Size",
    "[special message]",
    "Invalid Extension Block Terminator",
    "Invalid Integer Size",
    "No GIF Terminator Found",
    "Extension Block Out-Of-Order With Image Data",
    "Invalid Image Descriptor Index",
    "Invalid LZW Code Size",
    "Invalid LZW Data Format",
    "LZW Code Overflow",
    "Value Out Of Range",
    "NIL Pointer assigned",
    "Invalid Color Table Size",
    "No Image Description",
    "Invalid Bitmap Image",
    "Invalid Color Table Index",
    "Invalid Interlace Pass",
    "Invalid Bitmap",
    "Too Many Colors In Bitmap",
    "Unexpected end of file",
    "Animated GIF too large",
    "Zero width or height",
    "next message",
};

constexpr uint8_t kIntroImage = 0x2C;
constexpr uint8_t kIntroExtension = 0x21;
constexpr uint8_t kTrailer = 0x3B;
// The widest code has 12 bits, so the tables of both directions hold 4096 codes, and a 12-bit code
// can't index outside them.
constexpr int kMaxCodeWidth = 12;
constexpr int kTableSize = 1 << kMaxCodeWidth;
// A sub-block's length is stored in one byte, and 0 is taken as the end of the list.
constexpr int kMaxSubBlock = 255;
constexpr int kGraphicControlSize = 4;
constexpr int kPlainTextSize = 12;
constexpr int kApplicationSize = 11;
constexpr int kMinWrittenCodeSize = 2;

[[noreturn]] void raiseGifMessage(const QString &text)
{
    throw Exception(QStringLiteral("TGif: %1").arg(text), QStringLiteral("EInvalidGraphicOperation"));
}

[[noreturn]] void raiseUnknownExtension(int label)
{
    // The label is shown as upper-case hex padded to four digits: 0xAB becomes "00AB".
    raiseGifMessage(QStringLiteral("unknown extension: ") + QString::number(label, 16).toUpper().rightJustified(4, u'0'));
}

// Size code of a colour table of `entries` entries: the table is written with 2^(code+1).
int sizeCode(int entries)
{
    // Five entries step past 2 and 4 to 8, giving code 2. The limit of 7 keeps a table at 256
    // entries, and a count of 2 or less, even 0, gives code 0.
    int code = 0;
    while (code < 7 && (2 << code) < entries)
        ++code;
    return code;
}

// Red sits in the lowest byte. The table writer and the painting loops take the bytes apart in
// this order, so all of them must change together.
uint32_t packColor(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Rows of a decoded or to-be-encoded image in stored order, from and to natural order.
QByteArray toStoredOrder(const QByteArray &natural, int width, const std::vector<int> &order)
{
    // order[r] is the natural row kept at stored position r; with the order 0, 8, 4 the third
    // stored row is natural row 4.
    QByteArray stored(natural.size(), 0);
    for (size_t r = 0; r < order.size(); ++r)
        std::memcpy(stored.data() + qsizetype(r) * width, natural.constData() + qsizetype(order[r]) * width, size_t(width));
    return stored;
}

// The inverse of toStoredOrder for the same order. The caller sizes `natural`, and rows missing
// from the order would keep their old content.
void fromStoredOrder(const QByteArray &stored, QByteArray &natural, int width, const std::vector<int> &order)
{
    for (size_t r = 0; r < order.size(); ++r)
        std::memcpy(natural.data() + qsizetype(order[r]) * width, stored.constData() + qsizetype(r) * width, size_t(width));
}

// GIF variable-width LZW decoding into a buffer of pixels in stored order; pixels past its end
// are dropped. The codes are read straight from the image's data sub-blocks in the file,
// stepping over their length bytes.
class LzwDecoder {
public:
    // Starting with pos_ equal to blockEnd_ makes the first nextByte take the byte at dataStart as
    // a sub-block length. The file and the output buffer are only pointed to, so both must outlive
    // the decoder.
    LzwDecoder(const QByteArray &file, qsizetype dataStart, qsizetype dataEnd, uint8_t *out, qsizetype outSize)
        : data_(reinterpret_cast<const uint8_t *>(file.constData())), pos_(dataStart), blockEnd_(dataStart), end_(dataEnd),
          realBits_(int64_t(dataBytes(data_, dataStart, dataEnd)) * 8), out_(out), outSize_(outSize)
    {
    }

    // How many pixels were written from the start of the buffer.
    qsizetype written() const { return std::min(outPos_, outSize_); }

    // Runs once per decoder, since the bit buffer and the output position are not rewound.
    // minCodeSize must be below 12, or the clear code and the codes after it would not fit the
    // table. An error can leave the buffer partly filled; written() then tells how far.
    void decode(int minCodeSize)
    {
        TGifZip &z = zip_;
        z.rClearCode = 1 << minCodeSize;
        z.rEndCode = z.rClearCode + 1;
        z.rHighCode = z.rClearCode - 1;
        z.rCurSize = minCodeSize + 1;
        // A pixel code stands for itself and has length 1. Slots above the pixel codes get
        // placeholder values that addEntry overwrites before a code may refer to them.
        for (int c = 0; c < kTableSize; ++c) {
            z.rSuffix[size_t(c)] = uint8_t(c);
            first_[size_t(c)] = uint8_t(c);
            length_[size_t(c)] = 1;
        }
        // No slot is free before the first clear code, so any other first code is invalid.
        z.rCurSlot = 0;
        // The first code is read without checking that data remains. Empty data yields zeros,
        // hence code 0, which is reported as a bad code size; another wrong first code is reported
        // as bad data.
        int code = readCode();
        if (code != z.rClearCode)
            raiseGifError(code == 0 ? gifInvalidLZWCodeSize : gifInvalidLZWData);
        int prev = 0;
        for (;;) {
            if (code == z.rEndCode)
                break;
            if (code == z.rClearCode) {
                resetTable(minCodeSize);
                // Several clear codes in a row count as one. The loop ends even when the data runs
                // out, because the zeros supplied then are not a clear code.
                do
                    code = readCode();
                while (code == z.rClearCode);
                if (code == z.rEndCode)
                    raiseGifError(gifInvalidLZWData);
                // Straight after a clear only single pixels are defined. With a minimum size of 2,
                // codes 6 and 7 fit the 3 bits but name free slots, so they are taken as pixel 0
                // instead of raising an error.
                if (code >= z.rCurSlot)
                    code = 0;
                // No entry is added for the first code after a clear, as there is no previous
                // string to extend.
                output(code);
                prev = code;
            } else if (code < z.rCurSlot) {
                // The new entry is the previous string plus the first pixel of this one. It is
                // added after the output, and `prev` must change last because the entry still
                // needs the old value.
                output(code);
                addEntry(prev, first_[size_t(code)]);
                prev = code;
            } else if (code == z.rCurSlot) {
                // The code names the very entry this step creates, so it must be added before it
                // can be written. With a minimum size of 2, the codes 4, 1, 6 clear, write pixel
                // 1, then define slot 6 as "1 1" and write it, three equal pixels in all.
                addEntry(prev, first_[size_t(prev)]);
                output(code);
                prev = code;
            } else {
                // A code beyond the next free slot has no string. The pixels written so far stay
                // in the buffer.
                raiseGifError(gifInvalidLZWData);
            }
            // Data without an end code stops here quietly, once fewer real bits are left than a
            // code needs; otherwise the zeros supplied past the end would be decoded as pixels.
            if (realBits_ < z.rCurSize)
                break;
            code = readCode();
        }
    }

private:
    // The data bytes of the sub-blocks in [start, end), which were checked when the file was
    // read: every block lies inside it.
    static qsizetype dataBytes(const uint8_t *file, qsizetype start, qsizetype end)
    {
        qsizetype total = 0;
        // Each step skips a length byte and its data: blocks of 255 and 10 bytes count as 265, not
        // 267.
        for (qsizetype at = start; at < end && file[at] != 0; at += 1 + file[at])
            total += file[at];
        return total;
    }

    // The next data byte; past the last block, zeros.
    uint32_t nextByte()
    {
        // At a block's end the next byte is a length and not data, which lets one code span two
        // sub-blocks. The position stays on the terminator, so further calls return zero as well.
        if (pos_ == blockEnd_) {
            if (pos_ >= end_ || data_[pos_] == 0)
                return 0;
            blockEnd_ = pos_ + 1 + data_[pos_];
            ++pos_;
        }
        return data_[pos_++];
    }

    int readCode()
    {
        // Codes are packed from the lowest bit up. With width 3 the byte 0x8C gives 4, then 1, and
        // its two remaining bits begin the next code. At most 11 bits are left over before a byte
        // is added, so 32 bits suffice.
        const int width = zip_.rCurSize;
        while (bitCount_ < width) {
            bits_ |= nextByte() << bitCount_;
            bitCount_ += 8;
        }
        const int code = int(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        bitCount_ -= width;
        // Zeros supplied past the data are counted too, so this can fall below zero, which ends
        // decode at its next check.
        realBits_ -= width;
        return code;
    }

    // Old entries stay in the table; lowering rCurSlot is what makes them unreachable. For a
    // minimum size of 8 this gives width 9, first free slot 258 and a top slot of 512.
    void resetTable(int minCodeSize)
    {
        zip_.rCurSize = minCodeSize + 1;
        zip_.rCurSlot = zip_.rClearCode + 2;
        zip_.rTopSlot = 1 << zip_.rCurSize;
        zip_.rMaxVal = false;
    }

    void addEntry(int prefix, uint8_t pixel)
    {
        TGifZip &z = zip_;
        // When all 4096 slots are used, further entries are dropped and decoding goes on with the
        // table as it is until a clear code arrives.
        if (z.rCurSlot < kTableSize) {
            const auto slot = size_t(z.rCurSlot);
            z.rPrefix[slot] = uint16_t(prefix);
            z.rSuffix[slot] = pixel;
            first_[slot] = first_[size_t(prefix)];
            length_[slot] = uint16_t(length_[size_t(prefix)] + 1);
            ++z.rCurSlot;
        }
        // The width grows as soon as the next free slot no longer fits: once slot 7 is filled at
        // width 3, the following code is read with 4 bits. At 12 bits it stays put.
        if (z.rCurSlot >= z.rTopSlot) {
            if (z.rCurSize < kMaxCodeWidth) {
                ++z.rCurSize;
                z.rTopSlot <<= 1;
            } else {
                z.rMaxVal = true;
            }
        }
    }

    // Writes the string of `code` at the current position, walking its prefixes backwards.
    void output(int code)
    {
        // The known length gives the place of the last pixel, so the string can be written from
        // its end, the direction in which the prefixes run.
        const int length = length_[size_t(code)];
        const TGifZip &z = zip_;
        if (outPos_ + length <= outSize_) {
            uint8_t *p = out_ + outPos_ + length - 1;
            while (code > z.rHighCode) {
                *p-- = z.rSuffix[size_t(code)];
                code = z.rPrefix[size_t(code)];
            }
            *p = uint8_t(code);
        } else {
            // The string crosses the buffer's end. The whole chain still has to be walked, because
            // the pixels that belong inside are its last to be reached.
            for (qsizetype i = length - 1; i >= 0; --i) {
                if (outPos_ + i < outSize_)
                    out_[outPos_ + i] = code > z.rHighCode ? z.rSuffix[size_t(code)] : uint8_t(code);
                if (code > z.rHighCode)
                    code = z.rPrefix[size_t(code)];
            }
        }
        // Advances by the full length even when pixels were dropped, so later strings stay outside
        // the buffer; written() limits the value to the buffer's size.
        outPos_ += length;
    }

    const uint8_t *data_;
    qsizetype pos_;
    // The end of the current sub-block's data; reaching it means that a length byte or the end of
    // the data comes next.
    qsizetype blockEnd_;
    qsizetype end_;
    // Data bits not yet used, without the length bytes.
    int64_t realBits_;
    // Bits read but not yet used, the next code lowest; bitCount_ tells how many are valid.
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    uint8_t *out_;
    qsizetype outSize_;
    qsizetype outPos_ = 0;
    TGifZip zip_;
    // The first pixel of each code's string, stored so that adding an entry needs no walk down the
    // prefixes.
    std::array<uint8_t, kTableSize> first_{};
    // The string length of each code, needed by output before it starts writing backwards.
    std::array<uint16_t, kTableSize> length_{};
};

// GIF LZW encoding with the greedy longest match. The table search is a hash of (prefix, pixel):
// every entry is added only after that pair failed to match, so each pair is in the table at
// most once and the hash finds the same slot as a scan of the table would.
class LzwEncoder {
public:
    // Makes one complete code stream, without sub-block lengths. An encoder serves for one image,
    // as out_ is never emptied. After each written string the loop adds that string plus the next
    // pixel to the table, then looks for the longest match from that pixel on.
    QByteArray encode(const uint8_t *pixels, qsizetype count, int minCodeSize)
    {
        zip_.rClearCode = 1 << minCodeSize;
        zip_.rEndCode = zip_.rClearCode + 1;
        zip_.rFirstSlot = zip_.rClearCode + 2;
        // Cuts each pixel to the bits of the code size, so that no pixel can come out as the clear
        // or end code.
        const int pixelMask = zip_.rClearCode - 1;
        out_.reserve(count / 2 + 16);
        reset(minCodeSize);
        put(zip_.rClearCode);
        qsizetype i = 0;
        // Without pixels a single code 0 is still written between the clear and end codes.
        int last = count > 0 ? pixels[0] & pixelMask : 0;
        put(last);
        i = 1;
        while (i < count) {
            const int k = pixels[i] & pixelMask;
            // The entry is added before the search so that the next string may use it at once.
            // Three pixels of value 1 at code size 2 give 4, 1, 6, 5: slot 6 is "1 1" and matches
            // the two pixels left.
            insert(last, k, zip_.rNextSlot);
            ++zip_.rNextSlot;
            // The encoder is one entry ahead of the decoder, which adds this entry only on reading
            // the next code. So it widens when the next slot exceeds the power of two, where the
            // decoder widens on reaching it: 9 here and 8 there both lead to 4 bits.
            if (zip_.rNextSlot == kTableSize)
                zip_.rMaxVal = true;
            else if ((1 << zip_.rCurSize) < zip_.rNextSlot)
                ++zip_.rCurSize;
            int c = k;
            ++i;
            while (i < count) {
                const int s = find(c, pixels[i] & pixelMask);
                if (s < 0)
                    break;
                c = s;
                ++i;
            }
            put(c);
            last = c;
            // With the table full, the clear code must go out at the old width before reset lowers
            // it. The next pixel then starts afresh without an entry, as the decoder expects after
            // a clear. Without further pixels the end code follows directly.
            if (zip_.rMaxVal && i < count) {
                put(zip_.rClearCode);
                reset(minCodeSize);
                last = pixels[i] & pixelMask;
                put(last);
                ++i;
            }
        }
        put(zip_.rEndCode);
        // The last bits go out as one byte, filled up with zeros at the top.
        while (bitCount_ > 0) {
            out_.append(char(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ = std::max(0, bitCount_ - 8);
        }
        return out_;
    }

private:
    // 8192 places for fewer than 4096 entries keep the hash at most half full, so the probing in
    // insert and find meets an empty place and ends.
    static constexpr int kHashBits = 13;
    static constexpr uint32_t kHashMask = (1u << kHashBits) - 1;

    // Emptying the keys is enough, since a slot is looked at only after its key has matched.
    void reset(int minCodeSize)
    {
        zip_.rCurSize = minCodeSize + 1;
        zip_.rNextSlot = zip_.rFirstSlot;
        zip_.rMaxVal = false;
        keys_.fill(0);
    }

    static uint32_t hash(uint32_t key) { return (key * 2654435761u) >> (32 - kHashBits); }

    void insert(int prefix, int pixel, int slot)
    {
        // The added 1 keeps the pair (0, 0) apart from 0, the mark of an empty place. Prefix 6
        // with pixel 1 becomes 0x602. Pixels must stay below 256, or two pairs could share a key.
        const uint32_t key = (uint32_t(prefix) << 8 | uint32_t(pixel)) + 1;
        uint32_t h = hash(key);
        while (keys_[h] != 0)
            h = (h + 1) & kHashMask;
        keys_[h] = key;
        slots_[h] = uint16_t(slot);
    }

    // Returns the slot of the string or -1. It must probe in the same sequence as insert, and it
    // can stop at the first empty place because entries are never removed singly.
    int find(int prefix, int pixel) const
    {
        const uint32_t key = (uint32_t(prefix) << 8 | uint32_t(pixel)) + 1;
        for (uint32_t h = hash(key);; h = (h + 1) & kHashMask) {
            if (keys_[h] == key)
                return slots_[h];
            if (keys_[h] == 0)
                return -1;
        }
    }

    void put(int code)
    {
        // At most 7 bits wait here before a code of up to 12 is added above them, so the first
        // code written ends up in the lowest bits.
        bits_ |= uint64_t(code & ((1 << zip_.rCurSize) - 1)) << bitCount_;
        bitCount_ += zip_.rCurSize;
        while (bitCount_ >= 8) {
            out_.append(char(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    TGifZip zip_;
    // Zero marks an empty place; slots_ holds the table slot at the same index.
    std::array<uint32_t, 1 << kHashBits> keys_{};
    std::array<uint16_t, 1 << kHashBits> slots_{};
    QByteArray out_;
    uint64_t bits_ = 0;
    int bitCount_ = 0;
};

void putByte(QByteArray &out, int v) { out.append(char(uint8_t(v))); }
void putWord(QByteArray &out, int v)
{
    uint8_t b[2];
    putLe16(b, uint32_t(v));
    out.append(reinterpret_cast<const char *>(b), 2);
}

// Empty blocks are left out, because their zero length would end the list early. A block must not
// exceed 255 bytes, or its length would not fit the byte.
void putSubBlocks(QByteArray &out, const TGifSubBlocks &blocks)
{
    for (const QByteArray &b : blocks) {
        if (b.isEmpty())
            continue;
        putByte(out, int(b.size()));
        out.append(b);
    }
    putByte(out, 0);
}

void putColorTable(QByteArray &out, const TGifColorTable &table, int entries)
{
    // The count is rounded up to the one that the header's size bits announce: five entries are
    // written as eight, the rest coming from the table's array.
    const int written = 2 << sizeCode(entries);
    for (int i = 0; i < written; ++i) {
        const uint32_t c = table.rColors[size_t(i)];
        putByte(out, int(c & 0xFF));
        putByte(out, int((c >> 8) & 0xFF));
        putByte(out, int((c >> 16) & 0xFF));
    }
}

// The fields go out in the order in which readExtension takes them in, so a change to one needs
// the same change in the other.
void putExtension(QByteArray &out, const TGifExtension &e)
{
    putByte(out, kIntroExtension);
    putByte(out, e.label);
    switch (e.label) {
    case gifLabelGraphicControl:
        putByte(out, e.blockSize);
        // Disposal 1 with transparency and no user input gives 1 << 2 | 1 = 5.
        putByte(out, (e.disposal & 7) << 2 | int(e.userInput) << 1 | int(e.transparent));
        putWord(out, e.delay);
        putByte(out, e.transparentIndex);
        putByte(out, 0);
        break;
    case gifLabelComment:
        putSubBlocks(out, e.subBlocks);
        break;
    case gifLabelPlainText:
        putByte(out, e.blockSize);
        putWord(out, e.gridLeft);
        putWord(out, e.gridTop);
        putWord(out, e.gridWidth);
        putWord(out, e.gridHeight);
        putByte(out, e.cellWidth);
        putByte(out, e.cellHeight);
        putByte(out, e.foreground);
        putByte(out, e.background);
        putSubBlocks(out, e.subBlocks);
        break;
    case gifLabelApplication:
        putByte(out, e.blockSize);
        // The two names are cut or filled with zero bytes to 8 and 3, which keeps the header at 11
        // bytes whatever they hold. For another size, otherHeader must have exactly blockSize
        // bytes.
        if (e.blockSize == kApplicationSize) {
            out.append(e.identifier.leftJustified(8, '\0', true));
            out.append(e.authentication.leftJustified(3, '\0', true));
        } else {
            out.append(e.otherHeader);
        }
        putSubBlocks(out, e.subBlocks);
        break;
    default:
        raiseUnknownExtension(e.label);
    }
}

} // namespace

QString gifErrorText(int code)
{
    // A code outside the table is shown as "Value Out Of Range" instead of reading past the array.
    if (code < 0 || code > gifNextMessage)
        code = gifValueOutOfRange;
    return QString::fromLatin1(kErrorTexts[code]);
}

void raiseGifError(int code) { raiseGifMessage(gifErrorText(code)); }

// Returns the natural row for each stored position. Ten interlaced rows come as 0, 8, then 4, then
// 2, 6, then 1, 3, 5, 7, 9. Each row occurs once, and a height of 0 or less gives an empty list.
std::vector<int> gifStoredRowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(size_t(std::max(height, 0)));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            order.push_back(y);
    return order;
}

// Joins the pixels of all images row by row in file order, without separators; images without
// pixels add nothing. Images after the first are decoded anew for this.
QByteArray gifStoredRasters(const TGif &gif)
{
    QByteArray bytes;
    for (int i = 0; i < gif.ImageCount(); ++i) {
        const TGifImageDescriptor &d = gif.ImageDescriptor(i);
        if (!d.hasPixels())
            continue;
        const QByteArray pixels = gif.PixelList(i);
        for (int row : gifStoredRowOrder(d.rHeight, d.rInterlaced))
            bytes.append(pixels.constData() + qsizetype(row) * d.rWidth, d.rWidth);
    }
    return bytes;
}

// The file in memory, read through the checked reader: a read past its end raises
// ReadPastEnd, which the loader turns into the codec's own error.
class TGif::Reader : public ByteReader {
public:
    explicit Reader(const QByteArray &bytes) : ByteReader(bytes) {}

    qsizetype pos() const { return qsizetype(position()); }
    int byte() { return u8(); }
    int word() { return u16le(); }
    // The sub-blocks that follow, up to the empty one. A file that ends where that empty
    // block belongs is taken as ended there; a block cut short raises.
    void subBlocks(const std::function<void(std::span<const uint8_t>)> &take)
    {
        while (!atEnd()) {
            const uint8_t length = u8();
            if (length == 0)
                return;
            take(bytes(length));
        }
    }
    TGifSubBlocks subBlockList()
    {
        TGifSubBlocks list;
        // The span only points into the file's bytes, so each block is copied before the list
        // keeps it.
        subBlocks([&](std::span<const uint8_t> b) { list.append(QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()))); });
        return list;
    }
    QByteArray copy(int count)
    {
        const std::span<const uint8_t> b = bytes(size_t(count));
        return QByteArray(reinterpret_cast<const char *>(b.data()), count);
    }
    // Expects at most 256 entries, which the three size bits of a header guarantee. Colours beyond
    // `entries` keep the table's initial values.
    TGifColorTable colorTable(int entries)
    {
        TGifColorTable t;
        t.rSize = entries;
        for (int i = 0; i < entries; ++i) {
            const auto rgb = bytes<3>();
            t.rColors[size_t(i)] = packColor(rgb[0], rgb[1], rgb[2]);
        }
        return t;
    }
};

// Brings a new object to the same empty state that a load starts from.
TGif::TGif() { FreeImage(); }

TGif::~TGif() = default;

// Copies by saving and loading, so the copy is compressed anew, has its own first-image cache and
// starts without finished bitmaps. An error from either step reaches the caller.
std::unique_ptr<TGif> TGif::CreateCopy(const TGif &aGif)
{
    auto copy = std::make_unique<TGif>();
    copy->LoadFromBytes(aGif.SaveToBytes());
    return copy;
}

void TGif::FreeImage()
{
    fSource.clear();
    // A null array, not just an empty one, means that nothing is cached; decodePixels tests for
    // that.
    fFirstPixels = QByteArray();
    fSignature.fill('-');
    fScreenDescriptor = TGifScreenDescriptor();
    fImageDescriptorList.clear();
    fColorTableList.clear();
    fExtension.clear();
    // -1 means that no loop count was found, which keeps it apart from a stored count of 0.
    FLoopCount = -1;
}

void TGif::LoadFromStream(QIODevice &source)
{
    // A memory stream read from its start is shared rather than copied: the codec keeps the
    // file's bytes for as long as it lives, and a picture's stored data arrives that way.
    if (auto *buffer = qobject_cast<QBuffer *>(&source); buffer && buffer->pos() == 0) {
        const QByteArray bytes = buffer->data();
        // Moves the stream to its end, where readAll would have left it.
        buffer->seek(bytes.size());
        LoadFromBytes(bytes);
        return;
    }
    LoadFromBytes(source.readAll());
}

// Replaces the whole content. An error in the screen part is passed on, while one in the blocks is
// passed on only if no image has begun. After an error that gets out, the object may hold part of
// the new file, not the old one.
void TGif::LoadFromBytes(const QByteArray &bytes)
{
    FreeImage();
    fSource = bytes;
    Reader r(fSource);
    try {
        readScreen(r);
    } catch (const ReadPastEnd &) {
        raiseGifError(gifUnexpectedEOF);
    }
    // Once an image has been started the file is taken as far as it could be read.
    try {
        readBlocks(r);
    } catch (const ReadPastEnd &) {
        if (fImageDescriptorList.empty())
            raiseGifError(gifUnexpectedEOF);
    } catch (const Exception &) {
        if (fImageDescriptorList.empty())
            throw;
    }
    // Extensions after the last image belong to none and are dropped, so saving does not write
    // them.
    fExtension.clear();
}

void TGif::readScreen(Reader &r)
{
    // A file too short for its signature has none.
    if (!r.has(fSignature.size()))
        raiseGifError(gifInvalidSignature);
    for (char &c : fSignature)
        c = char(r.byte());
    QByteArray upper(fSignature.data(), 6);
    // Letter case in the signature is ignored, but the bytes are kept as they were read.
    upper = upper.toUpper();
    if (upper != "GIF87A" && upper != "GIF89A")
        raiseGifError(gifInvalidSignature);
    TGifScreenDescriptor &s = fScreenDescriptor;
    s.rWidth = r.word();
    s.rHeight = r.word();
    // With 0xF7, for example, there is a global table of 2 << 7 = 256 colours, not sorted, with a
    // colour resolution of 8. The size is kept even without a table, because it is written back on
    // saving.
    const int packed = r.byte();
    s.rGlobalColorValid = packed & 0x80;
    s.rColorResolution = ((packed >> 4) & 7) + 1;
    s.rSorted = packed & 0x08;
    s.rGlobalColorSize = 2 << (packed & 7);
    s.rBackgroundIndex = r.byte();
    s.rAspectRatio = r.byte();
    if (s.rGlobalColorValid) {
        fColorTableList.push_back(r.colorTable(s.rGlobalColorSize));
        s.rGlobalColorTable = int(fColorTableList.size()) - 1;
    }
}

void TGif::readBlocks(Reader &r)
{
    // The end of the file ends the blocks as a trailer would.
    while (!r.atEnd()) {
        switch (r.byte()) {
        case kIntroImage:
            readImage(r);
            break;
        case kIntroExtension:
            readExtension(r);
            break;
        case kTrailer:
        // A zero byte where a block should begin ends the file just as the trailer does.
        case 0:
            return;
        default:
            raiseGifError(gifUnknownOperation);
        }
    }
}

void TGif::readImage(Reader &r)
{
    auto owned = std::make_unique<TGifImageDescriptor>();
    TGifImageDescriptor &d = *owned;
    d.rIndex = ImageCount();
    d.rExtensionList = std::move(fExtension);
    fExtension.clear();
    // Added to the list before its fields are read: from here on an error no longer rejects the
    // file, and this image remains with what it had received.
    fImageDescriptorList.push_back(std::move(owned));

    d.rLeft = r.word();
    d.rTop = r.word();
    d.rWidth = r.word();
    // Rows below the screen's height are cut off here, and the decoder drops the pixels that would
    // have filled them.
    d.rHeight = std::min(r.word(), fScreenDescriptor.rHeight);
    const int packed = r.byte();
    d.rLocalColorValid = packed & 0x80;
    d.rInterlaced = packed & 0x40;
    d.rSorted = packed & 0x20;
    d.rLocalColorSize = 2 << (packed & 7);
    if (d.rLocalColorValid) {
        fColorTableList.push_back(r.colorTable(d.rLocalColorSize));
        d.rLocalColorTable = int(fColorTableList.size()) - 1;
    } else if (fScreenDescriptor.rGlobalColorTable >= 0) {
        // Without a table of its own the image refers to the global one. rLocalColorValid stays
        // false, so saving does not write that table a second time.
        d.rLocalColorTable = fScreenDescriptor.rGlobalColorTable;
    } else {
        raiseGifError(gifNoColorTable);
    }
    d.rLZWSize = r.byte();
    d.rDataStart = r.pos();
    // Walks over the data without keeping it. This finds the end and raises if a block is cut
    // short, which is the check the decoder relies on when it reads the bytes directly.
    r.subBlocks([](std::span<const uint8_t>) {});
    d.rDataEnd = r.pos();

    // Computed in 64 bits and checked against the limit before memory of that size is requested.
    d.rPixelCount = int64_t(d.rWidth) * d.rHeight;
    if (d.rPixelCount == 0)
        raiseGifError(gifZeroSize);
    if (d.rPixelCount > kGifMaxImagePixels)
        raiseGifMessage(QStringLiteral("%1: an image of %2 x %3 pixels, the limit is %4 pixels")
                            .arg(gifErrorText(gifAnimationTooLarge))
                            .arg(d.rWidth)
                            .arg(d.rHeight)
                            .arg(kGifMaxImagePixels));
    // The first code would be wider than 12 bits, so the data is never handed to the decoder.
    if (d.rLZWSize >= kMaxCodeWidth)
        raiseGifError(gifInvalidLZWCodeSize);
    // From here the image has its pixels, whatever the data holds.
    d.rHasPixels = true;
    // Images are decoded on loading to find errors, but only the first result is kept. If its data
    // is faulty the cache stays empty, and a later request decodes the readable part again.
    const QByteArray pixels = decodePixels(d, true);
    if (d.rIndex == 0)
        fFirstPixels = pixels;
}

// Returns the pixels in natural row order, one byte each, or a null array if the image never
// reached its pixels. With `raise` false, faulty data gives the pixels up to the fault and zeros
// after it.
QByteArray TGif::decodePixels(const TGifImageDescriptor &d, bool raise) const
{
    if (!d.rHasPixels)
        return QByteArray();
    if (d.rIndex == 0 && !fFirstPixels.isNull())
        return fFirstPixels;
    // Every pixel the data reaches is written; those past where it ends or fails are 0.
    QByteArray pixels(qsizetype(d.rPixelCount), Qt::Uninitialized);
    // Interlaced data needs a second buffer because its rows arrive out of order; otherwise the
    // decoder writes straight into the result.
    QByteArray stored = d.rInterlaced ? QByteArray(pixels.size(), Qt::Uninitialized) : QByteArray();
    QByteArray &target = d.rInterlaced ? stored : pixels;
    LzwDecoder decoder(fSource, d.rDataStart, d.rDataEnd, reinterpret_cast<uint8_t *>(target.data()), target.size());
    // Must run after success and after an error alike: the buffers start uninitialized, and this
    // fills what the decoder did not reach before the rows are put in place.
    auto placeRows = [&] {
        std::memset(target.data() + decoder.written(), 0, size_t(target.size() - decoder.written()));
        if (d.rInterlaced)
            fromStoredOrder(stored, pixels, d.rWidth, gifStoredRowOrder(d.rHeight, true));
    };
    try {
        decoder.decode(d.rLZWSize);
    } catch (const Exception &) {
        placeRows();
        if (raise)
            throw;
        return pixels;
    }
    placeRows();
    return pixels;
}

// Frees memory without losing data, as the next request for the first image decodes it again from
// the kept bytes. That result is not cached.
void TGif::DropDecodedPixels() { fFirstPixels = QByteArray(); }

QByteArray TGif::PixelList(int index) const { return decodePixels(ImageDescriptor(index), false); }

void TGif::readExtension(Reader &r)
{
    // Joins the pending list only once it has been read in full, so an error leaves no half-read
    // extension behind.
    TGifExtension e;
    e.label = uint8_t(r.byte());
    switch (e.label) {
    case gifLabelGraphicControl: {
        e.blockSize = r.byte();
        if (e.blockSize != kGraphicControlSize)
            raiseGifError(gifInvalidExtensionSize);
        // The value 9 means disposal 2, no user input and a valid transparent index.
        const int packed = r.byte();
        e.disposal = (packed >> 2) & 7;
        e.userInput = packed & 2;
        e.transparent = packed & 1;
        e.delay = r.word();
        e.transparentIndex = r.byte();
        if (r.byte() != 0)
            raiseGifError(gifInvalidExtensionTerminator);
        break;
    }
    case gifLabelComment:
        e.subBlocks = r.subBlockList();
        break;
    case gifLabelPlainText:
        e.blockSize = r.byte();
        if (e.blockSize != kPlainTextSize)
            raiseGifError(gifInvalidExtensionSize);
        e.gridLeft = r.word();
        e.gridTop = r.word();
        e.gridWidth = r.word();
        e.gridHeight = r.word();
        e.cellWidth = r.byte();
        e.cellHeight = r.byte();
        e.foreground = r.byte();
        e.background = r.byte();
        e.subBlocks = r.subBlockList();
        break;
    case gifLabelApplication:
        e.blockSize = r.byte();
        if (e.blockSize == kApplicationSize) {
            e.identifier = r.copy(8);
            e.authentication = r.copy(3);
        } else {
            e.otherHeader = r.copy(e.blockSize);
        }
        e.subBlocks = r.subBlockList();
        // The sub-block holds an id byte and a 16-bit count, low byte first: 1, 5, 0 gives 5. Only
        // the first sub-block is examined, and the data itself stays in the extension for saving.
        if (e.identifier == "NETSCAPE" && !e.subBlocks.isEmpty() && e.subBlocks.first().size() == 3) {
            ByteReader loop(e.subBlocks.first());
            loop.skip(1); // sub-block id
            FLoopCount = loop.u16le();
        }
        break;
    default:
        // An unknown label rejects the file if no image has begun; later it just ends the reading.
        raiseUnknownExtension(e.label);
    }
    fExtension.push_back(std::move(e));
}

QByteArray TGif::SaveToBytes() const
{
    QByteArray out;
    // The older signature is used for a single image without extensions; several images, none at
    // all, or an extension give GIF89a. The object's own signature is updated too, although the
    // method is const.
    const bool plain = ImageCount() == 1 && fImageDescriptorList.front()->rExtensionList.empty();
    const char *sig = plain ? "GIF87a" : "GIF89a";
    std::copy(sig, sig + 6, fSignature.begin());
    out.append(sig, 6);
    const TGifScreenDescriptor &s = fScreenDescriptor;
    const bool global = s.rGlobalColorValid && s.rGlobalColorTable >= 0;
    putWord(out, s.rWidth);
    putWord(out, s.rHeight);
    // A table of 256 colours at resolution 8, not sorted, gives 0x80 | 0x70 | 7 = 0xF7, the
    // reverse of what readScreen takes apart.
    putByte(out, (global ? 0x80 : 0) | ((s.rColorResolution - 1) & 7) << 4 | (s.rSorted ? 0x08 : 0) | sizeCode(s.rGlobalColorSize));
    putByte(out, s.rBackgroundIndex);
    putByte(out, s.rAspectRatio);
    if (global)
        putColorTable(out, fColorTableList[size_t(s.rGlobalColorTable)], s.rGlobalColorSize);

    for (const auto &owned : fImageDescriptorList) {
        const TGifImageDescriptor &d = *owned;
        for (const TGifExtension &e : d.rExtensionList)
            putExtension(out, e);
        putByte(out, kIntroImage);
        putWord(out, d.rLeft);
        putWord(out, d.rTop);
        putWord(out, d.rWidth);
        putWord(out, d.rHeight);
        const bool local = d.rLocalColorValid && d.rLocalColorTable >= 0;
        putByte(out, sizeCode(d.rLocalColorSize) | (local ? 0x80 : 0) | (d.rInterlaced ? 0x40 : 0) | (d.rSorted ? 0x20 : 0));
        if (local)
            putColorTable(out, fColorTableList[size_t(d.rLocalColorTable)], d.rLocalColorSize);
        // Computed from the sides, since an image whose reading broke off early may not have had
        // its pixel count set.
        const int64_t count = int64_t(d.rWidth) * d.rHeight;
        // An image that could never be decoded (its code size or its size refused) has no
        // pixels to write; its data stays empty, so loading it again refuses it the same way.
        if (d.rLZWSize >= kMaxCodeWidth || count > kGifMaxImagePixels) {
            putByte(out, d.rLZWSize);
        } else {
            // Below 2 the first free slot does not fit the first code width, and the decoder
            // would misread the encoder's second code; 2 codes the same pixels.
            const int codeSize = std::max(d.rLZWSize, kMinWrittenCodeSize);
            putByte(out, codeSize);
            // An image without pixels is written as all zeros, so its data still matches the width
            // and height given above.
            const QByteArray natural = d.hasPixels() ? decodePixels(d, false) : QByteArray(qsizetype(count), 0);
            const QByteArray stored = d.rInterlaced ? toStoredOrder(natural, d.rWidth, gifStoredRowOrder(d.rHeight, true)) : natural;
            const QByteArray data = LzwEncoder().encode(reinterpret_cast<const uint8_t *>(stored.constData()), stored.size(), codeSize);
            // 600 bytes of codes are split into blocks of 255, 255 and 90.
            for (qsizetype at = 0; at < data.size(); at += kMaxSubBlock) {
                const qsizetype n = std::min<qsizetype>(kMaxSubBlock, data.size() - at);
                putByte(out, int(n));
                out.append(data.constData() + at, n);
            }
        }
        // Ends the image's data, and is the only byte after the code size when no pixels were
        // written.
        putByte(out, 0);
    }
    putByte(out, kTrailer);
    return out;
}

void TGif::SaveToStream(QIODevice &destination) const
{
    const QByteArray bytes = SaveToBytes();
    // A short write counts as a failure too; the part already written stays in the stream.
    if (destination.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

void TGif::checkImageIndex(int index) const
{
    if (index < 0 || index >= ImageCount())
        raiseGifError(gifValueOutOfRange);
}

// The reference lasts until the next load or FreeImage, which destroys the descriptors.
const TGifImageDescriptor &TGif::ImageDescriptor(int index) const
{
    checkImageIndex(index);
    return *fImageDescriptorList[size_t(index)];
}

// Returns the first graphic control of the image if there are several, or null if there is none.
// The pointer leads into the descriptor and lives no longer than that.
const TGifExtension *TGif::GraphicControl(int index) const
{
    for (const TGifExtension &e : ImageDescriptor(index).rExtensionList)
        if (e.label == gifLabelGraphicControl)
            return &e;
    return nullptr;
}

int TGif::ImageDelay(int index) const
{
    const TGifExtension *gc = GraphicControl(index);
    // A missing or zero delay becomes 1, so a caller gets a positive time.
    return gc && gc->delay > 0 ? gc->delay : 1;
}

int TGif::ImageDisposal(int index) const
{
    const TGifExtension *gc = GraphicControl(index);
    // Only the two low bits count, so a stored 5 is treated as 1.
    return gc ? gc->disposal & 3 : 0;
}

int TGif::TransparentIndex(int index) const
{
    const TGifExtension *gc = GraphicControl(index);
    // -1 stands for no transparency; since it equals no pixel byte, callers may compare with it
    // directly.
    return gc && gc->transparent ? gc->transparentIndex : -1;
}

int TGif::ImageLeft(int index) const { return ImageDescriptor(index).rLeft; }
int TGif::ImageTop(int index) const { return ImageDescriptor(index).rTop; }
int TGif::ImageWidth(int index) const { return ImageDescriptor(index).rWidth; }
int TGif::ImageHeight(int index) const { return ImageDescriptor(index).rHeight; }

// Returns the number of colours in the image's table, not a number of bits, and 0 for an image
// whose reading ended before it got a table.
int TGif::ImageDepth(int index) const
{
    const int table = ImageDescriptor(index).rLocalColorTable;
    return table >= 0 ? fColorTableList[size_t(table)].rSize : 0;
}

const TGifColorTable &TGif::ColorTable(int index) const
{
    if (index < 0 || index >= ColorTableCount())
        raiseGifError(gifValueOutOfRange);
    return fColorTableList[size_t(index)];
}

bool TGif::Transparent() const
{
    for (int i = 0; i < ImageCount(); ++i)
        if (TransparentIndex(i) >= 0)
            return true;
    return false;
}

// The first call builds the bitmaps of all images, and later calls return the stored ones.
const TqnvHtBitmap &TGif::Bitmap(int index)
{
    checkImageIndex(index);
    makeBitmaps();
    return *fImageDescriptorList[size_t(index)]->rBitmap;
}

void TGif::makeBitmaps()
{
    for (int i = 0; i < ImageCount(); ++i) {
        TGifImageDescriptor &d = *fImageDescriptorList[size_t(i)];
        // Finished bitmaps are kept, so after an exception the next call goes on with those still
        // missing.
        if (d.rBitmap)
            continue;
        auto bitmap = std::make_unique<TqnvHtBitmap>();
        // An image that lost its pixels to a load error has an empty bitmap.
        if (d.hasPixels()) {
            const QByteArray pixels = decodePixels(d, false);
            QImage image(d.rWidth, d.rHeight, QImage::Format_RGB888);
            if (image.isNull())
                throw std::bad_alloc();
            // The table index is valid here, because an image has its pixels only after readImage
            // has found it a table.
            const TGifColorTable &table = fColorTableList[size_t(d.rLocalColorTable)];
            const int transparent = TransparentIndex(i);
            // A transparent index outside the colour table is ignored, and the bitmap is then
            // opaque.
            const bool marked = transparent >= 0 && transparent < table.rSize;
            for (int y = 0; y < d.rHeight; ++y) {
                const auto *from = reinterpret_cast<const uint8_t *>(pixels.constData()) + qsizetype(y) * d.rWidth;
                uint8_t *to = image.scanLine(y);
                for (int x = 0; x < d.rWidth; ++x, to += 3) {
                    // Transparent pixels receive the marker colour that the bitmap is told below
                    // to treat as transparent.
                    const uint32_t c = marked && from[x] == transparent ? kGifTransparentColor : table.rColors[from[x]];
                    to[0] = uint8_t(c);
                    to[1] = uint8_t(c >> 8);
                    to[2] = uint8_t(c >> 16);
                }
            }
            bitmap->Image() = image;
            if (marked) {
                bitmap->Transparent = true;
                bitmap->TransparentColorValue = kGifTransparentColor;
            }
        }
        d.rBitmap = std::move(bitmap);
    }
}

namespace {

// The first frame into the strip's first slot, through a table of each index's three bytes:
// the slot starts black and clear, so a transparent index writes black and leaves its mask
// bit clear.
void putFirstFrame(const TGifImageDescriptor &d, const TGifColorTable &table, int clear, const QByteArray &pixels, int screenWidth,
                   QImage &image, QImage *mask)
{
    // The fourth byte only pads each entry for the four-byte copies. Entries start at zero, so
    // skipping `clear` leaves it black; with -1 no entry is skipped.
    uint8_t rgb[256][4] = {};
    for (int k = 0; k < 256; ++k) {
        if (k == clear)
            continue;
        const uint32_t c = table.rColors[size_t(k)];
        rgb[k][0] = uint8_t(c);
        rgb[k][1] = uint8_t(c >> 8);
        rgb[k][2] = uint8_t(c >> 16);
    }
    // Cut at the slot's right edge: on a screen 100 wide, a frame 20 wide at 90 paints 10 pixels.
    // A frame wholly outside has to leave here, as the last pixel is addressed by n - 1.
    const int n = std::min(d.rWidth, screenWidth - d.rLeft);
    if (n <= 0)
        return;
    for (int y = 0; y < d.rHeight && d.rTop + y < image.height(); ++y) {
        const auto *from = reinterpret_cast<const uint8_t *>(pixels.constData()) + qsizetype(y) * d.rWidth;
        uchar *to = image.scanLine(d.rTop + y) + 3 * qsizetype(d.rLeft);
        // Four bytes at a time, the fourth overwritten by the next pixel; the last pixel alone.
        for (int x = 0; x + 1 < n; ++x)
            std::memcpy(to + 3 * qsizetype(x), rgb[from[x]], 4);
        // Four bytes here would reach beyond the frame, into a neighbouring pixel or past the row.
        std::memcpy(to + 3 * qsizetype(n - 1), rgb[from[n - 1]], 3);
        if (mask) {
            uchar *bits = mask->scanLine(d.rTop + y);
            for (int x = 0; x < n; ++x)
                if (from[x] != clear)
                    setMaskBit(bits, d.rLeft + x, false);
        }
    }
}

} // namespace

// Rows of three bytes a pixel are rounded up to a multiple of four: three frames 10 wide need 92
// bytes a row instead of 90. The 64-bit arithmetic keeps large screens from overflowing.
int64_t TGif::StripSize() const
{
    const int64_t rowBytes = (int64_t(Width()) * ImageCount() * 24 + 31) / 32 * 4;
    return rowBytes * Height() + 54;
}

// Paints the frames side by side, each slot showing the screen as it looks at that frame. Every
// slot builds on the one before, so the frames must be done in order. The size check counts all
// images, even if maxFrames asks for fewer.
std::unique_ptr<TqnvHtBitmap> TGif::GetStripBitmap(int maxFrames) const
{
    const bool transparent = Transparent();
    const int64_t limit = transparent ? kGifStripLimitTransparent : kGifStripLimit;
    // The strip is as large as the screen times the frames, however small the frames are:
    // the message says so, since a tiny frame alone would never be too large.
    if (StripSize() > limit)
        raiseGifMessage(QStringLiteral("%1: %2 frame(s) on a %3 x %4 screen need %5 bytes, the limit is %6 bytes")
                            .arg(gifErrorText(gifAnimationTooLarge))
                            .arg(ImageCount())
                            .arg(Width())
                            .arg(Height())
                            .arg(StripSize())
                            .arg(limit));
    auto strip = std::make_unique<TqnvHtBitmap>();
    // Zero or less asks for all frames.
    const int count = maxFrames > 0 ? std::min(maxFrames, ImageCount()) : ImageCount();
    const int w = Width(), h = Height();
    if (count == 0 || w == 0 || h == 0)
        return strip;
    // An image without pixels leaves its slot as the previous frame left it, seen through a
    // mask even when no image asks for transparency.
    bool masked = transparent;
    for (int i = 0; i < count; ++i)
        masked = masked || !fImageDescriptorList[size_t(i)]->hasPixels();

    QImage image(w * count, h, QImage::Format_RGB888);
    QImage mask = masked ? makeTransparentMask(w * count, h) : QImage();
    if (image.isNull())
        throw std::bad_alloc();
    // The first frame writes every pixel it covers; a strip it covers whole needs no clearing.
    const TGifImageDescriptor &first = *fImageDescriptorList.front();
    // putFirstFrame writes black even for transparent pixels, so a single frame over the whole
    // screen leaves no byte unset. With several slots or a smaller frame, the clearing is needed.
    const bool covered = count == 1 && first.hasPixels() && first.rLeft == 0 && first.rTop == 0 && first.rWidth >= w && first.rHeight >= h;
    if (!covered)
        std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    for (int i = 0; i < count; ++i) {
        const int slot = i * w;
        // Starts from the previous slot, colours and mask bits alike, so whatever this frame
        // leaves out shows the earlier picture.
        if (i > 0) {
            for (int y = 0; y < h; ++y) {
                uchar *line = image.scanLine(y);
                std::memcpy(line + 3 * slot, line + 3 * (slot - w), size_t(3) * size_t(w));
                if (masked) {
                    uchar *bits = mask.scanLine(y);
                    for (int x = 0; x < w; ++x)
                        setMaskBit(bits, slot + x, maskBitTransparent(bits, slot - w + x));
                }
            }
            const TGifImageDescriptor &p = *fImageDescriptorList[size_t(i - 1)];
            const int disposal = ImageDisposal(i - 1);
            // Disposals 2 and 3 are handled alike: the previous frame's area, cut to the screen,
            // becomes transparent again in this slot, while its colour bytes stay. Without a mask,
            // disposal has no effect.
            if (masked && (disposal == 2 || disposal == 3)) {
                for (int y = p.rTop; y < std::min(h, p.rTop + p.rHeight); ++y) {
                    uchar *bits = mask.scanLine(y);
                    for (int x = p.rLeft; x < std::min(w, p.rLeft + p.rWidth); ++x)
                        setMaskBit(bits, slot + x, true);
                }
            }
        }
        const TGifImageDescriptor &d = *fImageDescriptorList[size_t(i)];
        if (!d.hasPixels())
            continue;
        const TGifColorTable &table = fColorTableList[size_t(d.rLocalColorTable)];
        const int clear = TransparentIndex(i);
        const QByteArray pixels = decodePixels(d, false);
        if (i == 0) {
            putFirstFrame(d, table, clear, pixels, w, image, masked ? &mask : nullptr);
            continue;
        }
        // Parts of the frame beyond the screen are skipped; on the right they would otherwise run
        // into the next slot.
        for (int y = 0; y < d.rHeight && d.rTop + y < h; ++y) {
            const auto *from = reinterpret_cast<const uint8_t *>(pixels.constData()) + qsizetype(y) * d.rWidth;
            uchar *to = image.scanLine(d.rTop + y);
            uchar *bits = masked ? mask.scanLine(d.rTop + y) : nullptr;
            for (int x = 0; x < d.rWidth && d.rLeft + x < w; ++x) {
                if (from[x] == clear)
                    continue; // the slot keeps what it holds; in slot 0 that is black and clear
                // On a screen 100 wide, pixel 3 of a frame at left 5 in slot 2 lands in column
                // 208, byte 624 of the row.
                const int sx = slot + d.rLeft + x;
                const uint32_t c = table.rColors[from[x]];
                to[3 * sx] = uint8_t(c);
                to[3 * sx + 1] = uint8_t(c >> 8);
                to[3 * sx + 2] = uint8_t(c >> 16);
                // A painted pixel becomes opaque even where the slot was transparent.
                if (bits)
                    setMaskBit(bits, sx, false);
            }
        }
    }
    strip->Image() = image;
    if (masked)
        strip->SetBitmapMask(&mask);
    return strip;
}

} // namespace tarmin::report
