// Data-band columns and child rows repeated to a count. Positions are worked out by hand from
// the template: bands of 20 units stacked from the top of the body.
#include "periphery_support.h"

#include "report/model/band.h"
#include "report/model/memoview.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

QJsonArray textRows(const QStringList &Texts)
{
    QJsonArray list;
    for (const QString &t : Texts)
        list.append(QJsonObject{{"T", t}});
    return list;
}

// Three columns of 200: records 1 to 3 share the first row, record 4 starts the second row
// below the tallest of them (record 2 holds three lines).
TEST_F(PeripheryTest, ThreeColumnsFillRowsBelowTheTallest)
{
    const QString memo = QStringLiteral(R"(<TqnvMemoView Name="Text" Left="0" Top="0" Width="150" Height="20" StretchMode="smActualHeight" Text="[D.&quot;T&quot;]"/>)");
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D" Columns="3" ColumnWidth="200" Stretched="True")", memo) +
                   bandXml("TqnvFooter", "FT", 60, 20)));
    setRows(textRows({"one", "two\r\nlines\r\nthree", "three", "four"}));
    // The height the memo takes for three lines, measured alone.
    TqnvMemoView probe;
    probe.SetWidth(150);
    probe.SetHeight(20);
    probe.SetText(QStringLiteral("two\r\nlines\r\nthree"));
    const double tallest = std::max(20.0, probe.CalcHeight());
    ASSERT_GT(tallest, 20);
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    expectPlaced(bodyBands(), {{1, "MD", 0, 0}, {1, "MD", 200, 0}, {1, "MD", 400, 0}, {1, "MD", 0, tallest}, {1, "FT", 0, tallest + 20}});
    EXPECT_EQ(static_cast<TqnvDataBand *>(report.FindObject("MD"))->Left(), 0);
}

// Columns of 0, 1 or a negative count are one column; nothing loops or indexes out of range.
TEST_F(PeripheryTest, DegenerateColumnCountsAreOneColumn)
{
    for (const char *columns : {"0", "1", "-4"}) {
        pages.Clear();
        report.Clear();
        load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, QStringLiteral(R"(DataSet="D" Columns="%1" ColumnWidth="-50")").arg(columns))));
        setRows(textRows({"a", "b"}));
        ASSERT_TRUE(prepare());
        expectPlaced(bodyBands(), {{1, "MD", 0, 0}, {1, "MD", 0, 20}});
    }
}

// Columns and bands that cannot fit the page still prepare every record once, on a bounded
// number of pages: data columns 500 wide run past the page's right edge, a page of forty
// columns 100 mm wide on paper 210 mm wide, a band twice as tall as the body (30 mm, 113.4),
// vertical records wider than the page (one to a page).
TEST_F(PeripheryTest, ColumnsAndBandsThatCannotFitThePageStillPrepare)
{
    struct Case {
        const char *name;
        QString bands, page;
        int maxPages;
    };
    const QString memo = memoXml("N", "[D.\"T\"]");
    const Case cases[] = {
        {"data columns past the page", bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D" Columns="30" ColumnWidth="500")", memo), QString(), 1},
        {"page columns wider than the paper", bandXml("TqnvMasterData", "MD", 20, 100, R"(DataSet="D")", memo), R"( Columns="40" ColumnWidth="100")", 1},
        {"a band taller than the page", bandXml("TqnvMasterData", "MD", 20, 240, R"(DataSet="D")", memo), QString(), 12},
        {"vertical records wider than the page",
         bandXml("TqnvMasterData", "MD", 20, 20, R"(RowCount="1")", memo) +
             R"(<TqnvMasterData Name="V" Left="0" Top="0" Width="5000" Height="200" Vertical="True" DataSet="D"/>)",
         QString(), 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report.Clear();
        load(periphery(c.bands, 30, c.page));
        setRows(textRows({"a", "b", "c", "d"}));
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        EXPECT_EQ(texts("N"), QStringList({"a", "b", "c", "d"}));
        EXPECT_LE(pages.Count(), c.maxPages);
    }
}

