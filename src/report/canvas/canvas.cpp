/*
 * Device-independent parts of a canvas: lines and frames end in the device's drawLine, and text is
 * measured by the cached face that matches the current font's name, height and style.
 */
#include "report/canvas/canvas.h"

#include "report/canvas/fontmetrics.h"

namespace tarmin::report {

Canvas::~Canvas() = default;

void Canvas::lineTo(int x, int y)
{
    const QPoint to(x, y);
    drawLine(penPos_, to);
    penPos_ = to;
}

// With a cosmetic pen the bottom right corner stays undrawn: both lines that reach it end there,
// and such lines omit their end point.
void Canvas::frameRect(const Rect &r)
{
    moveTo(r.left, r.top);
    lineTo(r.left, r.bottom);
    moveTo(r.right, r.top);
    lineTo(r.right, r.bottom);
    moveTo(r.left, r.top);
    lineTo(r.right, r.top);
    moveTo(r.left, r.bottom);
    lineTo(r.right, r.bottom);
}

void Canvas::textAdvances(const QString &text, std::vector<int> &out) const
{
    out.resize(size_t(text.size()));
    fontFace(font_.name, font_.height, font_.style).advances(text, out.data());
}

int Canvas::textWidth(const QString &text) const
{
    return fontFace(font_.name, font_.height, font_.style).width(text);
}

int Canvas::fontAscent() const
{
    return fontFace(font_.name, font_.height, font_.style).ascent();
}

int Canvas::fontCellHeight() const
{
    return fontFace(font_.name, font_.height, font_.style).cellHeight();
}

} // namespace tarmin::report
