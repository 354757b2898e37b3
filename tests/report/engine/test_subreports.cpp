// Subreports driven alone: those below a band each start where the band is and the flow goes
// on below the furthest, those printed on a band become its objects until it is given back,
// and a page that would show itself again is refused without leaving the chain behind.
#include "store_support.h"

#include "report/engine/subreports.h"
#include "report/model/pages.h"

#include <functional>
#include <utility>
#include <vector>

using namespace tarmin::report;

namespace {

// Runs a subreport's page by what the test says: by default its bands go on the cursor's way.
class FakeSubreportsHost final : public TqnvSubreportsHost {
public:
    TqnvReportPage *Page() const override { return page; }
    void RunSubreportPage(TqnvReportPage *Page, TqnvOutputPhase) override
    {
        started.emplace_back(Page->name(), cursorY());
        if (onRun)
            onRun(Page);
    }
    double StretchedHeight(const TqnvBand *) override { return 30; }
    double ColumnOffset(int Column) const override { return (Column - 1) * 100.0; }
    bool BlockKept() const override { return false; }
    TqnvMovedBlock MovedBlock() const override { return moved; }
    void SetMovedBlock(const TqnvMovedBlock &Moved) override { moved = Moved; }
    bool KeptBlockHoldsFooter() const override { return holdsFooter; }
    void SetKeptBlockHoldsFooter(bool Holds) override { holdsFooter = Holds; }

    std::function<double()> cursorY;
    std::function<void(TqnvReportPage *)> onRun;
    TqnvReportPage *page = nullptr;
    std::vector<std::pair<QString, double>> started;
    TqnvMovedBlock moved;
    bool holdsFooter = false;
};

// Band B (30 high) shows SubA and SubB below it and SubC printed on it; SubB's band shows
// SubB again.
class SubreportsTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="B" Top="0" Height="30" Width="300">
      <TqnvMemoView Name="M" Left="0" Top="0" Width="50" Height="20" Text="m"/>
      <TqnvSubreport Name="SR1" Left="200" Top="5" Width="50" Height="20" Page="SubA"/>
      <TqnvSubreport Name="SR2" Left="50" Top="10" Width="50" Height="20" Page="SubB"/>
      <TqnvSubreport Name="SR3" Left="10" Top="12" Width="50" Height="20" Page="SubC" PrintOnParent="True"/>
    </TqnvMasterData>
  </TqnvReportPage>
  <TqnvReportPage Name="SubA" PaperWidth="210" PaperHeight="297"/>
  <TqnvReportPage Name="SubB" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="BB" Top="0" Height="20" Width="300">
      <TqnvSubreport Name="Again" Left="0" Top="0" Width="50" Height="20" Page="SubB"/>
    </TqnvMasterData>
  </TqnvReportPage>
  <TqnvReportPage Name="SubC" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="C" Top="0" Height="20" Width="300">
      <TqnvMemoView Name="CM" Left="5" Top="3" Width="50" Height="10" Text="c"/>
    </TqnvMasterData>
  </TqnvReportPage>
</TqnvReport>)"));
        band = dynamic_cast<TqnvBand *>(report.FindObject("B"));
        host.page = static_cast<TqnvReportPage *>(page);
        host.cursorY = [this] { return cursor.Y(); };
    }

    TqnvBand *band = nullptr;
    FakeSubreportsHost host;
};

TEST_F(SubreportsTest, TheFlowGoesOnBelowTheFurthestSubreport)
{
    TqnvSubreports subs(report, pages, cursor, host);
    put(band);
    // SubA runs 100 down, SubB 40.
    host.onRun = [this](TqnvReportPage *Page) { cursor.MoveDown(Page->name() == "SubA" ? 100 : 40); };
    subs.RunBelow(band, TqnvOutputPhase::Body);
    const std::vector<std::pair<QString, double>> started{{"SubA", 5}, {"SubB", 10}};
    EXPECT_EQ(host.started, started);
    EXPECT_EQ(cursor.Y(), 105);
    EXPECT_EQ(pages.CurPage(), 0);
}

TEST_F(SubreportsTest, PrintedOnTheBandTheyBecomeItsObjectsUntilGivenBack)
{
    TqnvSubreports subs(report, pages, cursor, host);
    auto *output = dynamic_cast<TqnvBand *>(report.FindObject("C"));
    host.onRun = [&](TqnvReportPage *) {
        EXPECT_TRUE(subs.PrintsOnParent());
        subs.OutputToParent(output, cursor.X(), cursor.Y());
    };
    cursor.SetY(70);
    const size_t before = band->Objects().size();
    subs.ShowOnParent(band);
    EXPECT_FALSE(subs.PrintsOnParent());
    EXPECT_EQ(cursor.Y(), 70);
    ASSERT_EQ(band->Objects().size(), before + 1);
    auto *copy = dynamic_cast<TqnvReportComponent *>(band->Objects().back());
    ASSERT_TRUE(copy);
    // At the subreport's place plus the object's own in its band.
    EXPECT_EQ(copy->Left(), 15);
    EXPECT_EQ(copy->Top(), 15);
    TqnvSubreports::FreeOutputCopies(band);
    EXPECT_EQ(band->Objects().size(), before);
}

TEST_F(SubreportsTest, APageShowingItselfIsRefusedAndTheChainEmpties)
{
    TqnvSubreports subs(report, pages, cursor, host);
    auto *inner = dynamic_cast<TqnvBand *>(report.FindObject("BB"));
    host.onRun = [&](TqnvReportPage *Page) {
        if (Page->name() == "SubB")
            subs.RunBelow(inner, TqnvOutputPhase::Body);
    };
    try {
        subs.RunBelow(band, TqnvOutputPhase::Body);
        FAIL() << "a page shown inside itself ran";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Subreports embed each other: Page1 -> SR2 -> SubB -> Again -> SubB");
    }
    // Nothing of the refused run stays on the chain: the same page runs again, once.
    host.started.clear();
    host.onRun = nullptr;
    subs.RunBelow(inner, TqnvOutputPhase::Body);
    EXPECT_EQ(host.started.size(), 1u);
}

} // namespace
