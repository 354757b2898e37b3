// A block kept together driven alone over a store of pages: it moves whole to the next page
// with the bands put out since it began, and stays where it is when no page could hold it or
// it began on an earlier page.
#include "store_support.h"

#include "report/engine/keptblock.h"

using namespace tarmin::report;

namespace {

class KeptBlockTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="B" Top="0" Height="20" Width="300"/>
    <TqnvMasterData Name="B2" Top="40" Height="20" Width="300"/>
  </TqnvReportPage>
</TqnvReport>)"));
        band = dynamic_cast<TqnvBand *>(report.FindObject("B"));
    }

    void put() { StoreTest::put(band); }

    TqnvBand *band = nullptr;
};

TEST_F(KeptBlockTest, TheBlockMovesWholeToTheNextPage)
{
    TqnvKeptBlock kept(report, pages, cursor);
    put();
    kept.Begin(band, 0);
    put();
    put();
    // Blocks do not nest: the block still starts at the second band.
    cursor.SetY(1000);
    kept.Begin(band, 0);
    cursor.SetY(60);
    ASSERT_TRUE(kept.Active());
    EXPECT_EQ(kept.StartY(), 20);
    kept.Cut(band, 500);
    EXPECT_EQ(pages.GetLastY(), 20);
    pages.AddPage(page);
    cursor.SetY(10);
    kept.Paste();
    EXPECT_FALSE(kept.Active());
    EXPECT_EQ(pages.CurPage(), 1);
    EXPECT_EQ(pages.GetLastY(), 50);
    EXPECT_EQ(cursor.Y(), 50);
    EXPECT_EQ(kept.Moved().Page, 1);
    EXPECT_EQ(kept.Moved().Y, 10);
    EXPECT_EQ(kept.Moved().FromY, 20);
}

// A block that no page could hold would move for ever; one that began on an earlier page is
// spread already. Either stays where it is and is kept no longer.
TEST_F(KeptBlockTest, ABlockThatCannotMoveStays)
{
    for (const bool tall : {true, false}) {
        SCOPED_TRACE(tall);
        freshStore();
        TqnvKeptBlock kept(report, pages, cursor);
        kept.Begin(band, 0);
        put();
        put();
        if (!tall) {
            pages.AddPage(page);
            cursor.SetY(0);
            put();
        }
        const int from = pages.CurPage();
        const double lastY = pages.GetLastY();
        kept.Cut(band, tall ? 50 : 500);
        EXPECT_FALSE(kept.Active());
        EXPECT_EQ(pages.GetLastY(), lastY);
        pages.AddPage(page);
        cursor.SetY(10);
        kept.Paste();
        EXPECT_EQ(pages.GetLastY(), 0);
        EXPECT_EQ(cursor.Y(), 10);
        EXPECT_EQ(kept.Moved().Page, -1);
        pages.SetCurPage(from);
        EXPECT_EQ(pages.GetLastY(), lastY);
    }
}

// Ending another band's block leaves it kept; ending its own, or breaking it, does not.
TEST_F(KeptBlockTest, OnlyItsOwnBandEndsTheBlock)
{
    TqnvKeptBlock kept(report, pages, cursor);
    auto *other = dynamic_cast<TqnvBand *>(report.FindObject("B2"));
    ASSERT_TRUE(other);
    kept.Begin(band, 0);
    kept.End(other);
    kept.End(nullptr);
    EXPECT_TRUE(kept.Active());
    kept.End(band);
    EXPECT_FALSE(kept.Active());
    kept.Begin(band, 0);
    kept.SetHoldsHeader(true);
    kept.Break();
    EXPECT_FALSE(kept.Active());
    EXPECT_FALSE(kept.HoldsHeader());
}

// The report page's first band cannot move to a page of its own: no block of it is kept (a
// child's is, coming after it), nor its header with its first row unless the report's title
// was shown before it on that page's first band.
TEST_F(KeptBlockTest, TheReportPagesFirstBandIsNotKept)
{
    TqnvKeptBlock kept(report, pages, cursor);
    kept.StartReportPage();
    kept.Begin(band, 0);
    EXPECT_FALSE(kept.Active());
    TqnvChild child;
    kept.Begin(&child, 0);
    EXPECT_TRUE(kept.Active());
    kept.Break();
    kept.KeepHeaderWithFirstRow();
    EXPECT_FALSE(kept.HoldsHeader());
    kept.Begin(band, 0);
    EXPECT_FALSE(kept.Active());

    // A title shown after the first band counts for nothing.
    kept.FirstBandOut();
    kept.TitleShown();
    kept.StartReportPage();
    kept.KeepHeaderWithFirstRow();
    EXPECT_FALSE(kept.HoldsHeader());

    kept.TitleShown();
    kept.KeepHeaderWithFirstRow();
    EXPECT_TRUE(kept.HoldsHeader());
    kept.Begin(band, 0);
    EXPECT_TRUE(kept.Active());
    kept.Break();
}

} // namespace
