// Subreports: a second page shown inside a band of the first, run below the band's place or
// printed on the band itself. The band P (40 high) holds the subreport at left 100, top 10;
// the subreport's page lists three rows of 20.
#include "periphery_support.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

QString subreportTemplate(bool OnParent)
{
    QString xml = periphery(bandXml("TqnvMasterData", "P", 20, 40, R"(RowCount="1" Stretched="True")",
                                    QStringLiteral(R"(<TqnvSubreport Name="SR" Left="100" Top="10" Width="200" Height="20" Page="Page2" PrintOnParent="%1"/>)")
                                        .arg(OnParent ? "True" : "False")) +
                            bandXml("TqnvFooter", "FT", 80, 20));
    xml.replace("  <Datasets>", QStringLiteral(R"(  <TqnvReportPage Name="Page2" PaperWidth="210" PaperHeight="297">%1</TqnvReportPage>
  <Datasets>)")
                                    .arg(bandXml("TqnvMasterData", "S", 20, 20, R"(DataSet="D")", memoXml("Id", "[D.\"N\"]"))));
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

} // namespace
