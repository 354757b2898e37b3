/*
 * Registers the report's view, band, page and fill classes with the class registry and takes them
 * out again. Both directions walk one shared list, forwards to register and backwards to
 * unregister. A flag makes repeated calls harmless, and after DoneReportViews the classes can be
 * registered again.
 */
#include "report/views/viewsinit.h"

#include "report/core/registry.h"
#include "report/views/band.h"
#include "report/views/dmp.h"
#include "report/views/pages.h"
#include "report/views/highlight.h"
#include "report/views/memoview.h"
#include "report/views/pictureview.h"
#include "report/views/view.h"

namespace tarmin::report {

namespace {

// A flag and not a counter: after two calls of InitReportViews, a single DoneReportViews
// unregisters everything.
bool g_initialised = false;

const std::initializer_list<const ClassInfo *> &viewClasses()
{
    // The list must be static, since its backing array lives only as long as the list object it
    // initialises. Building it calls each staticClassInfo, so the descriptions exist from the
    // first use on. TqnvCustomMemoView stands before TqnvMemoView, which derives from it; a class
    // missing here is not registered by InitReportViews.
    static const std::initializer_list<const ClassInfo *> classes = {
        &TqnvReportComponent::staticClassInfo(), &TqnvDialogComponent::staticClassInfo(), &TqnvDialogControl::staticClassInfo(),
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
    if (g_initialised)
        return;
    // Set before registering, so a nested call made meanwhile would return at once.
    g_initialised = true;
    RegisterClasses(viewClasses());
}

void DoneReportViews()
{
    // Without a preceding InitReportViews there is nothing to take out.
    if (!g_initialised)
        return;
    g_initialised = false;
    // Last registered goes first, so TqnvMemoView leaves before its base TqnvCustomMemoView. The
    // iterator points to a pointer, hence the double dereference. Only the registration ends; the
    // descriptions are statics and stay valid.
    for (auto it = std::rbegin(viewClasses()); it != std::rend(viewClasses()); ++it)
        UnregisterClass(**it);
}

} // namespace tarmin::report
