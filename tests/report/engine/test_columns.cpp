// The columns driven alone over a store of pages, through a host that stands for the engine:
// records of a multi-column band side by side in rows, a row that ran past the body moving
// whole into the next column, and a new column opening with its footer before and the headers
// printed again after.
#include "store_support.h"

#include "report/engine/columns.h"
#include "report/engine/engine.h"
#include "report/model/pages.h"

#include <QStringList>

using namespace tarmin::report;

namespace {

// The body's end and the block kept together as a test sets them; the output of bands logged
// and, for the bands placed, put into the store.
class FakeColumnsHost final : public TqnvColumnsHost {
public:
    FakeColumnsHost(TqnvPreviewPages &Pages, TqnvReportPage *Page) : pages(Pages), page(Page) {}

    TqnvReportPage *Page() const override { return page; }
    double BodyBottom() const override { return bodyBottom; }
    bool PrintsOnParent() const override { return false; }
    TqnvBand *CurrentBand() const override { return current; }
    TqnvBand *PageBand(const tarmin::ClassInfo &BandClass) const override { return page->FindBand(BandClass); }
    void NewPage(TqnvOutputPhase) override { log << QStringLiteral("new page"); }
    bool KeepsBlockInColumn() override { return keeps; }
    bool LiftKeptBlock() override
    {
        log << QStringLiteral("lift");
        return keeps;
    }
    void DropKeptBlock(bool Lifted) override { log << QStringLiteral("drop %1").arg(Lifted); }
    bool KeptBlockHoldsHeader() const override { return false; }
    void Stretch(TqnvBand *Band) override { current = Band; }
    void UnStretch(TqnvBand *) override {}
    void PlaceBand(TqnvBand *Band, double Left, double Top) override
    {
        log << QStringLiteral("%1@%2,%3").arg(Band->name()).arg(Left).arg(Top);
        Band->SetTop(Top);
        pages.AddObject(Band);
    }
    void FinishBand(TqnvBand *Band, int Moment) override
    {
        log << QStringLiteral("finish %1%2").arg(Band->name(), Moment == paColumnFinished ? QStringLiteral(" column") : QString());
    }

    TqnvPreviewPages &pages;
    TqnvReportPage *page;
    double bodyBottom = 1000;
    bool keeps = false;
    TqnvBand *current = nullptr;
    QStringList log;
};

// A page of two columns 100 mm apart (the second one's position given at 100), a column footer
// CF, a header H and a band of three columns R over it.
class ColumnsTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" Columns="2" ColumnWidth="100" ColumnPositions.Text="0&#13;&#10;100">
    <TqnvPageHeader Name="PH" Top="0" Height="10" Width="300"/>
    <TqnvHeader Name="H" Top="20" Height="12" Width="300"/>
    <TqnvMasterData Name="R" Top="40" Height="20" Width="300" Columns="3" ColumnWidth="100"/>
    <TqnvHeader Name="H2" Top="70" Height="8" Width="300"/>
    <TqnvColumnFooter Name="CF" Top="200" Height="15" Width="300"/>
  </TqnvReportPage>
</TqnvReport>)"));
        reportPage = dynamic_cast<TqnvReportPage *>(page);
        band = dynamic_cast<TqnvDataBand *>(report.FindObject("R"));
        ASSERT_TRUE(reportPage && band);
        cursor.SetColumn(1);
        cursor.SetFirstColumnY(10);
    }

    TqnvBand *bandNamed(const char *Name) { return dynamic_cast<TqnvBand *>(report.FindObject(QLatin1String(Name))); }

    // One record of R of that height, put out at the cursor as the engine does.
    void record(TqnvColumns &Columns, double Height, int HeaderPosition = -1, double HeaderY = 0)
    {
        Columns.RememberColumnRow(band);
        const double rowStartY = cursor.Y();
        band->SetHeight(Height);
        put(band);
        Columns.CheckColumn(band, HeaderPosition, HeaderY, rowStartY, TqnvOutputPhase::Body);
    }

    // The bands of the store's pages as "name@top".
    QString tops()
    {
        QStringList lines;
        for (const QString &line : tarmin::test::DumpLines(pages))
            if (line.contains(QLatin1String(" 0 ")))
                lines << line.section(QLatin1Char(' '), 2, 2) + QLatin1Char('@') +
                             QString::number(line.section(QLatin1String("t="), 1).section(QLatin1Char(' '), 0, 0).toDouble());
        return lines.join(QLatin1Char(' '));
    }

    TqnvReportPage *reportPage = nullptr;
    TqnvDataBand *band = nullptr;
};

