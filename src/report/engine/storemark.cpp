/*
 * Moves output already in the store: Set notes the object, outline and anchor positions, Cut uses
 * the first and Paste the other two, so Set must run before both.
 */
#include "report/engine/storemark.h"

#include "common/rounding.h"
#include "report/engine/previewpages.h"

namespace tarmin::report {

void TqnvStoreMark::Set(TqnvPreviewPages &Pages, int Position)
{
    // An earlier Position replaces the object mark alone; page, outline and anchor are still taken
    // as they stand at this call.
    position_ = Position != 0 ? Position : Pages.GetCurPosition();
    page_ = Pages.CurPage();
    outline_ = Pages.Outline().GetCurPosition();
    anchor_ = Pages.GetAnchorCurPosition();
}

void TqnvStoreMark::Cut(TqnvPreviewPages &Pages) const { Pages.CutObjects(position_); }

void TqnvStoreMark::Paste(TqnvPreviewPages &Pages, double X, double Y) const
{
    Pages.PasteObjects(X, Y);
    // Outline entries and anchors hold whole units.
    const int top = roundToInt(Y);
    Pages.Outline().ShiftItems(outline_, top);
    Pages.ShiftAnchors(anchor_, top);
}

} // namespace tarmin::report
