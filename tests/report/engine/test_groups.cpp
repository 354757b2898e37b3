// The groups driven alone over a data set, through a host that stands for the engine: how the
// group headers and footers of a band's records link, the order the nested groups close and
// open in as their values change, and drill-down hiding a group's records and giving the
// template's visibility back.
#include "prepare_support.h"

#include "report/engine/engine.h"
#include "report/engine/groups.h"
#include "report/engine/pagecursor.h"
#include "report/model/band.h"
#include "report/model/datasets.h"
#include "report/model/reportinit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

using namespace tarmin::report;

namespace {

// Record numbers kept the simplest way; the output of bands logged as "name" (a group header
// with the line it shows, a footer with the record of the data set it is shown on).
class FakeGroupsHost final : public TqnvGroupsHost {
public:
    TqnvDataSet *DataSetOf(TqnvBand *Band) override
    {
        auto *data = dynamic_cast<TqnvDataBand *>(Band);
        return data ? dynamic_cast<TqnvDataSet *>(data->DataSet()) : nullptr;
    }
    int RecordNumber(const TqnvBand *Band) override { return records[Band]; }
    int RecordNumberThrough(const TqnvBand *Band) override { return through[Band]; }
    void StartGroupRecords(TqnvBand *Header) override { records[Header] = through[Header] = 1; }
    void NextRecord(const TqnvBand *Band) override
    {
        ++records[Band];
        ++through[Band];
    }
    void SetRecordNumber(const TqnvBand *Band, int Number) override { records[Band] = Number; }
    void ResetSuppressValues(TqnvBand *) override {}
    void UseLinesOf(const TqnvBand *Band) override { line = records[Band]; }
    void ShowBand(TqnvBand *Band, TqnvOutputPhase) override
    {
        if (dynamic_cast<TqnvGroupHeader *>(Band))
            log << QStringLiteral("%1:%2").arg(Band->name()).arg(line);
        else
            log << QStringLiteral("%1@%2").arg(Band->name()).arg(data->RecNo());
    }
    void FinishBand(TqnvBand *Band, int) override { log << QStringLiteral("finish ") + Band->name(); }
    void AddBandOutline(TqnvBand *) override {}
    void BeginKeepBlock(TqnvBand *) override {}
    void EndKeepBlock(TqnvBand *) override {}
    bool BlockKept() const override { return false; }
    void CheckColumn(TqnvDataBand *, int, double, TqnvOutputPhase) override { log << QStringLiteral("row closes"); }
    void VerticalGroupStarted(TqnvBand *) override {}
    void VerticalGroupEnded(TqnvBand *) override {}

    TqnvDataSet *data = nullptr;
    std::map<const TqnvBand *, int> records, through;
    int line = 0;
    QStringList log;
};

// Group headers GH1 (on A) and GH2 (on B) over the data band MD of D, with their footers.
class GroupsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }

    void load(const QString &HeaderAttributes, std::initializer_list<std::pair<int, const char *>> Rows)
    {
        const QString xml = tarmin::test::BandPageXml(QStringLiteral(R"(
    <TqnvGroupHeader Name="GH1" Top="20" Height="20" Width="300" Condition="D.&quot;A&quot;" %1/>
    <TqnvGroupHeader Name="GH2" Top="60" Height="20" Width="300" Condition="D.&quot;B&quot;"/>
    <TqnvMasterData Name="MD" Top="100" Height="20" Width="300" DataSet="D"/>
    <TqnvGroupFooter Name="GF2" Top="140" Height="20" Width="300"/>
    <TqnvGroupFooter Name="GF1" Top="180" Height="20" Width="300"/>)")
                                                          .arg(HeaderAttributes));
        tarmin::test::LoadXml(report, xml);
        ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
        QJsonArray rows;
        for (const auto &[a, b] : Rows)
            rows.append(QJsonObject{{"A", a}, {"B", b}});
        FillUserDataSets(report, QJsonObject{{"D", rows}});
        ASSERT_TRUE(report.PrepareScript());
        report.DataSets()->Initialize();
        QStringList errors;
        TqnvEngine::BuildBandTree(dynamic_cast<TqnvReportPage *>(report.FindObject("Page1")), errors);
        ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        band = dynamic_cast<TqnvDataBand *>(report.FindObject("MD"));
        host.data = host.DataSetOf(band);
    }

    TqnvBand *bandNamed(const char *Name) { return dynamic_cast<TqnvBand *>(report.FindObject(QLatin1String(Name))); }

    TqnvReport report;
    TqnvPreviewPages pages;
    TqnvPageCursor cursor;
    FakeGroupsHost host;
    TqnvDataBand *band = nullptr;
};

