// The room of a report page, alone: its body inside the margins, the bands at its top and
// bottom, and what is left below the cursor, for a page of fixed size and one that grows.
#include "store_support.h"

#include "report/engine/pagespace.h"
#include "report/model/pages.h"

using namespace tarmin::report;

namespace {

// A 100 x 200 mm page with 10 mm margins; a page header with a child, a column header, a data
// header printed again on new pages, a column footer and a page footer.
class PageSpaceTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvReportPage Name="Page1" PaperWidth="100" PaperHeight="200" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvPageHeader Name="PH" Top="0" Height="30" Width="300" Child="PHC"/>
    <TqnvChild Name="PHC" Top="40" Height="5" Width="300"/>
    <TqnvColumnHeader Name="CH" Top="60" Height="10" Width="300"/>
    <TqnvHeader Name="H" Top="80" Height="7" Width="300"/>
    <TqnvColumnFooter Name="CF" Top="300" Height="11" Width="300"/>
    <TqnvPageFooter Name="PF" Top="400" Height="20" Width="300"/>
  </TqnvReportPage>
</TqnvReport>)"));
        reportPage = static_cast<TqnvReportPage *>(page);
    }

    TqnvReportPage *reportPage = nullptr;
};

TEST_F(PageSpaceTest, TheRoomOfAPageOfFixedSize)
{
    TqnvPageSpace space(cursor);
    EXPECT_EQ(space.PageBand(TqnvPageHeader::staticClassInfo()), nullptr);
    space.SetPage(reportPage);
    space.TakePageSize();
    const double height = 180 * kUnitsPerMm;
    EXPECT_DOUBLE_EQ(space.PageHeight(), height);
    EXPECT_DOUBLE_EQ(space.PageWidth(), 80 * kUnitsPerMm);
    EXPECT_EQ(space.FooterHeight(), 31);
    cursor.Headers().AddItem(dynamic_cast<TqnvBand *>(report.FindObject("PH")), 0, false);
    cursor.Headers().AddItem(dynamic_cast<TqnvBand *>(report.FindObject("H")), 0, false);
    EXPECT_EQ(space.HeaderHeight(false), 45);
    // The page header is counted once, with its child.
    EXPECT_EQ(space.HeaderHeight(true), 52);

    cursor.SetY(100);
    EXPECT_DOUBLE_EQ(space.FreeSpace(0), height - 31 - 100);
    EXPECT_DOUBLE_EQ(space.FreeSpace(4), height - 31 - 104);
    // The last page's footer alone, in place of the page's footers.
    cursor.SetPrevFooterHeight(20);
    EXPECT_DOUBLE_EQ(space.FreeSpace(0), height - 20 - 100);
    EXPECT_DOUBLE_EQ(space.EndlessPageWidth(std::nullopt), 80 * kUnitsPerMm);
    EXPECT_DOUBLE_EQ(space.EndlessPageWidth(2000), 2000);
    EXPECT_DOUBLE_EQ(space.EndlessPageWidth(10), 80 * kUnitsPerMm);
}

TEST_F(PageSpaceTest, APageOfEndlessHeightEndsBelowTheCursor)
{
    reportPage->SetEndlessHeight(true);
    TqnvPageSpace space(cursor);
    space.SetPage(reportPage);
    space.TakePageSize();
    cursor.SetY(5000);
    EXPECT_EQ(space.PageHeight(), 5031);
    // Nothing ever moves to a new page.
    EXPECT_GT(space.FreeSpace(0), 100000);
}

} // namespace
