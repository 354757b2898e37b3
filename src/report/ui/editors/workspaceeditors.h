#pragma once
// The in-place editors' share of a mouse event over a prepared page in the preview: the object
// under the point becomes the object its class's editors are attached to (the one left is
// finalized), and the event goes to those editors. An object an editor changed is stored
// through the preview's content-changed handling.
#include "report/ui/host/previewbase.h"

#include <QPoint>
#include <QPointF>

namespace tarmin::report {

class TqnvWorkspaceEditors {
public:
    // The preview's editors list must outlive every call; going away, this touches nothing,
    // as the list may be gone already.
    explicit TqnvWorkspaceEditors(TqnvCustomPreview &Preview) : FPreview(Preview) {}
    TqnvWorkspaceEditors(const TqnvWorkspaceEditors &) = delete;
    TqnvWorkspaceEditors &operator=(const TqnvWorkspaceEditors &) = delete;

    // Page: the prepared page, drawn with its printable origin at Origin (host pixels) at
    // Scale. At is the point in host pixels. Shift carries ssAlt while the preview highlights
    // editable objects. Answers whether an editor took the event (a wheel it took must not
    // scroll the page).
    bool MouseEvent(TqnvMouseIntEvents Kind, TqnvComponent *Page, QPoint At, QPointF Origin, double Scale,
                    TqnvMouseButton Button, TqnvShiftState Shift, int WheelDelta = 0);
    // The object under the mouse (found by the prepared pages) and its share of an event: X, Y
    // relative to the printable origin, At in host pixels.
    void Enter(TqnvComponent *Object, QPointF Origin, double Scale);
    bool ObjectEvent(TqnvMouseIntEvents Kind, int X, int Y, QPoint At, TqnvMouseButton Button, TqnvShiftState Shift,
                     int WheelDelta = 0);
    // The mouse left the pages (or they are about to go): the hovered object's editors finish.
    void Leave();
    // Draws the hovered object's editor marks over a page drawn on aCanvas.
    void Draw(Canvas &aCanvas);
    TqnvComponent *Hovered() const { return FHovered.get(); }

private:
    void Hover(TqnvComponent *Object, TqnvInteractiveEventsParams &Params);
    TqnvInteractiveEventsParams eventParams() const;
    // An object an editor changed is stored; a refresh asked for repaints.
    void finish(TqnvComponent *Object, const TqnvInteractiveEventsParams &Params);

    TqnvCustomPreview &FPreview;
    TqnvGuard<TqnvComponent> FHovered;
    TqnvComponentEditorsManager *FManager = nullptr;
    QPointF FOrigin;
    double FScale = 1;
};

} // namespace tarmin::report
