/*
 * Paints a 16-pixel load button over the middle of an object that has a data link, and loads the
 * object when the button is clicked. InitializeUI asks LinkedObject once whether there is a link
 * and keeps the answer in FDrawButton, which drawing and DoMouseUp obey until FinalizeUI clears
 * it. Both place the button through ButtonRect, so picture and clickable area agree when given the
 * same bounds.
 */
#include "report/ui/host/datalinkprotocols.h"

#include "common/rounding.h"
#include "report/canvas/canvas.h"
#include "report/base/resources.h"

namespace tarmin::report {

namespace {

constexpr int kButtonSize = 16;

} // namespace

IqnvDataLinkObject *TqnvInPlaceDataLinkEditor::LinkedObject(QString *Link) const
{
    auto *object = dynamic_cast<IqnvDataLinkObject *>(Component());
    if (!object)
        return nullptr;
    const QString link = object->LinkFor(dlmGetLink);
    if (link.isEmpty())
        return nullptr;
    // Written on success alone; on a null result the caller's string keeps its old value.
    if (Link)
        *Link = link;
    return object;
}

TRect TqnvInPlaceDataLinkEditor::ButtonRect(const TRect &ObjectRect)
{
    // An object from 10 to 110 across gives 120 / 2 - 8 = 52, so the button spans 52 to 68.
    const int left = (ObjectRect.Left + ObjectRect.Right) / 2 - kButtonSize / 2;
    const int top = (ObjectRect.Top + ObjectRect.Bottom) / 2 - kButtonSize / 2;
    return {left, top, left + kButtonSize, top + kButtonSize};
}

void TqnvInPlaceDataLinkEditor::InitializeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceEditor::InitializeUI(EventParams);
    FDrawButton = LinkedObject() != nullptr;
    EventParams.Refresh = true;
}

void TqnvInPlaceDataLinkEditor::FinalizeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceEditor::FinalizeUI(EventParams);
    FDrawButton = false;
    FMouseDown = false;
    EventParams.Refresh = true;
}

void TqnvInPlaceDataLinkEditor::DrawCustomEditor(Canvas *aCanvas, const TRect &aRect)
{
    FButtonRect = ButtonRect(aRect);
    if (!FDrawButton || !aCanvas)
        return;
    const QList<QImage> &images = GlobalResources().PreviewButtonImages();
    if (kDataLinkButtonImage >= images.size())
        return;
    aCanvas->stretchDraw({FButtonRect.Left, FButtonRect.Top, FButtonRect.Right, FButtonRect.Bottom},
                         images.at(kDataLinkButtonImage));
}

bool TqnvInPlaceDataLinkEditor::DoMouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                                          TqnvInteractiveEventsParams &EventParams)
{
    const bool result = TqnvInPlaceEditor::DoMouseUp(X, Y, Button, Shift, EventParams);
    if (!FDrawButton || !Component())
        return result;
    // Events come in pixels from the page's corner; the button sits at the object's centre.
    const double s = FScale;
    // Edges are scaled before rounding: left 100 and width 50 at scale 1.5 give 150 and 225, so
    // the button starts at 375 / 2 - 8 = 179.
    const TqnvComponent *c = Component();
    const TRect object{roundToInt(c->AbsLeft() * s), roundToInt(c->AbsTop() * s),
                       roundToInt((c->AbsLeft() + c->Width()) * s), roundToInt((c->AbsTop() + c->Height()) * s)};
    const TRect button = ButtonRect(object);
    if (X < button.Left || X >= button.Right || Y < button.Top || Y >= button.Bottom)
        return result;
    QString link;
    // Asked again at the click, as the link may have gone since InitializeUI.
    IqnvDataLinkObject *linked = LinkedObject(&link);
    if (!linked)
        return result;
    GlobalDataLinkProtocols().LoadToObject(link, linked);
    EventParams.Modified = true;
    return result;
}

const TqnvInPlaceEditorClass kDataLinkEditorClass{
    QStringLiteral("TqnvInPlaceDataLinkEditor"),
    [](void *Owner) -> std::unique_ptr<TqnvInPlaceEditor> { return std::make_unique<TqnvInPlaceDataLinkEditor>(nullptr, Owner); }};

} // namespace tarmin::report
