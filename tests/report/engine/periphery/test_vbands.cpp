// Vertical bands: the memo lying under a vertical data band repeats across the band for each
// record of the vertical band's data set, 100 units apart (its width), starting where the
// vertical band stands (200); the memo outside it stays once. The template is as it was.
#include "periphery_support.h"

#include "report/model/band.h"
#include "report/model/memoview.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

// "Name=left" of every placed object named in Names, in dump order.
QStringList leftsOf(const QStringList &DumpLines, const QStringList &Names)
{
    QStringList result;
    for (const QString &line : DumpLines)
        if (QStringList f = line.split(' '); f.size() > 4 && Names.contains(f[2]))
            result << f[2] + f[4].mid(1);
    return result;
}

TEST_F(PeripheryTest, ObjectsUnderAVerticalBandRepeatPerRecord)
{
    const QString xml = periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                                    memoXml("N", "[D.\"N\"]") +
                                        R"(<TqnvMemoView Name="K" Left="210" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)") +
                            QStringLiteral(R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"));
    load(withDataSets(xml, {"E"}));
    QJsonArray d, e;
    d.append(QJsonObject{{"N", "r1"}});
    d.append(QJsonObject{{"N", "r2"}});
    for (const char *k : {"k1", "k2", "k3"})
        e.append(QJsonObject{{"K", k}});
    rows["D"] = d;
    rows["E"] = e;
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    expectPlaced(bodyBands(), {{1, "MD", 0, 0}, {1, "MD", 0, 20}});
    EXPECT_EQ(texts("N"), QStringList({"r1", "r2"}));
    EXPECT_EQ(texts("K"), QStringList({"k1", "k2", "k3", "k1", "k2", "k3"}));
    QStringList lefts;
    for (const QString &line : dumpLines())
        if (line.contains(" K "))
            lefts << line.section(' ', 4, 4);
    EXPECT_EQ(lefts, QStringList({"l=210.0000", "l=310.0000", "l=410.0000", "l=210.0000", "l=310.0000", "l=410.0000"}));
    EXPECT_EQ(report.FindObject("MD")->Objects().size(), 2u);
    EXPECT_TRUE(static_cast<TqnvMemoView *>(report.FindObject("K"))->Visible());
}

// A vertical header and footer stand before and after the records of their data band: the row
// title under the header (0 to 100) comes first at 0, the record copies follow a header's width
// on (110, 210, 310) and the footer's total after the last (405). With no records neither header
// nor footer shows.
TEST_F(PeripheryTest, VerticalHeaderAndFooterFrameTheRecords)
{
    const QString xml = periphery(
        bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                QStringLiteral(R"(<TqnvMemoView Name="T" Left="0" Top="0" Width="90" Height="20" Text="title"/>)"
                               R"(<TqnvMemoView Name="K" Left="210" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)"
                               R"(<TqnvMemoView Name="F" Left="405" Top="0" Width="40" Height="20" Text="end"/>)")) +
        QStringLiteral(R"(<TqnvHeader Name="VH" Left="0" Top="0" Width="100" Height="200" Vertical="True"/>)"
                       R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"
                       R"(<TqnvFooter Name="VF" Left="400" Top="0" Width="50" Height="200" Vertical="True"/>)"));
    load(withDataSets(xml, {"E"}));
    rows["D"] = QJsonArray{QJsonObject{{"N", "r1"}}};
    const auto lefts = [this] { return leftsOf(dumpLines(), {"T", "K", "F"}); };
    rows["E"] = QJsonArray{QJsonObject{{"K", "k1"}}, QJsonObject{{"K", "k2"}}, QJsonObject{{"K", "k3"}}};
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(lefts(), QStringList({"T=0.0000", "K=110.0000", "K=210.0000", "K=310.0000", "F=405.0000"}));
    EXPECT_EQ(texts("K"), QStringList({"k1", "k2", "k3"}));

    rows["E"] = QJsonArray{};
    ASSERT_TRUE(prepare());
    EXPECT_EQ(lefts(), QStringList());
    EXPECT_EQ(report.FindObject("MD")->Objects().size(), 3u);

    // A footer after each record stands beside every one: record, footer, record, footer.
    static_cast<TqnvDataBand *>(report.FindObject("V"))->SetFooterAfterEach(true);
    rows["E"] = QJsonArray{QJsonObject{{"K", "k1"}}, QJsonObject{{"K", "k2"}}};
    ASSERT_TRUE(prepare());
    EXPECT_EQ(lefts(), QStringList({"T=0.0000", "K=110.0000", "F=205.0000", "K=260.0000", "F=355.0000"}));
}

