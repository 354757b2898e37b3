/*
 * Paints the small graphics of reports with whole-pixel geometry: hatched areas, images with one
 * colour made transparent, arrows and chevrons, and works out the scale of a device. The shape
 * routines compute integer points from the given area and draw them under a guard that restores
 * the painter, so the caller's pen, brush and hints survive. SetCanvasBkMode, by contrast, leaves
 * its change on the painter.
 */
#include "report/base/drawing.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace tarmin::report {
namespace {

constexpr double kUnscaledPPI = 96;
// Scales are quotients of doubles, so they are compared with 1 within this margin.
constexpr double kScaleTolerance = 1e-4;

// The painter's state as it was, whatever a routine changes on the way.
struct PainterStateKept {
    QPainter &p;
    explicit PainterStateKept(QPainter &Painter) : p(Painter)
    {
        // Must come before the first change; the destructor's restore() is its counterpart, on
        // early returns too.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    ~PainterStateKept() { p.restore(); }
};

} // namespace

void SetCanvasBkMode(QPainter &Canvas, Qt::BGMode Mode) { Canvas.setBackgroundMode(Mode); }

void DrawHatchRect(QPainter &Canvas, int Left, int Top, int Right, int Bottom, const QColor &Colour)
{
    PainterStateKept keep(Canvas);
    // A checkerboard brush paints every other pixel and leaves the rest alone; its origin
    // at the rectangle makes the pattern start the same way wherever the rectangle is.
    Canvas.setBackgroundMode(Qt::TransparentMode);
    Canvas.setBrushOrigin(Left, Top);
    // Right and Bottom are exclusive, but a QRect built from two points includes both: Left 10 and
    // Right 14 paint columns 10 to 13.
    Canvas.fillRect(QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)), QBrush(Colour, Qt::Dense4Pattern));
}

void ImageListItemToBitmap(const QList<QImage> &List, QImage &Bitmap, int Index, const QColor &Background)
{
    // The first image sets the size for every index; an empty list yields a null bitmap.
    const QSize cell = List.isEmpty() ? QSize() : List.first().size();
    Bitmap = QImage(cell, QImage::Format_ARGB32_Premultiplied);
    if (cell.isEmpty())
        return;
    Bitmap.fill(Background);
    // An index outside the list leaves a plain background cell.
    if (Index < 0 || Index >= List.size())
        return;
    QPainter p(&Bitmap);
    p.drawImage(0, 0, List.at(Index));
}

QImage WithTransparentColour(const QImage &Bitmap, QRgb Transparent)
{
    // In this format each pixel is one QRgb, as the loop needs, and the value 0 is fully
    // transparent. The caller's image stays unchanged.
    QImage masked = Bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if (line[x] == Transparent)
                line[x] = 0;
    }
    return masked;
}

void DrawMaskedBitmap(QPainter &Canvas, int X, int Y, const QImage &Bitmap)
{
    if (Bitmap.isNull())
        return;
    // The bottom left pixel names the transparent colour; the null check above guarantees that it
    // exists.
    Canvas.drawImage(X, Y, WithTransparentColour(Bitmap, Bitmap.pixel(0, Bitmap.height() - 1)));
}

void DrawArrowTriangle(QPainter &Canvas, const QRect &Area, const QColor &Colour, bool Reversed, bool Horizontal)
{
    // Along the base and across it, whichever way the arrow points.
    const int along = Horizontal ? Area.width() : Area.height();
    const int across = Horizontal ? Area.height() : Area.width();
    // At least 2, so that the depth is at least 1 and the triangle keeps a tip in a tiny area.
    const int base = std::max(2, along / 2);
    const int depth = base / 2;
    const int start = along / 4 - (along % 2 == 0 ? 1 : 0);
    const int rise = (across - depth) / 2 - (across % 2 == 0 ? 1 : 0);
    const int baseLine = Reversed ? rise + depth : rise;
    // A 16 by 16 area with Horizontal set gives base 8, depth 4, start 3 and rise 5: the base runs
    // from (3,5) to (11,5) with the tip at (7,9), pointing down. Reversed swaps the two lines and
    // it points up.
    const int tipLine = Reversed ? rise : rise + depth;
    auto at = [&](int a, int c) {
        return Horizontal ? QPoint(Area.left() + a, Area.top() + c) : QPoint(Area.left() + c, Area.top() + a);
    };
    const QPolygon triangle({at(start, baseLine), at(start + base, baseLine), at(start + base / 2, tipLine)});
    PainterStateKept keep(Canvas);
    Canvas.setPen(QPen(Colour, 1, Qt::SolidLine));
    Canvas.setBrush(Colour);
    Canvas.drawPolygon(triangle);
}

void DrawChevrons(QPainter &Canvas, const QRect &Area, const QColor &Colour, int Count, int Inset, int Spacing, bool Reversed,
                  bool Vertical)
{
    const QRect r = Area.adjusted(Inset, Inset, -Inset, -Inset);
    if (Count <= 0 || r.width() <= 0 || r.height() <= 0)
        return;
    // Pixel coordinates from the first to the last pixel of the shrunk area.
    const int span = (Vertical ? r.width() : r.height()) - 1;
    // Half the span makes both arms run at 45 degrees.
    const int depth = span / 2;
    const int step = 2 * Spacing;
    // For length 20, depth 4, two chevrons and step 4, the first starts at (20 - 4 - 4) / 2 = 6
    // and the second ends at 14, leaving 6 at each end.
    const int length = (Vertical ? r.height() : r.width()) - 1;
    // The row of chevrons is centred along the way they point.
    int pos = (length - depth - (Count - 1) * step) / 2;
    PainterStateKept keep(Canvas);
    Canvas.setPen(QPen(Colour, 1));
    for (int i = 0; i < Count; ++i, pos += step) {
        const int back = Reversed ? pos + depth : pos;
        const int tip = Reversed ? pos : pos + depth;
        if (Vertical) {
            const QPoint apex(r.left() + span / 2, r.top() + tip);
            Canvas.drawLine(QPoint(r.left(), r.top() + back), apex);
            // Twice the halved span, not the span itself: with an odd span of 9 the arm ends at 8,
            // as far from the apex at 4 as the other one.
            Canvas.drawLine(apex, QPoint(r.left() + 2 * (span / 2), r.top() + back));
        } else {
            const QPoint apex(r.left() + tip, r.top() + span / 2);
            Canvas.drawLine(QPoint(r.left() + back, r.top()), apex);
            Canvas.drawLine(apex, QPoint(r.left() + back, r.top() + 2 * (span / 2)));
        }
    }
}

void DisplayScale(const QPaintDevice &Device, bool Keep, double &ScaleX, double &ScaleY)
{
    ScaleX = Device.logicalDpiX() / kUnscaledPPI;
    ScaleY = Device.logicalDpiY() / kUnscaledPPI;
    const double ratio = Device.devicePixelRatioF();
    // Some high-density screens report 96 logical DPI and carry the enlargement in the pixel
    // ratio: 96 DPI with ratio 2 gives 2 on both axes, unless Keep asks for the plain DPI scale.
    // At 144 DPI on both axes the scale stays 1.5 whatever the ratio.
    if (!Keep && (std::abs(ScaleX - 1) < kScaleTolerance || std::abs(ScaleY - 1) < kScaleTolerance) && ratio > 1 + kScaleTolerance)
        ScaleX = ScaleY = ratio;
}

} // namespace tarmin::report
