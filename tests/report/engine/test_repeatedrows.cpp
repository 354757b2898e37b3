// The child rows repeated after a data band's last row, driven alone over a store of pages: how
// many rows each mode adds, rows that fill the page stop where it ends, and the footers put out
// before the rows go below them.
#include "store_support.h"

#include "report/engine/repeatedrows.h"

#include <functional>
#include <map>

using namespace tarmin::report;

namespace {

// Record numbers the simplest way; a row put out goes into the store at the cursor. A row that
// would pass the page's end (after StopAt rows that took room) asks whether the rows stop there,
// as the engine does.
class FakeRowsHost final : public TqnvRepeatedRowsHost {
public:
    FakeRowsHost(TqnvPreviewPages &Pages, TqnvPageCursor &Cursor) : pages(Pages), cursor(Cursor) {}

    int RecordNumber(const TqnvBand *Band) override { return records[Band]; }
    int RecordNumberThrough(const TqnvBand *Band) override { return records[Band] + 100; }
    void NextRecord(const TqnvBand *Band) override { ++records[Band]; }
    void FirstRecord(const TqnvBand *Band) override { records[Band] = 1; }
    void OutputRepeatedRow(TqnvChild *Child, int Line, int LineThrough, TqnvOutputPhase) override
    {
        if (rows && placed >= stopAt && rows->StopsAtPageEnd(Child))
            return;
        lines.push_back(Line * 1000 + LineThrough);
        if (hidden && hidden(Line))
            return;
        ++placed;
        Child->SetTop(cursor.Y());
        pages.AddObject(Child);
        cursor.MoveDown(Child->Height());
    }
    double FooterHeight() const override { return 0; }
    void FinishRepeatedRows(TqnvDataBand *) override { ++finished; }
    bool LockResetAggregates(bool Lock) override { return std::exchange(locked, Lock); }

    TqnvPreviewPages &pages;
    TqnvPageCursor &cursor;
    TqnvRepeatedRows *rows = nullptr;
    int stopAt = 1000;
    int placed = 0;
    // The rows of the lines it answers true for are hidden: they are made but take no room.
    std::function<bool(int Line)> hidden;
    std::map<const TqnvBand *, int> records;
    std::vector<int> lines;
    int finished = 0;
    bool locked = false;
};

// A data band D (20 high) with a child C (10 high) and a footer F (20 high).
class RepeatedRowsTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="D" Top="0" Height="20" Width="300" Child="C"/>
    <TqnvChild Name="C" Top="40" Height="10" Width="300"/>
    <TqnvFooter Name="F" Top="80" Height="20" Width="300"/>
  </TqnvReportPage>
</TqnvReport>)"));
        data = dynamic_cast<TqnvDataBand *>(report.FindObject("D"));
        child = dynamic_cast<TqnvChild *>(report.FindObject("C"));
        footer = dynamic_cast<TqnvBand *>(report.FindObject("F"));
        ASSERT_TRUE(data && child && footer && data->Child() == child);
    }

    TqnvDataBand *data = nullptr;
    TqnvChild *child = nullptr;
    TqnvBand *footer = nullptr;
};

// Two rows were out (the band's record number is one past them): a count fills up to it, an
// added count adds that many, rows till the page ends go on until one does not fit, and on a
// parent band, where there is no page to fill, only the count applies. Each row reads the
// band's numbers going on from its last row.
TEST_F(RepeatedRowsTest, EachModeAddsItsRows)
{
    struct Case {
        int mode, count;
        bool onParent;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {rmCount, 4, false, {3103, 4104}},
        {rmCount, 2, false, {}},
        {rmAddToCount, 2, false, {3103, 4104}},
        {rmTillPageEnds, 0, false, {3103, 4104, 5105}},
        {rmTillPageEnds, 1, true, {3103}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.count);
        child->SetToNRowsMode(c.mode);
        child->SetToNRows(c.count);
        FakeRowsHost host(pages, cursor);
        TqnvRepeatedRows rows(report, pages, cursor, host);
        host.rows = &rows;
        host.stopAt = 3;
        host.records[data] = 3;
        rows.Remember(data);
        EXPECT_TRUE(host.locked);
        rows.Show(data, false, c.onParent, TqnvOutputPhase::Body);
        EXPECT_FALSE(host.locked);
        EXPECT_EQ(host.lines, c.lines);
        EXPECT_EQ(host.finished, 0);
        // Done with: nothing repeats until the next band's rows are remembered.
        host.lines.clear();
        rows.Show(data, false, c.onParent, TqnvOutputPhase::Body);
        EXPECT_TRUE(host.lines.empty());
    }
}

// Hidden rows never reach the page's end: the count still applies, but filling the page stops
// once a long run of rows took no room, rather than making rows for ever. A row hidden on only
// some lines still fills the page up to its end (here after six rows).
TEST_F(RepeatedRowsTest, RowsThatTakeNoRoomDoNotFillThePage)
{
    child->SetToNRowsMode(rmTillPageEnds);
    const auto always = [](int) { return true; };
    const auto onOddLines = [](int Line) { return Line % 2 == 1; };
    struct Case {
        int count;
        std::function<bool(int)> hidden;
        // The page ends after this many rows that take room (never for hidden ones).
        int pageEnd;
        size_t made;
    };
    constexpr int kNever = 1000000;
    const Case cases[] = {{0, always, kNever, 1000}, {2, always, kNever, 1000}, {0, onOddLines, 3, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        child->SetToNRows(c.count);
        FakeRowsHost host(pages, cursor);
        TqnvRepeatedRows rows(report, pages, cursor, host);
        host.rows = &rows;
        host.stopAt = c.pageEnd;
        host.hidden = c.hidden;
        host.records[data] = 3;
        rows.Remember(data);
        rows.Show(data, false, false, TqnvOutputPhase::Body);
        ASSERT_EQ(host.lines.size(), c.made);
        // The band's numbers go on from row to row, hidden or not.
        EXPECT_EQ(host.lines.front(), 3103);
        EXPECT_EQ(host.lines.back(), 3103 + int(c.made - 1) * 1001);
    }
}

// The footer put out after the last row goes below the repeated rows, and the band's data is
// finished then.
TEST_F(RepeatedRowsTest, TheFootersGoBelowTheRows)
{
    child->SetToNRowsMode(rmAddToCount);
    child->SetToNRows(3);
    FakeRowsHost host(pages, cursor);
    TqnvRepeatedRows rows(report, pages, cursor, host);
    host.records[data] = 2;
    put(data);
    rows.Remember(data);
    put(footer);
    ASSERT_EQ(pages.GetLastY(), 40);
    rows.Show(data, true, false, TqnvOutputPhase::Body);
    EXPECT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(host.finished, 1);
    // Rows from 20 to 50, the footer from 50 to 70.
    EXPECT_EQ(pages.GetLastY(), 70);
    EXPECT_EQ(cursor.Y(), 70);
    EXPECT_EQ(cursor.PrevFooterHeight(), 0);
}

} // namespace