// A footer row reads its totals per vertical column: two rows of the columns M = 10 and 100 sum
// to 20 and 200, each under its own column.
TEST_F(PeripheryTest, VerticalColumnsHaveTheirOwnTotals)
{
    const QString xml = periphery(
        bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                QStringLiteral(R"(<TqnvMemoView Name="C" Left="210" Top="0" Width="80" Height="20" Text="[D.&quot;X&quot;]/[E.&quot;M&quot;]"/>)")) +
        bandXml("TqnvFooter", "FT", 60, 20, QString(),
                QStringLiteral(R"(<TqnvMemoView Name="S" Left="210" Top="0" Width="80" Height="20" Text="[SUM(E.&quot;M&quot;, MD)]"/>)")) +
        QStringLiteral(R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"));
    load(withDataSets(xml, {"E"}));
    rows["D"] = QJsonArray{QJsonObject{{"X", 1}}, QJsonObject{{"X", 2}}};
    rows["E"] = QJsonArray{QJsonObject{{"M", 10}}, QJsonObject{{"M", 100}}};
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(texts("C"), QStringList({"1/10", "1/100", "2/10", "2/100"}));
    EXPECT_EQ(texts("S"), QStringList({"20", "200"}));
}

// A row total in the vertical footer sums the row's vertical records, and starts again with
// every row: 10 + 100 on each of the two rows. Before, vertical records fed only the per-column
// totals of the row band, and the footer printed nothing. With records 250 wide the footer
// (450 + 100 > 793.7) goes to the next page, after the vertical header is printed again there:
// it still reads its own totals, not the row band's.
TEST_F(PeripheryTest, VerticalFooterTotalsItsRow)
{
    for (const int width : {100, 250}) {
        SCOPED_TRACE(width);
        const int footerLeft = 200 + width;
        const QString xml = periphery(
            bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                    QStringLiteral(R"(<TqnvMemoView Name="C" Left="210" Top="0" Width="80" Height="20" Text="[E.&quot;M&quot;]"/>)"
                                   R"(<TqnvMemoView Name="T" Left="%1" Top="0" Width="80" Height="20" Text="[SUM(E.&quot;M&quot;, V)] in [COUNT(V)]"/>)")
                        .arg(footerLeft + 10)) +
            QStringLiteral(R"(<TqnvHeader Name="VH" Left="0" Top="0" Width="200" Height="200" Vertical="True"/>)"
                           R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="%1" Height="200" Vertical="True" DataSet="E"/>)"
                           R"(<TqnvFooter Name="VF" Left="%2" Top="0" Width="100" Height="200" Vertical="True"/>)")
                .arg(width)
                .arg(footerLeft));
        load(withDataSets(xml, {"E"}));
        rows["D"] = QJsonArray{QJsonObject{{"X", 1}}, QJsonObject{{"X", 2}}};
        rows["E"] = QJsonArray{QJsonObject{{"M", 10}}, QJsonObject{{"M", 100}}};
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        EXPECT_EQ(texts("C"), QStringList({"10", "100", "10", "100"}));
        EXPECT_EQ(texts("T"), QStringList({"110 in 2", "110 in 2"}));
        EXPECT_EQ(pages.Count(), width == 100 ? 1 : 2);
    }
}

// Vertical groups: records a, a, b of the vertical data band stand between their group header
// and footer, each band as wide as it is from the leftmost (100): header a, two records, footer,
// header b, one record, footer.
TEST_F(PeripheryTest, VerticalGroupsFrameTheirRecords)
{
    const QString xml = periphery(
        bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                QStringLiteral(R"(<TqnvMemoView Name="G" Left="105" Top="0" Width="40" Height="20" Text="[E.&quot;G&quot;]"/>)"
                               R"(<TqnvMemoView Name="K" Left="210" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)"
                               R"(<TqnvMemoView Name="F" Left="305" Top="0" Width="20" Height="20" Text="[E.&quot;K&quot;]"/>)")) +
        QStringLiteral(R"(<TqnvGroupHeader Name="VG" Left="100" Top="0" Width="50" Height="200" Vertical="True" Condition="E.&quot;G&quot;"/>)"
                       R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"
                       R"(<TqnvGroupFooter Name="VGF" Left="300" Top="0" Width="30" Height="200" Vertical="True"/>)"));
    load(withDataSets(xml, {"E"}));
    rows["D"] = QJsonArray{QJsonObject{{"N", "r1"}}};
    rows["E"] = QJsonArray{QJsonObject{{"G", "a"}, {"K", "k1"}}, QJsonObject{{"G", "a"}, {"K", "k2"}}, QJsonObject{{"G", "b"}, {"K", "k3"}}};
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(leftsOf(dumpLines(), {"G", "K", "F"}), QStringList({"G=105.0000", "K=160.0000", "K=260.0000", "F=355.0000", "G=385.0000", "K=440.0000", "F=535.0000"}));
    EXPECT_EQ(texts("G"), QStringList({"a", "b"}));
    // The footer closes its group on the group's last record.
    EXPECT_EQ(texts("F"), QStringList({"k2", "k3"}));
}

