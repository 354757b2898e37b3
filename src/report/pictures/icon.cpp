#include "report/pictures/icon.h"

#include "common/bytes.h"
#include "common/exception.h"
#include "report/pictures/pngimage.h"

#include <cstring>

namespace tarmin::report {

namespace {

[[noreturn]] void invalidIcon() { raiseInvalidGraphic(QStringLiteral("Icon image is not valid")); }

int chooseEntry(const std::vector<IconEntry> &entries)
{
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

} // namespace

const GraphicClass TIcon::Class = {"TIcon", nullptr, [] { return std::unique_ptr<TGraphic>(new TIcon()); }};

TIcon::TIcon() = default;

void TIcon::SetSize(int width, int height)
{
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
    if (index < 0 || size_t(index) >= entries_.size())
        invalidIcon();
    const IconEntry &e = entries_[size_t(index)];
    const auto *data = reinterpret_cast<const uint8_t *>(source_.constData()) + e.offset;
    if (e.size >= 8 && memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        TPngImage png;
        png.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(e.size)));
        return png.ToImage();
    }
    DibResult dib = readDib(data, e.size, 0, true);
    QImage argb = dib.image.convertToFormat(QImage::Format_ARGB32);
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
            const bool transparent = mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1);
            line[x] = transparent ? (line[x] & 0x00FFFFFF) : (line[x] | 0xFF000000);
        }
    }
    return argb;
}

void TIcon::LoadFromBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (size < 6 || getLe16(data) != 0 || getLe16(data + 2) > 2)
        invalidIcon();
    const int count = getLe16(data + 4);
    if (count == 0 || count > kMaxIconEntries || 6 + size_t(count) * 16 > size)
        invalidIcon();
    std::vector<IconEntry> entries;
    for (int i = 0; i < count; ++i) {
        const uint8_t *d = data + 6 + 16 * i;
        IconEntry e;
        e.width = d[0] ? d[0] : 256;
        e.height = d[1] ? d[1] : 256;
        e.bitCount = getLe16(d + 6);
        e.size = getLe32(d + 8);
        e.offset = getLe32(d + 12);
        if (e.offset > size || e.size > size - e.offset || e.size == 0)
            invalidIcon();
        entries.push_back(e);
    }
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
