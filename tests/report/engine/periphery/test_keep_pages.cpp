// Kept blocks, summaries at the bottom of the body, the double pass and endless pages. Page
// bodies are paper height x 3.77953 (no margins); positions are worked out by hand.
#include "periphery_support.h"

#include "report/engine/outline.h"
#include "report/model/band.h"
#include "report/model/pages.h"

#include <cmath>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

QJsonArray numbered(int Count)
{
    QJsonArray list;
    for (int i = 1; i <= Count; ++i)
        list.append(QJsonObject{{"N", i}});
    return list;
}

// A master data set M besides D.
QString withMasters(QString Xml)
{
    Xml.replace(R"(<TqnvUserDataSet Name="D" UserName="D"/>)", R"(<TqnvUserDataSet Name="D" UserName="D"/><TqnvUserDataSet Name="M" UserName="M"/>)");
    Xml.replace(R"(<item DataSet="D" DataSetName="D"/>)", R"(<item DataSet="D" DataSetName="D"/><item DataSet="M" DataSetName="M"/>)");
    return Xml;
}

// Body 34.4 mm = 130.0158. Each master prints its three details (80 units a block). The second
// block starts at 80; its third detail would end at 140, so the block moves whole to page 2,
// and its outline entry with it (page 2, top 0).
TEST_F(PeripheryTest, KeptBlockMovesWholeWithItsOutlineEntry)
{
    load(withMasters(periphery(bandXml("TqnvMasterData", "MA", 0, 20, R"(DataSet="M" KeepTogether="True" OutlineText="M.&quot;N&quot;")") +
                                   bandXml("TqnvDetailData", "DD", 40, 20, R"(DataSet="D")"),
                               34.4)));
    rows["M"] = numbered(2);
    setRows(numbered(3));
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    expectPlaced(bodyBands(), {{1, "MA", 0, 0}, {1, "DD", 0, 20}, {1, "DD", 0, 40}, {1, "DD", 0, 60}, {2, "MA", 0, 0}, {2, "DD", 0, 20},
                               {2, "DD", 0, 40}, {2, "DD", 0, 60}});
    ASSERT_EQ(pages.Outline().Count(), 2);
    QString text;
    int page = -1, top = -1;
    pages.Outline().GetItem(1, text, page, top);
    EXPECT_EQ(text, QStringLiteral("2"));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(top, 0);
}

// Details of 120 on a body of 130.0158: the second master starts page 3 and its detail would
// make the block 140 tall, more than a page, so the block is not kept: the master stays and the
// detail goes on alone to page 4.
TEST_F(PeripheryTest, BlockTallerThanAPageIsNotKept)
{
    load(withMasters(periphery(bandXml("TqnvMasterData", "MA", 0, 20, R"(DataSet="M" KeepTogether="True")") +
                                   bandXml("TqnvDetailData", "DD", 40, 120, R"(DataSet="D")"),
                               34.4)));
    rows["M"] = numbered(2);
    setRows(numbered(1));
    ASSERT_TRUE(prepare());
    expectPlaced(bodyBands(), {{1, "MA", 0, 0}, {2, "DD", 0, 0}, {3, "MA", 0, 0}, {4, "DD", 0, 0}});
}

// Body 100 mm = 377.953 with a page footer of 50: the summary of 30 ends where the footer
// begins, at 327.953.
TEST_F(PeripheryTest, SummaryAtTheBottomEndsAtTheBodyBottom)
{
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")") +
                       bandXml("TqnvReportSummary", "SU", 60, 30, R"(PrintAtBottom="True")") + bandXml("TqnvPageFooter", "PF", 100, 50),
                   100));
    setRows(numbered(3));
    ASSERT_TRUE(prepare());
    const std::vector<Placed> placed = bodyBands();
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_EQ(placed[3].name, QStringLiteral("SU"));
    EXPECT_LT(std::abs(placed[3].top + 30 - (100 * 3.77953 - 50)), 1e-6) << placed[3].top;
    EXPECT_NEAR(placed[4].top, 100 * 3.77953 - 50, 1e-4);
}

// Body 30 mm = 113.3859 with a page footer of 20: four rows of 20 fit a page (the fifth would
// end at 100 > 93.3859), so ten rows make three pages. "[TotalPages]" is 0 after one pass and
// 3 after two; the first pass leaves no pages behind.
TEST_F(PeripheryTest, TotalPagesAfterOneAndTwoPasses)
{
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")") +
                       bandXml("TqnvPageFooter", "PF", 100, 20, QString(), memoXml("Total", "[Page#] of [TotalPages]")),
                   30));
    setRows(numbered(10));
    ASSERT_TRUE(prepare());
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_EQ(texts("Total"), QStringList({"1 of 0", "2 of 0", "3 of 0"}));

    report.EngineOptions()->DoublePass = true;
    ASSERT_TRUE(prepare());
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_EQ(texts("Total"), QStringList({"1 of 3", "2 of 3", "3 of 3"}));
    int rowsPrinted = 0;
    for (const Placed &p : bodyBands())
        rowsPrinted += p.name == QLatin1String("MD");
    EXPECT_EQ(rowsPrinted, 10);
}