// A page of endless width grows to the last copy: ten records of 100 from 200 end at 1,200
// units; a page of paper width stays 210 mm (794) wide.
TEST_F(PeripheryTest, EndlessWidthPageHoldsEveryVerticalRecord)
{
    for (const bool endless : {true, false}) {
        SCOPED_TRACE(endless);
        load(withDataSets(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                                            QStringLiteral(R"(<TqnvMemoView Name="K" Left="210" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)")) +
                                        QStringLiteral(R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"),
                                    297, endless ? QStringLiteral(R"( EndlessWidth="True")") : QString()),
                          {"E"}));
        rows["D"] = QJsonArray{QJsonObject{{"N", "r1"}}};
        QJsonArray e;
        for (int i = 1; i <= 10; ++i)
            e.append(QJsonObject{{"K", i}});
        rows["E"] = e;
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        EXPECT_EQ(texts("K").size(), 10);
        EXPECT_EQ(pages.GetPageSize(0).x(), endless ? 1200 : 794);
    }
}

// Vertical groups that start a page of their own on a page of endless width: each page is as
// wide as its own records need, not as the widest. Group a (header at 150, 50 wide, eight
// records of 100 from 200) ends at 1,000 units; group b starts page 2 at 150 and ends at 300,
// inside the paper's 210 mm (794 units), which that page keeps.
TEST_F(PeripheryTest, EndlessWidthPagesOfVerticalGroupsTakeTheirOwnWidth)
{
    load(withDataSets(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                                        QStringLiteral(R"(<TqnvMemoView Name="G" Left="155" Top="0" Width="40" Height="20" Text="[E.&quot;G&quot;]"/>)"
                                                       R"(<TqnvMemoView Name="K" Left="210" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)")) +
                                    QStringLiteral(R"(<TqnvGroupHeader Name="VG" Left="150" Top="0" Width="50" Height="200" Vertical="True" StartNewPage="True" Condition="E.&quot;G&quot;"/>)"
                                                   R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"),
                                297, QStringLiteral(R"( EndlessWidth="True")")),
                      {"E"}));
    rows["D"] = QJsonArray{QJsonObject{{"N", "r1"}}};
    QJsonArray e;
    for (int i = 1; i <= 9; ++i)
        e.append(QJsonObject{{"G", i <= 8 ? "a" : "b"}, {"K", i}});
    rows["E"] = e;
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    ASSERT_EQ(pages.Count(), 2);
    EXPECT_EQ(texts("G"), QStringList({"a", "b"}));
    EXPECT_EQ(pages.GetPageSize(0).x(), 1000);
    EXPECT_EQ(pages.GetPageSize(1).x(), 794);
}

