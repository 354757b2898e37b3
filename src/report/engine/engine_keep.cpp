// Keeping: a block of bands that moves whole to the next page or column when it no longer
// fits, with its outline entries, anchors and aggregate values; and child bands repeated to a
// row count after the last row of a data band.
#include "report/engine/engine.h"

#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/responsive.h"

#include <cmath>

namespace tarmin::report {

namespace {

constexpr double kKeepTolerance = 0.0001;

} // namespace

void TqnvEngine::BeginKeepBlock(TqnvBand *Band, int Position)
{
    if (keep_.Active || (FIsFirstBand && !dynamic_cast<TqnvChild *>(Band)))
        return;
    keep_.StartY = cursor_.Y();
    keep_.PageX = cursor_.PageX();
    keep_.Active = true;
    keep_.Band = Band;
    keep_.Mark.Set(FPages, Position);
    FReport.Aggregates()->StartKeep();
}

void TqnvEngine::EndKeepBlock(TqnvBand *Band)
{
    if (!Band || Band != keep_.Band.get())
        return;
    BreakAllKeep();
}

void TqnvEngine::BreakAllKeep()
{
    keep_.StartY = 0;
    keep_.Active = false;
    keep_.Band = nullptr;
    FReport.Aggregates()->EndKeep();
    keep_.Header = false;
}

bool TqnvEngine::KeptBlockFitsNoPage() const
{
    TqnvBand *kept = keep_.Band.get();
    const TqnvBand *measured = dynamic_cast<TqnvGroupHeader *>(kept) && FCurBand ? FCurBand.get() : kept;
    const double height = measured ? measured->Height() : 0;
    return cursor_.Y() - keep_.StartY + height > PageHeight() - FooterHeight() - HeaderHeight(false);
}

void TqnvEngine::CutKeptBlock()
{
    keep_.HeaderOut = nullptr;
    if (!keep_.Active)
        return;
    // A block that is taller than any page would move forever: it is not kept.
    if (KeptBlockFitsNoPage() || keep_.Mark.Page() != FPages.CurPage()) {
        keep_.Active = false;
        FReport.Aggregates()->EndKeep();
        if (auto *group = dynamic_cast<TqnvGroupHeader *>(keep_.Band.get()); group && group->ReprintOnNewPage()) {
            cursor_.Headers().RemoveItem(group);
            cursor_.Headers().AddItem(group, cursor_.PageX(), false);
        }
        return;
    }
    auto *keptData = dynamic_cast<TqnvDataBand *>(keep_.Band.get());
    if (keptData && keep_.Footer && !keep_.Header)
        FReport.Aggregates()->DeleteValue(keptData);
    keep_.Mark.Cut(FPages);
    auto *current = dynamic_cast<TqnvDataBand *>(FCurBand.get());
    if (current && current->KeepHeader() && current->Header() && std::abs(FPages.GetLastY() - cursor_.Y()) >= kKeepTolerance) {
        keep_.HeaderOut = current->Header();
        cursor_.Headers().RemoveItem(current->Header());
    }
}

void TqnvEngine::PasteKeptBlock()
{
    if (keep_.Active) {
        FReport.Aggregates()->EndKeep();
        movedBlock_ = {FPages.CurPage(), cursor_.Y(), keep_.StartY};
        keep_.Mark.Paste(FPages, keep_.PageX, cursor_.Y());
        cursor_.SetY(FPages.GetLastY());
        auto *keptData = dynamic_cast<TqnvDataBand *>(keep_.Band.get());
        if (keptData && keep_.Footer && !keep_.Header)
            FReport.Aggregates()->AddValue(keptData, 0);
        if (TqnvBand *header = keep_.HeaderOut.get())
            cursor_.Headers().AddItem(header, cursor_.PageX(), false);
    }
    keep_.HeaderOut = nullptr;
    keep_.Active = false;
    keep_.Header = false;
    keep_.StartY = 0;
    keep_.Band = nullptr;
}

void TqnvEngine::ResetSuppressRepeated(TqnvBand *Band)
{
    // The first row on a new page or column shows its values again; the band is stretched
    // once more by its caller, now with them.
    for (TqnvComponent *c : Band->Objects())
        if (auto *memo = dynamic_cast<TqnvCustomMemoView *>(c); memo && memo->SuppressRepeated())
            memo->ResetSuppress();
    FCurLine = RunOf(Band).LineN;
    FCurLineThrough = RunOf(Band).LineThrough;
}

void TqnvEngine::RememberToNRows(TqnvBand *Repeat)
{
    toNRows_.Band = Repeat;
    toNRows_.Pages = FPages.Count();
    if (!Repeat)
        return;
    toNRows_.Mark.Set(FPages);
    FLockResetAggregates = true;
}

void TqnvEngine::ShowChildToNRows(TqnvDataBand *Band, bool Final, TqnvOutputPhase Phase)
{
    FLockResetAggregates = false;
    TqnvBand *parent = toNRows_.Band.get();
    TqnvChild *child = parent ? parent->Child() : nullptr;
    if (child && FPages.Count() == toNRows_.Pages) {
        if (Final)
            toNRows_.Mark.Cut(FPages);
        const double lastY = FPages.GetLastY(cursor_.X());
        // The footers cut away still need their room under the repeated rows.
        cursor_.SetPrevFooterHeight(cursor_.Y() - lastY + FooterHeight());
        if (Final)
            cursor_.SetY(lastY);
        FBreakShowBandTree = false;
        const int mode = child->ToNRowsMode();
        const int rows = std::max(child->ToNRows(), 0);
        int counter = mode == rmCount ? RunOf(Band).LineN : 1;
        RunOf(child).LineN = 1;
        const int pagesBefore = FPages.Count();
        // A row of no height never fills a page, and a parent band is no page to fill: there
        // only the count applies.
        const bool tillPageEnds = mode == rmTillPageEnds && child->Height() > 0 && !FOutputTo;
        while (!FReport.Terminated() && (counter <= rows || (tillPageEnds && !FBreakShowBandTree))) {
            FCurLine = RunOf(Band).LineN;
            FCurLineThrough = RunOf(Band).LineThrough;
            FRepeatingChild = child;
            OutputBand(child, Phase);
            FRepeatingChild = nullptr;
            if (FBreakShowBandTree)
                break;
            ++counter;
            RunOf(Band).NextRecord();
            RecordDone(FReport);
            if (tillPageEnds && FPages.Count() != pagesBefore)
                break;
        }
        if (Final) {
            toNRows_.Mark.Paste(FPages, cursor_.X(), cursor_.Y());
            cursor_.SetY(FPages.GetLastY(cursor_.X()));
        }
        cursor_.SetPrevFooterHeight(0);
    }
    // Before the footer is shown its totals are still to be read: only the footer shown under
    // the lock earlier is finished here.
    if (Final)
        FinishBand(Band->Footer(), paDataFinished);
    toNRows_.Band = nullptr;
}

} // namespace tarmin::report
