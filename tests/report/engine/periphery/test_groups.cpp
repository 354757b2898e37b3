// Groups and drill-down: the order of nested group headers and footers, footers of one-record
// groups, collapsed and expanded drill-down groups. Every table below is worked out by hand
// from the template: bands of 20 units follow each other from the top of a page whose body
// (1,122.5 units) holds them all.
#include "periphery_support.h"

#include "report/model/band.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

QJsonArray abRows(std::initializer_list<std::pair<int, const char *>> Rows)
{
    QJsonArray list;
    for (const auto &[a, b] : Rows)
        list.append(QJsonObject{{"A", a}, {"B", b}});
    return list;
}

const QString kA = QStringLiteral(R"(Condition="D.&quot;A&quot;")");
const QString kB = QStringLiteral(R"(Condition="D.&quot;B&quot;")");

// Rows (1,x) (1,y) (2,y) (2,y): the inner group changes at row 2, the outer at row 3, where the
// inner footer comes first, then the outer footer, the outer header and the inner header.
TEST_F(PeripheryTest, NestedGroupsCloseInnerFirstAndRestartLines)
{
    load(periphery(bandXml("TqnvGroupHeader", "GH1", 20, 20, kA) + bandXml("TqnvGroupHeader", "GH2", 60, 20, kB) +
                   bandXml("TqnvMasterData", "MD", 100, 20, R"(DataSet="D")", memoXml("Line", "[Line]")) +
                   bandXml("TqnvGroupFooter", "GF2", 140, 20) + bandXml("TqnvGroupFooter", "GF1", 180, 20)));
    setRows(abRows({{1, "x"}, {1, "y"}, {2, "y"}, {2, "y"}}));
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    const char *order[] = {"GH1", "GH2", "MD", "GF2", "GH2", "MD", "GF2", "GF1", "GH1", "GH2", "MD", "MD", "GF2", "GF1"};
    std::vector<Placed> expected;
    for (const char *name : order)
        expected.push_back({1, QLatin1String(name), 0, 20.0 * double(expected.size())});
    expectPlaced(bodyBands(), expected);
    EXPECT_EQ(texts("Line"), QStringList({"1", "1", "1", "2"}));
}

// Rows 1, 2, 2: the first group holds one record, so its footer is left out; the second
// holds two and shows it.
TEST_F(PeripheryTest, FooterOfSingleRecordGroupHidden)
{
    load(periphery(bandXml("TqnvGroupHeader", "GH", 20, 20, kA) + bandXml("TqnvMasterData", "MD", 60, 20, R"(DataSet="D")") +
                   bandXml("TqnvGroupFooter", "GF", 100, 20, R"(HideIfSingleDataRecord="True")")));
    setRows(abRows({{1, "x"}, {2, "x"}, {2, "y"}}));
    ASSERT_TRUE(prepare());
    expectPlaced(bodyBands(), {{1, "GH", 0, 0}, {1, "MD", 0, 20}, {1, "GH", 0, 40}, {1, "MD", 0, 60}, {1, "MD", 0, 80}, {1, "GF", 0, 100}});
}

// A value of a header due at its group's end waits for that group's own footer: with rows
// (1,x) (1,y) (2,y) (2,z) the outer header reads the last row of each outer group (y, z), never
// the row where an inner group closed, and the inner header the last row of each inner group.
// Footers pair from the innermost header out, so without the outer footer the outer group has
// none: it still ends, its value comes due then and it gives its level back, or the inner values
// after it never come due.
TEST_F(PeripheryTest, GroupValueDueAtTheEndOfItsOwnGroup)
{
    const auto last = [](const char *Name) {
        return QStringLiteral(R"(<TqnvMemoView Name="%1" Width="150" Height="20" Processing.ProcessAt="paGroupFinished" Text="[D.&quot;B&quot;]"/>)")
            .arg(QLatin1String(Name));
    };
    for (const bool outerFooter : {true, false}) {
        SCOPED_TRACE(outerFooter);
        load(periphery(bandXml("TqnvGroupHeader", "GH1", 20, 20, kA, last("Outer")) + bandXml("TqnvGroupHeader", "GH2", 60, 20, kB, last("Inner")) +
                       bandXml("TqnvMasterData", "MD", 100, 20, R"(DataSet="D")") + bandXml("TqnvGroupFooter", "GF2", 140, 20) +
                       (outerFooter ? bandXml("TqnvGroupFooter", "GF1", 180, 20) : QString())));
        setRows(abRows({{1, "x"}, {1, "y"}, {2, "y"}, {2, "z"}}));
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        EXPECT_EQ(texts("Inner"), QStringList({"x", "y", "y", "z"}));
        EXPECT_EQ(texts("Outer"), QStringList({"y", "z"}));
    }
}

