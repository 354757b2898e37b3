/*
 * Routes mouse events over a prepared page to the in-place editors of the object under the
 * pointer. MouseEvent looks the object up in page units and passes it to Enter, where Hover
 * detaches the old editors and attaches the new; ObjectEvent then forwards the event. What the
 * editors report in their parameters ends in finish, which announces a change or repaints. FOrigin
 * and FScale hold the last placement, and Draw and eventParams rely on it.
 */
#include "report/ui/editors/workspaceeditors.h"

#include "common/rounding.h"
#include "report/model/view.h"

namespace tarmin::report {

void TqnvWorkspaceEditors::Hover(TqnvComponent *Object, TqnvInteractiveEventsParams &Params)
{
    if (Object == FHovered.get())
        return;
    // The editors list owns the managers; the guard tells whether the object is still alive.
    if (FManager) {
        if (FHovered)
            FManager->FinalizeUI(Params);
        FManager->SetComponent(nullptr);
    }
    FHovered = Object;
    FManager = FindComponentEditors(FPreview.InPlaceEditorsList(), Object);
    if (!FManager)
        return;
    FManager->SetOffset(FOrigin.x(), FOrigin.y(), FScale);
    FManager->SetComponent(Object);
    FManager->InitializeUI(Params);
}

bool TqnvWorkspaceEditors::MouseEvent(TqnvMouseIntEvents Kind, TqnvComponent *Page, QPoint At, QPointF Origin,
                                      double Scale, TqnvMouseButton Button, TqnvShiftState Shift, int WheelDelta)
{
    if (!Page || Scale <= 0)
        return false;
    // Moves find the object under the point; other events go to the hovered one.
    if (Kind == meMouseMove || !FHovered) {
        // Host pixels become page units: with the origin at 20 and a scale of 2, x = 120 gives 50.
        const double x = (At.x() - Origin.x()) / Scale, y = (At.y() - Origin.y()) / Scale;
        TqnvComponent *hit = Page->GetContainedComponent(x, y, nullptr);
        // A hit that is no view, or does not itself contain the point, counts as no object, so the
        // one hovered before is left.
        if (!dynamic_cast<TqnvView *>(hit) || !hit->IsContain(x, y))
            hit = nullptr;
        Enter(hit, Origin, Scale);
    }
    FOrigin = Origin;
    FScale = Scale;
    return ObjectEvent(Kind, At.x() - roundToInt(Origin.x()), At.y() - roundToInt(Origin.y()), At, Button, Shift, WheelDelta);
}

void TqnvWorkspaceEditors::Enter(TqnvComponent *Object, QPointF Origin, double Scale)
{
    FOrigin = Origin;
    FScale = Scale;
    TqnvInteractiveEventsParams params = eventParams();
    // What finishing the editors of the object left changed belongs to that object.
    TqnvComponent *previous = FHovered.get();
    Hover(Object, params);
    // The same params went through FinalizeUI of the old object and InitializeUI of the new one,
    // so a refresh either asked for is carried out here.
    finish(previous, params);
}

bool TqnvWorkspaceEditors::ObjectEvent(TqnvMouseIntEvents Kind, int X, int Y, QPoint At, TqnvMouseButton Button,
                                       TqnvShiftState Shift, int WheelDelta)
{
    TqnvComponent *object = FHovered.get();
    if (!FManager || !object)
        return false;
    TqnvInteractiveEventsParams params = eventParams();
    // The page may have been scrolled or zoomed since the object was entered, so the editors get
    // the present placement before each event.
    FManager->SetOffset(FOrigin.x(), FOrigin.y(), FScale);
    bool taken = false;
    switch (Kind) {
    case meMouseDown: taken = FManager->DoMouseDown(X, Y, Button, Shift, params); break;
    case meMouseUp: taken = FManager->DoMouseUp(X, Y, Button, Shift, params); break;
    case meMouseMove: taken = FManager->DoMouseMove(X, Y, Shift, params); break;
    case meMouseWheel: taken = FManager->DoMouseWheel(Shift, WheelDelta, At, params); break;
    default: break;
    }
    finish(object, params);
    return taken;
}

TqnvInteractiveEventsParams TqnvWorkspaceEditors::eventParams() const
{
    TqnvInteractiveEventsParams params;
    FPreview.SetDefaultEventParams(params);
    // Set after the preview's defaults so that these values win.
    params.EditMode = dtHand;
    params.OffsetX = FOrigin.x();
    params.OffsetY = FOrigin.y();
    params.Scale = FScale;
    return params;
}

void TqnvWorkspaceEditors::finish(TqnvComponent *Object, const TqnvInteractiveEventsParams &Params)
{
    if (Params.Modified && Object)
        FPreview.DoContentChanged(Object, Params.Refresh, true);
    else if (Params.Refresh)
        FPreview.Invalidate();
}

void TqnvWorkspaceEditors::Leave()
{
    if (!FManager)
        return;
    TqnvInteractiveEventsParams params;
    FPreview.SetDefaultEventParams(params);
    TqnvComponent *object = FHovered.get();
    if (object)
        FManager->FinalizeUI(params);
    FManager->SetComponent(nullptr);
    // Both pointers are cleared before the change is announced, so a call coming back from that
    // handling finds nothing hovered.
    FManager = nullptr;
    FHovered = nullptr;
    if (object && params.Modified)
        FPreview.DoContentChanged(object, params.Refresh, true);
}

void TqnvWorkspaceEditors::Draw(Canvas &aCanvas)
{
    // The cast also gives null when the guarded object is gone, and then nothing is drawn.
    const auto *view = dynamic_cast<const TqnvView *>(FHovered.get());
    if (!FManager || !view)
        return;
    FManager->SetOffset(FOrigin.x(), FOrigin.y(), FScale);
    FManager->DrawCustomEditor(&aCanvas, {view->FX, view->FY, view->FX1, view->FY1});
}

} // namespace tarmin::report