TEST(LinkGroups, HeadersNestAndFootersPairFromTheInside)
{
    TqnvGroupHeader gh1, gh2;
    TqnvGroupFooter gf1, gf2, stray;
    TqnvMasterData md;
    gh1.setName("GH1");
    gh2.setName("GH2");
    stray.setName("GF3");
    std::vector<TqnvBand *> list{&gh1, &gh2, &md, &gf2, &gf1, &stray};
    QStringList errors;
    TqnvGroups::LinkGroups(list, errors);
    EXPECT_EQ(list, std::vector<TqnvBand *>{&md});
    EXPECT_EQ(md.Group(), &gh1);
    ASSERT_EQ(gh1.SubBands().size(), 2u);
    EXPECT_EQ(gh1.SubBands()[1].get(), &gh2);
    EXPECT_EQ(gh2.Footer(), &gf2);
    EXPECT_EQ(gh1.Footer(), &gf1);
    EXPECT_EQ(errors, QStringList{"No group header for GF3"});

    // A group with no data band after it is an error, and the header leaves the list all the same.
    TqnvGroupHeader alone;
    alone.setName("GH");
    std::vector<TqnvBand *> headerOnly{&alone};
    errors.clear();
    TqnvGroups::LinkGroups(headerOnly, errors);
    EXPECT_TRUE(headerOnly.empty());
    EXPECT_EQ(errors, QStringList{"No data band for the group GH"});
}

// Rows (1,x) (1,y) (2,y): the inner group closes at the second row and the outer one at the
// third, inner footer first; the footers show on the last record of their group, and the
// inner header's line starts again in a new outer group. After the last row every footer
// shows, innermost first, on the data set past its end (its last record).
TEST_F(GroupsTest, NestedGroupsCloseInnermostFirstOnTheirLastRecord)
{
    load(QString(), {{1, "x"}, {1, "y"}, {2, "y"}});
    TqnvGroups groups(report, pages, cursor, host);
    TqnvBand *group = band->Group();
    TqnvDataSet *ds = host.data;
    ds->First();
    groups.InitGroups(band, group, TqnvOutputPhase::Body);
    for (ds->Next(); !ds->Eof(); ds->Next())
        groups.CheckGroups(band, group, 0, -1, TqnvOutputPhase::Body);
    groups.ShowGroupFooters(group, band, TqnvOutputPhase::Body);
    EXPECT_EQ(host.log.join(" | ").toStdString(),
              "GH1:1 | GH2:1 | row closes | GF2@0 | GH2:2 | row closes | GF2@1 | GF1@1 | GH1:2 | GH2:1 | GF2@2 | GF1@2");
}

// A drill-down group is named by the master rows it is in and its own number through the run;
// closed, its records and footer are hidden, opened (named in the drill state) they show. The
// template's visibility comes back when the band's run ends, and what an inner run changed
// when it ends, while the outer run keeps its own.
TEST_F(GroupsTest, DrillDownHidesAClosedGroupAndGivesTheTemplatesVisibilityBack)
{
    load(QStringLiteral(R"(DrillDown="True")"), {{1, "x"}});
    TqnvBand *group = band->Group();
    TqnvBand *footer = bandNamed("GF1");
    TqnvBand *inner = bandNamed("GH2");
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        report.DrillState().clear();
        if (open)
            report.DrillState() << QStringLiteral("M.3.GH1.1");
        TqnvGroups groups(report, pages, cursor, host);
        groups.EnterRecord(QStringLiteral("M"), 3);
        host.data->First();
        groups.InitGroups(band, group, TqnvOutputPhase::Body);
        EXPECT_EQ(static_cast<TqnvGroupHeader *>(group)->DrillName(), QStringLiteral("M.3.GH1.1"));
        for (TqnvBand *hidden : {static_cast<TqnvBand *>(band), footer, inner})
            EXPECT_EQ(hidden->Visible(), open) << hidden->name().toStdString();
        groups.LeaveRecord();
        groups.RestoreDrillVisibility();
        for (TqnvBand *shown : {static_cast<TqnvBand *>(band), footer, inner})
            EXPECT_TRUE(shown->Visible()) << shown->name().toStdString();
    }

    TqnvGroups groups(report, pages, cursor, host);
    report.DrillState().clear();
    groups.InitGroups(band, group, TqnvOutputPhase::Body);
    groups.WithOwnDrillDown([&] {
        band->SetVisible(true);
        groups.InitGroups(band, group, TqnvOutputPhase::Body);
    });
    EXPECT_TRUE(band->Visible());
    band->SetVisible(false);
    groups.WithOwnDrillDown([&] { groups.InitGroups(band, group, TqnvOutputPhase::Body); });
    EXPECT_FALSE(band->Visible());
    groups.RestoreDrillVisibility();
    EXPECT_TRUE(band->Visible());
}

} // namespace
