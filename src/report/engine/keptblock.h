#pragma once
// A block of bands kept together: it moves whole from its mark in the store to the next page or
// column while it fits one, with its outline entries, anchors and totals. The engine says where
// a block starts and ends and when the flow breaks; the block moves itself.
#include "report/engine/storemark.h"
#include "report/model/component.h"

namespace tarmin::report {

class TqnvBand;
class TqnvPageCursor;
class TqnvPreviewPages;
class TqnvReport;

// Where a kept block went when it moved to a new page: the page, the Y it was pasted at and
// the Y it began at on the page it left (page -1 while none moved). Subreports still to run
// under a band of the block start from there.
struct TqnvMovedBlock {
    int Page = -1;
    double Y = -1, FromY = 0;
};

class TqnvKeptBlock {
public:
    TqnvKeptBlock(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor);

    bool Active() const { return active_; }
    // The band whose block it is, and where the block starts down the page.
    TqnvBand *Band() const { return band_.get(); }
    double StartY() const { return startY_; }
    // The block holds a data band's header with its first row, or its footer.
    bool HoldsHeader() const { return header_; }
    void SetHoldsHeader(bool Value) { header_ = Value; }
    bool HoldsFooter() const { return footer_; }
    void SetHoldsFooter(bool Value) { footer_ = Value; }

    // A block starts at the cursor (blocks do not nest: nothing while one is kept), from
    // Position in the store's current page; not when it would hold the report page's first
    // band (a child aside), which cannot move to a page of its own.
    void Begin(TqnvBand *Band, int Position);
    // Band's block ends (nothing for another band's).
    void End(TqnvBand *Band);
    // Whatever is kept is kept no longer.
    void Break();

    // The page breaks under Current: the block is taken out of the page to go onto the next,
    // unless it is taller than Room (the body of a page) or began on an earlier page.
    void Cut(TqnvBand *Current, double Room);
    // The next page has started: the block cut goes there, at the cursor.
    void Paste();
    // The same into the next column: Lift takes the block out (true when there was one), Drop
    // puts it in at the cursor of the new column.
    bool LiftForColumn();
    void DropInColumn(bool Lifted);

    // The report page's first band is still to come until FirstBandOut. The title shown
    // before it lets that band's header be kept with its first row.
    void StartReportPage() { firstBand_ = true; }
    void FirstBandOut() { firstBand_ = false; }
    void TitleShown()
    {
        if (firstBand_)
            titlePrinted_ = true;
    }
    // A data band's header is kept with its first row (not the report page's first band's,
    // unless the title came before it).
    void KeepHeaderWithFirstRow();

    const TqnvMovedBlock &Moved() const { return moved_; }
    void SetMoved(const TqnvMovedBlock &Moved) { moved_ = Moved; }

private:
    bool TallerThan(TqnvBand *Current, double Room) const;

    TqnvReport &report_;
    TqnvPreviewPages &pages_;
    TqnvPageCursor &cursor_;
    bool active_ = false;
    bool header_ = false, footer_ = false;
    bool firstBand_ = false, titlePrinted_ = false;
    TqnvGuard<TqnvBand> band_;
    // The header of the band being put out, off the headers printed again while the block
    // moves (it moves with the block).
    TqnvGuard<TqnvBand> headerOut_;
    // Where the block starts down the page, and the X of the page area it is put out on (a
    // subreport's left; it goes back there when it moves).
    double startY_ = 0, pageX_ = 0;
    TqnvStoreMark mark_;
    TqnvMovedBlock moved_;
};

} // namespace tarmin::report
