// A preview stores what its in-place editors changed into the prepared pages it shows.
#include "report/model/coreinit.h"
#include "report/engine/previewpages.h"
#include "report/ui/host/quietpreview.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/viewsinit.h"

#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// A preview without a report: the prepared pages are handed to it directly.
class PagesPreview : public test::QuietPreview {
public:
    TqnvPreviewPages *PreviewPages() const override { return pages; }
    TqnvPreviewPages *pages = nullptr;
};

class PreviewPagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }
    PagesPreview preview;
};

// An object edited in place reaches the prepared pages only when the edit changed it: the
// page rebuilt from the store shows the edit.
TEST_F(PreviewPagesTest, ContentChangesAreStoredInThePreparedPages)
{
    TqnvReportPage page;
    page.create(nullptr);
    page.SetName(QStringLiteral("Page1"));
    auto *band = new TqnvMasterData;
    band->create(&page);
    band->SetParent(&page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetHeight(20);
    auto *memo = new TqnvMemoView;
    memo->create(&page);
    memo->SetParent(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(0, 0, 90, 18);
    memo->SetMemoText(QStringLiteral("printed"));
    TqnvPreviewPages pages;
    pages.AddSourcePage(&page);
    pages.AddPage(&page);
    pages.AddObject(band);
    pages.Finish();

    const auto shownText = [&] { return pages.GetPage(0)->Objects()[0]->Objects()[0]->GetMemoText(); };
    const auto edit = [&](const QString &text, bool modified) {
        TqnvComponent *shown = pages.GetPage(0)->Objects()[0]->Objects()[0];
        shown->SetMemoText(text);
        TqnvInteractiveEventsParams p;
        preview.SetDefaultEventParams(p);
        p.OnFinish(shown, true, modified);
        pages.ClearPageCache();
    };
    edit(QStringLiteral("not stored"), true); // without pages nothing happens
    EXPECT_EQ(shownText(), QStringLiteral("printed"));
    preview.pages = &pages;
    edit(QStringLiteral("looked at"), false);
    EXPECT_EQ(shownText(), QStringLiteral("printed"));
    edit(QStringLiteral("edited"), true);
    EXPECT_EQ(shownText(), QStringLiteral("edited"));
    EXPECT_TRUE(pages.Errors().isEmpty());
}

} // namespace
