/*
 * Puts the report's component, view, band, page and dialog classes into the class registry as one
 * named step of the current environment, and takes them out again. One static list serves both
 * directions, so a class added to it is registered and unregistered without further code. The undo
 * action is handed over together with the start of the step, and registration follows only if the
 * step really began.
 */
#include "report/model/viewsinit.h"

#include "report/base/environment.h"
#include "report/model/registry.h"
#include "report/model/band.h"
#include "report/model/dmp.h"
#include "report/model/dialogcontrols.h"
#include "report/model/pages.h"
#include "report/model/highlight.h"
#include "report/model/memoview.h"
#include "report/model/pictureview.h"
#include "report/model/view.h"

namespace tarmin::report {

namespace {

// Key of the step; starting and undoing must use the same one, or the undo would not find what was
// begun.
constexpr const char *kStep = "views";

const std::initializer_list<const ClassInfo *> &viewClasses()
{
    // Static, because callers get a reference and the list's backing array must outlive the call.
    // The class infos are collected on first use, not at program load. Base classes such as
    // TqnvView stand before those built on them, and the reverse walk on undo starts at
    // TqnvDMPCommand and ends at TqnvReportComponent.
    static const std::initializer_list<const ClassInfo *> classes = {
        &TqnvReportComponent::staticClassInfo(), &TqnvDialogComponent::staticClassInfo(), &TqnvDialogControl::staticClassInfo(),
        &TqnvLabelControl::staticClassInfo(),    &TqnvEditControl::staticClassInfo(),     &TqnvButtonControl::staticClassInfo(),
        &TqnvCheckBoxControl::staticClassInfo(), &TqnvComboBoxControl::staticClassInfo(),
        &TqnvBrushFill::staticClassInfo(),       &TqnvGradientFill::staticClassInfo(),    &TqnvGlassFill::staticClassInfo(),
        &TqnvFrame::staticClassInfo(),           &TqnvFrameLine::staticClassInfo(),       &TqnvHyperlink::staticClassInfo(),
        &TqnvDataLink::staticClassInfo(),        &TqnvObjectProcessing::staticClassInfo(), &TqnvView::staticClassInfo(),
        &TqnvStretcheable::staticClassInfo(),    &TqnvShapeView::staticClassInfo(),       &TqnvHighlight::staticClassInfo(),
        &TqnvFormat::staticClassInfo(),          &TqnvCustomMemoView::staticClassInfo(),  &TqnvMemoView::staticClassInfo(),
        &TqnvSysMemoView::staticClassInfo(),
        &TqnvFillGaps::staticClassInfo(),        &TqnvBand::staticClassInfo(),            &TqnvDataBand::staticClassInfo(),
        &TqnvReportTitle::staticClassInfo(),     &TqnvReportSummary::staticClassInfo(),   &TqnvPageHeader::staticClassInfo(),
        &TqnvPageFooter::staticClassInfo(),      &TqnvHeader::staticClassInfo(),          &TqnvFooter::staticClassInfo(),
        &TqnvMasterData::staticClassInfo(),      &TqnvDetailData::staticClassInfo(),      &TqnvSubdetailData::staticClassInfo(),
        &TqnvDataBand4::staticClassInfo(),       &TqnvDataBand5::staticClassInfo(),       &TqnvDataBand6::staticClassInfo(),
        &TqnvGroupHeader::staticClassInfo(),     &TqnvGroupFooter::staticClassInfo(),     &TqnvChild::staticClassInfo(),
        &TqnvColumnHeader::staticClassInfo(),    &TqnvColumnFooter::staticClassInfo(),    &TqnvOverlay::staticClassInfo(),
        &TqnvNullBand::staticClassInfo(),        &TqnvSubreport::staticClassInfo(),       &TqnvReportPage::staticClassInfo(),
        &TqnvDataPage::staticClassInfo(),        &TqnvDialogPage::staticClassInfo(),
        &TqnvCustomLineView::staticClassInfo(),  &TqnvLineView::staticClassInfo(),       &TqnvPictureData::staticClassInfo(),
        &TqnvPictureView::staticClassInfo(),     &TqnvDigitalSignatureView::staticClassInfo(),
        &TqnvDMPPage::staticClassInfo(),         &TqnvDMPMemoView::staticClassInfo(),     &TqnvDMPLineView::staticClassInfo(),
        &TqnvDMPCommand::staticClassInfo(),
    };
    return classes;
}

} // namespace

void InitReportViews()
{
    // The lambda captures nothing and fetches the list anew, so it can run long after this
    // function has returned. When beginStep gives false, the classes are not handed to the
    // registry again.
    const bool begun = ReportEnvironment::current().beginStep(kStep, [] {
        for (auto it = std::rbegin(viewClasses()); it != std::rend(viewClasses()); ++it)
            UnregisterClass(**it);
    });
    if (begun)
        RegisterClasses(viewClasses());
}

// The environment is looked up afresh here, so the one that was current during InitReportViews
// must be current again.
void DoneReportViews() { ReportEnvironment::current().undoStep(kStep); }

} // namespace tarmin::report
