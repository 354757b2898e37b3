// Vertical bands: the memo lying under a vertical data band repeats across the band for each
// record of the vertical band's data set, 100 units apart (its width), starting where the
// vertical band stands (200); the memo outside it stays once. The template is as it was.
#include "periphery_support.h"

#include "report/views/band.h"
#include "report/views/memoview.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

TEST_F(PeripheryTest, ObjectsUnderAVerticalBandRepeatPerRecord)
{
    QString xml = periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                                    memoXml("N", "[D.\"N\"]") +
                                        R"(<TqnvMemoView Name="K" Left="210" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]"/>)") +
                            QStringLiteral(R"(<TqnvMasterData Name="V" Left="200" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)"));
    xml.replace(R"(<TqnvUserDataSet Name="D" UserName="D"/>)", R"(<TqnvUserDataSet Name="D" UserName="D"/><TqnvUserDataSet Name="E" UserName="E"/>)");
    xml.replace(R"(<item DataSet="D" DataSetName="D"/>)", R"(<item DataSet="D" DataSetName="D"/><item DataSet="E" DataSetName="E"/>)");
    load(xml);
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

} // namespace
