// Vertical bands beyond one level: detail levels that follow each master record to its right,
// groups whose one-record footers hide, drill-down groups, and the band tree of vertical bands.
// Every table is worked out by hand from the template: the copies start where the leftmost
// vertical band stands and each band put out moves the next one on by its own width; a copy
// stands at that X plus its offset inside its vertical band.
#include "periphery_support.h"

#include "report/model/datasets.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

QString vband(const char *Class, const char *Name, int Left, int Width, const QString &Extra = QString())
{
    return QStringLiteral(R"(<%1 Name="%2" Left="%3" Top="0" Width="%4" Height="200" Vertical="True" %5/>)")
        .arg(QLatin1String(Class), QLatin1String(Name))
        .arg(Left)
        .arg(Width)
        .arg(Extra);
}

// A horizontal master band over D holding Memos.
QString rowBand(const QString &Memos) { return bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")", Memos); }

class VerticalDetailTest : public PeripheryTest {
protected:
    // "name left text" of every copy under a vertical band, in output order, joined by " | ".
    std::string copies(const QStringList &Names)
    {
        QStringList result;
        for (const QString &line : dumpLines()) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() < 8 || !Names.contains(f[2]))
                continue;
            const qsizetype quote = line.indexOf(QLatin1Char('"'));
            result << f[2] + QLatin1Char(' ') + QString::number(f[4].mid(2).toDouble()) + QLatin1Char(' ') +
                          line.mid(quote + 1, line.size() - quote - 2);
        }
        return result.join(QStringLiteral(" | ")).toStdString();
    }

    // F's records belong to E's current record: Details[n] are those of E's record n.
    bool prepareWithDetails(const std::vector<QJsonArray> &Details)
    {
        pages.Clear();
        report.ClearErrors();
        FillUserDataSets(report, rows);
        auto *master = dynamic_cast<TqnvDataSet *>(report.FindObject("E"));
        auto *detail = dynamic_cast<TqnvUserDataSet *>(report.FindObject("F"));
        EXPECT_TRUE(master && detail);
        if (!master || !detail)
            return false;
        const auto recordsOf = [master, Details] {
            const int n = master->RecNo();
            return n >= 0 && size_t(n) < Details.size() ? Details[size_t(n)] : QJsonArray();
        };
        detail->OnFirst = [recordsOf](TqnvDataSet *Sender) { Sender->SetRangeEndCount(int(recordsOf().size())); };
        detail->OnGetValue = [recordsOf, detail](const QString &Field, QVariant &Value) {
            const QJsonArray list = recordsOf();
            if (detail->RecNo() >= 0 && detail->RecNo() < list.size())
                Value = list[detail->RecNo()].toObject().value(Field).toVariant();
        };
        EXPECT_TRUE(report.PrepareScript());
        return PrepareReport(report, pages);
    }
};

