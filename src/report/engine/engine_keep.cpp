// Keeping: a block of bands that moves whole to the next page or column when it no longer
// fits, with its outline entries, anchors and aggregate values; and child bands repeated to a
// row count after the last row of a data band.
#include "report/engine/engine.h"

#include "common/rounding.h"
#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"

#include <cmath>

namespace tarmin::report {

namespace {

constexpr double kKeepTolerance = 0.0001;

} // namespace

void TqnvEngine::BeginKeepBlock(TqnvBand *Band, int Position)
{
    if (FKeeping || (FIsFirstBand && !dynamic_cast<TqnvChild *>(Band)))
        return;
    FKeepCurY = cursor_.Y();
    FKeeping = true;
    FKeepBand = Band;
    FKeepPosition = Position != 0 ? Position : FPages.GetCurPosition();
    FKeepPage = FPages.CurPage();
    FKeepOutline = FPages.Outline().GetCurPosition();
    FKeepAnchor = FPages.GetAnchorCurPosition();
    FReport.Aggregates()->StartKeep();
}

void TqnvEngine::EndKeepBlock(TqnvBand *Band)
{
    if (!Band || Band != FKeepBand.get())
        return;
    BreakAllKeep();
}

void TqnvEngine::BreakAllKeep()
{
    FKeepCurY = 0;
    FKeeping = false;
    FKeepBand = nullptr;
    FReport.Aggregates()->EndKeep();
    FKeepHeader = false;
}

void TqnvEngine::MoveKeptOutline()
{
    const int top = roundToInt(cursor_.Y());
    FPages.Outline().ShiftItems(FKeepOutline, top);
    FPages.ShiftAnchors(FKeepAnchor, top);
}

bool TqnvEngine::KeptBlockFitsNoPage() const
{
    TqnvBand *kept = FKeepBand.get();
    const TqnvBand *measured = dynamic_cast<TqnvGroupHeader *>(kept) && FCurBand ? FCurBand.get() : kept;
    const double height = measured ? measured->Height() : 0;
    return cursor_.Y() - FKeepCurY + height > PageHeight() - FooterHeight() - HeaderHeight(false);
}

void TqnvEngine::CutKeptBlock()
{
    FKeptHeaderOut = nullptr;
    if (!FKeeping)
        return;
    // A block that is taller than any page would move forever: it is not kept.
    if (KeptBlockFitsNoPage() || FKeepPage != FPages.CurPage()) {
        FKeeping = false;
        FReport.Aggregates()->EndKeep();
        if (auto *group = dynamic_cast<TqnvGroupHeader *>(FKeepBand.get()); group && group->ReprintOnNewPage()) {
            cursor_.Headers().RemoveItem(group);
            cursor_.Headers().AddItem(group, cursor_.PageX(), false);
        }
        return;
    }
    auto *keptData = dynamic_cast<TqnvDataBand *>(FKeepBand.get());
    if (keptData && FKeepFooter && !FKeepHeader)
        FReport.Aggregates()->DeleteValue(keptData);
    FPages.CutObjects(FKeepPosition);
    auto *current = dynamic_cast<TqnvDataBand *>(FCurBand.get());
    if (current && current->KeepHeader() && current->Header() && std::abs(FPages.GetLastY() - cursor_.Y()) >= kKeepTolerance) {
        FKeptHeaderOut = current->Header();
        cursor_.Headers().RemoveItem(current->Header());
    }
}

void TqnvEngine::PasteKeptBlock()
{
    if (FKeeping) {
        FReport.Aggregates()->EndKeep();
        FPages.PasteObjects(0, cursor_.Y());
        MoveKeptOutline();
        cursor_.SetY(FPages.GetLastY());
        auto *keptData = dynamic_cast<TqnvDataBand *>(FKeepBand.get());
        if (keptData && FKeepFooter && !FKeepHeader)
            FReport.Aggregates()->AddValue(keptData, 0);
        if (TqnvBand *header = FKeptHeaderOut.get())
            cursor_.Headers().AddItem(header, cursor_.PageX(), false);
    }
    FKeptHeaderOut = nullptr;
    FKeeping = false;
    FKeepHeader = false;
    FKeepCurY = 0;
    FKeepBand = nullptr;
}

void TqnvEngine::ResetSuppressRepeated(TqnvBand *Band)
{
    // The first row on a new page or column shows its values again; the band is stretched
    // once more by its caller, now with them.
    for (TqnvComponent *c : Band->Objects())
        if (auto *memo = dynamic_cast<TqnvCustomMemoView *>(c); memo && memo->SuppressRepeated())
            memo->ResetSuppress();
    FCurLine = Band->LineN;
    FCurLineThrough = Band->LineThrough;
}

void TqnvEngine::RememberToNRows(TqnvBand *Repeat)
{
    FToNRowsBand = Repeat;
    FToNRowsPages = FPages.Count();
    if (!Repeat)
        return;
    FToNRowsPosition = FPages.GetCurPosition();
    FToNRowsOutline = FPages.Outline().GetCurPosition();
    FToNRowsAnchor = FPages.GetAnchorCurPosition();
    FLockResetAggregates = true;
}

void TqnvEngine::ShowChildToNRows(TqnvDataBand *Band, bool Final, TqnvOutputPhase Phase)
{
    FLockResetAggregates = false;
    TqnvBand *parent = FToNRowsBand.get();
    TqnvChild *child = parent ? parent->Child() : nullptr;
    if (child && FPages.Count() == FToNRowsPages) {
        if (Final)
            FPages.CutObjects(FToNRowsPosition);
        const double lastY = FPages.GetLastY(cursor_.X());
        // The footers cut away still need their room under the repeated rows.
        cursor_.SetPrevFooterHeight(cursor_.Y() - lastY + FooterHeight());
        if (Final)
            cursor_.SetY(lastY);
        FBreakShowBandTree = false;
        const int mode = child->ToNRowsMode();
        const int rows = std::max(child->ToNRows(), 0);
        int counter = mode == rmCount ? Band->LineN : 1;
        child->LineN = 1;
        const int pagesBefore = FPages.Count();
        // A row of no height never fills a page, and a parent band is no page to fill: there
        // only the count applies.
        const bool tillPageEnds = mode == rmTillPageEnds && child->Height() > 0 && !FOutputTo;
        while (!FReport.Terminated() && (counter <= rows || (tillPageEnds && !FBreakShowBandTree))) {
            FCurLine = Band->LineN;
            FCurLineThrough = Band->LineThrough;
            FRepeatingChild = child;
            OutputBand(child, Phase);
            FRepeatingChild = nullptr;
            if (FBreakShowBandTree)
                break;
            ++counter;
            ++Band->LineN;
            ++Band->LineThrough;
            if (tillPageEnds && FPages.Count() != pagesBefore)
                break;
        }
        if (Final) {
            FPages.PasteObjects(cursor_.X(), cursor_.Y());
            const int top = roundToInt(cursor_.Y());
            FPages.Outline().ShiftItems(FToNRowsOutline, top);
            FPages.ShiftAnchors(FToNRowsAnchor, top);
            cursor_.SetY(FPages.GetLastY(cursor_.X()));
        }
        cursor_.SetPrevFooterHeight(0);
    }
    // Before the footer is shown its totals are still to be read: only the footer shown under
    // the lock earlier is finished here.
    if (Final)
        FinishBand(Band->Footer(), paDataFinished);
    FToNRowsBand = nullptr;
}

} // namespace tarmin::report
