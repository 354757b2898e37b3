#include "report/pictures/metafile.h"

#include "common/bytes.h"
#include "common/exception.h"
#include "common/rounding.h"
#include "report/canvas/fontmetrics.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <variant>

namespace tarmin::report {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kEmfHeaderSize = 108;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr uint32_t kStockObject = 0x80000000u;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr int kMaxFontPixels = 4096;
constexpr int kMaxPenPixels = 4096;
constexpr int kMaxTextChars = 32768;
// Played coordinates stay within this distance of the origin, so that sizes and widths made
// from them fit in an integer.
constexpr double kMaxCoordinate = 1 << 26;

[[noreturn]] void invalidMetafile() { raiseInvalidGraphic(QStringLiteral("Metafile is not valid")); }

int32_t i32(const QByteArray &b, int at) { return at + 4 <= b.size() ? int32_t(getLe32(reinterpret_cast<const uint8_t *>(b.constData()) + at)) : 0; }
uint32_t u32(const QByteArray &b, int at) { return uint32_t(i32(b, at)); }
int16_t i16(const QByteArray &b, int at) { return at + 2 <= b.size() ? int16_t(getLe16(reinterpret_cast<const uint8_t *>(b.constData()) + at)) : 0; }

// WMF functions the player knows.
enum WmfFunction : uint16_t {
    META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
    META_SETSTRETCHBLTMODE = 0x0107, META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0, META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E, META_LINETO = 0x0213,
    META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C, META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43
};

enum MapMode { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };

using GdiObject = std::variant<std::monostate, Pen, Brush, CanvasFont>;

struct DcState {
    int mapMode = MM_TEXT;
    QPointF winOrg, vpOrg;
    QSizeF winExt{1, 1}, vpExt{1, 1};
    bool winExtSet = false;
    Pen pen;
    Brush brush;
    CanvasFont font;
    Color textColor = clBlack;
    Color bkColor = clWhite;
    BkMode bkMode = BkMode::Opaque;
    uint32_t textAlign = 0;
};

Pen penFrom(uint32_t style, int width, Color color)
{
    Pen p;
    p.color = color & 0xFFFFFF;
    p.width = width;
    p.geometric = (style & 0x10000) != 0;
    switch (style & 0x0F) {
    case 1:
        p.style = PenStyle::Dash;
        break;
    case 2:
        p.style = PenStyle::Dot;
        break;
    case 3:
        p.style = PenStyle::DashDot;
        break;
    case 4:
        p.style = PenStyle::DashDotDot;
        break;
    case 5:
        p.style = PenStyle::Clear;
        break;
    case 6:
        p.style = PenStyle::InsideFrame;
        break;
    default:
        p.style = PenStyle::Solid;
        break;
    }
    return p;
}

Brush brushFrom(uint32_t style, Color color, uint32_t hatch)
{
    Brush b;
    b.color = color & 0xFFFFFF;
    if (style == 1)
        b.style = BrushStyle::Clear;
    else if (style == 2) {
        static const BrushStyle hatches[] = {BrushStyle::Horizontal, BrushStyle::Vertical, BrushStyle::FDiagonal,
                                             BrushStyle::BDiagonal, BrushStyle::Cross, BrushStyle::DiagCross};
        b.style = hatch < 6 ? hatches[hatch] : BrushStyle::Solid;
    } else
        b.style = BrushStyle::Solid;
    return b;
}

GdiObject stockObject(uint32_t index)
{
    switch (index) {
    case 0:
        return brushFrom(0, clWhite, 0);
    case 1:
        return brushFrom(0, 0xC0C0C0, 0);
    case 2:
        return brushFrom(0, 0x808080, 0);
    case 3:
        return brushFrom(0, 0x404040, 0);
    case 4:
        return brushFrom(0, clBlack, 0);
    case 5:
        return brushFrom(1, clWhite, 0);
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

// The player: keeps the device-context state of the records and maps their logical
// coordinates onto the destination rectangle.
class Player {
public:
    Player(Canvas &canvas, const Rect &dest, bool emf) : canvas_(canvas), dest_(dest), emf_(emf)
    {
        savedPen_ = canvas.pen();
        savedBrush_ = canvas.brush();
        savedFont_ = canvas.font();
        savedBkMode_ = canvas.bkMode();
        savedBkColor_ = canvas.bkColor();
        // Clipping set by the records ends with the picture.
        canvas.saveClip();
    }
    ~Player()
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
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    // The picture's own extent in device units: EMF frame, or WMF bounding box.
    void setFrame(const QRectF &frame) { frame_ = frame; }
    void setObjectCount(size_t n) { objects_.assign(std::min<size_t>(n, kMaxMetafileHandles), std::monostate{}); }

    void playEmf(const MetafileRecord &r);
    void playWmf(const MetafileRecord &r);

private:
    QPointF toDevice(QPointF l) const
    {
        const DcState &d = dc_;
        QPointF p = l - d.winOrg;
        switch (d.mapMode) {
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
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
    QPointF scale() const
    {
        const double fw = frame_.width() ? frame_.width() : 1;
        const double fh = frame_.height() ? frame_.height() : 1;
        return QPointF(dest_.width() / fw, dest_.height() / fh);
    }
    QPoint map(double x, double y) const
    {
        QPointF d = toDevice(QPointF(x, y));
        if (!emf_ && dc_.winExtSet)
            d = QPointF(x, y) - dc_.winOrg;
        const QPointF s = scale();
        // Coordinates from the file may be anything: the sums are made in doubles and kept
        // inside the integers at the end.
        const auto coordinate = [](double v) { return roundToInt(std::clamp(v, -kMaxCoordinate, kMaxCoordinate)); };
        return QPoint(coordinate(dest_.left + (d.x() - frame_.left()) * s.x()), coordinate(dest_.top + (d.y() - frame_.top()) * s.y()));
    }
    Rect mapRect(double l, double t, double r, double b) const
    {
        const QPoint a = map(l, t);
        const QPoint c = map(r, b);
        return Rect{std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::max(a.x(), c.x()), std::max(a.y(), c.y())};
    }
    int mapLength(double v) const
    {
        const QPoint a = map(0, 0);
        const QPoint b = map(v, 0);
        return clampToInt(std::abs(double(b.x()) - a.x()));
    }
    void applyState()
    {
        Pen p = dc_.pen;
        p.width = p.width <= 1 && !p.geometric ? 1 : std::clamp(mapLength(p.width), 1, kMaxPenPixels);
        canvas_.setPen(p);
        canvas_.setBrush(dc_.brush);
        canvas_.setBkMode(dc_.bkMode);
        canvas_.setBkColor(dc_.bkColor);
    }
    void setWindowExtent(double cx, double cy)
    {
        dc_.winExt = QSizeF(cx, cy);
        dc_.winExtSet = true;
        if (!emf_) {
            frame_ = QRectF(0, 0, cx, cy);
        }
    }
    void saveDc()
    {
        if (saved_.size() >= size_t(kMaxMetafileHandles))
            return;
        canvas_.saveClip();
        ++openSaves_;
        saved_.push_back(dc_);
    }
    void restoreDc()
    {
        if (saved_.empty())
            return;
        canvas_.restoreClip();
        --openSaves_;
        dc_ = saved_.back();
        saved_.pop_back();
    }
    void store(uint32_t index, GdiObject object)
    {
        if (index < objects_.size())
            objects_[index] = std::move(object);
    }
    void storeFree(GdiObject object)
    {
        for (auto &slot : objects_)
            if (std::holds_alternative<std::monostate>(slot)) {
                slot = std::move(object);
                return;
            }
    }
    void select(uint32_t index)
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
    void remove(uint32_t index)
    {
        if (index < objects_.size())
            objects_[index] = std::monostate{};
    }
    CanvasFont fontFrom(const QByteArray &b, int at, bool wide) const
    {
        CanvasFont f;
        const int height = wide ? i32(b, at) : i16(b, at);
        const int weight = wide ? i32(b, at + 16) : i16(b, at + 8);
        const int o = wide ? at + 20 : at + 10;
        const double ratio = emf_ && dc_.mapMode != MM_TEXT ? std::abs(dc_.vpExt.height() / (dc_.winExt.height() ? dc_.winExt.height() : 1)) : 1;
        // Heights beyond any page are cut to one: text is measured at the size asked for.
        f.height = std::clamp(roundToInt(std::abs(double(height) * scale().y() * ratio)), 1, kMaxFontPixels);
        f.orientation = int((wide ? int64_t(i32(b, at + 8)) : int64_t(i16(b, at + 4))) % 3600);
        auto byteAt = [&b](int i) { return i < b.size() ? uint8_t(b[i]) : uint8_t(0); };
        f.style = (weight >= 600 ? fsBold : 0) | (byteAt(o) ? fsItalic : 0) | (byteAt(o + 1) ? fsUnderline : 0) | (byteAt(o + 2) ? fsStrikeOut : 0);
        f.charset = byteAt(o + 3);
        const int nameAt = o + 8;
        if (wide) {
            QString name;
            for (int k = 0; k < 32 && nameAt + 2 * k + 1 < b.size(); ++k) {
                const char16_t c = char16_t(getLe16(reinterpret_cast<const uint8_t *>(b.constData()) + nameAt + 2 * k));
                if (!c)
                    break;
                name.append(QChar(c));
            }
            f.name = name;
        } else {
            f.name = QString::fromLatin1(b.mid(nameAt, 32).constData());
        }
        return f;
    }
    void text(int x, int y, const QString &s, const std::vector<int> &dx, int options, const Rect &box)
    {
        CanvasFont f = dc_.font;
        f.color = dc_.textColor;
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
        if ((dc_.textAlign & 6) == 6)
            left -= std::trunc(width / 2);
        else if (dc_.textAlign & 2)
            left -= width;
        if ((dc_.textAlign & 24) == 24)
            top -= canvas_.fontAscent();
        else if (dc_.textAlign & 8)
            top -= canvas_.fontCellHeight();
        canvas_.extTextOut(clampToInt(left), clampToInt(top), options, box, s, dx);
    }
    void points(const QByteArray &b, int at, int count, bool small, QPolygon &out) const
    {
        for (int k = 0; k < count; ++k) {
            if (small)
                out.append(map(i16(b, at + 4 * k), i16(b, at + 4 * k + 2)));
            else
                out.append(map(i32(b, at + 8 * k), i32(b, at + 8 * k + 4)));
        }
    }
    // A polygon or polyline of `count` points at `at`, bounds-checked.
    void poly(const QByteArray &b, int at, int64_t count, bool small, bool polygon)
    {
        if (count < 0 || at + count * (small ? 4 : 8) > b.size())
            return;
        QPolygon p;
        points(b, at, int(count), small, p);
        applyState();
        if (polygon)
            canvas_.polygon(p);
        else
            canvas_.polyline(p);
    }
    // Polygons whose 16-bit point counts are `countSize` bytes each from `countsAt`, their
    // 16-bit points following the counts.
    void polyPolygon(const QByteArray &b, int countsAt, int64_t polys, int countSize)
    {
        if (polys < 0 || countsAt + polys * countSize > b.size())
            return;
        int64_t at = countsAt + polys * countSize;
        for (int k = 0; k < polys; ++k) {
            const int64_t n = countSize == 4 ? i32(b, countsAt + 4 * k) : i16(b, countsAt + 2 * k);
            if (n < 0 || at + n * 4 > b.size())
                return;
            poly(b, int(at), n, true, true);
            at += n * 4;
        }
    }
    void moveTo(double x, double y)
    {
        const QPoint p = map(x, y);
        canvas_.moveTo(p.x(), p.y());
    }
    void lineTo(double x, double y)
    {
        applyState();
        const QPoint p = map(x, y);
        canvas_.lineTo(p.x(), p.y());
    }
    // A packed DIB (header, colours, pixels) at `at` of a WMF record.
    void packedDib(const QByteArray &b, int at, const Rect &dest)
    {
        const QByteArray dib = b.mid(at);
        if (dib.size() < 40)
            return;
        const uint32_t header = getLe32(reinterpret_cast<const uint8_t *>(dib.constData()));
        const int bpp = i16(dib, 14);
        const uint32_t used = header >= 40 ? u32(dib, 32) : 0;
        const int colors = bpp <= 8 ? int(used ? std::min<uint32_t>(used, 256) : (1u << bpp)) : 0;
        const int compression = header >= 40 ? i32(dib, 16) : 0;
        const int offBits = int(std::min<uint32_t>(header, 1 << 20)) + colors * 4 + (compression == 3 ? 12 : 0);
        image(dib, 0, 0, offBits, offBits, int(dib.size()) - offBits, dest, false);
    }
    void image(const QByteArray &params, int recordBase, int offBmi, int cbBmi, int offBits, int cbBits, const Rect &dest, bool alpha)
    {
        if (cbBmi <= 0 || offBmi < recordBase || offBits < recordBase)
            return;
        const QByteArray bmi = params.mid(offBmi - recordBase, cbBmi);
        const QByteArray bits = params.mid(offBits - recordBase, cbBits);
        if (bmi.size() != cbBmi || bits.size() != cbBits)
            return;
        QByteArray dib = bmi + bits;
        DibResult r = readDib(reinterpret_cast<const uint8_t *>(dib.constData()), size_t(dib.size()), size_t(bmi.size()), false);
        QImage img = r.image;
        if (alpha && img.format() == QImage::Format_ARGB32)
            img.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        else
            img = img.convertToFormat(QImage::Format_RGB32);
        canvas_.stretchDraw(dest, img);
    }

    Canvas &canvas_;
    Rect dest_;
    bool emf_;
    QRectF frame_{0, 0, 1, 1};
    DcState dc_;
    std::vector<DcState> saved_;
    int openSaves_ = 0;
    std::vector<GdiObject> objects_;
    Pen savedPen_;
    Brush savedBrush_;
    CanvasFont savedFont_;
    BkMode savedBkMode_;
    Color savedBkColor_;
};

void Player::playEmf(const MetafileRecord &r)
{
    const QByteArray &b = r.params;
    switch (r.type) {
    case EMR_SETWINDOWEXTEX:
        setWindowExtent(i32(b, 0), i32(b, 4));
        break;
    case EMR_SETWINDOWORGEX:
        dc_.winOrg = QPointF(i32(b, 0), i32(b, 4));
        break;
    case EMR_SETVIEWPORTEXTEX:
        dc_.vpExt = QSizeF(i32(b, 0), i32(b, 4));
        break;
    case EMR_SETVIEWPORTORGEX:
        dc_.vpOrg = QPointF(i32(b, 0), i32(b, 4));
        break;
    case EMR_SETMAPMODE:
        dc_.mapMode = i32(b, 0);
        break;
    case EMR_SETBKMODE:
        dc_.bkMode = i32(b, 0) == 1 ? BkMode::Transparent : BkMode::Opaque;
        break;
    case EMR_SETSTRETCHBLTMODE:
        canvas_.setStretchMode(i32(b, 0) == 4 ? StretchMode::Halftone : i32(b, 0) == 1 ? StretchMode::BlackOnWhite : StretchMode::ColorOnColor);
        break;
    case EMR_SETTEXTALIGN:
        dc_.textAlign = u32(b, 0);
        break;
    case EMR_SETTEXTCOLOR:
        dc_.textColor = Color(u32(b, 0) & 0xFFFFFF);
        break;
    case EMR_SETBKCOLOR:
        dc_.bkColor = Color(u32(b, 0) & 0xFFFFFF);
        break;
    case EMR_MOVETOEX:
        moveTo(i32(b, 0), i32(b, 4));
        break;
    case EMR_LINETO:
        lineTo(i32(b, 0), i32(b, 4));
        break;
    case EMR_INTERSECTCLIPRECT:
        canvas_.intersectClipRect(mapRect(i32(b, 0), i32(b, 4), i32(b, 8), i32(b, 12)));
        break;
    case EMR_SAVEDC:
        saveDc();
        break;
    case EMR_RESTOREDC: {
        const int64_t n = i32(b, 0);
        for (int64_t k = n < 0 ? -n : int64_t(saved_.size()) - n; k > 0 && !saved_.empty(); --k)
            restoreDc();
        break;
    }
    case EMR_SELECTOBJECT:
        select(u32(b, 0));
        break;
    case EMR_DELETEOBJECT:
        remove(u32(b, 0));
        break;
    case EMR_CREATEPEN:
        store(u32(b, 0), penFrom(u32(b, 4), i32(b, 8), Color(u32(b, 16))));
        break;
    case EMR_EXTCREATEPEN:
        store(u32(b, 0), penFrom(u32(b, 20), i32(b, 24), Color(u32(b, 32))));
        break;
    case EMR_CREATEBRUSHINDIRECT:
        store(u32(b, 0), brushFrom(u32(b, 4), Color(u32(b, 8)), u32(b, 12)));
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        store(u32(b, 0), fontFrom(b, 4, true));
        break;
    case EMR_RECTANGLE:
        applyState();
        canvas_.rectangle(mapRect(i32(b, 0), i32(b, 4), i32(b, 8), i32(b, 12)));
        break;
    case EMR_ELLIPSE:
        applyState();
        canvas_.ellipse(mapRect(i32(b, 0), i32(b, 4), i32(b, 8), i32(b, 12)));
        break;
    case EMR_ROUNDRECT:
        applyState();
        canvas_.roundRect(mapRect(i32(b, 0), i32(b, 4), i32(b, 8), i32(b, 12)), mapLength(i32(b, 16)), mapLength(i32(b, 20)));
        break;
    case EMR_SETPIXELV: {
        const QPoint p = map(i32(b, 0), i32(b, 4));
        canvas_.setPixel(p.x(), p.y(), Color(u32(b, 8) & 0xFFFFFF));
        break;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYGON16:
    case EMR_POLYLINE16: {
        const bool small = r.type == EMR_POLYGON16 || r.type == EMR_POLYLINE16;
        poly(b, 20, i32(b, 16), small, r.type == EMR_POLYGON || r.type == EMR_POLYGON16);
        break;
    }
    case EMR_POLYPOLYGON16:
        applyState();
        polyPolygon(b, 24, i32(b, 16), 4);
        break;
    case EMR_EXTTEXTOUTW: {
        const int x = i32(b, 28);
        const int y = i32(b, 32);
        // Texts are cut at kMaxTextChars and advances at kMaxPenPixels, so that a line's width
        // stays an integer.
        const int chars = std::min(i32(b, 36), kMaxTextChars);
        const int64_t offString = int64_t(i32(b, 40)) - 8;
        const int options = i32(b, 44);
        const int64_t offDx = int64_t(i32(b, 64)) - 8;
        if (chars < 0 || offString < 0 || offString + int64_t(chars) * 2 > b.size())
            break;
        QString s;
        for (int k = 0; k < chars; ++k)
            s.append(QChar(char16_t(getLe16(reinterpret_cast<const uint8_t *>(b.constData()) + offString + 2 * k))));
        std::vector<int> dx;
        if (offDx > 0 && offDx + int64_t(chars) * 4 <= b.size())
            for (int k = 0; k < chars; ++k)
                dx.push_back(std::min(mapLength(i32(b, offDx + 4 * k)), kMaxPenPixels));
        const Rect box = mapRect(i32(b, 48), i32(b, 52), i32(b, 56), i32(b, 60));
        text(x, y, s, dx, options & (etoOpaque | etoClipped), box);
        break;
    }
    case EMR_STRETCHDIBITS: {
        const Rect dest = mapRect(i32(b, 16), i32(b, 20), double(i32(b, 16)) + i32(b, 64), double(i32(b, 20)) + i32(b, 68));
        image(b, 8, i32(b, 40), i32(b, 44), i32(b, 48), i32(b, 52), dest, false);
        break;
    }
    case EMR_ALPHABLEND: {
        const Rect dest = mapRect(i32(b, 16), i32(b, 20), double(i32(b, 16)) + i32(b, 24), double(i32(b, 20)) + i32(b, 28));
        image(b, 8, i32(b, 76), i32(b, 80), i32(b, 84), i32(b, 88), dest, true);
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        const Rect dest = mapRect(i32(b, 16), i32(b, 20), double(i32(b, 16)) + i32(b, 24), double(i32(b, 20)) + i32(b, 28));
        const int cbBmi = i32(b, 80);
        if (cbBmi == 0 && u32(b, 32) == kPatCopy) {
            applyState();
            canvas_.fillRect(dest);
        } else {
            image(b, 8, i32(b, 76), cbBmi, i32(b, 84), i32(b, 88), dest, false);
        }
        break;
    }
    default:
        break;
    }
}

void Player::playWmf(const MetafileRecord &r)
{
    const QByteArray &b = r.params;
    switch (r.type) {
    case META_SETWINDOWORG:
        dc_.winOrg = QPointF(i16(b, 2), i16(b, 0));
        break;
    case META_SETWINDOWEXT:
        setWindowExtent(i16(b, 2), i16(b, 0));
        break;
    case META_SETMAPMODE:
        dc_.mapMode = i16(b, 0);
        break;
    case META_SETBKMODE:
        dc_.bkMode = i16(b, 0) == 1 ? BkMode::Transparent : BkMode::Opaque;
        break;
    case META_SETTEXTALIGN:
        dc_.textAlign = uint16_t(i16(b, 0));
        break;
    case META_SETTEXTCOLOR:
        dc_.textColor = Color(u32(b, 0) & 0xFFFFFF);
        break;
    case META_SETBKCOLOR:
        dc_.bkColor = Color(u32(b, 0) & 0xFFFFFF);
        break;
    case META_MOVETO:
        moveTo(i16(b, 2), i16(b, 0));
        break;
    case META_LINETO:
        lineTo(i16(b, 2), i16(b, 0));
        break;
    case META_SAVEDC:
        saveDc();
        break;
    case META_RESTOREDC:
        restoreDc();
        break;
    case META_INTERSECTCLIPRECT:
        canvas_.intersectClipRect(mapRect(i16(b, 6), i16(b, 4), i16(b, 2), i16(b, 0)));
        break;
    case META_SELECTOBJECT:
        select(uint16_t(i16(b, 0)));
        break;
    case META_DELETEOBJECT:
        remove(uint16_t(i16(b, 0)));
        break;
    case META_CREATEPENINDIRECT:
        storeFree(penFrom(uint16_t(i16(b, 0)), i16(b, 2), Color(u32(b, 6))));
        break;
    case META_CREATEBRUSHINDIRECT:
        storeFree(brushFrom(uint16_t(i16(b, 0)), Color(u32(b, 2)), uint16_t(i16(b, 6))));
        break;
    case META_CREATEFONTINDIRECT:
        storeFree(fontFrom(b, 0, false));
        break;
    case META_RECTANGLE:
        applyState();
        canvas_.rectangle(mapRect(i16(b, 6), i16(b, 4), i16(b, 2), i16(b, 0)));
        break;
    case META_ELLIPSE:
        applyState();
        canvas_.ellipse(mapRect(i16(b, 6), i16(b, 4), i16(b, 2), i16(b, 0)));
        break;
    case META_ROUNDRECT:
        applyState();
        canvas_.roundRect(mapRect(i16(b, 10), i16(b, 8), i16(b, 6), i16(b, 4)), mapLength(i16(b, 2)), mapLength(i16(b, 0)));
        break;
    case META_POLYGON:
    case META_POLYLINE:
        poly(b, 2, i16(b, 0), true, r.type == META_POLYGON);
        break;
    case META_POLYPOLYGON:
        applyState();
        polyPolygon(b, 2, i16(b, 0), 2);
        break;
    case META_TEXTOUT: {
        const int len = i16(b, 0);
        const int padded = (len + 1) & ~1;
        if (len < 0 || 2 + padded + 4 > b.size())
            break;
        const QString s = QString::fromLatin1(b.mid(2, len));
        text(i16(b, 2 + padded + 2), i16(b, 2 + padded), s, {}, 0, Rect());
        break;
    }
    case META_EXTTEXTOUT: {
        const int y = i16(b, 0);
        const int x = i16(b, 2);
        const int len = std::min<int>(i16(b, 4), kMaxTextChars);
        const int options = uint16_t(i16(b, 6));
        int at = 8;
        Rect box;
        if (options & (etoOpaque | etoClipped)) {
            box = mapRect(i16(b, 8), i16(b, 10), i16(b, 12), i16(b, 14));
            at += 8;
        }
        if (len < 0 || at + len > b.size())
            break;
        const QString s = QString::fromLatin1(b.mid(at, len));
        at += (len + 1) & ~1;
        std::vector<int> dx;
        if (at + int64_t(len) * 2 <= b.size())
            for (int k = 0; k < len; ++k)
                dx.push_back(std::min(mapLength(i16(b, at + 2 * k)), kMaxPenPixels));
        text(x, y, s, dx, options & (etoOpaque | etoClipped), box);
        break;
    }
    case META_STRETCHDIB:
        // rop(4) usage(2) srcH srcW srcY srcX destH destW destY destX, then the DIB.
        packedDib(b, 22, mapRect(i16(b, 20), i16(b, 18), i16(b, 20) + i16(b, 16), i16(b, 18) + i16(b, 14)));
        break;
    case META_DIBSTRETCHBLT:
        // rop(4) srcH srcW srcY srcX destH destW destY destX, then the DIB.
        packedDib(b, 20, mapRect(i16(b, 18), i16(b, 16), i16(b, 18) + i16(b, 14), i16(b, 16) + i16(b, 12)));
        break;
    default:
        break;
    }
}

// Walks the records of EMF bytes; false when a record's size is impossible.
bool walkEmf(const QByteArray &data, std::vector<MetafileRecord> *out)
{
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t n = size_t(data.size());
    size_t pos = 0;
    int count = 0;
    while (pos + 8 <= n) {
        const uint32_t type = getLe32(p + pos);
        const uint32_t size = getLe32(p + pos + 4);
        if (size < 8 || size % 4 != 0 || size > n - pos || ++count > kMaxMetafileRecords)
            return false;
        if (pos == 0 && type != EMR_HEADER)
            return false;
        if (out)
            out->push_back({type, data.mid(qsizetype(pos + 8), qsizetype(size - 8))});
        pos += size;
        if (type == EMR_EOF)
            return true;
    }
    return false;
}

bool walkWmf(const QByteArray &data, std::vector<MetafileRecord> *out)
{
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t n = size_t(data.size());
    size_t pos = kPlaceableSize;
    if (n < kPlaceableSize + kWmfHeaderSize)
        return false;
    const size_t headerWords = getLe16(p + pos + 2);
    if (headerWords != 9)
        return false;
    pos += kWmfHeaderSize;
    int count = 0;
    while (pos + 6 <= n) {
        const uint64_t words = getLe32(p + pos);
        const uint16_t function = getLe16(p + pos + 4);
        if (words < 3 || words * 2 > n - pos || ++count > kMaxMetafileRecords)
            return false;
        if (out)
            out->push_back({function, data.mid(qsizetype(pos + 6), qsizetype(words * 2 - 6))});
        pos += size_t(words * 2);
        if (function == META_EOF)
            return true;
    }
    return false;
}

} // namespace

const GraphicClass TMetafile::Class = {"TMetafile", nullptr, [] { return std::unique_ptr<TGraphic>(new TMetafile()); }};
const GraphicClass TqnvMetafile::Class = {"TqnvMetafile", &TMetafile::Class, [] { return std::unique_ptr<TGraphic>(new TqnvMetafile()); }};

TMetafile::TMetafile() = default;

void TMetafile::SetSize(int width, int height)
{
    checkPictureSize(width, height, QStringLiteral("Metafile"));
    width_ = width;
    height_ = height;
    Changed();
}

std::vector<MetafileRecord> TMetafile::Records() const
{
    std::vector<MetafileRecord> out;
    if (enhanced_)
        walkEmf(data_, &out);
    else
        walkWmf(data_, &out);
    return out;
}

void TMetafile::LoadFromBytes(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t n = size_t(bytes.size());
    if (n >= kEmfHeaderSize && getLe32(p) == EMR_HEADER && getLe32(p + 40) == kEmfSignature) {
        if (!walkEmf(bytes, nullptr))
            invalidMetafile();
        const int fl = int32_t(getLe32(p + 24));
        const int ft = int32_t(getLe32(p + 28));
        const int fr = int32_t(getLe32(p + 32));
        const int fb = int32_t(getLe32(p + 36));
        // The frame is in hundredths of a millimetre; the picture's size is the frame at 96
        // pixels per inch.
        const int64_t w = int64_t(fr) - fl;
        const int64_t h = int64_t(fb) - ft;
        if (w <= 0 || h <= 0)
            invalidMetafile();
        const int pw = mulDiv(int(std::min<int64_t>(w, INT_MAX)), 96, 2540);
        const int ph = mulDiv(int(std::min<int64_t>(h, INT_MAX)), 96, 2540);
        checkPictureSize(pw, ph, QStringLiteral("Metafile"));
        data_ = bytes;
        enhanced_ = true;
        width_ = pw;
        height_ = ph;
        Changed();
        return;
    }
    if (n >= kPlaceableSize && getLe32(p) == kPlaceableKey) {
        if (!walkWmf(bytes, nullptr))
            invalidMetafile();
        const int l = int16_t(getLe16(p + 6));
        const int t = int16_t(getLe16(p + 8));
        const int r = int16_t(getLe16(p + 10));
        const int b = int16_t(getLe16(p + 12));
        const int inch = getLe16(p + 14);
        if (r <= l || b <= t || inch == 0)
            invalidMetafile();
        const int pw = mulDiv(r - l, 96, inch);
        const int ph = mulDiv(b - t, 96, inch);
        checkPictureSize(pw, ph, QStringLiteral("Metafile"));
        data_ = bytes;
        enhanced_ = false;
        width_ = pw;
        height_ = ph;
        Changed();
        return;
    }
    invalidMetafile();
}

void TMetafile::SetRecorded(const QByteArray &emf, int width, int height)
{
    data_ = emf;
    enhanced_ = true;
    width_ = width;
    height_ = height;
    Changed();
}

void TMetafile::LoadFromStream(QIODevice &stream) { LoadFromBytes(stream.readAll()); }

void TMetafile::SaveToStream(QIODevice &stream) const { writeAll(stream, data_); }

void TMetafile::ReadData(QIODevice &stream) { LoadFromBytes(readCountedBytes(stream)); }

void TMetafile::WriteData(QIODevice &stream) const { writeCountedBytes(stream, data_); }

void TMetafile::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    const auto *m = dynamic_cast<const TMetafile *>(&source);
    if (!m)
        raiseCannotAssign(source);
    data_ = m->data_;
    width_ = m->width_;
    height_ = m->height_;
    enhanced_ = m->enhanced_;
    Changed();
}

void TMetafile::Draw(Canvas &canvas, const Rect &rect) const
{
    if (data_.isEmpty() || rect.isEmpty())
        return;
    const auto *p = reinterpret_cast<const uint8_t *>(data_.constData());
    std::vector<MetafileRecord> records = Records();
    Player player(canvas, rect, enhanced_);
    if (enhanced_) {
        // The frame in device pixels of the reference device the header names.
        const double devW = int32_t(getLe32(p + 72));
        const double devH = int32_t(getLe32(p + 76));
        const double mmW = int32_t(getLe32(p + 80));
        const double mmH = int32_t(getLe32(p + 84));
        const double kx = devW > 0 && mmW > 0 ? devW / (mmW * 100) : 96.0 / 2540;
        const double ky = devH > 0 && mmH > 0 ? devH / (mmH * 100) : 96.0 / 2540;
        const QRectF frame(int32_t(getLe32(p + 24)) * kx, int32_t(getLe32(p + 28)) * ky,
                           (double(int32_t(getLe32(p + 32))) - int32_t(getLe32(p + 24))) * kx,
                           (double(int32_t(getLe32(p + 36))) - int32_t(getLe32(p + 28))) * ky);
        player.setFrame(frame);
        player.setObjectCount(getLe16(p + 56));
        for (const MetafileRecord &r : records)
            player.playEmf(r);
    } else {
        const int l = int16_t(getLe16(p + 6));
        const int t = int16_t(getLe16(p + 8));
        const int r = int16_t(getLe16(p + 10));
        const int b = int16_t(getLe16(p + 12));
        player.setFrame(QRectF(l, t, r - l, b - t));
        player.setObjectCount(getLe16(p + kPlaceableSize + 10));
        for (const MetafileRecord &rec : records)
            player.playWmf(rec);
    }
}

// --- TMetafileCanvas -------------------------------------------------------------------------

namespace {

void put32(QByteArray &b, uint32_t v)
{
    uint8_t x[4];
    putLe32(x, v);
    b.append(reinterpret_cast<const char *>(x), 4);
}

void putRect(QByteArray &b, const Rect &r)
{
    put32(b, uint32_t(r.left));
    put32(b, uint32_t(r.top));
    put32(b, uint32_t(r.right));
    put32(b, uint32_t(r.bottom));
}

uint32_t penStyleCode(PenStyle s)
{
    switch (s) {
    case PenStyle::Dash:
        return 1;
    case PenStyle::Dot:
        return 2;
    case PenStyle::DashDot:
        return 3;
    case PenStyle::DashDotDot:
        return 4;
    case PenStyle::Clear:
        return 5;
    case PenStyle::InsideFrame:
        return 6;
    default:
        return 0;
    }
}

constexpr uint32_t kPenHandle = 1;
constexpr uint32_t kBrushHandle = 2;
constexpr uint32_t kFontHandle = 3;

} // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile &metafile) : metafile_(&metafile)
{
    QByteArray align;
    put32(align, 0);
    record(EMR_SETTEXTALIGN, align);
}

TMetafileCanvas::~TMetafileCanvas() { finish(); }

void TMetafileCanvas::include(const QRect &r) { bounds_ = bounds_.isNull() ? r : bounds_.united(r); }

void TMetafileCanvas::record(uint32_t type, const QByteArray &params)
{
    put32(body_, type);
    put32(body_, uint32_t(8 + params.size()));
    body_.append(params);
    ++records_;
}

void TMetafileCanvas::selectPen(const Pen &pen)
{
    if (havePen_ && pen.color == recordedPen_.color && pen.style == recordedPen_.style && pen.width == recordedPen_.width &&
        pen.geometric == recordedPen_.geometric)
        return;
    QByteArray b;
    put32(b, kStockObject | 7);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    put32(b, kPenHandle);
    if (havePen_)
        record(EMR_DELETEOBJECT, b);
    put32(b, penStyleCode(pen.style) | (pen.geometric ? 0x10000u : 0));
    put32(b, uint32_t(pen.width));
    put32(b, 0);
    put32(b, uint32_t(colorToRGB(pen.color)));
    record(EMR_CREATEPEN, b);
    b.clear();
    put32(b, kPenHandle);
    record(EMR_SELECTOBJECT, b);
    havePen_ = true;
    recordedPen_ = pen;
}

void TMetafileCanvas::selectBrush(const Brush &brush)
{
    if (haveBrush_ && brush.color == recordedBrush_.color && brush.style == recordedBrush_.style)
        return;
    QByteArray b;
    put32(b, kStockObject | 0);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    put32(b, kBrushHandle);
    if (haveBrush_)
        record(EMR_DELETEOBJECT, b);
    uint32_t style = 0;
    uint32_t hatch = 0;
    switch (brush.style) {
    case BrushStyle::Clear:
        style = 1;
        break;
    case BrushStyle::Horizontal:
    case BrushStyle::Vertical:
    case BrushStyle::FDiagonal:
    case BrushStyle::BDiagonal:
    case BrushStyle::Cross:
    case BrushStyle::DiagCross:
        style = 2;
        hatch = uint32_t(int(brush.style) - int(BrushStyle::Horizontal));
        break;
    default:
        break;
    }
    put32(b, style);
    put32(b, uint32_t(colorToRGB(brush.color)));
    put32(b, hatch);
    record(EMR_CREATEBRUSHINDIRECT, b);
    b.clear();
    put32(b, kBrushHandle);
    record(EMR_SELECTOBJECT, b);
    haveBrush_ = true;
    recordedBrush_ = brush;
}

void TMetafileCanvas::selectObjects(bool withBrush)
{
    selectPen(pen());
    if (withBrush)
        selectBrush(brush());
    QByteArray b;
    put32(b, bkMode() == BkMode::Transparent ? 1 : 2);
    record(EMR_SETBKMODE, b);
}

void TMetafileCanvas::saveClip() { record(EMR_SAVEDC, QByteArray()); }

void TMetafileCanvas::restoreClip()
{
    QByteArray b;
    put32(b, uint32_t(-1));
    record(EMR_RESTOREDC, b);
    // The device context comes back with the objects selected when it was saved.
    havePen_ = haveBrush_ = false;
}

void TMetafileCanvas::intersectClipRect(const Rect &r)
{
    QByteArray b;
    putRect(b, r);
    record(EMR_INTERSECTCLIPRECT, b);
}

void TMetafileCanvas::intersectClipPath(const QPainterPath &path) { intersectClipRect(Rect::fromQRect(path.boundingRect().toAlignedRect())); }

void TMetafileCanvas::fillRect(const Rect &r)
{
    selectBrush(brush());
    QByteArray b;
    putRect(b, r);
    put32(b, uint32_t(r.left));
    put32(b, uint32_t(r.top));
    put32(b, uint32_t(r.width()));
    put32(b, uint32_t(r.height()));
    put32(b, kPatCopy);
    for (int k = 0; k < 2 + 6 + 1 + 1 + 4; ++k) // source point, transform, colour, usage, four DIB fields
        put32(b, k == 2 || k == 5 ? 0x3F800000u : 0);
    record(EMR_BITBLT, b);
    include(r.toQRect());
}

void TMetafileCanvas::rectangle(const Rect &r)
{
    selectObjects(true);
    QByteArray b;
    putRect(b, r);
    record(EMR_RECTANGLE, b);
    include(r.toQRect());
}

void TMetafileCanvas::ellipse(const Rect &r)
{
    selectObjects(true);
    QByteArray b;
    putRect(b, r);
    record(EMR_ELLIPSE, b);
    include(r.toQRect());
}

void TMetafileCanvas::roundRect(const Rect &r, int cornerWidth, int cornerHeight)
{
    selectObjects(true);
    QByteArray b;
    putRect(b, r);
    put32(b, uint32_t(cornerWidth));
    put32(b, uint32_t(cornerHeight));
    record(EMR_ROUNDRECT, b);
    include(r.toQRect());
}

void TMetafileCanvas::polygon(const QPolygon &points)
{
    selectObjects(true);
    QByteArray b;
    const QRect br = points.boundingRect();
    putRect(b, Rect::fromQRect(br));
    put32(b, uint32_t(points.size()));
    for (const QPoint &p : points) {
        put32(b, uint32_t(p.x()));
        put32(b, uint32_t(p.y()));
    }
    record(EMR_POLYGON, b);
    include(br);
}

void TMetafileCanvas::polyline(const QPolygon &points)
{
    selectObjects(false);
    QByteArray b;
    const QRect br = points.boundingRect();
    putRect(b, Rect::fromQRect(br));
    put32(b, uint32_t(points.size()));
    for (const QPoint &p : points) {
        put32(b, uint32_t(p.x()));
        put32(b, uint32_t(p.y()));
    }
    record(EMR_POLYLINE, b);
    include(br);
}

void TMetafileCanvas::drawLine(QPoint from, QPoint to)
{
    selectObjects(false);
    QByteArray b;
    put32(b, uint32_t(from.x()));
    put32(b, uint32_t(from.y()));
    record(EMR_MOVETOEX, b);
    b.clear();
    put32(b, uint32_t(to.x()));
    put32(b, uint32_t(to.y()));
    record(EMR_LINETO, b);
    include(QRect(from, to).normalized());
}

void TMetafileCanvas::setPixel(int x, int y, Color c)
{
    QByteArray b;
    put32(b, uint32_t(x));
    put32(b, uint32_t(y));
    put32(b, uint32_t(colorToRGB(c)));
    record(EMR_SETPIXELV, b);
    include(QRect(x, y, 1, 1));
}

void TMetafileCanvas::stretchDraw(const Rect &dest, const QImage &image, const QRect &source)
{
    if (dest.isEmpty() || image.isNull())
        return;
    const QImage part = source.isNull() ? image : image.copy(source);
    const bool alpha = part.hasAlphaChannel();
    const QImage pixels = part.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const int w = pixels.width();
    const int h = pixels.height();
    QByteArray bmi;
    put32(bmi, 40);
    put32(bmi, uint32_t(w));
    put32(bmi, uint32_t(h));
    put32(bmi, 1 | 32u << 16);
    put32(bmi, 0);
    put32(bmi, uint32_t(w * h * 4));
    for (int k = 0; k < 4; ++k)
        put32(bmi, 0);
    QByteArray bits;
    bits.reserve(w * h * 4);
    for (int y = h - 1; y >= 0; --y)
        bits.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), w * 4);
    QByteArray b;
    putRect(b, dest);
    if (alpha) {
        constexpr int kFixed = 16 + 4 * 4 + 4 + 8 + 24 + 4 + 4 + 16 + 8 + 8; // up to the bitmap info
        put32(b, uint32_t(dest.left));
        put32(b, uint32_t(dest.top));
        put32(b, uint32_t(dest.width()));
        put32(b, uint32_t(dest.height()));
        put32(b, 0x01FF0000); // source-over, constant alpha 255, per-pixel alpha
        put32(b, 0);
        put32(b, 0);
        for (int k = 0; k < 6; ++k)
            put32(b, k == 0 || k == 3 ? 0x3F800000u : 0);
        put32(b, 0);
        put32(b, 0);
        put32(b, uint32_t(kFixed));
        put32(b, uint32_t(bmi.size()));
        put32(b, uint32_t(kFixed + bmi.size()));
        put32(b, uint32_t(bits.size()));
        put32(b, uint32_t(w));
        put32(b, uint32_t(h));
        b.append(bmi);
        b.append(bits);
        record(EMR_ALPHABLEND, b);
    } else {
        constexpr int kFixed = 8 + 16 + 4 * 4 + 4 * 2 + 4 * 4 + 4 * 2 + 4 * 2;
        put32(b, uint32_t(dest.left));
        put32(b, uint32_t(dest.top));
        put32(b, 0);
        put32(b, 0);
        put32(b, uint32_t(w));
        put32(b, uint32_t(h));
        put32(b, uint32_t(kFixed));
        put32(b, uint32_t(bmi.size()));
        put32(b, uint32_t(kFixed + bmi.size()));
        put32(b, uint32_t(bits.size()));
        put32(b, 0);          // RGB colours
        put32(b, 0x00CC0020); // SRCCOPY
        put32(b, uint32_t(dest.width()));
        put32(b, uint32_t(dest.height()));
        b.append(bmi);
        b.append(bits);
        record(EMR_STRETCHDIBITS, b);
    }
    include(dest.toQRect());
}

void TMetafileCanvas::extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx)
{
    const CanvasFont &f = font();
    QByteArray b;
    put32(b, kFontHandle);
    // LOGFONTW: the cell is given as a negative em height.
    put32(b, uint32_t(-f.height));
    put32(b, 0);
    put32(b, uint32_t(f.orientation));
    put32(b, uint32_t(f.orientation));
    put32(b, (f.style & fsBold) ? 700 : 400);
    b.append(char((f.style & fsItalic) ? 1 : 0));
    b.append(char((f.style & fsUnderline) ? 1 : 0));
    b.append(char((f.style & fsStrikeOut) ? 1 : 0));
    b.append(char(f.charset));
    put32(b, 0);
    for (int k = 0; k < 32; ++k) {
        const char16_t c = k < f.name.size() ? f.name[k].unicode() : 0;
        b.append(char(c & 0xFF));
        b.append(char(c >> 8));
    }
    record(EMR_EXTCREATEFONTINDIRECTW, b);
    b.clear();
    put32(b, kFontHandle);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    put32(b, uint32_t(colorToRGB(f.color)));
    record(EMR_SETTEXTCOLOR, b);
    b.clear();
    put32(b, bkMode() == BkMode::Transparent ? 1 : 2);
    record(EMR_SETBKMODE, b);
    b.clear();
    put32(b, uint32_t(colorToRGB(bkColor())));
    record(EMR_SETBKCOLOR, b);

    const int n = int(text.size());
    constexpr int kTextAt = 8 + 16 + 12 + 8 + 4 + 4 + 4 + 16 + 4; // record start to the string
    const int stringBytes = (n * 2 + 3) & ~3;
    b.clear();
    putRect(b, box);
    put32(b, 1); // GM_COMPATIBLE
    put32(b, 0x3F800000);
    put32(b, 0x3F800000);
    put32(b, uint32_t(x));
    put32(b, uint32_t(y));
    put32(b, uint32_t(n));
    put32(b, uint32_t(kTextAt));
    put32(b, uint32_t(options));
    putRect(b, box);
    put32(b, dx.empty() ? 0u : uint32_t(kTextAt + stringBytes));
    for (int k = 0; k < n; ++k) {
        b.append(char(text[k].unicode() & 0xFF));
        b.append(char(text[k].unicode() >> 8));
    }
    while (b.size() % 4)
        b.append('\0');
    for (int d : dx)
        put32(b, uint32_t(d));
    record(EMR_EXTTEXTOUTW, b);
    b.clear();
    put32(b, kStockObject | 13);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    put32(b, kFontHandle);
    record(EMR_DELETEOBJECT, b);
    include(QRect(x, y, std::max(1, n * f.height / 2), f.height));
}

void TMetafileCanvas::finish()
{
    if (finished_)
        return;
    finished_ = true;
    QByteArray eof;
    put32(eof, 0);
    put32(eof, 16);
    put32(eof, 20);
    record(EMR_EOF, eof);
    const int w = metafile_->Width() > 0 ? metafile_->Width() : std::max(1, bounds_.right() + 1);
    const int h = metafile_->Height() > 0 ? metafile_->Height() : std::max(1, bounds_.bottom() + 1);
    const QRect bounds = bounds_.isNull() ? QRect(0, 0, 1, 1) : bounds_;
    QByteArray head;
    put32(head, EMR_HEADER);
    put32(head, uint32_t(kEmfHeaderSize));
    put32(head, uint32_t(bounds.left()));
    put32(head, uint32_t(bounds.top()));
    put32(head, uint32_t(bounds.right()));
    put32(head, uint32_t(bounds.bottom()));
    // The frame: the picture's size in hundredths of a millimetre at 96 pixels per inch.
    put32(head, 0);
    put32(head, 0);
    put32(head, uint32_t(mulDiv(w, 2540, 96)));
    put32(head, uint32_t(mulDiv(h, 2540, 96)));
    put32(head, kEmfSignature);
    put32(head, 0x10000);
    put32(head, uint32_t(kEmfHeaderSize + body_.size()));
    put32(head, uint32_t(records_ + 1));
    put32(head, 4); // handles: the table slot 0 and pen, brush and font
    put32(head, 0);
    put32(head, 0);
    put32(head, 0);
    // Reference device: 960 x 960 pixels on 254 x 254 mm, i.e. 96 pixels per inch.
    put32(head, 960);
    put32(head, 960);
    put32(head, 254);
    put32(head, 254);
    put32(head, 0);
    put32(head, 0);
    put32(head, 0);
    put32(head, 254000);
    put32(head, 254000);
    metafile_->SetRecorded(head + body_, w, h);
}

} // namespace tarmin::report