// The records of a row start at the same height; the row closes at its lowest record and the
// next row starts there. The band's last row closes wherever it stands.
TEST_F(ColumnsTest, RecordsOfARowStandSideBySide)
{
    FakeColumnsHost host(pages, reportPage);
    TqnvColumns columns(pages, cursor, host);
    cursor.SetY(100);
    const double heights[] = {20, 35, 10, 20};
    const double ys[] = {100, 100, 135, 135};
    const int nextColumn[] = {2, 3, 1, 2};
    for (size_t i = 0; i < std::size(heights); ++i) {
        SCOPED_TRACE(i);
        record(columns, heights[i]);
        EXPECT_EQ(cursor.Y(), ys[i]);
        EXPECT_EQ(band->CurColumn(), nextColumn[i]);
    }
    band->SetCurColumn(band->Columns());
    columns.CheckColumn(band, -1, 135, 135, TqnvOutputPhase::Body);
    EXPECT_EQ(cursor.Y(), 155);
    EXPECT_EQ(band->CurColumn(), 1);
    EXPECT_TRUE(host.log.isEmpty()) << host.log.join(" | ").toStdString();
}

// A row that ran past the body's end moves whole into the next page column, from where it
// began, or from its header put out above it when the two fit a page together. Where the row
// began is unknown nothing is cut (it would take the page with it); a block kept together
// moves itself.
TEST_F(ColumnsTest, ARowPastTheBodyMovesWholeIntoTheNextColumn)
{
    struct Case {
        const char *what;
        bool header, keeps, remember;
        double bodyBottom;
        QStringList tops;
        double y;
    };
    // H at 50, the records at 62 (30, 60 and 40 high): the row reaches 122, past the body's
    // end at 100; with its header it is 72 high, too high for a body ending at 70. The column
    // footer goes under the rows where the column is left.
    const Case cases[] = {
        {"the row moves", false, false, true, 100, {"H@50", "CF@102", "R@10", "R@10", "R@10"}, 70},
        {"with its header", true, false, true, 100, {"CF@102", "H@10", "R@22", "R@22", "R@22"}, 82},
        {"header too tall to go along", true, false, true, 70, {"H@50", "CF@102", "R@10", "R@10", "R@10"}, 70},
        {"kept block", false, true, true, 100, {"H@50", "R@62", "R@62", "R@62", "CF@102"}, 10},
        {"row start unknown", false, false, false, 100, {"H@50", "R@62", "R@62", "R@62"}, 122},
    };
    TqnvBand *header = bandNamed("H");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshStore();
        FakeColumnsHost host(pages, reportPage);
        host.bodyBottom = c.bodyBottom;
        host.keeps = c.keeps;
        TqnvColumns columns(pages, cursor, host);
        cursor.SetColumn(1);
        cursor.SetX(0);
        cursor.SetY(50);
        band->SetCurColumn(1);
        const int headerPosition = pages.GetCurPosition();
        put(header);
        for (const double height : {30, 60, 40}) {
            if (c.remember) {
                record(columns, height, c.header ? headerPosition : -1, 50);
            } else {
                const double rowStartY = cursor.Y();
                band->SetHeight(height);
                put(band);
                columns.CheckColumn(band, -1, 50, rowStartY, TqnvOutputPhase::Body);
            }
        }
        EXPECT_EQ(tops().toStdString(), c.tops.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(cursor.Y(), c.y);
        const bool moved = c.remember || c.keeps;
        EXPECT_EQ(cursor.Column(), moved ? 2 : 1);
        EXPECT_EQ(cursor.X(), moved ? 100 * kUnitsPerMm : 0);
    }
}

// A column starts below the page header with the column footer under the one before, and the
// headers printed again at their place in the new column, but the page's header, and the band
// going on into the column, whose header it is. After the page's last column a page follows.
TEST_F(ColumnsTest, ANewColumnClosesTheOldAndPrintsTheHeadersAgain)
{
    FakeColumnsHost host(pages, reportPage);
    TqnvColumns columns(pages, cursor, host);
    cursor.SetPageX(7);
    cursor.SetX(7);
    cursor.SetY(180);
    for (const char *name : {"PH", "H", "H2"})
        cursor.Headers().AddItem(bandNamed(name), 3, false);
    host.current = bandNamed("H2");
    columns.NewColumn(TqnvOutputPhase::Body);
    const double offset = 100 * kUnitsPerMm;
    EXPECT_EQ(host.log, QStringList({"lift", "CF@0,180", "finish CF column", QStringLiteral("H@%1,10").arg(3 + offset), "drop 0"}));
    EXPECT_EQ(cursor.Column(), 2);
    EXPECT_EQ(cursor.Y(), 22);
    EXPECT_EQ(cursor.X(), 7 + offset);

    host.log.clear();
    columns.NewColumn(TqnvOutputPhase::Body);
    EXPECT_EQ(host.log, QStringList({"new page"}));
}

// A column's left is the page's position for it (a decimal comma read as a point); a column
// without a readable one follows the one before by a column width.
TEST_F(ColumnsTest, ColumnOffsetFromThePositionsOrTheWidth)
{
    reportPage->ColumnPositions()->setText(QStringLiteral("0\n25,5\nx"));
    reportPage->SetColumnWidth(40);
    FakeColumnsHost host(pages, reportPage);
    TqnvColumns columns(pages, cursor, host);
    const std::pair<int, double> cases[] = {{1, 0}, {2, 25.5}, {3, 80}, {4, 120}};
    for (const auto &[column, mm] : cases)
        EXPECT_DOUBLE_EQ(columns.ColumnOffset(column), mm * kUnitsPerMm) << column;
}

} // namespace
