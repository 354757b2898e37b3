// The vertical bands' layout driven alone, through a host that stands for the engine: the
// slices a row is cut into where the room across ends, the headers printed again on every
// slice, the pages the slices run onto ending with the page the row started on, and the
// master band's originals given back.
#include "prepare_support.h"

#include "report/engine/engine.h"
#include "report/engine/previewpages.h"
#include "report/engine/verticalbands.h"
#include "report/model/band.h"
#include "report/model/datasets.h"
#include "report/model/memoview.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

using namespace tarmin::report;

namespace {

// Records, lines and groups the simplest way; the page flow only logged. A page added is the
// next page of the store, as the engine's is while slices are written over.
class FakeHost final : public TqnvVerticalHost {
public:
    FakeHost(TqnvPreviewPages &Pages, TqnvComponent *Page) : pages(Pages), page(Page) {}

    TqnvPageCursor &Cursor() override { return cursor; }
    TqnvBand *CurrentBand() const override { return current; }
    void SetCurrentBand(TqnvBand *Band) override { current = Band; }
    TqnvDataSet *DataSetOf(TqnvBand *Band) override
    {
        auto *data = dynamic_cast<TqnvDataBand *>(Band);
        return data ? dynamic_cast<TqnvDataSet *>(data->DataSet()) : nullptr;
    }
    bool PrintsRecord(TqnvDataBand *) override { return true; }
    void StartRecords(TqnvDataBand *Band) override { records[Band] = 1; }
    int RecordNumber(const TqnvBand *Band) override { return records[Band]; }
    int RecordNumberThrough(const TqnvBand *Band) override { return records[Band]; }
    int CurLine() const override { return line; }
    int CurLineThrough() const override { return line; }
    void SetLines(int Line, int) override { line = Line; }
    void EnterRecord(TqnvDataBand *Band) override { ++records[Band]; }
    void LeaveRecord(TqnvDataBand *) override {}
    void WithOwnDrillDown(const std::function<void()> &Run) override { Run(); }
    void StartGroups(TqnvDataBand *, TqnvBand *) override {}
    void CheckGroups(TqnvDataBand *, TqnvBand *) override {}
    void EndGroups(TqnvDataBand *, TqnvBand *) override {}
    void FinishFooter(TqnvBand *) override {}
    TqnvPagePosition SavePagePosition() override { return {pages.CurPage(), cursor.Save(), current}; }
    void RestorePagePosition(const TqnvPagePosition &Position) override
    {
        pages.SetCurPage(Position.Page);
        cursor.Restore(Position.Cursor);
        current = Position.CurBand;
    }
    // "p<page>:" and the visible memos of the band as "text@left" (copies have no names).
    void PlaceBand(TqnvBand *Band, double Left, double) override
    {
        QString slice = QStringLiteral("p%1:").arg(pages.CurPage());
        for (TqnvComponent *c : Band->Objects())
            if (auto *memo = dynamic_cast<TqnvMemoView *>(c); memo && memo->Visible())
                slice += QStringLiteral(" %1@%2").arg(memo->Text().trimmed()).arg(Left + memo->Left());
        log << slice;
    }
    void EndPage(TqnvOutputPhase) override
    {
        log << QStringLiteral("end p%1%2%3")
                   .arg(pages.CurPage())
                   .arg(cursor.LastPage() ? QStringLiteral(" last") : QString())
                   .arg(locked ? QStringLiteral(" locked") : QString());
    }
    void AddPage(TqnvOutputPhase) override
    {
        const int next = pages.CurPage() + 1;
        if (next >= pages.Count())
            pages.AddPage(page);
        pages.SetCurPage(next);
    }
    void BreakKeptBlock() override {}
    bool LockResetAggregates(bool Lock) override { return std::exchange(locked, Lock); }
    void UpdateSystemValues() override {}

