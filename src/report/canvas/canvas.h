#pragma once
// The report's drawing surface. Report objects draw with the platform's pixel rules, which
// this interface keeps whatever the device: rectangles, ellipses and fills take
// (left, top, right, bottom) with the right column and bottom row excluded; a line from A
// to B leaves out B when the pen is cosmetic; cosmetic pens are one device pixel wide at
// any scale, geometric pens as wide as asked; text is placed by the top of its character
// cell. Coordinates are device pixels: callers scale report units themselves.
#include "report/canvas/reportcolor.h"

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <vector>

namespace tarmin::report {

// A rectangle with end-exclusive right and bottom edges, as report objects compute them.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    static Rect fromQRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    bool operator==(const Rect &) const = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame, UserStyle, Alternate };
// How the pen (and the figures' fills) combine with what is there: XOR inverts the bits the
// pen colour has set, so drawing twice restores the picture (selection marks).
enum class PenMode { Copy, Xor, NotXor, Not };
enum class PenCap { Round, Square, Flat };
enum class BrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross, Dense50 };
enum class BkMode { Transparent, Opaque };
// BlackOnWhite and ColorOnColor pick pixels; Halftone averages them when shrinking.
enum class StretchMode { BlackOnWhite, ColorOnColor, Halftone };
enum class DeviceKind { Screen, Image, Printer, Pdf, Recording };

struct Pen {
    Color color = clBlack;
    PenStyle style = PenStyle::Solid;
    // Device pixels. A cosmetic pen (not geometric, width 0 or 1) is one pixel wide and leaves
    // out the end point of a line; a wider or geometric pen draws its caps.
    int width = 1;
    PenMode mode = PenMode::Copy;
    bool geometric = false;
    PenCap cap = PenCap::Round;
    // On and off lengths in device pixels for PenStyle::UserStyle.
    std::vector<int> dashes;
};

struct Brush {
    Color color = clWhite;
    BrushStyle style = BrushStyle::Solid;
};

struct CanvasFont {
    QString name = QStringLiteral("Arial");
    int height = 13;      // em height in device pixels
    int style = 0;        // fsBold | fsItalic | fsUnderline | fsStrikeOut
    int charset = 1;
    Color color = clBlack;
    int orientation = 0;  // tenths of a degree, counter-clockwise
    bool operator==(const CanvasFont &) const = default;
};

// Text output options.
enum TextOutOptions : int { etoOpaque = 2, etoClipped = 4, etoRtlReading = 128 };

class Canvas {
public:
    virtual ~Canvas();

    virtual DeviceKind deviceKind() const = 0;
    bool isPrinter() const { return deviceKind() == DeviceKind::Printer || deviceKind() == DeviceKind::Pdf; }
    virtual int ppiX() const { return 96; }
    virtual int ppiY() const { return 96; }
    // Raster operations (XOR pens) work only on raster devices.
    virtual bool hasRasterOps() const { return false; }

    const Pen &pen() const { return pen_; }
    void setPen(const Pen &p) { pen_ = p; penDirty_ = true; }
    void setPenColor(Color c) { pen_.color = c; penDirty_ = true; }
    const Brush &brush() const { return brush_; }
    void setBrush(const Brush &b) { brush_ = b; brushDirty_ = true; }
    void setBrushColor(Color c) { brush_.color = c; brushDirty_ = true; }
    const CanvasFont &font() const { return font_; }
    void setFont(const CanvasFont &f) { font_ = f; }
    BkMode bkMode() const { return bkMode_; }
    void setBkMode(BkMode m) { bkMode_ = m; brushDirty_ = true; }
    Color bkColor() const { return bkColor_; }
    void setBkColor(Color c) { bkColor_ = c; brushDirty_ = true; }
    StretchMode stretchMode() const { return stretchMode_; }
    void setStretchMode(StretchMode m) { stretchMode_ = m; }

    // The clip stack: saveClip remembers the clip, restoreClip goes back to the one saved last
    // (unmatched restores do nothing). Intersections narrow the clip.
    virtual void saveClip() = 0;
    virtual void restoreClip() = 0;
    virtual void intersectClipRect(const Rect &r) = 0;
    virtual void intersectClipPath(const QPainterPath &path) = 0;

    QPoint penPos() const { return penPos_; }
    void moveTo(int x, int y) { penPos_ = QPoint(x, y); }
    // A line from the pen position to (x, y) with the pen; (x, y) becomes the pen position.
    void lineTo(int x, int y);
    // The rectangle in the brush (no outline, pen mode ignored).
    virtual void fillRect(const Rect &r) = 0;
    // Figures: outline with the pen, inside with the brush.
    virtual void rectangle(const Rect &r) = 0;
    virtual void ellipse(const Rect &r) = 0;
    virtual void roundRect(const Rect &r, int cornerWidth, int cornerHeight) = 0;
    virtual void polygon(const QPolygon &points) = 0;
    virtual void polyline(const QPolygon &points) = 0;
    // Strokes the outline through r's corners (its right and bottom on the outline) as the four
    // lines left, right, top and bottom with the pen would, leaving the pen at the bottom right.
    virtual void frameRect(const Rect &r);
    virtual void setPixel(int x, int y, Color c) = 0;
    // The image (or its part `source`) stretched into `dest` by the stretch mode; alpha blends.
    virtual void stretchDraw(const Rect &dest, const QImage &image, const QRect &source = QRect()) = 0;
    // Set while a picture that was lossy to begin with (a JPEG) is drawn: output that may store
    // a picture either way (PDF) stores every other picture without loss.
    bool lossyPicture() const { return lossyPicture_; }
    void setLossyPicture(bool Value) { lossyPicture_ = Value; }

    // Writes `text` with the font so that the top of the character cell is at y. `dx` holds
    // the advance after each UTF-16 unit (empty: the font's own advances); `box` is the
    // clipping (etoClipped) and opaquing (etoOpaque) rectangle.
    virtual void extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx) = 0;
    void textOut(int x, int y, const QString &text) { extTextOut(x, y, 0, Rect(), text, {}); }
    // The font's own advances on this device, one per UTF-16 unit, and its cell metrics.
    void textAdvances(const QString &text, std::vector<int> &out) const;
    int textWidth(const QString &text) const;
    int fontAscent() const;
    int fontCellHeight() const;

protected:
    virtual void drawLine(QPoint from, QPoint to) = 0;

    bool penDirty_ = true;
    bool brushDirty_ = true;

private:
    Pen pen_;
    Brush brush_;
    CanvasFont font_;
    BkMode bkMode_ = BkMode::Opaque;
    Color bkColor_ = clWhite;
    StretchMode stretchMode_ = StretchMode::ColorOnColor;
    QPoint penPos_;
    bool lossyPicture_ = false;
};

// What is drawn while it lives was lossy to begin with (a JPEG) or not.
class LossyPictureScope {
public:
    LossyPictureScope(Canvas &Target, bool Lossy) : target_(Target), was_(Target.lossyPicture()) { target_.setLossyPicture(Lossy); }
    ~LossyPictureScope() { target_.setLossyPicture(was_); }
    LossyPictureScope(const LossyPictureScope &) = delete;
    LossyPictureScope &operator=(const LossyPictureScope &) = delete;

private:
    Canvas &target_;
    bool was_;
};

} // namespace tarmin::report