// Master rows in two page columns 100 mm (377.953 units) wide, the second at 105 mm (half the
// paper): the vertical records (100 wide from 100) stay inside the column, two to a slice (the
// third would end at 400), and the slices go to the following pages in the row's own column.
// Row r1 (100 high) stands in column 1; r2 no longer fits below it on a body of 30 mm (113.386)
// and goes to column 2, where its copies stand at the same places from the column's left.
TEST_F(PeripheryTest, VerticalRecordsStayInsideThePageColumn)
{
    load(withDataSets(periphery(bandXml("TqnvMasterData", "MD", 20, 100, R"(DataSet="D")",
                                        QStringLiteral(R"(<TqnvMemoView Name="K" Left="110" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)")) +
                                    QStringLiteral(R"(<TqnvMasterData Name="V" Left="100" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"),
                                30, QStringLiteral(R"( Columns="2" ColumnWidth="100")")),
                      {"E"}));
    rows["D"] = QJsonArray{QJsonObject{{"N", "r1"}}, QJsonObject{{"N", "r2"}}};
    QJsonArray e;
    for (int i = 1; i <= 5; ++i)
        e.append(QJsonObject{{"K", i}});
    rows["E"] = e;
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    const double column2 = 105 * 3.77953;
    expectPlaced(bodyBands(), {{1, "MD", 0, 0}, {1, "MD", column2, 0}, {2, "MD", 0, 0}, {2, "MD", column2, 0}, {3, "MD", 0, 0}, {3, "MD", column2, 0}});
    EXPECT_EQ(leftsOf(dumpLines(), {"K"}), QStringList({"K=110.0000", "K=210.0000", "K=110.0000", "K=210.0000", "K=110.0000", "K=210.0000", "K=110.0000",
                                                        "K=210.0000", "K=110.0000", "K=110.0000"}));
    EXPECT_EQ(texts("K"), QStringList({"1", "2", "1", "2", "3", "4", "3", "4", "5", "5"}));
}

// A vertical group kept together moves whole to the next page when a record of it no longer
// fits, and its outline entry points where its header went. From 100: group a's header (50
// wide) and records a1..a3 (100 each) end at 450; group b's header at 450, b1 at 500, b2 at 600;
// b3 would end at 800, past 793.7. Kept, group b starts page 2 at 100: its header's copy at 105,
// its records' at 160, 260, 360. Not kept, only b3 goes, to 110 on page 2. The row's entry "r1"
// holds one entry per group, at the row's top on the group header's page.
TEST_F(PeripheryTest, KeptVerticalGroupMovesWholeWithItsOutlineEntry)
{
    struct Case {
        bool keep;
        QStringList lefts;
        const char *outline;
    };
    const Case cases[] = {
        {true, {"G=105.0000", "K=160.0000", "K=260.0000", "K=360.0000", "G=105.0000", "K=160.0000", "K=260.0000", "K=360.0000"}, "r1:0:0 [a:0:0 b:1:0]"},
        {false, {"G=105.0000", "K=160.0000", "K=260.0000", "K=360.0000", "G=455.0000", "K=510.0000", "K=610.0000", "K=110.0000"}, "r1:0:0 [a:0:0 b:0:0]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keep);
        report.Clear();
        load(withDataSets(
            periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D" OutlineText="D.&quot;N&quot;")",
                              QStringLiteral(R"(<TqnvMemoView Name="G" Left="105" Top="0" Width="40" Height="20" Text="[E.&quot;G&quot;]"/>)"
                                             R"(<TqnvMemoView Name="K" Left="160" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)")) +
                      QStringLiteral(R"(<TqnvGroupHeader Name="VG" Left="100" Top="0" Width="50" Height="200" Vertical="True" KeepTogether="%1" OutlineText="E.&quot;G&quot;" Condition="E.&quot;G&quot;"/>)"
                                     R"(<TqnvMasterData Name="V" Left="150" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)")
                          .arg(c.keep ? "True" : "False")),
            {"E"}));
        rows["D"] = QJsonArray{QJsonObject{{"N", "r1"}}};
        QJsonArray e;
        for (int i = 1; i <= 6; ++i)
            e.append(QJsonObject{{"G", i <= 3 ? "a" : "b"}, {"K", i}});
        rows["E"] = e;
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        EXPECT_EQ(pages.Count(), 2);
        EXPECT_EQ(leftsOf(dumpLines(), {"G", "K"}), c.lefts);
        EXPECT_EQ(texts("K"), QStringList({"1", "2", "3", "4", "5", "6"}));
        QString text;
        int page = -1, top = -1;
        TqnvOutline &outline = pages.Outline();
        outline.LevelRoot();
        ASSERT_EQ(outline.Count(), 1);
        outline.GetItem(0, text, page, top);
        QString entries = QStringLiteral("%1:%2:%3 [").arg(text).arg(page).arg(top);
        outline.LevelDown(0);
        for (int i = 0; i < outline.Count(); ++i) {
            outline.GetItem(i, text, page, top);
            entries += QStringLiteral("%1%2:%3:%4").arg(i ? " " : "", text).arg(page).arg(top);
        }
        EXPECT_EQ((entries + "]").toStdString(), c.outline);
    }
}

} // namespace