    TqnvPreviewPages &pages;
    TqnvComponent *page;
    TqnvPageCursor cursor;
    TqnvBand *current = nullptr;
    std::map<const TqnvBand *, int> records;
    int line = 0;
    bool locked = false;
    QStringList log;
};

// A page 300 units wide: the row's title T under the vertical header (50 wide at 100) and the
// record's K under the vertical data band (WIDTH wide at 150) over records k1.. of E.
class VerticalBandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }

    void load(double DataWidth, int Records)
    {
        const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvPage Name="Data"><TqnvUserDataSet Name="E" UserName="E"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="MD" Top="20" Height="20" Width="300">
      <TqnvMemoView Name="T" Left="100" Top="0" Width="50" Height="20" Text="t"/>
      <TqnvMemoView Name="K" Left="150" Top="0" Width="%1" Height="20" Text="[E.&quot;K&quot;]"/>
    </TqnvMasterData>
    <TqnvHeader Name="VH" Left="100" Top="0" Width="50" Height="200" Vertical="True"/>
    <TqnvMasterData Name="V" Left="150" Top="0" Width="%1" Height="200" Vertical="True" DataSet="E"/>
  </TqnvReportPage>
  <Datasets><item DataSet="E" DataSetName="E"/></Datasets>
</TqnvReport>)")
                                .arg(DataWidth);
        tarmin::test::LoadXml(report, xml);
        ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
        QJsonArray e;
        for (int i = 1; i <= Records; ++i)
            e.append(QJsonObject{{"K", QStringLiteral("k%1").arg(i)}});
        FillUserDataSets(report, QJsonObject{{"E", e}});
        ASSERT_TRUE(report.PrepareScript());
        report.DataSets()->Initialize();
        page = dynamic_cast<TqnvReportPage *>(report.FindObject("Page1"));
        QStringList errors;
        TqnvEngine::BuildBandTree(page, errors);
        ASSERT_TRUE(errors.isEmpty());
        master = dynamic_cast<TqnvBand *>(report.FindObject("MD"));
        pages.AddPage(page);
        pages.SetCurPage(0);
    }

    // Lays the vertical bands out across the master band and writes its slices from page 0.
    void layOutAndWrite(TqnvVerticalBands &Bands)
    {
        Bands.PrepareVBands(master, page, 300);
        ASSERT_TRUE(Bands.IsVerticalMaster(master));
        Bands.OutputVBands(master, 0, 20, TqnvOutputPhase::Body);
    }

    TqnvReport report;
    TqnvPreviewPages pages;
    TqnvReportPage *page = nullptr;
    TqnvBand *master = nullptr;
};

// Each slice holds what fits across from the header's place; the header's objects start every
// slice again, the last slice ends its page and the flow goes back to the page the row is on.
TEST_F(VerticalBandsTest, ARowIsCutIntoSlicesWhereTheRoomAcrossEnds)
{
    struct Case {
        double width;
        int records;
        QStringList log;
    };
    const Case cases[] = {
        // Two records fit beside the header up to the room's end (150 + 2 * 75 = 300); the
        // third starts the next slice, after the header printed again.
        {75, 3, {"p0: t@100 k1@150 k2@225", "end p0", "p1: t@100 k3@150", "end p1"}},
        // A record wider than the room still goes out, one a slice, instead of breaking for ever.
        {400, 2, {"p0: t@100 k1@150", "end p0", "p1: t@100 k2@150", "end p1"}},
        // Everything on one slice: placed once, no page ended.
        {50, 3, {"p0: t@100 k1@150 k2@200 k3@250"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        load(c.width, c.records);
        FakeHost host(pages, page);
        TqnvVerticalBands bands(report, pages, host);
        layOutAndWrite(bands);
        EXPECT_EQ(host.log.join(" | ").toStdString(), c.log.join(" | ").toStdString());
        EXPECT_EQ(pages.CurPage(), 0);
        // The originals print only as copies until the band is done with.
        auto *k = report.FindObject("K");
        EXPECT_FALSE(k->Visible());
        EXPECT_TRUE(bands.IsVerticalSource(k));
        bands.FinishVBands(master);
        EXPECT_TRUE(k->Visible());
        EXPECT_FALSE(bands.IsVerticalMaster(master));
        EXPECT_FALSE(bands.IsVerticalSource(k));
    }
}

// The pages a row's slices ran onto end when the page the row started on ends, with the
// footers' totals kept for that page and the last of them ending the report page; then the
// flow is back on the row's page and nothing spills any more.
TEST_F(VerticalBandsTest, PagesTheSlicesRanOntoEndWithTheRowsPage)
{
    load(150, 3);
    FakeHost host(pages, page);
    TqnvVerticalBands bands(report, pages, host);
    layOutAndWrite(bands);
    bands.FinishVBands(master);
    ASSERT_EQ(pages.Count(), 3) << host.log.join(" | ").toStdString();
    EXPECT_TRUE(bands.EndsOnLaterPage(0, pages.Count()));
    EXPECT_FALSE(bands.EndsOnLaterPage(1, pages.Count()));
    host.log.clear();
    host.cursor.SetY(77);
    bands.EndVerticalPages(TqnvOutputPhase::Body, true);
    EXPECT_EQ(host.log.join(" | ").toStdString(), "end p1 locked | end p2 last locked");
    EXPECT_FALSE(host.locked);
    EXPECT_EQ(pages.CurPage(), 0);
    EXPECT_EQ(host.cursor.Y(), 77);
    EXPECT_FALSE(bands.EndsOnLaterPage(0, pages.Count()));
    host.log.clear();
    bands.EndVerticalPages(TqnvOutputPhase::Body, true);
    EXPECT_TRUE(host.log.isEmpty());
}

} // namespace
