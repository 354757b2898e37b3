#pragma once
// What the EMF and WMF players have in common: the record layouts' constants and one table of
// drawing operations over a device-context state. Each player only decodes its records and
// calls these operations; the logical-to-device mapping, the object table and the canvas
// calls live here once.
#include "common/bytereader.h"
#include "report/pictures/metafile.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <utility>
#include <variant>
#include <vector>

namespace tarmin::report {

constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kEmfHeaderSize = 108;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
// The picture's frame in an EMF header, and its bounds in a placeable WMF's first header.
constexpr size_t kEmfFrameAt = 24;
constexpr size_t kPlaceableBoundsAt = 6;
// Object indexes with this bit name a stock object instead of a slot of the table.
constexpr uint32_t kStockObject = 0x80000000u;
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr int kMaxTextChars = 32768;
constexpr int kMaxPenPixels = 4096;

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

// Pen styles in the order of their codes in the records (the low four bits of a pen's style);
// the recorder writes the index a pen's style has here.
constexpr PenStyle kPenStyles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot,
                                   PenStyle::DashDotDot, PenStyle::Clear, PenStyle::InsideFrame};
constexpr uint32_t kGeometricPen = 0x10000;
constexpr uint32_t kSolidBrush = 0;
constexpr uint32_t kClearBrush = 1;
constexpr uint32_t kHatchedBrush = 2;
// Hatches in the order of their codes; they follow one another in BrushStyle too.
constexpr BrushStyle kHatches[] = {BrushStyle::Horizontal, BrushStyle::Vertical, BrushStyle::FDiagonal,
                                   BrushStyle::BDiagonal, BrushStyle::Cross, BrushStyle::DiagCross};

Pen penFrom(uint32_t style, int width, Color color);
Brush brushFrom(uint32_t style, Color color, uint32_t hatch);

using GdiObject = std::variant<std::monostate, Pen, Brush, CanvasFont>;

enum MapMode { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };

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

// A point and a rectangle in the logical coordinates of the records.
struct LogicalPoint {
    double x = 0, y = 0;
};

struct LogicalRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A bitmap a record carries: the places of its header and pixels, counted from `recordBase`.
struct RecordBitmap {
    int64_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
};

// The drawing operations both players call. It keeps the device-context state of the records,
// maps their logical coordinates onto the destination rectangle, and restores the canvas as it
// found it when it ends.
class MetafileDrawing {
public:
    MetafileDrawing(Canvas &canvas, const Rect &dest, bool emf);
    ~MetafileDrawing();
    MetafileDrawing(const MetafileDrawing &) = delete;
    MetafileDrawing &operator=(const MetafileDrawing &) = delete;

    // The picture's own extent in device units: EMF frame, or WMF bounding box.
    void setFrame(const QRectF &frame) { frame_ = frame; }
    void setObjectCount(size_t n);

    // Device-context state.
    void setMapMode(int mode) { dc_.mapMode = mode; }
    void setWindowExtent(double cx, double cy);
    void setWindowOrigin(double x, double y) { dc_.winOrg = QPointF(x, y); }
    void setViewportExtent(double cx, double cy) { dc_.vpExt = QSizeF(cx, cy); }
    void setViewportOrigin(double x, double y) { dc_.vpOrg = QPointF(x, y); }
    void setBkMode(int mode) { dc_.bkMode = mode == 1 ? BkMode::Transparent : BkMode::Opaque; }
    void setStretchMode(int mode);
    void setTextAlign(uint32_t align) { dc_.textAlign = align; }
    void setTextColor(uint32_t rgb) { dc_.textColor = Color(rgb & 0xFFFFFF); }
    void setBkColor(uint32_t rgb) { dc_.bkColor = Color(rgb & 0xFFFFFF); }
    void saveDc();
    void restoreDc();
    // EMF's restore: a negative count goes back that many saves, a positive one to that save.
    void restoreDcTo(int64_t n);
    void intersectClip(const LogicalRect &r) { canvas_.intersectClipRect(mapRect(r)); }
    // A document carried whole, painted by its kind's painter into the mapped rectangle.
    void embedded(EmbeddedDocumentPainter painter, const LogicalRect &dest, const QByteArray &document)
    {
        painter(canvas_, mapRect(dest), document);
    }

    // Objects: EMF names the slot, WMF takes the first free one.
    void store(uint32_t index, GdiObject object);
    void storeFree(GdiObject object);
    void select(uint32_t index);
    void remove(uint32_t index);
    // A LOGFONT at the reader's position: 32-bit fields and a UTF-16 name in EMF, 16-bit fields
    // and a Latin-1 name in WMF.
    CanvasFont font(ByteReader &logFont, bool wide) const;

    // Drawing.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void rectangle(const LogicalRect &r);
    void ellipse(const LogicalRect &r);
    void roundRect(const LogicalRect &r, double cornerWidth, double cornerHeight);
    void setPixel(double x, double y, uint32_t rgb);
    void fillRect(const LogicalRect &r);
    // `count` points, 16-bit ones when `small`, read from `points`.
    void poly(ByteReader &points, uint32_t count, bool small, bool polygon);
    // `polys` polygons of 16-bit points, their counts `countSize` bytes each, the points after.
    void polyPolygon(ByteReader &counts, uint32_t polys, int countSize);
    // Advances in logical units, each cut so that a line's width stays an integer.
    std::vector<int> advances(ByteReader &dx, int count, bool wide) const;
    void text(double x, double y, const QString &s, const std::vector<int> &dx, int options, const LogicalRect *box);
    // A bitmap whose header and pixels a record points at.
    void image(const ByteReader &record, int64_t recordBase, const RecordBitmap &bitmap, const LogicalRect &dest, bool alpha);
    // A packed DIB (header, colours, pixels) that fills the rest of a WMF record.
    void packedDib(std::span<const uint8_t> dib, const LogicalRect &dest);

private:
    QPointF toDevice(QPointF l) const;
    QPointF scale() const;
    QPoint map(double x, double y) const;
    Rect mapRect(const LogicalRect &r) const;
    int mapLength(double v) const;
    void applyState();
    void drawDib(const QByteArray &dib, int headerSize, const Rect &dest, bool alpha);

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

// The players' tables: a record whose one field is a point, or a rectangle, calls the
// operation its type stands beside.
using PointOperation = void (MetafileDrawing::*)(double, double);
using BoxOperation = void (MetafileDrawing::*)(const LogicalRect &);

template <class Operation, size_t N>
Operation operationFor(const std::pair<uint32_t, Operation> (&table)[N], uint32_t type)
{
    for (const auto &[t, op] : table)
        if (t == type)
            return op;
    return nullptr;
}

// Each player walks its records (false when a record's size is impossible) and plays them.
// A field that a record's size leaves out raises ReadPastEnd.
bool walkEmf(const QByteArray &data, std::vector<MetafileRecord> *out);
bool walkWmf(const QByteArray &data, std::vector<MetafileRecord> *out);
void playEmf(const QByteArray &data, Canvas &canvas, const Rect &rect);
void playWmf(const QByteArray &data, Canvas &canvas, const Rect &rect);

} // namespace tarmin::report
