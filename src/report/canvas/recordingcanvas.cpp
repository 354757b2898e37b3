/*
 * Keeps a copy of each text-output call and passes drawing on to a target canvas, which may be
 * null. Drawing calls go through sync(), which first gives the target this canvas's own drawing
 * state; clip calls and device queries go straight to it. Without a target, drawing and clipping
 * do nothing, the resolution is the one given at construction, and text is still recorded.
 */
#include "report/canvas/recordingcanvas.h"

namespace tarmin::report {

RecordingCanvas::RecordingCanvas(Canvas *target, int ppi) : target_(target), ppi_(ppi) {}

DeviceKind RecordingCanvas::deviceKind() const
{
    return target_ ? target_->deviceKind() : DeviceKind::Recording;
}

int RecordingCanvas::ppiX() const
{
    return target_ ? target_->ppiX() : ppi_;
}

int RecordingCanvas::ppiY() const
{
    return target_ ? target_->ppiY() : ppi_;
}

bool RecordingCanvas::hasRasterOps() const
{
    return target_ && target_->hasRasterOps();
}

// This class overrides no state setter, so a new pen, brush or font reaches the target here, just
// before it is needed. The null result lets a caller skip drawing with the same test.
Canvas *RecordingCanvas::sync()
{
    if (!target_)
        return nullptr;
    target_->setPen(pen());
    target_->setBrush(brush());
    target_->setFont(font());
    target_->setBkMode(bkMode());
    target_->setBkColor(bkColor());
    target_->setStretchMode(stretchMode());
    target_->moveTo(penPos().x(), penPos().y());
    return target_;
}

void RecordingCanvas::saveClip()
{
    if (target_)
        target_->saveClip();
}

void RecordingCanvas::restoreClip()
{
    if (target_)
        target_->restoreClip();
}

void RecordingCanvas::intersectClipRect(const Rect &r)
{
    if (target_)
        target_->intersectClipRect(r);
}

void RecordingCanvas::intersectClipPath(const QPainterPath &path)
{
    if (target_)
        target_->intersectClipPath(path);
}

void RecordingCanvas::drawLine(QPoint from, QPoint to)
{
    if (Canvas *t = sync()) {
        // sync() leaves the target at penPos(), which need not be `from`, so the start is set
        // explicitly.
        t->moveTo(from.x(), from.y());
        t->lineTo(to.x(), to.y());
    }
}

void RecordingCanvas::fillRect(const Rect &r)
{
    if (Canvas *t = sync())
        t->fillRect(r);
}

void RecordingCanvas::rectangle(const Rect &r)
{
    if (Canvas *t = sync())
        t->rectangle(r);
}

void RecordingCanvas::ellipse(const Rect &r)
{
    if (Canvas *t = sync())
        t->ellipse(r);
}

void RecordingCanvas::roundRect(const Rect &r, int cornerWidth, int cornerHeight)
{
    if (Canvas *t = sync())
        t->roundRect(r, cornerWidth, cornerHeight);
}

void RecordingCanvas::polygon(const QPolygon &points)
{
    if (Canvas *t = sync())
        t->polygon(points);
}

void RecordingCanvas::polyline(const QPolygon &points)
{
    if (Canvas *t = sync())
        t->polyline(points);
}

void RecordingCanvas::setPixel(int x, int y, Color c)
{
    if (Canvas *t = sync())
        t->setPixel(x, y, c);
}

void RecordingCanvas::stretchDraw(const Rect &dest, const QImage &image, const QRect &source)
{
    if (Canvas *t = sync())
        t->stretchDraw(dest, image, source);
}

void RecordingCanvas::extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx)
{
    // Recorded before the target is consulted, so texts are collected without one too. The current
    // font is stored with the call.
    texts_.push_back(RecordedText{x, y, options, box, text, dx, font()});
    if (Canvas *t = sync())
        t->extTextOut(x, y, options, box, text, dx);
}

} // namespace tarmin::report