// Two reports prepared one after the other into the same store, both in two passes: the first
// one page long, the second three (body 30 mm with a page footer of 20: four rows of 20 a page,
// as above). Each report numbers its own pages from the first pass's record, one record per
// page; the final pass adds none, so the second report's pages read their own records
// ("1 of 3"), not those a final pass would have appended after the first report ("1 of 0").
TEST_F(PeripheryTest, AppendedTwoPassReportNumbersItsOwnPages)
{
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")") +
                       bandXml("TqnvPageFooter", "PF", 100, 20, QString(), memoXml("Total", "[Page] of [TotalPages]")),
                   30, QString(), R"( EngineOptions.DoublePass="True")"));
    ASSERT_TRUE(report.EngineOptions()->DoublePass);
    setRows(numbered(2));
    ASSERT_TRUE(prepare());
    setRows(numbered(10));
    FillUserDataSets(report, rows);
    ASSERT_TRUE(RunPreparation(report, pages)) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(texts("Total").join(" | ").toStdString(), "1 of 1 | 1 of 3 | 2 of 3 | 3 of 3");
    const TqnvXMLItem *numbers = ExistingChild(pages.Root(), QStringLiteral("logicalpagenumbers"));
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->Count(), pages.Count());
    EXPECT_TRUE(pages.FinalPass);
}

// An endless page grows to its content: the title of 100 and one row on the first page, one
// row on the next (each row starts a page), and the page footer of 20 under them. Each prepared
// page keeps its own height; the template's paper is untouched.
TEST_F(PeripheryTest, EndlessPageTakesItsOwnHeight)
{
    load(periphery(bandXml("TqnvReportTitle", "TI", 0, 100) + bandXml("TqnvMasterData", "MD", 120, 20, R"(DataSet="D" StartNewPage="True")") +
                       bandXml("TqnvPageFooter", "PF", 160, 20),
                   297, R"( EndlessHeight="True")"));
    setRows(numbered(2));
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    ASSERT_EQ(pages.Count(), 2);
    expectPlaced(bodyBands(), {{1, "TI", 0, 0}, {1, "MD", 0, 100}, {1, "PF", 0, 120}, {2, "MD", 0, 0}, {2, "PF", 0, 20}});
    EXPECT_EQ(pages.GetPageSize(0), QPoint(794, 140));
    EXPECT_EQ(pages.GetPageSize(1), QPoint(794, 40));
    EXPECT_EQ(static_cast<TqnvReportPage *>(report.FindObject("Page1"))->PaperHeight(), 297);
}

} // namespace

namespace {

// Body 30 mm = 113.3859: five rows of 20 a page (the sixth would end at 120). A repeated value
// is hidden on the rows after the first, and shown again on the first row of the next page.
TEST_F(PeripheryTest, SuppressedValueShowsAgainOnANewPage)
{
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                           R"(<TqnvMemoView Name="S" Left="0" Top="0" Width="150" Height="20" SuppressRepeated="True" Text="same"/>)"),
                   30));
    setRows(numbered(6));
    ASSERT_TRUE(prepare());
    EXPECT_EQ(pages.Count(), 2);
    EXPECT_EQ(texts("S"), QStringList({"same", "", "", "", "", "same"}));
}

// A dot-matrix memo with a bottom frame line that ends lowest in a stretched band adds a cell
// height (17) below it: the band of the 17-high memo is 34 high.
TEST_F(PeripheryTest, DotMatrixBottomLineAddsACell)
{
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 40, R"(DataSet="D" Stretched="True")",
                           R"(<TqnvDMPMemoView Name="C" Left="0" Top="0" Width="96" Height="17" Frame.Typ="8" Text="x"/>)") +
                   bandXml("TqnvFooter", "FT", 80, 20)));
    setRows(numbered(1));
    ASSERT_TRUE(prepare());
    expectPlaced(bodyBands(), {{1, "MD", 0, 0}, {1, "FT", 0, 34}});
}

} // namespace

namespace {

// A second report page printed on the previous one goes on below the first page's last band
// (at 40) instead of starting a page of its own.
TEST_F(PeripheryTest, PageOnThePreviousPageGoesOnBelowIt)
{
    QString xml = periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")"));
    xml.replace("  <Datasets>", QStringLiteral(R"(  <TqnvReportPage Name="Page2" PaperWidth="210" PaperHeight="297" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0" PrintOnPreviousPage="True">%1</TqnvReportPage>
  <Datasets>)")
                                    .arg(bandXml("TqnvMasterData", "MD2", 20, 30, R"(DataSet="D")")));
    load(xml);
    setRows(numbered(2));
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(pages.Count(), 1);
    expectPlaced(bodyBands(), {{1, "MD", 0, 0}, {1, "MD", 0, 20}, {1, "MD2", 0, 40}, {1, "MD2", 0, 70}});
}

} // namespace
