// Passes and page shapes: the double pass that lets pages print the total page count,
// endless pages that grow to their content, and bands printed at the bottom of the body.
#include "report/engine/engine.h"

#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/pages.h"

#include <algorithm>

namespace tarmin::report {

void TqnvEngine::RunPasses(TqnvReportPage *Page)
{
    const bool doublePass = FReport.EngineOptions()->DoublePass;
    FPages.DoublePass = doublePass;
    SetFinalPass(!doublePass);
    FTotalPages = 0;
    FPages.BeginPass();
    int column = 0;
    double columnPos = 0;
    if (FPages.Count() > 0 && doublePass)
        FPages.GetLastColumnPos(column, columnPos);
    RunPass(Page);
    // A stopped first pass has nothing to count; the second would only repeat the stop.
    if (!doublePass || FReport.Terminated())
        return;
    FTotalPages = FPages.Count();
    FPages.SetCurPage(FTotalPages - 1);
    FPages.ClearFirstPassPages();
    if (FPages.CurPage() >= 0)
        FPages.UpdatePageLastColumn(column, true, columnPos);
    FReport.Aggregates()->ClearValues();
    SetFinalPass(true);
    RunPass(Page);
}

// The store records logical page numbers and totals in the first pass only, and the progress
// and the preview tell the first pass from the final one: all three follow the engine.
void TqnvEngine::SetFinalPass(bool Value)
{
    FFinalPass = Value;
    FPages.FinalPass = Value;
    FReport.SetEngineFinalPass(Value);
}

void TqnvEngine::ResizeEndlessPage()
{
    if (!FPage || (!FPage->EndlessHeight() && !FPage->EndlessWidth()))
        return;
    const double width = FPage->EndlessWidth() ? FPage->LeftMargin() + EndlessPageWidth() / kUnitsPerMm + FPage->RightMargin() : FPage->PaperWidth();
    const double height = FPage->EndlessHeight()
                              ? FPage->TopMargin() + (FPages.GetLastY() + FooterHeight()) / kUnitsPerMm + FPage->BottomMargin()
                              : FPage->PaperHeight();
    FPages.UpdatePageDimension(FPages.CurPage(), width, height);
}

double TqnvEngine::EndlessPageWidth() const
{
    const std::optional<double> right = vbands_.PageRight(FPages.CurPage());
    return right ? std::max(FPageWidth, *right) : FPageWidth;
}

void TqnvEngine::MoveToBottom(TqnvBand *Band)
{
    auto *summary = dynamic_cast<TqnvReportSummary *>(Band);
    if (summary && summary->PrintAtBottom() && !FPage->EndlessHeight())
        cursor_.MoveDown(FreeSpace() - runs_.Of(Band).StretchedHeight);
}

} // namespace tarmin::report
