/*
 * Renders a template page to an image straight from its component tree. TemplatePages picks the
 * pages out of a root; DrawPageObjects settles the image size, paints the background of a report
 * page, then the objects over it, all with one shared canvas offset.
 */
#include "report/model/pagedraw.h"

#include "common/rounding.h"
#include "report/canvas/paintercanvas.h"
#include "report/model/pages.h"
#include "report/model/view.h"

#include <algorithm>

namespace tarmin::report {

namespace {

// Images of pages stay well within what QImage and memory allow.
constexpr int kMaxImageSide = 20000;

// A hidden container hides what is inside it, so the walk goes up through the parents; the page's
// own visibility is not asked.
bool shown(const TqnvComponent *c, const TqnvComponent *page)
{
    for (; c && c != page; c = c->Parent())
        if (!c->Visible())
            return false;
    return true;
}

} // namespace

std::vector<TqnvComponent *> TemplatePages(TqnvComponent *Root)
{
    std::vector<TqnvComponent *> pages;
    if (!Root)
        return pages;
    for (TqnvComponent *c : Root->Objects())
        if (c->IsPage())
            pages.push_back(c);
    if (pages.empty() && Root->IsPage())
        pages.push_back(Root);
    return pages;
}

QImage DrawPageObjects(TqnvComponent *Page, double Scale)
{
    double width = Page->Width();
    double height = Page->Height();
    // One missing side is enough to measure the objects. A single object at 10 with width 50 gives
    // 62 units, or 124 pixels at Scale 2.
    if (width <= 0 || height <= 0) {
        for (TqnvComponent *c : Page->AllObjects()) {
            width = std::max(width, c->AbsLeft() - Page->AbsLeft() + c->Width());
            height = std::max(height, c->AbsTop() - Page->AbsTop() + c->Height());
        }
        // Room for the right and bottom frame lines, which stand on the objects' edges.
        width += 2;
        height += 2;
    }
    // At least 1 pixel, as a null QImage cannot be painted on; the upper limit crops the drawing
    // and leaves Scale alone.
    const int w = std::clamp(roundToInt(width * Scale), 1, kMaxImageSide);
    const int h = std::clamp(roundToInt(height * Scale), 1, kMaxImageSide);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    PainterCanvas canvas(&image);
    const double ox = -Page->AbsLeft() * Scale;
    const double oy = -Page->AbsTop() * Scale;
    if (auto *reportPage = dynamic_cast<TqnvReportPage *>(Page))
        reportPage->Draw(canvas, Scale, Scale, ox, oy);
    for (TqnvComponent *c : Page->AllObjects()) {
        auto *rc = dynamic_cast<TqnvReportComponent *>(c);
        if (!rc || !shown(c, Page) || rc->IsOwnerDraw())
            continue;
        rc->InteractiveDraw(canvas, Scale, Scale, ox, oy, false, kNoHighlightColor);
    }
    return image;
}

} // namespace tarmin::report