TEST(GroupValues, EqualByKind)
{
    struct Case {
        QVariant a, b;
        bool equal;
    };
    const Case cases[] = {
        {1, 1.0, true},           {1, 2, false},         {QString("a"), QString("A"), false},
        {QString("a"), QString("a"), true}, {QVariant(), QVariant(), true}, {QVariant(), 0, false},
        {QVariant(), QString(), false},     {2, QString("2"), true},        {2, QString("x"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GroupValuesEqual(c.a, c.b), c.equal) << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
}

// A drill-down group collapsed by default shows its headers only; naming the first group in
// the drill state opens it, records and footer, while the second stays closed. The template's
// own visibility comes back after each run.
TEST_F(PeripheryTest, DrillDownCollapsedAndExpanded)
{
    load(periphery(bandXml("TqnvGroupHeader", "GH", 20, 20, kA + R"( DrillDown="True")") +
                   bandXml("TqnvMasterData", "MD", 60, 20, R"(DataSet="D")") + bandXml("TqnvGroupFooter", "GF", 100, 20)));
    setRows(abRows({{1, "x"}, {1, "y"}, {2, "x"}}));
    ASSERT_TRUE(prepare());
    expectPlaced(bodyBands(), {{1, "GH", 0, 0}, {1, "GH", 0, 20}});

    report.DrillState() << QStringLiteral("GH.1");
    ASSERT_TRUE(prepare());
    expectPlaced(bodyBands(), {{1, "GH", 0, 0}, {1, "MD", 0, 20}, {1, "MD", 0, 40}, {1, "GF", 0, 60}, {1, "GH", 0, 80}});
    for (const char *name : {"GH", "MD", "GF"})
        EXPECT_TRUE(static_cast<TqnvBand *>(report.FindObject(QLatin1String(name)))->Visible()) << name;
    EXPECT_EQ(static_cast<TqnvGroupHeader *>(report.FindObject("GH"))->DrillName(), QStringLiteral("GH.2"));
}

// Inside a master record the drill name carries the master's name and row.
TEST_F(PeripheryTest, DrillNameCarriesTheMasterRow)
{
    QJsonArray masters;
    masters.append(QJsonObject{{"N", 1}});
    masters.append(QJsonObject{{"N", 2}});
    rows["M"] = masters;
    QString xml = periphery(bandXml("TqnvMasterData", "MA", 0, 20, R"(DataSet="M")") +
                            bandXml("TqnvGroupHeader", "GH", 40, 20, kA + R"( DrillDown="True" ExpandDrillDown="True")") +
                            bandXml("TqnvDetailData", "DD", 80, 20, R"(DataSet="D")"));
    xml.replace(R"(<TqnvUserDataSet Name="D" UserName="D"/>)", R"(<TqnvUserDataSet Name="D" UserName="D"/><TqnvUserDataSet Name="M" UserName="M"/>)");
    xml.replace(R"(<item DataSet="D" DataSetName="D"/>)", R"(<item DataSet="D" DataSetName="D"/><item DataSet="M" DataSetName="M"/>)");
    load(xml);
    setRows(abRows({{1, "x"}}));
    report.DrillState() << QStringLiteral("MA.2.GH.1");
    ASSERT_TRUE(prepare());
    // Expanded by default: the second master's group is the one named, so it closes.
    expectPlaced(bodyBands(), {{1, "MA", 0, 0}, {1, "GH", 0, 20}, {1, "DD", 0, 40}, {1, "MA", 0, 60}, {1, "GH", 0, 80}});
}

} // namespace