// Master V over E (k1 with details s1, s2; k2 with none) and its detail level VD over F with a
// header VH and footer VF. From 200: K of k1 at 200 + 10 = 210 (to 300), the detail header's H
// at 300 + 5 = 305 (to 330), S of s1 at 330 + 5 = 335 (to 380), S of s2 at 385 (to 430), the
// footer's T at 430 + 2 = 432 (to 450). k2 has no details: left out, unless it prints with empty
// details, then its K stands at 450 + 10 = 460 with neither detail header nor footer. Both rows
// of D repeat the same columns.
TEST_F(VerticalDetailTest, DetailRecordsFollowTheirMasterRecord)
{
    const QString memos = memoAt("K", 210, 80, R"([E."K"])") + memoAt("H", 305, 20, "h") + memoAt("S", 335, 40, R"([F."S"])") +
                          memoAt("T", 382, 16, "t") + memoAt("N", 0, 100, R"([D."N"])");
    struct Case {
        bool printIfDetailEmpty;
        QStringList row;
    } cases[] = {
        {false, {"K 210 k1", "H 305 h", "S 335 s1", "S 385 s2", "T 432 t"}},
        {true, {"K 210 k1", "H 305 h", "S 335 s1", "S 385 s2", "T 432 t", "K 460 k2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printIfDetailEmpty);
        load(withDataSets(periphery(rowBand(memos) + vband("TqnvMasterData", "V", 200, 100,
                                                          c.printIfDetailEmpty ? R"(DataSet="E" PrintIfDetailEmpty="True")" : R"(DataSet="E")") +
                                    vband("TqnvHeader", "VH", 300, 30) + vband("TqnvDetailData", "VD", 330, 50, R"(DataSet="F")") +
                                    vband("TqnvFooter", "VF", 380, 20)),
                          {"E", "F"}));
        rows["D"] = column("N", {"r1", "r2"});
        rows["E"] = column("K", {"k1", "k2"});
        const std::vector<QJsonArray> details = {column("S", {"s1", "s2"}), QJsonArray()};
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(prepareWithDetails(details)) << report.Errors().join("\n").toStdString();
            EXPECT_EQ(copies({"K", "H", "S", "T"}), (c.row + c.row).join(" | ").toStdString());
            EXPECT_EQ(texts("N"), QStringList({"r1", "r2"}));
            // The template is as it was: no copies left, originals shown, bands where they stood.
            EXPECT_EQ(report.FindObject("MD")->Objects().size(), 5u);
            for (const char *name : {"K", "H", "S", "T"})
                EXPECT_TRUE(static_cast<TqnvMemoView *>(report.FindObject(name))->Visible()) << name;
            EXPECT_EQ(static_cast<TqnvBand *>(report.FindObject("V"))->Left(), 200);
            EXPECT_EQ(static_cast<TqnvBand *>(report.FindObject("VD"))->Left(), 330);
        }
    }
}

const QString kVerticalGroups = memoAt("G", 105, 40, R"([E."G"])") + memoAt("K", 210, 80, R"([E."K"])") + memoAt("F", 305, 20, R"([E."K"])");

QString verticalGroups(const QString &HeaderExtra, const QString &FooterExtra)
{
    return withDataSets(periphery(rowBand(kVerticalGroups) +
                                  vband("TqnvGroupHeader", "VG", 100, 50, QStringLiteral(R"(Condition="E.&quot;G&quot;" )") + HeaderExtra) +
                                  vband("TqnvMasterData", "V", 200, 100, R"(DataSet="E")") + vband("TqnvGroupFooter", "VGF", 300, 30, FooterExtra)),
                        {"E"});
}

QJsonArray groupRows(const QStringList &Groups)
{
    QJsonArray list;
    for (int i = 0; i < Groups.size(); ++i)
        list.append(QJsonObject{{"G", Groups[i]}, {"K", QStringLiteral("k%1").arg(i + 1)}});
    return list;
}

// Records a, b, b: from 100 the header of a (G at 105, to 150), k1 (K at 160, to 250); the
// group of a holds one record, so its footer is left out and takes no room; the header of b at
// 255 (to 300), k2 at 310, k3 at 410 (to 500) and the footer of b at 505, read on b's last
// record.
TEST_F(VerticalDetailTest, VerticalFooterOfSingleRecordGroupHidden)
{
    load(verticalGroups(QString(), R"(HideIfSingleDataRecord="True")"));
    rows["D"] = column("N", {"r1"});
    rows["E"] = groupRows({"a", "b", "b"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(copies({"G", "K", "F"}), "G 105 a | K 160 k1 | G 255 b | K 310 k2 | K 410 k3 | F 505 k3");
}

// Records a, a, b in a drill-down group collapsed by default: only the headers, a at 105 and b
// right after it at 150 + 5. Naming the first group "VG.1" in the drill state opens it: its
// records (160, 260) and footer (355, read on a's last record k2), then b's header at 385 and
// nothing of b's closed group. The template's visibility comes back after each run.
TEST_F(VerticalDetailTest, VerticalDrillDownCollapsedAndExpanded)
{
    load(verticalGroups(R"(DrillDown="True")", QString()));
    rows["D"] = column("N", {"r1"});
    rows["E"] = groupRows({"a", "a", "b"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(copies({"G", "K", "F"}), "G 105 a | G 155 b");

    report.DrillState() << QStringLiteral("VG.1");
    ASSERT_TRUE(prepare());
    EXPECT_EQ(copies({"G", "K", "F"}), "G 105 a | K 160 k1 | K 260 k2 | F 355 k2 | G 385 b");
    for (const char *name : {"VG", "V", "VGF"})
        EXPECT_TRUE(static_cast<TqnvBand *>(report.FindObject(QLatin1String(name)))->Visible()) << name;
    EXPECT_EQ(static_cast<TqnvGroupHeader *>(report.FindObject("VG"))->DrillName().toStdString(), "VG.2");
}

// A drill-down group of a detail level is named after its master's record as well, so the
// state opens it beside one master record only. Masters k1 and k2 each have one detail (a, s1)
// and (a, s2); "V.2.VDG.1" names the group beside k2: from 200 K of k1 at 210 (to 300), the
// closed group's header at 305 (to 340), K of k2 at 350 (to 440), the open group's header at 445
// (to 480) and its record s2 at 485.
TEST_F(VerticalDetailTest, DetailDrillDownNamedAfterItsMasterRecord)
{
    load(withDataSets(periphery(rowBand(memoAt("K", 210, 80, R"([E."K"])") + memoAt("G", 305, 30, R"([F."G"])") + memoAt("S", 345, 40, R"([F."S"])")) +
                                vband("TqnvMasterData", "V", 200, 100, R"(DataSet="E")") +
                                vband("TqnvGroupHeader", "VDG", 300, 40, R"(Condition="F.&quot;G&quot;" DrillDown="True")") +
                                vband("TqnvDetailData", "VD", 340, 50, R"(DataSet="F")")),
                      {"E", "F"}));
    rows["D"] = column("N", {"r1"});
    rows["E"] = column("K", {"k1", "k2"});
    report.DrillState() << QStringLiteral("V.2.VDG.1");
    const std::vector<QJsonArray> details = {QJsonArray{QJsonObject{{"G", "a"}, {"S", "s1"}}}, QJsonArray{QJsonObject{{"G", "a"}, {"S", "s2"}}}};
    ASSERT_TRUE(prepareWithDetails(details)) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(copies({"K", "G", "S"}), "K 210 k1 | G 305 a | K 350 k2 | G 445 a | S 485 s2");
    EXPECT_EQ(static_cast<TqnvGroupHeader *>(report.FindObject("VDG"))->DrillName().toStdString(), "V.2.VDG.1");
}

// A vertical band's filter skips records as a horizontal one does: k1 fails, k2 and k3 stand
// at 210 and 310 as the band's lines 1 and 2.
TEST_F(VerticalDetailTest, VerticalFilterSkipsRecords)
{
    load(withDataSets(periphery(rowBand(memoAt("K", 210, 80, R"([Line] [E."K"])")) +
                                vband("TqnvMasterData", "V", 200, 100, R"(DataSet="E" Filter="Get('E.&quot;K&quot;') &lt;&gt; 'k1'")")),
                      {"E"}));
    rows["D"] = column("N", {"r1"});
    rows["E"] = column("K", {"k1", "k2", "k3"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(copies({"K"}), "K 210 1 k2 | K 310 2 k3");
}

// A vertical master band with no rows never runs: the object under it prints once where it was
// drawn, not hidden.
TEST_F(VerticalDetailTest, VerticalBandWithoutRowsLeavesItsObjects)
{
    load(withDataSets(periphery(rowBand(memoAt("K", 210, 80, "x")) + vband("TqnvMasterData", "V", 200, 100)), {}));
    rows["D"] = column("N", {"r1"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(copies({"K"}), "K 210 x");
}

// Vertical bands link among themselves by their lefts, never with the horizontal bands (MD
// stands at the top of every case, so a horizontal band cannot take a vertical one's place).
TEST_F(VerticalDetailTest, VerticalBandTreeErrors)
{
    struct Case {
        const char *what;
        QString bands;
        QStringList errors;
    } cases[] = {
        {"group header with no data band after it", vband("TqnvGroupHeader", "VG", 300, 50, R"(Condition="1")") + vband("TqnvMasterData", "V", 200, 100, R"(DataSet="E")"),
         {"VG (TqnvGroupHeader): No data band for the group VG"}},
        {"group footer alone", vband("TqnvGroupFooter", "VGF", 300, 50), {"VGF (TqnvGroupFooter): No group header for VGF"}},
        {"footer left of its data band", vband("TqnvFooter", "VF", 100, 50) + vband("TqnvMasterData", "V", 200, 100, R"(DataSet="E")"),
         {"VF (TqnvFooter): Unconnected header/footer VF"}},
        {"detail without master", vband("TqnvDetailData", "VD", 200, 100, R"(DataSet="E")"),
         {"VD (TqnvDetailData): Incorrect band position: VD; a detail band prints under the data band one level above it and must "
          "stand below it"}},
        {"two bands on one left", vband("TqnvMasterData", "V", 200, 100, R"(DataSet="E")") + vband("TqnvMasterData", "V2", 200, 100, R"(DataSet="E")"),
         {"V2 (TqnvMasterData): Incorrect band position: V2; V stands at the same Left, and the engine takes the bands in the order "
          "of their Left: give each band a Left of its own"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(withDataSets(periphery(rowBand(memoAt("K", 210, 80, "x")) + c.bands), {"E"}));
        rows["D"] = column("N", {"r1"});
        EXPECT_FALSE(prepare());
        EXPECT_EQ(report.Errors(), c.errors);
    }

    // A sound tree: header, master with its group and footer, detail.
    load(withDataSets(periphery(rowBand(QString()) + vband("TqnvHeader", "VH", 0, 50) + vband("TqnvGroupHeader", "VG", 50, 50, R"(Condition="1")") +
                                vband("TqnvMasterData", "V", 100, 50, R"(DataSet="E")") + vband("TqnvGroupFooter", "VGF", 150, 50) +
                                vband("TqnvFooter", "VF", 200, 50) + vband("TqnvDetailData", "VD", 250, 50, R"(DataSet="E")")),
                      {"E"}));
    QStringList errors;
    auto *page = static_cast<TqnvReportPage *>(report.FindObject("Page1"));
    TqnvEngine::BuildBandTree(page, errors);
    EXPECT_EQ(errors, QStringList());
    auto *v = static_cast<TqnvBand *>(report.FindObject("V"));
    ASSERT_EQ(page->VSubBands().size(), 1u);
    EXPECT_EQ(page->VSubBands()[0].get(), v);
    EXPECT_EQ(v->Header(), report.FindObject("VH"));
    EXPECT_EQ(v->Footer(), report.FindObject("VF"));
    EXPECT_EQ(v->Group(), report.FindObject("VG"));
    EXPECT_EQ(static_cast<TqnvBand *>(report.FindObject("VG"))->Footer(), report.FindObject("VGF"));
    ASSERT_EQ(v->SubBands().size(), 1u);
    EXPECT_EQ(v->SubBands()[0].get(), report.FindObject("VD"));
    ASSERT_EQ(page->SubBands().size(), 1u);
    EXPECT_EQ(page->SubBands()[0].get(), report.FindObject("MD"));
}

// Vertical groups and footers leave the horizontal values due at an end alone. Rows (1,x)
// (1,y) (2,z): the horizontal group header's value reads each group's last row (y, z), with and
// without the vertical group footer (a vertical group without one must still give its level
// back). Without the horizontal group, the data band's value is due at the end of its own run
// (the last row's z), never when the vertical footer of a following row ends (x or y).
TEST_F(VerticalDetailTest, VerticalEndsLeaveHorizontalValuesAlone)
{
    const auto deferred = [](const char *Name, const char *Moment) {
        return QStringLiteral(R"(<TqnvMemoView Name="%1" Left="0" Width="40" Height="20" Processing.ProcessAt="%2" Text="[D.&quot;B&quot;]"/>)")
            .arg(QLatin1String(Name), QLatin1String(Moment));
    };
    const QString vertical = vband("TqnvGroupHeader", "VG", 100, 50, R"(Condition="E.&quot;G&quot;")") +
                             vband("TqnvMasterData", "V", 200, 100, R"(DataSet="E")") + vband("TqnvFooter", "VF", 330, 20);
    const QString row = rowBand(deferred("Dat", "paDataFinished") + kVerticalGroups + memoAt("T", 332, 16, "t"));
    const QString footer = bandXml("TqnvFooter", "FT", 100, 20);
    struct Case {
        const char *what;
        QString bands;
        const char *group, *lastData;
    } cases[] = {
        {"horizontal group, vertical group footer",
         bandXml("TqnvGroupHeader", "GH", 0, 20, R"(Condition="D.&quot;A&quot;")", deferred("Grp", "paGroupFinished")) + row +
             bandXml("TqnvGroupFooter", "GF", 60, 20) + footer + vertical + vband("TqnvGroupFooter", "VGF", 300, 30),
         "y z", nullptr},
        {"horizontal group, no vertical group footer",
         bandXml("TqnvGroupHeader", "GH", 0, 20, R"(Condition="D.&quot;A&quot;")", deferred("Grp", "paGroupFinished")) + row +
             bandXml("TqnvGroupFooter", "GF", 60, 20) + footer + vertical,
         "y z", nullptr},
        {"no horizontal group", row + footer + vertical + vband("TqnvGroupFooter", "VGF", 300, 30), "", "z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(withDataSets(periphery(c.bands), {"E"}));
        rows["D"] = QJsonArray{QJsonObject{{"A", 1}, {"B", "x"}}, QJsonObject{{"A", 1}, {"B", "y"}}, QJsonObject{{"A", 2}, {"B", "z"}}};
        rows["E"] = groupRows({"a", "a", "b"});
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        EXPECT_EQ(texts("Grp").join(' ').toStdString(), c.group);
        if (c.lastData) {
            const QStringList data = texts("Dat");
            ASSERT_EQ(data.size(), 3);
            EXPECT_EQ(data.last().toStdString(), c.lastData);
            EXPECT_FALSE(data.contains("x") || data.contains("y")) << data.join(' ').toStdString();
        }
        EXPECT_EQ(texts("T").size(), 3);
    }
}

} // namespace
