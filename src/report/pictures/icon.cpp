/*
 * Reads an icon file into a list of directory entries, picks one and decodes it to ARGB pixels for
 * drawing, while the untouched file bytes are kept for saving. A load runs readDirectory,
 * chooseEntry and EntryImage in that order on a temporary icon, and the members change only once
 * all three have succeeded. The entries hold offsets into source_, so the two must be replaced
 * together.
 */
#include "report/pictures/icon.h"

#include "common/bytereader.h"
#include "common/exception.h"
#include "report/pictures/pngimage.h"

#include <cstring>

namespace tarmin::report {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint16_t kCursorType = 2;
constexpr size_t kEntrySize = 16;
// A side of 0 in an entry stands for 256.
constexpr int kLargestSide = 256;

[[noreturn]] void invalidIcon() { raiseInvalidGraphic(QStringLiteral("Icon image is not valid")); }

// The bytes of one picture, which must lie inside the file.
std::span<const uint8_t> entryBytes(const ByteReader &file, const IconEntry &e)
{
    // A range outside the file surfaces as ReadPastEnd, which becomes the same invalid-icon error
    // as other damage.
    try {
        return file.slice(e.offset, e.size).all();
    } catch (const ReadPastEnd &) {
        invalidIcon();
    }
}

int chooseEntry(const std::vector<IconEntry> &entries)
{
    // Scores compare from left to right: exact 32 x 32, then area, then bit count. A 32 x 32 entry
    // with 4 bits beats 256 x 256 with 32 bits. The strict comparison keeps the first of equal
    // entries, and -1 comes back only for an empty list.
    int best = -1;
    auto score = [](const IconEntry &e) {
        const bool exact = e.width == 32 && e.height == 32;
        return std::tuple(exact ? 1 : 0, int64_t(e.width) * e.height, e.bitCount);
    };
    for (size_t i = 0; i < entries.size(); ++i)
        if (best < 0 || score(entries[i]) > score(entries[size_t(best)]))
            best = int(i);
    return best;
}

// The directory: its header, then one entry for each picture, each pointing at its bytes.
std::vector<IconEntry> readDirectory(ByteReader in)
{
    const uint16_t reserved = in.u16le();
    const uint16_t type = in.u16le();
    if (reserved != 0 || type > kCursorType)
        invalidIcon();
    const int count = in.u16le();
    if (count == 0 || count > kMaxIconEntries)
        invalidIcon();
    // The whole table is taken at once, 48 bytes for three pictures. LoadFromBytes turns the
    // ReadPastEnd of a truncated table into the invalid-icon error.
    ByteReader directory = in.sub(size_t(count) * kEntrySize);
    std::vector<IconEntry> entries;
    for (int i = 0; i < count; ++i) {
        ByteReader d = directory.sub(kEntrySize);
        IconEntry e;
        const uint8_t width = d.u8();
        const uint8_t height = d.u8();
        e.width = width ? width : kLargestSide;
        e.height = height ? height : kLargestSide;
        d.skip(4); // colours, reserved, planes
        e.bitCount = d.u16le();
        e.size = d.u32le();
        e.offset = d.u32le();
        if (e.size == 0)
            invalidIcon();
        // Called only for its range check, the result being dropped. One entry that points outside
        // the file therefore rejects the whole icon, even if it would never be shown.
        entryBytes(in, e);
        entries.push_back(e);
    }
    return entries;
}

} // namespace

const GraphicClass TIcon::Class = {"TIcon", nullptr, [] { return std::unique_ptr<TGraphic>(new TIcon()); }};

TIcon::TIcon() = default;

void TIcon::SetSize(int width, int height)
{
    // The check comes before the members are touched, so a refused size leaves the old picture in
    // place.
    checkPictureSize(width, height, QStringLiteral("Icon"));
    source_.clear();
    entries_.clear();
    current_ = -1;
    image_ = QImage();
    width_ = width;
    height_ = height;
    Changed();
}

QImage TIcon::EntryImage(int index) const
{
    // This also catches the -1 that current_ holds while no file is loaded.
    if (index < 0 || size_t(index) >= entries_.size())
        invalidIcon();
    const IconEntry &e = entries_[size_t(index)];
    const std::span<const uint8_t> entry = entryBytes(ByteReader(source_), e);
    // The length is tested first so that memcmp does not read past a short entry.
    if (entry.size() >= sizeof kPngSignature && memcmp(entry.data(), kPngSignature, sizeof kPngSignature) == 0) {
        TPngImage png;
        png.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(entry.data()), qsizetype(entry.size())));
        return png.ToImage();
    }
    // The bitmap says its own size; the directory's is the most it may take, so that a small
    // entry cannot make millions of pixels out of a few run-length codes.
    DibResult dib = readDib(entry.data(), entry.size(), 0, true, QSize(e.width, e.height));
    QImage argb = dib.image.convertToFormat(QImage::Format_ARGB32);
    // A 32-bit bitmap may leave its alpha bytes all zero, which would make the whole picture
    // invisible. One nonzero alpha is enough to take the channel as real; otherwise, and at other
    // depths, the mask loop below sets it.
    bool alpha = false;
    if (dib.pf == TPixelFormat::pf32bit)
        for (int y = 0; y < argb.height() && !alpha; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(line[x]) != 0) {
                    alpha = true;
                    break;
                }
        }
    // Without alpha of its own the AND mask decides; an entry without one (compressed
    // bitmaps carry none) is opaque.
    for (int y = 0; y < argb.height() && !alpha; ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        const uchar *mask = dib.mask.isNull() ? nullptr : dib.mask.constScanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            // The mask has one bit per pixel, the leftmost in the high bit: x = 10 reads byte 1
            // shifted right by 5. A set bit means transparent.
            const bool transparent = mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1);
            line[x] = transparent ? (line[x] & 0x00FFFFFF) : (line[x] | 0xFF000000);
        }
    }
    return argb;
}

void TIcon::LoadFromBytes(const QByteArray &bytes)
{
    std::vector<IconEntry> entries;
    try {
        entries = readDirectory(ByteReader(bytes));
    } catch (const ReadPastEnd &) {
        invalidIcon();
    }
    // Decoding happens in this separate object, so an exception leaves the current picture whole.
    // The chosen index is valid because readDirectory refuses a count of zero.
    TIcon loaded;
    loaded.source_ = bytes;
    loaded.entries_ = entries;
    loaded.current_ = chooseEntry(entries);
    loaded.image_ = loaded.EntryImage(loaded.current_);
    source_ = bytes;
    entries_ = std::move(entries);
    current_ = loaded.current_;
    image_ = loaded.image_;
    width_ = image_.width();
    height_ = image_.height();
    Changed();
}

void TIcon::LoadFromStream(QIODevice &stream) { LoadFromBytes(stream.readAll()); }

void TIcon::SaveToStream(QIODevice &stream) const { writeAll(stream, source_); }

void TIcon::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    const auto *icon = dynamic_cast<const TIcon *>(&source);
    if (!icon)
        raiseCannotAssign(source);
    // The offsets in the entries count within the file bytes, so they stay right for the copied
    // source_.
    source_ = icon->source_;
    entries_ = icon->entries_;
    current_ = icon->current_;
    image_ = icon->image_;
    width_ = icon->width_;
    height_ = icon->height_;
    Changed();
}

void TIcon::Draw(Canvas &canvas, const Rect &rect) const
{
    if (!image_.isNull())
        canvas.stretchDraw(rect, image_);
}

} // namespace tarmin::report
