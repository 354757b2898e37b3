/*
 * Turns values read from metafile records into calls on a Canvas. Record coordinates pass through
 * toDevice into device units and then, by way of the frame, into pixels of the destination
 * rectangle. State changes gather in dc_, and applyState or text hands them to the canvas just
 * before a shape or a string is drawn. Pens, brushes and fonts wait in objects_ until select
 * copies one into dc_. The table must be sized with setObjectCount before objects are stored, and
 * the frame must be known before anything is mapped, since scale divides by it.
 */
#include "report/pictures/metafiledrawing.h"

#include "common/rounding.h"
#include "report/canvas/fontmetrics.h"

#include <cmath>

namespace tarmin::report {

namespace {

constexpr int kMaxFontPixels = 4096;
// Played coordinates stay within this distance of the origin, so that sizes and widths made
// from them fit in an integer.
constexpr double kMaxCoordinate = 1 << 26;
constexpr size_t kFaceNameChars = 32;
constexpr int kBoldWeight = 600;
constexpr size_t kMinDibHeader = 40;
constexpr uint32_t kBitfields = 3;
// Fields of a BITMAPINFOHEADER that a packed DIB's pixel offset is worked out from.
constexpr size_t kDibBitCountAt = 14;
constexpr size_t kDibCompressionAt = 16;
constexpr size_t kDibColorsUsedAt = 32;

// Builds the object for a stock index whose kStockObject bit has already been removed: 0x80000005
// arrives here as 5 and gives a clear brush. An index outside the known ones gives an empty
// object, which select passes over, so the current pen, brush and font stay.
GdiObject stockObject(uint32_t index)
{
    switch (index) {
    case 0:
        return brushFrom(kSolidBrush, clWhite, 0);
    case 1:
        return brushFrom(kSolidBrush, 0xC0C0C0, 0);
    case 2:
        return brushFrom(kSolidBrush, 0x808080, 0);
    case 3:
        return brushFrom(kSolidBrush, 0x404040, 0);
    case 4:
        return brushFrom(kSolidBrush, clBlack, 0);
    case 5:
        return brushFrom(kClearBrush, clWhite, 0);
    case 6:
        return penFrom(0, 1, clWhite);
    case 7:
        return penFrom(0, 1, clBlack);
    case 8:
        return penFrom(5, 1, clBlack);
    default:
        if (index >= 10 && index <= 17)
            return CanvasFont{};
        return std::monostate{};
    }
}

// A face name of at most 32 characters that ends at its first zero. A record cut inside the
// name keeps what it has: the name is the font's last field.
QString faceName(ByteReader &in, bool wide)
{
    QString name;
    for (size_t k = 0; k < kFaceNameChars && in.has(wide ? 2 : 1); ++k) {
        const char16_t c = wide ? char16_t(in.u16le()) : char16_t(in.u8());
        if (!c)
            break;
        name.append(QChar(c));
    }
    return name;
}

} // namespace

// The low four bits of the style pick the line pattern and a higher bit marks a geometric pen:
// 0x10002 gives a geometric dotted pen. Codes past the end of kPenStyles become solid. The width
// is kept in logical units; applyState scales it.
Pen penFrom(uint32_t style, int width, Color color)
{
    Pen p;
    p.color = color & 0xFFFFFF;
    p.width = width;
    p.geometric = (style & kGeometricPen) != 0;
    const uint32_t code = style & 0x0F;
    p.style = code < std::size(kPenStyles) ? kPenStyles[code] : PenStyle::Solid;
    return p;
}

// The hatch counts only for a hatched brush, and a hatch code outside kHatches falls back to a
// solid brush of the same colour.
Brush brushFrom(uint32_t style, Color color, uint32_t hatch)
{
    Brush b;
    b.color = color & 0xFFFFFF;
    if (style == kClearBrush)
        b.style = BrushStyle::Clear;
    else if (style == kHatchedBrush && hatch < std::size(kHatches))
        b.style = kHatches[hatch];
    else
        b.style = BrushStyle::Solid;
    return b;
}

MetafileDrawing::MetafileDrawing(Canvas &canvas, const Rect &dest, bool emf) : canvas_(canvas), dest_(dest), emf_(emf)
{
    savedPen_ = canvas.pen();
    savedBrush_ = canvas.brush();
    savedFont_ = canvas.font();
    savedBkMode_ = canvas.bkMode();
    savedBkColor_ = canvas.bkColor();
    // Clipping set by the records ends with the picture.
    canvas.saveClip();
}

// Undoes the clip saves the records left open, then the one made by the constructor. The canvas
// keeps its saves as a stack, so the count has to match exactly for the caller's own clip to come
// back.
MetafileDrawing::~MetafileDrawing()
{
    for (; openSaves_ > 0; --openSaves_)
        canvas_.restoreClip();
    canvas_.restoreClip();
    canvas_.setPen(savedPen_);
    canvas_.setBrush(savedBrush_);
    canvas_.setFont(savedFont_);
    canvas_.setBkMode(savedBkMode_);
    canvas_.setBkColor(savedBkColor_);
}

// Empties the table as well as sizing it. Slots beyond the cap do not exist, and store, select and
// remove ignore indexes that fall there.
void MetafileDrawing::setObjectCount(size_t n) { objects_.assign(std::min<size_t>(n, kMaxMetafileHandles), std::monostate{}); }

// Applies the window origin, the map mode and the viewport origin, in that order. The metric,
// English and twips modes use 96 pixels per inch and flip y, because their y axis points up: in
// MM_TWIPS a y of 1440 becomes -96.
QPointF MetafileDrawing::toDevice(QPointF l) const
{
    const DcState &d = dc_;
    QPointF p = l - d.winOrg;
    switch (d.mapMode) {
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // A zero window extent would divide by zero, so that axis is left unscaled. With a window
        // 1000 wide and a viewport 500 wide, an x of 200 becomes 100.
        p = QPointF(d.winExt.width() ? p.x() * d.vpExt.width() / d.winExt.width() : p.x(),
                    d.winExt.height() ? p.y() * d.vpExt.height() / d.winExt.height() : p.y());
        break;
    case MM_LOMETRIC:
        p = QPointF(p.x() * 96 / 254, -p.y() * 96 / 254);
        break;
    case MM_HIMETRIC:
        p = QPointF(p.x() * 96 / 2540, -p.y() * 96 / 2540);
        break;
    case MM_LOENGLISH:
        p = QPointF(p.x() * 96 / 100, -p.y() * 96 / 100);
        break;
    case MM_HIENGLISH:
        p = QPointF(p.x() * 96 / 1000, -p.y() * 96 / 1000);
        break;
    case MM_TWIPS:
        p = QPointF(p.x() * 96 / 1440, -p.y() * 96 / 1440);
        break;
    default:
        break;
    }
    return p + d.vpOrg;
}

// Destination pixels per frame unit on each axis. A frame side of zero counts as 1 to avoid a
// division by zero; a negative side gives a negative factor, which mirrors the picture.
QPointF MetafileDrawing::scale() const
{
    const double fw = frame_.width() ? frame_.width() : 1;
    const double fh = frame_.height() ? frame_.height() : 1;
    return QPointF(dest_.width() / fw, dest_.height() / fh);
}

QPoint MetafileDrawing::map(double x, double y) const
{
    QPointF d = toDevice(QPointF(x, y));
    // Once a WMF has set its window extent, that extent is also the frame, so the map mode and
    // viewport are bypassed; applying them too would scale twice. With an extent 1000 wide, origin
    // 0 and a destination 200 wide starting at 10, an x of 250 lands on 60.
    if (!emf_ && dc_.winExtSet)
        d = QPointF(x, y) - dc_.winOrg;
    const QPointF s = scale();
    // Coordinates from the file may be anything: the sums are made in doubles and kept inside
    // the integers at the end.
    const auto coordinate = [](double v) { return roundToInt(std::clamp(v, -kMaxCoordinate, kMaxCoordinate)); };
    return QPoint(coordinate(dest_.left + (d.x() - frame_.left()) * s.x()), coordinate(dest_.top + (d.y() - frame_.top()) * s.y()));
}

// A mapping that flips an axis swaps the corners, so they are sorted again to keep left <= right
// and top <= bottom.
Rect MetafileDrawing::mapRect(const LogicalRect &r) const
{
    const QPoint a = map(r.left, r.top);
    const QPoint c = map(r.right, r.bottom);
    return Rect{std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::max(a.x(), c.x()), std::max(a.y(), c.y())};
}

// Measures the distance between the mapped 0 and the mapped v along x, so origins cancel out and
// the sign is lost. Both ends are limited by map first, which keeps their difference within an
// integer.
int MetafileDrawing::mapLength(double v) const
{
    const QPoint a = map(0, 0);
    const QPoint b = map(v, 0);
    return clampToInt(std::abs(double(b.x()) - a.x()));
}

void MetafileDrawing::applyState()
{
    Pen p = dc_.pen;
    // A plain pen of width 1 or less stays one pixel wide at any scale, while a geometric one is
    // scaled even at width 1. At a scale of 0.1 a width of 20 becomes 2. The change is made on a
    // copy, so dc_.pen keeps its logical width and is not scaled again by the next shape.
    p.width = p.width <= 1 && !p.geometric ? 1 : std::clamp(mapLength(p.width), 1, kMaxPenPixels);
    canvas_.setPen(p);
    canvas_.setBrush(dc_.brush);
    canvas_.setBkMode(dc_.bkMode);
    canvas_.setBkColor(dc_.bkColor);
}

void MetafileDrawing::setWindowExtent(double cx, double cy)
{
    dc_.winExt = QSizeF(cx, cy);
    dc_.winExtSet = true;
    // A WMF's window is its picture: its extent is the frame the records are mapped from.
    if (!emf_)
        frame_ = QRectF(0, 0, cx, cy);
}

void MetafileDrawing::setStretchMode(int mode)
{
    canvas_.setStretchMode(mode == 4 ? StretchMode::Halftone : mode == 1 ? StretchMode::BlackOnWhite : StretchMode::ColorOnColor);
}

// The canvas's clip and dc_ are saved together, so openSaves_ stays equal to the size of saved_.
void MetafileDrawing::saveDc()
{
    if (saved_.size() >= size_t(kMaxMetafileHandles))
        return;
    canvas_.saveClip();
    ++openSaves_;
    saved_.push_back(dc_);
}

void MetafileDrawing::restoreDc()
{
    // Without this check a surplus restore in the records would undo the clip save the constructor
    // made.
    if (saved_.empty())
        return;
    canvas_.restoreClip();
    --openSaves_;
    dc_ = saved_.back();
    saved_.pop_back();
}

void MetafileDrawing::restoreDcTo(int64_t n)
{
    // The count is worked out in 64 bits, so even the lowest 32-bit value can be negated. The loop
    // ends early when no saves are left.
    for (int64_t k = n < 0 ? -n : int64_t(saved_.size()) - n; k > 0 && !saved_.empty(); --k)
        restoreDc();
}

void MetafileDrawing::store(uint32_t index, GdiObject object)
{
    if (index < objects_.size())
        objects_[index] = std::move(object);
}

// WMF records refer to objects by the slot they happened to get, so the lowest free slot must be
// taken: after slot 1 is removed, the next object created becomes number 1. With no slot free the
// object is dropped.
void MetafileDrawing::storeFree(GdiObject object)
{
    for (auto &slot : objects_)
        if (std::holds_alternative<std::monostate>(slot)) {
            slot = std::move(object);
            return;
        }
}

// Copies the object into dc_, so removing its slot afterwards does not change what is selected. An
// empty slot or an index outside the table selects nothing.
void MetafileDrawing::select(uint32_t index)
{
    const GdiObject *o = nullptr;
    GdiObject stock;
    if (index & kStockObject) {
        stock = stockObject(index & ~kStockObject);
        o = &stock;
    } else if (index < objects_.size()) {
        o = &objects_[index];
    }
    if (!o)
        return;
    if (const auto *p = std::get_if<Pen>(o))
        dc_.pen = *p;
    else if (const auto *b = std::get_if<Brush>(o))
        dc_.brush = *b;
    else if (const auto *f = std::get_if<CanvasFont>(o))
        dc_.font = *f;
}

void MetafileDrawing::remove(uint32_t index)
{
    if (index < objects_.size())
        objects_[index] = std::monostate{};
}

CanvasFont MetafileDrawing::font(ByteReader &in, bool wide) const
{
    // The fields are read in the order they are stored, and the unused ones must still be read to
    // keep the later ones in place.
    const auto field = [&in, wide] { return wide ? in.i32le() : int32_t(in.i16le()); };
    const int height = field();
    field(); // width
    const int escapement = field();
    field(); // orientation
    const int weight = field();
    const auto flags = in.bytes<4>(); // italic, underline, strike-out, character set
    in.skip(4);                        // precisions, quality, pitch and family
    CanvasFont f;
    // A WMF's extent is already in scale() through the frame; an EMF's window-to-viewport ratio is
    // not and is added here. A height of -200 with extents 1000 to 500 and a scale of 0.5 gives 50
    // pixels.
    const double ratio = emf_ && dc_.mapMode != MM_TEXT ? std::abs(dc_.vpExt.height() / (dc_.winExt.height() ? dc_.winExt.height() : 1)) : 1;
    // Heights beyond any page are cut to one: text is measured at the size asked for.
    f.height = std::clamp(roundToInt(std::abs(double(height) * scale().y() * ratio)), 1, kMaxFontPixels);
    f.orientation = escapement % 3600;
    f.style = (weight >= kBoldWeight ? fsBold : 0) | (flags[0] ? fsItalic : 0) | (flags[1] ? fsUnderline : 0) | (flags[2] ? fsStrikeOut : 0);
    f.charset = flags[3];
    f.name = faceName(in, wide);
    return f;
}

void MetafileDrawing::moveTo(double x, double y)
{
    const QPoint p = map(x, y);
    canvas_.moveTo(p.x(), p.y());
}

void MetafileDrawing::lineTo(double x, double y)
{
    applyState();
    const QPoint p = map(x, y);
    canvas_.lineTo(p.x(), p.y());
}

void MetafileDrawing::rectangle(const LogicalRect &r)
{
    applyState();
    canvas_.rectangle(mapRect(r));
}

void MetafileDrawing::ellipse(const LogicalRect &r)
{
    applyState();
    canvas_.ellipse(mapRect(r));
}

void MetafileDrawing::roundRect(const LogicalRect &r, double cornerWidth, double cornerHeight)
{
    applyState();
    canvas_.roundRect(mapRect(r), mapLength(cornerWidth), mapLength(cornerHeight));
}

void MetafileDrawing::setPixel(double x, double y, uint32_t rgb)
{
    const QPoint p = map(x, y);
    canvas_.setPixel(p.x(), p.y(), Color(rgb & 0xFFFFFF));
}

void MetafileDrawing::fillRect(const LogicalRect &r)
{
    applyState();
    canvas_.fillRect(mapRect(r));
}

void MetafileDrawing::poly(ByteReader &points, uint32_t count, bool small, bool polygon)
{
    // One check for all the points before any is mapped.
    points.need(size_t(count) * (small ? 4 : 8));
    QPolygon p;
    // Space is reserved only after the size check, so a count larger than the record holds cannot
    // ask for huge memory.
    p.reserve(qsizetype(count));
    for (uint32_t k = 0; k < count; ++k) {
        const double x = small ? points.i16le() : points.i32le();
        const double y = small ? points.i16le() : points.i32le();
        p.append(map(x, y));
    }
    applyState();
    if (polygon)
        canvas_.polygon(p);
    else
        canvas_.polyline(p);
}

void MetafileDrawing::polyPolygon(ByteReader &counts, uint32_t polys, int countSize)
{
    // Two readers move over the same record: one through the counts, the other through the points
    // behind them. With two 4-byte counts of 3 and 4, the points start 8 bytes on, and the second
    // polygon 12 bytes after that.
    ByteReader points = counts;
    points.skip(size_t(polys) * size_t(countSize));
    applyState();
    for (uint32_t k = 0; k < polys; ++k) {
        const uint32_t n = countSize == 4 ? counts.u32le() : counts.u16le();
        poly(points, n, true, true);
    }
}

// Each advance is cut to kMaxPenPixels, so a line of kMaxTextChars characters adds up to at most
// 134217728, which fits in an integer.
std::vector<int> MetafileDrawing::advances(ByteReader &dx, int count, bool wide) const
{
    dx.need(size_t(count) * (wide ? 4 : 2));
    std::vector<int> out;
    out.reserve(size_t(count));
    for (int k = 0; k < count; ++k)
        out.push_back(std::min(mapLength(wide ? dx.i32le() : dx.i16le()), kMaxPenPixels));
    return out;
}

void MetafileDrawing::text(double x, double y, const QString &s, const std::vector<int> &dx, int options, const LogicalRect *box)
{
    CanvasFont f = dc_.font;
    f.color = dc_.textColor;
    // The font has to be set before the width, ascent and cell height below are asked for, as they
    // are measured with it.
    canvas_.setFont(f);
    canvas_.setBkMode(dc_.bkMode);
    canvas_.setBkColor(dc_.bkColor);
    const QPoint p = map(x, y);
    double left = p.x();
    double top = p.y();
    double width = 0;
    if (!dx.empty())
        for (int d : dx)
            width += d;
    else
        width = canvas_.textWidth(s);
    // Centring (6) contains the bit for right alignment (2), so it is tested first; baseline (24)
    // and bottom (8) work the same way below. Centred text 101 pixels wide moves left by 50.
    if ((dc_.textAlign & 6) == 6)
        left -= std::trunc(width / 2);
    else if (dc_.textAlign & 2)
        left -= width;
    if ((dc_.textAlign & 24) == 24)
        top -= canvas_.fontAscent();
    else if (dc_.textAlign & 8)
        top -= canvas_.fontCellHeight();
    canvas_.extTextOut(clampToInt(left), clampToInt(top), options, box ? mapRect(*box) : Rect(), s, dx);
}

void MetafileDrawing::image(const ByteReader &record, int64_t recordBase, const RecordBitmap &bitmap, const LogicalRect &dest, bool alpha)
{
    // Offsets before recordBase or negative sizes would turn into huge numbers in the casts below,
    // so such a bitmap is not drawn. With a recordBase of 8, an offset of 88 is byte 80 of the
    // reader.
    if (bitmap.cbBmi <= 0 || bitmap.cbBits < 0 || bitmap.offBmi < recordBase || bitmap.offBits < recordBase)
        return;
    const ByteReader bmi = record.slice(size_t(bitmap.offBmi - recordBase), size_t(bitmap.cbBmi));
    const ByteReader bits = record.slice(size_t(bitmap.offBits - recordBase), size_t(bitmap.cbBits));
    // The header and the pixels may lie apart in the record; they are joined because readDib takes
    // one block and the length of its header part.
    QByteArray dib(reinterpret_cast<const char *>(bmi.all().data()), qsizetype(bmi.size()));
    dib.append(reinterpret_cast<const char *>(bits.all().data()), qsizetype(bits.size()));
    drawDib(dib, int(bmi.size()), mapRect(dest), alpha);
}

void MetafileDrawing::packedDib(std::span<const uint8_t> bytes, const LogicalRect &dest)
{
    if (bytes.size() < kMinDibHeader)
        return;
    const ByteReader dib(bytes);
    const uint32_t header = dib.slice(0, 4).u32le();
    const int bpp = dib.slice(kDibBitCountAt, 2).i16le();
    const bool full = header >= kMinDibHeader;
    const uint32_t used = full ? dib.slice(kDibColorsUsedAt, 4).u32le() : 0;
    // Up to 8 bits per pixel there is a colour table, and a stored count of zero means a full one:
    // 256 entries at 8 bits.
    const int colors = bpp >= 0 && bpp <= 8 ? int(used ? std::min<uint32_t>(used, 256) : (1u << bpp)) : 0;
    const uint32_t compression = full ? dib.slice(kDibCompressionAt, 4).u32le() : 0;
    // The pixels follow the header, four bytes per colour and, for bit fields, three 4-byte masks.
    // A 40-byte header with 256 colours puts them at 1064. If that lies past the end of the data,
    // the pixel size comes out negative and image draws nothing.
    const int64_t offBits = int64_t(std::min<uint32_t>(header, 1 << 20)) + colors * 4 + (compression == kBitfields ? 12 : 0);
    image(dib, 0, RecordBitmap{0, offBits, offBits, int64_t(bytes.size()) - offBits}, dest, false);
}

void MetafileDrawing::drawDib(const QByteArray &dib, int headerSize, const Rect &dest, bool alpha)
{
    DibResult r = readDib(reinterpret_cast<const uint8_t *>(dib.constData()), size_t(dib.size()), size_t(headerSize), false);
    QImage img = r.image;
    if (alpha && img.format() == QImage::Format_ARGB32)
        img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    else
        img = img.convertToFormat(QImage::Format_RGB32);
    canvas_.stretchDraw(dest, img);
}

} // namespace tarmin::report
