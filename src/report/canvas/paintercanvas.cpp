#include "report/canvas/paintercanvas.h"

#include "common/applicationondemand.h"
#include "common/rounding.h"
#include "report/canvas/fontmetrics.h"

#include <QGlyphRun>
#include <QPaintEngine>

namespace tarmin::report {

namespace {

// The platform's cosmetic dash patterns, in device pixels (on, off, ...).
const QList<qreal> kDash = {18, 6};
const QList<qreal> kDot = {3, 3};
const QList<qreal> kDashDot = {9, 6, 3, 6};
const QList<qreal> kDashDotDot = {9, 3, 3, 3, 3, 3};
const QList<qreal> kAlternate = {1, 1};

// Smoothed glyph edges may colour a pixel beyond the glyph's outline.
constexpr int kInkMargin = 2;

// Whether all of `ink` lies inside `box` (a rectangle whose right and bottom are outside).
bool textInside(const QRectF &ink, const Rect &box)
{
    if (ink.isNull())
        return true;
    return ink.left() - kInkMargin >= box.left && ink.top() - kInkMargin >= box.top && ink.right() + kInkMargin <= box.right &&
           ink.bottom() + kInkMargin <= box.bottom;
}

const QList<qreal> *dashPattern(PenStyle s)
{
    switch (s) {
    case PenStyle::Dash: return &kDash;
    case PenStyle::Dot: return &kDot;
    case PenStyle::DashDot: return &kDashDot;
    case PenStyle::DashDotDot: return &kDashDotDot;
    case PenStyle::Alternate: return &kAlternate;
    default: return nullptr;
    }
}

Qt::BrushStyle qtBrushStyle(BrushStyle s)
{
    switch (s) {
    case BrushStyle::Solid: return Qt::SolidPattern;
    case BrushStyle::Clear: return Qt::NoBrush;
    case BrushStyle::Horizontal: return Qt::HorPattern;
    case BrushStyle::Vertical: return Qt::VerPattern;
    case BrushStyle::FDiagonal: return Qt::FDiagPattern;
    case BrushStyle::BDiagonal: return Qt::BDiagPattern;
    case BrushStyle::Cross: return Qt::CrossPattern;
    case BrushStyle::DiagCross: return Qt::DiagCrossPattern;
    case BrushStyle::Dense50: return Qt::Dense4Pattern;
    }
    return Qt::SolidPattern;
}

// The union of glyphs' ink, kept as edges: a text has a dozen glyphs or more, and uniting
// rectangles one by one normalises each of them again. Glyphs without ink add nothing.
class InkBox {
public:
    void add(const QRectF &glyph, double dx, double dy)
    {
        if (glyph.isNull())
            return;
        // Ink rectangles come normalised from the font nearly always.
        const QRectF r = (glyph.width() >= 0 && glyph.height() >= 0 ? glyph : glyph.normalized()).translated(dx, dy);
        if (empty_) {
            left_ = r.left(), top_ = r.top(), right_ = r.right(), bottom_ = r.bottom();
            empty_ = false;
            return;
        }
        left_ = std::min(left_, r.left());
        top_ = std::min(top_, r.top());
        right_ = std::max(right_, r.right());
        bottom_ = std::max(bottom_, r.bottom());
    }
    QRectF rect() const { return empty_ ? QRectF() : QRectF(QPointF(left_, top_), QPointF(right_, bottom_)); }

private:
    bool empty_ = true;
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

bool samePen(const Pen &a, const Pen &b)
{
    return a.color == b.color && a.style == b.style && a.width == b.width && a.mode == b.mode && a.geometric == b.geometric &&
           a.cap == b.cap && a.dashes == b.dashes;
}

QBrush qtBrush(const Brush &b)
{
    if (b.style == BrushStyle::Clear)
        return QBrush(Qt::NoBrush);
    return QBrush(toQColor(b.color), qtBrushStyle(b.style));
}

// A canvas draws its texts with the window system's fonts: the application comes before its painter.
QPaintDevice *withApplication(QPaintDevice *device)
{
    ensureApplication();
    return device;
}

} // namespace

PainterCanvas::PainterCanvas(QPainter *painter, DeviceKind kind) : kind_(kind)
{
    ensureApplication();
    attach(painter);
}

PainterCanvas::PainterCanvas(QPaintDevice *device, DeviceKind kind) : own_(std::make_unique<QPainter>(withApplication(device))), kind_(kind)
{
    attach(own_.get());
}

// The writer of a PDF canvas is made after this: its fonts are the window system's too.
PainterCanvas::PainterCanvas(DeviceKind kind) : kind_(kind) { ensureApplication(); }

PainterCanvas::~PainterCanvas()
{
    if (own_ && own_->isActive())
        own_->end();
}

void PainterCanvas::attach(QPainter *painter)
{
    p_ = painter;
    // The platform draws without smoothing; pixel rules and goldens depend on it.
    p_->setRenderHint(QPainter::Antialiasing, false);
    p_->setRenderHint(QPainter::TextAntialiasing, true);
    rasterOps_ = p_->paintEngine() && p_->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    penDirty_ = brushDirty_ = true;
}

int PainterCanvas::ppiX() const
{
    return p_->device() ? p_->device()->logicalDpiX() : 96;
}

int PainterCanvas::ppiY() const
{
    return p_->device() ? p_->device()->logicalDpiY() : 96;
}

bool PainterCanvas::hasRasterOps() const
{
    return rasterOps_;
}

void PainterCanvas::saveClip()
{
    p_->save();
    ++clipDepth_;
}

void PainterCanvas::restoreClip()
{
    if (clipDepth_ == 0)
        return;
    p_->restore();
    --clipDepth_;
    penDirty_ = brushDirty_ = true;
}

void PainterCanvas::intersectClipRect(const Rect &r)
{
    p_->setClipRect(r.toQRect(), p_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void PainterCanvas::intersectClipPath(const QPainterPath &path)
{
    p_->setClipPath(path, p_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

bool PainterCanvas::cosmetic() const
{
    return !pen().geometric && pen().width <= 1;
}

QPen PainterCanvas::qtPen(const Pen &pen)
{
    if (pen.style == PenStyle::Clear)
        return QPen(Qt::NoPen);
    QPen q(toQColor(pen.color));
    const int w = std::max(1, pen.width);
    if (!pen.geometric && pen.width <= 1) {
        // A flat cap on a one-pixel cosmetic pen leaves out the end point, as the platform does.
        q.setWidth(1);
        q.setCosmetic(true);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setWidth(w);
        q.setCapStyle(pen.cap == PenCap::Round ? Qt::RoundCap : pen.cap == PenCap::Square ? Qt::SquareCap : Qt::FlatCap);
        q.setJoinStyle(pen.cap == PenCap::Round ? Qt::RoundJoin : Qt::MiterJoin);
    }
    if (pen.style == PenStyle::UserStyle && pen.dashes.size() >= 2) {
        // Qt measures dashes in pen widths; the platform in pixels. A zero-length dash (a dot
        // drawn by its round caps) must stay positive for Qt.
        QList<qreal> pattern;
        for (int d : pen.dashes)
            pattern << std::max(qreal(0.001), qreal(std::max(0, d)) / w);
        // An odd count repeats with on and off swapped, which doubling the list gives.
        if (pattern.size() % 2)
            pattern << QList<qreal>(pattern);
        q.setDashPattern(pattern);
    } else if (const QList<qreal> *pattern = dashPattern(pen.style)) {
        q.setDashPattern(*pattern);
    }
    return q;
}

void PainterCanvas::applyPen()
{
    if (!penDirty_)
        return;
    penDirty_ = false;
    // Object after object sets the same pen again: its Qt pen is built only when it changes,
    // and the painter, handed the same pen, has nothing to do.
    const Pen &pen = this->pen();
    if (!qtPenOf_ || !samePen(*qtPenOf_, pen)) {
        qtPen_ = qtPen(pen);
        qtPenOf_ = pen;
    }
    p_->setPen(qtPen_);
}

void PainterCanvas::applyBrush()
{
    if (!brushDirty_)
        return;
    brushDirty_ = false;
    p_->setBrush(qtBrush(brush()));
    p_->setBackground(toQColor(bkColor()));
}

bool PainterCanvas::dashedPen() const
{
    const PenStyle s = pen().style;
    return s != PenStyle::Solid && s != PenStyle::Clear && s != PenStyle::InsideFrame;
}

bool PainterCanvas::hatchedBrush() const
{
    const BrushStyle s = brush().style;
    return s != BrushStyle::Solid && s != BrushStyle::Clear;
}

void PainterCanvas::applyBackground(bool patterned)
{
    // Only gaps of hatches and dashes show the background. Qt also takes a slower, differently
    // rounded path for every figure while its background is opaque, so it is opaque only then.
    const Qt::BGMode m = bkMode() == BkMode::Opaque && patterned ? Qt::OpaqueMode : Qt::TransparentMode;
    if (p_->backgroundMode() != m)
        p_->setBackgroundMode(m);
}

void PainterCanvas::applyMode(PenMode mode)
{
    QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
    if (rasterOps_) {
        switch (mode) {
        case PenMode::Copy: break;
        case PenMode::Xor: m = QPainter::RasterOp_SourceXorDestination; break;
        case PenMode::NotXor: m = QPainter::RasterOp_NotSourceXorDestination; break;
        case PenMode::Not: m = QPainter::RasterOp_NotDestination; break;
        }
    }
    if (p_->compositionMode() != m)
        p_->setCompositionMode(m);
}

void PainterCanvas::applyFigureState()
{
    applyPen();
    applyBrush();
    applyBackground(hatchedBrush() || (dashedPen() && pen().style != PenStyle::Clear));
    applyMode(pen().mode);
}

void PainterCanvas::drawLine(QPoint from, QPoint to)
{
    if (pen().style == PenStyle::Clear)
        return;
    applyPen();
    applyBrush();
    applyBackground(dashedPen());
    applyMode(pen().mode);
    if (cosmetic()) {
        if (from == to)
            return;
        // Qt's one-pixel lines always leave out the end that lies right (or below, for steep
        // lines), whichever way they were given. A line drawn the other way is moved by one
        // pixel against its direction, so that it is the given end point that stays out.
        const int dx = to.x() - from.x(), dy = to.y() - from.y();
        const bool reversed = std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
        if (!reversed) {
            p_->drawLine(from, to);
            return;
        }
        const double major = std::max(std::abs(dx), std::abs(dy));
        const QPointF shift(-dx / major, -dy / major);
        p_->drawLine(QPointF(from) + shift, QPointF(to) + shift);
        return;
    }
    p_->drawLine(from, to);
}

void PainterCanvas::fillRect(const Rect &r)
{
    if (r.isEmpty() || brush().style == BrushStyle::Clear)
        return;
    applyBrush();
    applyBackground(hatchedBrush());
    applyMode(PenMode::Copy);
    p_->fillRect(r.toQRect(), qtBrush(brush()));
}

QRect PainterCanvas::figureRect(const Rect &r) const
{
    // Outlines run through the last column and row inside; without a pen the platform
    // fills one pixel less to the right and below.
    const int l = std::min(r.left, r.right), t = std::min(r.top, r.bottom);
    const int w = std::abs(r.width()), h = std::abs(r.height());
    return QRect(l, t, std::max(0, w - 1), std::max(0, h - 1));
}

void PainterCanvas::rectangle(const Rect &r)
{
    applyFigureState();
    const QRect q = figureRect(r);
    if (pen().style == PenStyle::Clear) {
        if (brush().style != BrushStyle::Clear && !q.isEmpty())
            p_->fillRect(q, p_->brush());
        return;
    }
    p_->drawRect(q);
}

void PainterCanvas::ellipse(const Rect &r)
{
    applyFigureState();
    const QRect q = figureRect(r);
    p_->drawEllipse(pen().style == PenStyle::Clear ? q.adjusted(0, 0, -1, -1) : q);
}

void PainterCanvas::roundRect(const Rect &r, int cornerWidth, int cornerHeight)
{
    applyFigureState();
    const QRect q = figureRect(r);
    p_->drawRoundedRect(pen().style == PenStyle::Clear ? q.adjusted(0, 0, -1, -1) : q, cornerWidth / 2.0,
                        cornerHeight / 2.0);
}

void PainterCanvas::polygon(const QPolygon &points)
{
    if (points.size() < 2)
        return;
    applyFigureState();
    p_->drawPolygon(points, Qt::OddEvenFill);
}

void PainterCanvas::polyline(const QPolygon &points)
{
    if (points.size() < 2 || pen().style == PenStyle::Clear)
        return;
    applyPen();
    applyBrush();
    applyBackground(dashedPen());
    applyMode(pen().mode);
    p_->drawPolyline(points);
}

void PainterCanvas::frameRect(const Rect &r)
{
    // On vector output four square-capped lines of one solid pen cover exactly what one
    // mitred rectangle does, in a quarter of the drawing; pixels keep the lines' rounding.
    const bool vector = kind_ == DeviceKind::Pdf || kind_ == DeviceKind::Printer;
    const Pen &pen = this->pen();
    if (!vector || cosmetic() || pen.style != PenStyle::Solid || pen.cap != PenCap::Square || r.isEmpty()) {
        Canvas::frameRect(r);
        return;
    }
    applyPen();
    if (p_->brush().style() != Qt::NoBrush) {
        p_->setBrush(Qt::NoBrush);
        brushDirty_ = true;
    }
    applyBackground(false);
    applyMode(pen.mode);
    p_->drawRect(QRectF(r.left, r.top, r.width(), r.height()));
    moveTo(r.right, r.bottom);
}

void PainterCanvas::setPixel(int x, int y, Color c)
{
    applyMode(PenMode::Copy);
    p_->fillRect(QRect(x, y, 1, 1), toQColor(c));
}

void PainterCanvas::stretchDraw(const Rect &dest, const QImage &image, const QRect &source)
{
    if (dest.isEmpty() || image.isNull())
        return;
    applyMode(PenMode::Copy);
    const bool smooth = stretchMode() == StretchMode::Halftone;
    const bool was = p_->testRenderHint(QPainter::SmoothPixmapTransform);
    if (was != smooth)
        p_->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // Without the hint a PDF stores every picture as JPEG, blurring drawings and small icons.
    p_->setRenderHint(QPainter::LosslessImageRendering, !lossyPicture());
    p_->drawImage(dest.toQRect(), image, source.isNull() ? image.rect() : source);
    if (was != smooth)
        p_->setRenderHint(QPainter::SmoothPixmapTransform, was);
}

void PainterCanvas::useTextColor(const QColor &color)
{
    // Glyphs are filled with the pen's colour alone: a frame's pen of that colour draws them
    // as well, and keeping it spares a change of state per text.
    const QPen &current = p_->pen();
    if (current.style() != Qt::NoPen && current.brush().style() == Qt::SolidPattern && current.color() == color)
        return;
    p_->setPen(color);
    penDirty_ = true;
}

const FontFace &PainterCanvas::currentFace()
{
    // Texts come in long runs of one font: the cache of faces is asked only when it changes.
    const CanvasFont &f = font();
    const int style = f.style & (fsBold | fsItalic);
    if (!face_ || faceHeight_ != f.height || faceStyle_ != style || faceName_ != f.name) {
        face_ = &fontFace(f.name, f.height, f.style);
        faceName_ = f.name;
        faceHeight_ = f.height;
        faceStyle_ = style;
    }
    return *face_;
}

void PainterCanvas::extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx)
{
    const CanvasFont &f = font();
    if ((options & etoOpaque) && !box.isEmpty()) {
        applyMode(PenMode::Copy);
        p_->fillRect(box.toQRect(), toQColor(bkColor()));
    }
    if (text.isEmpty())
        return;
    const FontFace &face = currentFace();
    const qsizetype n = text.size();
    // The buffers live across texts: a page draws thousands of them.
    const int *advances = dx.data();
    if (qsizetype(dx.size()) < n) {
        advances_.resize(size_t(n));
        face.advances(text, advances_.data());
        std::copy(dx.begin(), dx.end(), advances_.begin());
        advances = advances_.data();
    }
    glyphs_.resize(size_t(n));
    face.glyphs(text, glyphs_.data());
    const std::vector<quint32> &glyphs = glyphs_;
    const bool rotated = f.orientation % 3600 != 0;
    const bool mayClip = (options & etoClipped) && !rotated;
    // The glyphs drawn (blanks and second units of pairs are not) go to the front of the
    // scratch buffers, which never shrink.
    std::vector<quint32> &runGlyphs = runGlyphs_;
    std::vector<QPointF> &positions = positions_;
    if (runGlyphs.size() < size_t(n)) {
        runGlyphs.resize(size_t(n));
        positions.resize(size_t(n));
    }
    size_t drawn = 0;
    // What the text paints, from its start point.
    InkBox glyphInk;
    const int ascent = face.ascent();
    int pos = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        const bool secondOfPair = i > 0 && QChar::isLowSurrogate(unit) && text[i - 1].isHighSurrogate();
        if (!secondOfPair && !QChar::isSpace(unit)) {
            const quint32 glyph = glyphs[size_t(i)];
            runGlyphs[drawn] = glyph;
            positions[drawn] = QPointF(pos, ascent);
            ++drawn;
            if (mayClip)
                glyphInk.add(face.inkBounds(glyph), pos, ascent);
        }
        pos += advances[i];
    }
    QRectF ink = glyphInk.rect();
    const bool underlay = bkMode() == BkMode::Opaque && !(options & etoOpaque);
    const QRect underlayRect(0, 0, pos, face.cellHeight());
    // Lines under and through the text span the whole advance, blanks included.
    const int thickness = std::max(1, roundToInt(face.pixelSize() / 14.0));
    const QRect underline(0, face.ascent() + std::max(1, face.descent() / 2) - thickness / 2, pos, thickness);
    const QRect strikeOut(0, face.ascent() - face.pixelSize() * 3 / 10 - thickness / 2, pos, thickness);
    if (underlay)
        ink |= underlayRect;
    if (f.style & fsUnderline)
        ink |= underline;
    if (f.style & fsStrikeOut)
        ink |= strikeOut;
    applyMode(PenMode::Copy);
    // The run points into the scratch buffers, which outlive the drawing; it keeps its font
    // while the face stays.
    QGlyphRun &run = run_;
    if (runFace_ != &face) {
        run.setRawFont(face.rawFont());
        runFace_ = &face;
    }
    run.setRawData(runGlyphs.data(), positions.data(), int(drawn));
    const QColor color = toQColor(f.color);
    // A clip costs a saved and restored state per text (and in a PDF their bytes); it is
    // only needed when the text reaches out of its box.
    const bool clip = (options & etoClipped) && (rotated || !textInside(ink.translated(x, y), box));
    if (!clip && !rotated) {
        const QPoint at(x, y);
        if (underlay)
            p_->fillRect(underlayRect.translated(at), toQColor(bkColor()));
        useTextColor(color);
        if (drawn > 0)
            p_->drawGlyphRun(at, run);
        if (f.style & fsUnderline)
            p_->fillRect(underline.translated(at), color);
        if (f.style & fsStrikeOut)
            p_->fillRect(strikeOut.translated(at), color);
        return;
    }
    p_->save();
    if (clip)
        p_->setClipRect(box.toQRect(), p_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p_->translate(x, y);
    if (rotated)
        p_->rotate(-f.orientation / 10.0);
    if (underlay)
        p_->fillRect(underlayRect, toQColor(bkColor()));
    p_->setPen(color);
    if (drawn > 0)
        p_->drawGlyphRun(QPointF(0, 0), run);
    if (f.style & fsUnderline)
        p_->fillRect(underline, color);
    if (f.style & fsStrikeOut)
        p_->fillRect(strikeOut, color);
    p_->restore();
    penDirty_ = brushDirty_ = true;
}

namespace {

// A report's page is as large as it says: a size near a standard paper must not become that paper.
QPageSize exactPageSize(const QSizeF &Millimetres)
{
    return QPageSize(Millimetres, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace

PdfCanvas::PdfCanvas(const QString &fileName, const QSizeF &pageMillimetres, int resolution)
    : PainterCanvas(DeviceKind::Pdf), writer_(std::make_unique<QPdfWriter>(fileName))
{
    start(pageMillimetres, resolution);
}

PdfCanvas::PdfCanvas(QIODevice *device, const QSizeF &pageMillimetres, int resolution)
    : PainterCanvas(DeviceKind::Pdf), writer_(std::make_unique<QPdfWriter>(device))
{
    start(pageMillimetres, resolution);
}

void PdfCanvas::start(const QSizeF &pageMillimetres, int resolution)
{
    writer_->setResolution(resolution);
    resolution_ = writer_->resolution();
    writer_->setPageSize(exactPageSize(pageMillimetres));
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0));
    painter_ = std::make_unique<QPainter>(writer_.get());
    attach(painter_.get());
}

PdfCanvas::~PdfCanvas()
{
    finish();
}

bool PdfCanvas::newPage()
{
    return !finished_ && writer_->newPage();
}

bool PdfCanvas::newPage(const QSizeF &pageMillimetres)
{
    if (finished_)
        return false;
    // The size in force when the page starts is the page's size.
    writer_->setPageSize(exactPageSize(pageMillimetres));
    return writer_->newPage();
}

bool PdfCanvas::finish()
{
    if (finished_)
        return true;
    finished_ = true;
    return painter_->isActive() ? painter_->end() : false;
}

} // namespace tarmin::report
