#include "report/engine/repeatedrows.h"

#include "report/engine/pagecursor.h"
#include "report/engine/previewpages.h"
#include "report/model/band.h"
#include "report/model/report.h"
#include "report/model/responsive.h"

#include <algorithm>
#include <cmath>

namespace tarmin::report {

namespace {

// A row that moved the cursor no further than this took no room.
constexpr double kNoRoomTaken = 0.0001;
// Rows that take no room never bring the page's end nearer. A script may hide the row on some
// lines and show it on others, so one such row says nothing; this many in a row, and the rows
// are taken never to fill the page.
constexpr int kRowsTakingNoRoomToGiveUp = 1000;

} // namespace

TqnvRepeatedRows::TqnvRepeatedRows(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvRepeatedRowsHost &Host)
    : report_(Report), pages_(Pages), cursor_(Cursor), host_(Host)
{
}

void TqnvRepeatedRows::Remember(TqnvBand *Repeat)
{
    band_ = Repeat;
    pagesBefore_ = pages_.Count();
    if (!Repeat)
        return;
    mark_.Set(pages_);
    host_.LockResetAggregates(true);
}

bool TqnvRepeatedRows::StopsAtPageEnd(const TqnvBand *Band)
{
    if (!repeating_ || Band != repeating_ || repeating_->ToNRowsMode() != rmTillPageEnds)
        return false;
    pageEnded_ = true;
    return true;
}

void TqnvRepeatedRows::Show(TqnvDataBand *Band, bool Final, bool NoPageEnd, TqnvOutputPhase Phase)
{
    host_.LockResetAggregates(false);
    TqnvBand *parent = band_.get();
    TqnvChild *child = parent ? parent->Child() : nullptr;
    if (child && pages_.Count() == pagesBefore_) {
        if (Final)
            mark_.Cut(pages_);
        const double lastY = pages_.GetLastY(cursor_.X());
        // The footers cut away still need their room under the repeated rows.
        cursor_.SetPrevFooterHeight(cursor_.Y() - lastY + host_.FooterHeight());
        if (Final)
            cursor_.SetY(lastY);
        pageEnded_ = false;
        const int mode = child->ToNRowsMode();
        const int rows = std::max(child->ToNRows(), 0);
        int counter = mode == rmCount ? host_.RecordNumber(Band) : 1;
        host_.FirstRecord(child);
        const int pagesBefore = pages_.Count();
        int rowsTakingNoRoom = 0;
        // A row of no height never fills a page, and a parent band or a page that grows with
        // its content has no end to fill to: there only the count applies.
        const bool tillPageEnds = mode == rmTillPageEnds && child->Height() > 0 && !NoPageEnd;
        while (!report_.Terminated() && (counter <= rows || (tillPageEnds && !pageEnded_))) {
            const double rowTop = cursor_.Y();
            repeating_ = child;
            host_.OutputRepeatedRow(child, host_.RecordNumber(Band), host_.RecordNumberThrough(Band), Phase);
            repeating_ = nullptr;
            if (pageEnded_)
                break;
            ++counter;
            host_.NextRecord(Band);
            RecordDone(report_);
            if (tillPageEnds && pages_.Count() != pagesBefore)
                break;
            // Nor do rows that take no room (hidden, or shrunk to nothing) bring the end nearer.
            rowsTakingNoRoom = std::abs(cursor_.Y() - rowTop) <= kNoRoomTaken ? rowsTakingNoRoom + 1 : 0;
            if (tillPageEnds && counter > rows && rowsTakingNoRoom >= kRowsTakingNoRoomToGiveUp)
                break;
        }
        if (Final) {
            mark_.Paste(pages_, cursor_.X(), cursor_.Y());
            cursor_.SetY(pages_.GetLastY(cursor_.X()));
        }
        cursor_.SetPrevFooterHeight(0);
    }
    // Before the footer is shown its totals are still to be read: only the footer shown under
    // the lock earlier is finished here.
    if (Final)
        host_.FinishRepeatedRows(Band);
    band_ = nullptr;
}

} // namespace tarmin::report
