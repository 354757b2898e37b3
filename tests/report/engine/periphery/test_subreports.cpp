// Subreports: a second page shown inside a band of the first, run below the band's place or
// printed on the band itself. The band P (40 high) holds the subreport at left 100, top 10;
// the subreport's page lists three rows of 20.
#include "periphery_support.h"

#include "common/exception.h"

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

// Pages of one row each, page i showing through its subreport Si (below its band) the page
// Targets[i - 1] (none for 0).
QString chainTemplate(const std::vector<int> &Targets)
{
    QString pages;
    for (size_t i = 0; i < Targets.size(); ++i) {
        const int n = int(i) + 1;
        const QString sub = Targets[i] == 0 ? QString()
                                            : QStringLiteral(R"(<TqnvSubreport Name="S%1" Left="10" Top="5" Width="200" Height="20" Page="Page%2"/>)")
                                                  .arg(n)
                                                  .arg(Targets[i]);
        pages += QStringLiteral(R"(<TqnvReportPage Name="Page%1" PaperWidth="210" PaperHeight="297" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">%2</TqnvReportPage>)")
                     .arg(n)
                     .arg(bandXml("TqnvMasterData", qPrintable(QStringLiteral("B%1").arg(n)), 20, 30, R"(RowCount="1")",
                                  memoXml(qPrintable(QStringLiteral("M%1").arg(n)), QStringLiteral("on %1").arg(n)) + sub));
    }
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">%1</TqnvReport>)")
        .arg(pages);
}

// Subreports that show each other would run without end: the run stops with an error that
// names the chain, and a page showing itself is such a chain too. A chain that ends runs
// through. (Subreports printed on their parent band run no subreports inside them.)
TEST_F(PeripheryTest, SubreportsThatShowEachOtherEndTheRunWithTheirChain)
{
    struct Case {
        int line;
        std::vector<int> targets;
        const char *error; // empty: prepares
    };
    const Case cases[] = {
        {__LINE__, {2, 2}, "Page1 -> S1 -> Page2 -> S2 -> Page2"},
        {__LINE__, {2, 3, 2}, "Page1 -> S1 -> Page2 -> S2 -> Page3 -> S3 -> Page2"},
        {__LINE__, {2, 3, 0}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        report.Clear();
        load(chainTemplate(c.targets));
        QString error;
        const bool prepared = prepareCatching(error);
        if (*c.error) {
            EXPECT_EQ(error, QStringLiteral("Subreports embed each other: ") + QLatin1String(c.error));
        } else {
            EXPECT_TRUE(prepared) << error.toStdString();
            EXPECT_EQ(texts("M3"), QStringList{"on 3"});
        }
    }
}

// A chain of pages each showing the next runs for as long as the stack holds it and is refused
// with an error past that (under the sanitizers, whose frames are large, well before its end),
// never overflowing it; the report prepares again afterwards.
TEST_F(PeripheryTest, AChainOfSubreportsDeeperThanTheStackIsRefused)
{
    constexpr int kDepth = 1500;
    std::vector<int> targets;
    for (int i = 1; i < kDepth; ++i)
        targets.push_back(i + 1);
    targets.push_back(0);
    load(chainTemplate(targets));
    QString error;
    const bool prepared = prepareCatching(error);
    if (prepared)
        EXPECT_EQ(texts(QStringLiteral("M%1").arg(kDepth)), QStringList{QStringLiteral("on %1").arg(kDepth)});
    else
        EXPECT_TRUE(error.startsWith(QLatin1String("Subreports are nested too deeply: S"))) << error.toStdString();
    report.Clear();
    load(chainTemplate({2, 0}));
    EXPECT_TRUE(prepare());
}

} // namespace
