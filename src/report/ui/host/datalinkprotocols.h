#pragma once
// The in-place editor that shows a load button on linked objects in the preview; the protocols
// it loads through are the model's.
#include "report/model/datalinkprotocols.h"
#include "report/ui/host/editors.h"

namespace tarmin::report {

// Shows a load button on a linked memo or picture in the preview; a click on it loads the
// object through its link's protocol.
class TqnvInPlaceDataLinkEditor : public TqnvInPlaceEditor {
public:
    using TqnvInPlaceEditor::TqnvInPlaceEditor;
    void DrawCustomEditor(Canvas *aCanvas, const TRect &aRect) override;
    bool DoMouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                   TqnvInteractiveEventsParams &EventParams) override;
    void InitializeUI(TqnvInteractiveEventsParams &EventParams) override;
    void FinalizeUI(TqnvInteractiveEventsParams &EventParams) override;

    bool DrawButton() const { return FDrawButton; }
    // The button's rectangle for an object's pixel rectangle: 16 x 16 at its centre.
    static TRect ButtonRect(const TRect &ObjectRect);

private:
    // The attached object as a linked object with a link text for now; null otherwise.
    IqnvDataLinkObject *LinkedObject(QString *Link = nullptr) const;

    bool FDrawButton = false;
    bool FMouseDown = false;
    TRect FButtonRect;
};

extern const TqnvInPlaceEditorClass kDataLinkEditorClass;
// The index of the load button's picture among the preview button images.
constexpr int kDataLinkButtonImage = 35;

} // namespace tarmin::report
