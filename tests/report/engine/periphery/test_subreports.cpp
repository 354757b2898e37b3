// Subreports: a second page shown inside a band of the first, run below the band's place or
// printed on the band itself. The band P (40 high) holds the subreport at left 100, top 10;
// the subreport's page lists three rows of 20.
#include "periphery_support.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

QString subreportTemplate(bool OnParent, const QString &RowExtra = QString(), const QString &SubreportBands = QString())
{
    QString xml = periphery(bandXml("TqnvMasterData", "P", 20, 40, R"(RowCount="1" Stretched="True")",
                                    QStringLiteral(R"(<TqnvSubreport Name="SR" Left="100" Top="10" Width="200" Height="20" Page="Page2" PrintOnParent="%1"/>)")
                                        .arg(OnParent ? "True" : "False")) +
                            bandXml("TqnvFooter", "FT", 80, 20));
    xml.replace("  <Datasets>", QStringLiteral(R"(  <TqnvReportPage Name="Page2" PaperWidth="210" PaperHeight="297">%1</TqnvReportPage>
  <Datasets>)")
                                    .arg(bandXml("TqnvMasterData", "S", 20, 20, QStringLiteral(R"(DataSet="D" %1)").arg(RowExtra), memoXml("Id", "[D.\"N\"]")) +
                                         SubreportBands));
    return xml;
}

QJsonArray threeRows()
{
    QJsonArray list;
    for (const char *n : {"r1", "r2", "r3"})
        list.append(QJsonObject{{"N", n}});
    return list;
}

// Below the band: the rows start at the band's top + 10, 100 to the right, and the footer
// follows the lower end, the subreport's (70) rather than the band's (40).
TEST_F(PeripheryTest, SubreportRunsUnderItsBand)
{
    load(subreportTemplate(false));
    setRows(threeRows());
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    expectPlaced(bodyBands(), {{1, "P", 0, 0}, {1, "S", 100, 10}, {1, "S", 100, 30}, {1, "S", 100, 50}, {1, "FT", 0, 70}});
    EXPECT_EQ(texts("Id"), QStringList({"r1", "r2", "r3"}));
}

// On the parent: the rows' memos become objects of the band at (100, 10), (100, 30), (100, 50);
// the band grows to 70 and the footer follows it. Afterwards the band holds only its own
// subreport object again.
TEST_F(PeripheryTest, SubreportPrintsOnItsParentBand)
{
    load(subreportTemplate(true));
    setRows(threeRows());
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    expectPlaced(bodyBands(), {{1, "P", 0, 0}, {1, "FT", 0, 70}});
    EXPECT_EQ(texts("Id"), QStringList({"r1", "r2", "r3"}));
    QStringList memos;
    for (const QString &line : dumpLines())
        if (line.contains(" Id "))
            memos << line.section(' ', 4, 5);
    EXPECT_EQ(memos, QStringList({"l=100.0000 t=10.0000", "l=100.0000 t=30.0000", "l=100.0000 t=50.0000"}));
    EXPECT_EQ(report.FindObject("P")->Objects().size(), 1u);
}

// A repeated child inside a subreport printed on its parent follows the last row at once, before
// the subreport's footer, in the parent's coordinates: three rows at 10, 30, 50; rmCount 5 gives
// child rows 4 and 5 at 70 and 90; the footer SF at 110. On a parent band there is no page to
// fill, so rmTillPageEnds adds only its count (2 rows) and ends. The footer still counts the
// three rows.
TEST_F(PeripheryTest, RepeatedChildInASubreportOnItsParent)
{
    struct Case {
        const char *mode;
        int toNRows;
    };
    for (const Case &c : {Case{"rmCount", 5}, Case{"rmTillPageEnds", 2}}) {
        SCOPED_TRACE(c.mode);
        report.Clear();
        load(subreportTemplate(true, R"(Child="CH")",
                               bandXml("TqnvChild", "CH", 60, 20, QStringLiteral(R"(ToNRows="%1" ToNRowsMode="%2")").arg(c.toNRows).arg(c.mode),
                                       memoXml("Rep", "-")) +
                                   bandXml("TqnvFooter", "SF", 100, 20, QString(), memoXml("End", "[COUNT(S)]"))));
        setRows(threeRows());
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        expectPlaced(bodyBands(), {{1, "P", 0, 0}, {1, "FT", 0, 130}});
        QStringList memos;
        for (const QString &line : dumpLines())
            if (line.contains(" Id ") || line.contains(" Rep ") || line.contains(" End "))
                memos << line.section(' ', 2, 2) + " " + line.section(' ', 5, 5);
        EXPECT_EQ(memos.join(", ").toStdString(), "Id t=10.0000, Id t=30.0000, Id t=50.0000, Rep t=70.0000, Rep t=90.0000, End t=110.0000");
        EXPECT_EQ(texts("End"), QStringList({"3"}));
        EXPECT_EQ(report.FindObject("P")->Objects().size(), 1u);
    }
}

// A kept row inside a subreport at left 100 moves to the next page at that left, not at the
// page's: A (20) opens the page so that the rows can be kept, P at 20 holds the subreport at
// (100, 30). The third row (S at 110, 20 high, kept with its child) fits; its child at 130 does
// not on a body of 35 mm (132.28): both go to page 2 at (100, 0) and (100, 20).
TEST_F(PeripheryTest, KeptRowOfASubreportMovesAtTheSubreportsLeft)
{
    QString xml = subreportTemplate(false, R"(Child="SC" KeepChild="True")", bandXml("TqnvChild", "SC", 60, 20, QString(), memoXml("Under", "-")));
    xml.replace(R"(<TqnvMasterData Name="P" Top="20")", bandXml("TqnvMasterData", "A", 0, 20, R"(RowCount="1")") + R"(<TqnvMasterData Name="P" Top="20")");
    xml.replace(R"(Name="Page1" PaperWidth="210" PaperHeight="297")", R"(Name="Page1" PaperWidth="210" PaperHeight="35")");
    load(xml);
    setRows(threeRows());
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    expectPlaced(bodyBands(), {{1, "A", 0, 0},
                               {1, "P", 0, 20},
                               {1, "S", 100, 30},
                               {1, "SC", 100, 50},
                               {1, "S", 100, 70},
                               {1, "SC", 100, 90},
                               {2, "S", 100, 0},
                               {2, "SC", 100, 20},
                               {2, "FT", 0, 40}});
}

} // namespace