// Four data rows, then the child repeated: rmCount fills up to ToNRows rows in all, rmAddToCount
// adds ToNRows rows, rmTillPageEnds fills the page, and a negative count is no count at all (body 377.953 with the footer's 20 kept free:
// rows start at 80 and the last one that fits starts at 320). The footer follows the rows.
TEST_F(PeripheryTest, ChildRowsRepeatedToACount)
{
    struct Case {
        const char *mode;
        int toNRows;
        int childRows;
    };
    const Case cases[] = {{"rmCount", 10, 6}, {"rmAddToCount", 3, 3}, {"rmTillPageEnds", 0, 13}, {"rmCount", 2, 0}, {"rmAddToCount", -5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        pages.Clear();
        report.Clear();
        load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D" Child="CH")") + bandXml("TqnvFooter", "FT", 60, 20) +
                           bandXml("TqnvChild", "CH", 120, 20, QStringLiteral(R"(ToNRows="%1" ToNRowsMode="%2")").arg(c.toNRows).arg(c.mode)),
                       100));
        setRows(textRows({"a", "b", "c", "d"}));
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        std::vector<Placed> expected;
        if (c.toNRows < 0) {
            // No count: a plain child under every row.
            for (int i = 0; i < 4; ++i) {
                expected.push_back({1, "MD", 0, 40.0 * i});
                expected.push_back({1, "CH", 0, 40.0 * i + 20});
            }
            expected.push_back({1, "FT", 0, 160});
            expectPlaced(bodyBands(), expected);
            continue;
        }
        for (int i = 0; i < 4; ++i)
            expected.push_back({1, "MD", 0, 20.0 * i});
        for (int i = 0; i < c.childRows; ++i)
            expected.push_back({1, "CH", 0, 80 + 20.0 * i});
        expected.push_back({1, "FT", 0, 80 + 20.0 * c.childRows});
        expectPlaced(bodyBands(), expected);
    }
}

// A child filling the page with rows has nothing to fill where the page grows with its content
// (EndlessHeight), and a child hidden for every row never brings the page's end nearer: in both
// only the count applies (here 2 rows, or none) and the footer follows. The rows the child is
// asked for are counted, and a run that goes on past any page is stopped there.
TEST_F(PeripheryTest, ChildRowsTillThePageEndsEndWhereThereIsNoEnd)
{
    struct Case {
        const char *page;
        bool hidden;
        int toNRows;
        int childRows;
    };
    const Case cases[] = {{R"( EndlessHeight="True")", false, 0, 0}, {R"( EndlessHeight="True")", false, 2, 2},
                          {"", true, 0, 0}, {"", true, 2, 0}};
    constexpr int kRunaway = 5000;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.page)).arg(c.hidden).arg(c.toNRows).toStdString());
        pages.Clear();
        report.Clear();
        load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D" Child="CH")") + bandXml("TqnvFooter", "FT", 60, 20) +
                           bandXml("TqnvChild", "CH", 120, 20, QStringLiteral(R"(ToNRows="%1" ToNRowsMode="rmTillPageEnds")").arg(c.toNRows)),
                       100, QLatin1String(c.page)));
        int asked = 0;
        report.OnBeforePrint = [&](TqnvReportComponent *Object) {
            if (Object->name() != QLatin1String("CH"))
                return;
            Object->SetVisible(!c.hidden);
            if (++asked >= kRunaway)
                report.SetTerminated(true);
        };
        setRows(textRows({"a", "b"}));
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        report.OnBeforePrint = nullptr;
        report.SetTerminated(false);
        EXPECT_LT(asked, kRunaway);
        std::vector<Placed> expected{{1, "MD", 0, 0}, {1, "MD", 0, 20}};
        for (int i = 0; i < c.childRows; ++i)
            expected.push_back({1, "CH", 0, 40 + 20.0 * i});
        expected.push_back({1, "FT", 0, 40 + 20.0 * c.childRows});
        expectPlaced(bodyBands(), expected);
    }
}

} // namespace

namespace {

// A page of two columns and a body of 113.3859: five rows of 20 fill the first column, rows six
// to ten the second, at its top; there is no third column, so rows eleven and twelve start page
// 2. The second column stands at its position (100 mm = 377.953 units), or, without positions,
// a column width (the page's 105 mm, half its width) to the right.
TEST_F(PeripheryTest, PageColumnsTakeTheRowsThatDoNotFit)
{
    for (const char *positions : {R"( ColumnPositions.Text="0&#13;&#10;100")", ""}) {
        const double offset = *positions ? 100 * 3.77953 : 105 * 3.77953;
        SCOPED_TRACE(positions);
        pages.Clear();
        report.Clear();
        load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")"), 30,
                       QStringLiteral(R"( Columns="2" ColumnWidth="100"%1)").arg(QLatin1String(positions))));
        setRows(textRows({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
        ASSERT_TRUE(prepare());
        std::vector<Placed> expected;
        for (int i = 0; i < 12; ++i) {
            const int page = i < 10 ? 1 : 2;
            const int column = i < 10 ? i / 5 : 0;
            expected.push_back({page, "MD", column * offset, 20.0 * (i % 5)});
        }
        expectPlaced(bodyBands(), expected);
    }
}

// A memo that hides repeats shows its value again at the top of the next page column: seven
// equal rows, five in the first column, two in the second, show the value twice.
TEST_F(PeripheryTest, HiddenRepeatsShowAgainInTheNextColumn)
{
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                           QStringLiteral(R"(<TqnvMemoView Name="Same" Width="100" Height="20" Duplicates="dmHide" Text="[D.&quot;T&quot;]"/>)")),
                   30, QStringLiteral(R"( Columns="2" ColumnWidth="100")")));
    setRows(textRows(QStringList(7, QStringLiteral("a"))));
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(texts("Same"), QStringList({"a", "a"}));
}

} // namespace
