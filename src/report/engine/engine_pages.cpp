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
    run_.FTotalPages = 0;
    FPages.BeginPass();
    int column = 0;
    double columnPos = 0;
    if (FPages.Count() > 0 && doublePass)
        FPages.GetLastColumnPos(column, columnPos);
    RunPass(Page);
    // A stopped first pass has nothing to count; the second would only repeat the stop.
    if (!doublePass || FReport.Terminated())
        return;
    run_.FTotalPages = FPages.Count();
    FPages.SetCurPage(run_.FTotalPages - 1);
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
    run_.FFinalPass = Value;
    FPages.FinalPass = Value;
    FReport.SetEngineFinalPass(Value);
}

void TqnvEngine::ResizeEndlessPage()
{
    const TqnvReportPage *page = space_.Page();
    if (!page || (!page->EndlessHeight() && !page->EndlessWidth()))
        return;
    // An endless width takes the body, or what the page's vertical bands reached.
    const double width = page->EndlessWidth()
                             ? page->LeftMargin() + space_.EndlessPageWidth(vbands_.PageRight(FPages.CurPage())) / kUnitsPerMm + page->RightMargin()
                             : page->PaperWidth();
    const double height = page->EndlessHeight() ? page->TopMargin() + (FPages.GetLastY() + space_.FooterHeight()) / kUnitsPerMm + page->BottomMargin()
                                                : page->PaperHeight();
    FPages.UpdatePageDimension(FPages.CurPage(), width, height);
}

void TqnvEngine::MoveToBottom(TqnvBand *Band)
{
    auto *summary = dynamic_cast<TqnvReportSummary *>(Band);
    if (summary && summary->PrintAtBottom() && !space_.Page()->EndlessHeight())
        cursor_.MoveDown(FreeSpace() - runs_.Of(Band).StretchedHeight);
}

} // namespace tarmin::report
