// Vertical bands that do not fit the page's width go on at the left of the next pages, which
// the master band's rows write over; the horizontal flow goes on where it stood.
#include "periphery_support.h"

#include "report/model/band.h"
#include "report/model/memoview.h"

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

// A page 210 mm wide (793.7 units) and 80 mm high (302.36): page header and footer of 20 with
// the page number, master rows of 100 with the row title T under the vertical header (0 to 100)
// and K under the vertical data band (100 to 300, Width), a footer FT after the rows whose
// memo lies under no vertical band.
QString overflowTemplate(double Width = 200, const QString &VExtra = QString(), const QString &Bands = QString())
{
    return withDataSets(periphery(
        Bands + bandXml("TqnvPageHeader", "PH", 0, 20, QString(), memoAt("PN", 0, 50, "[Page#]")) +
            bandXml("TqnvMasterData", "MD", 40, 100, R"(DataSet="D")",
                    memoAt("T", 0, 90, "[D.\"N\"]") + memoAt("K", 110, Width - 20, "[E.\"K\"]")) +
            bandXml("TqnvFooter", "FT", 160, 20, QString(), memoAt("S", 320, 50, "total")) +
            bandXml("TqnvPageFooter", "PF", 200, 20, QString(), memoAt("FN", 0, 50, "[Page#]")) +
            QStringLiteral(R"(<TqnvHeader Name="VH" Left="0" Top="0" Width="100" Height="200" Vertical="True"/>)"
                           R"(<TqnvMasterData Name="V" Left="100" Top="0" Width="%1" Height="200" Vertical="True" DataSet="E" %2/>)")
                .arg(Width)
                .arg(VExtra),
        80),
        {"E"});
}

// One line per page: its bands as "name@top" and their memos as "name@left=text", in the
// order the page holds them.
std::vector<std::string> pageTable(const QStringList &DumpLines)
{
    const auto trimmed = [](QString v) {
        v = v.mid(2);
        while (v.contains('.') && (v.endsWith('0') || v.endsWith('.')))
            v.chop(1);
        return v;
    };
    QStringList pages;
    for (const QString &line : DumpLines) {
        const QStringList f = line.split(' ');
        if (f.size() < 8 || f[3] == QLatin1String("TqnvNullBand"))
            continue;
        const int page = f[0].mid(1).toInt();
        while (pages.size() < page)
            pages << QString();
        QString &row = pages[page - 1];
        if (!row.isEmpty())
            row += ' ';
        if (f[1] == QLatin1String("0")) {
            row += f[2] + '@' + trimmed(f[5]);
        } else if (f[1] == QLatin1String("1") && f[2] != QLatin1String("TqnvNullBand")) {
            const qsizetype quote = line.indexOf('"');
            row += f[2] + '@' + trimmed(f[4]) + '=' + line.mid(quote + 1, line.size() - quote - 2);
        }
    }
    std::vector<std::string> result;
    for (const QString &page : pages)
        result.push_back(page.toStdString());
    return result;
}

std::vector<std::string> strings(const std::vector<QString> &List)
{
    std::vector<std::string> result;
    for (const QString &s : List)
        result.push_back(s.toStdString());
    return result;
}

// Seven vertical records of 200 after the header's 100 on a page 793.7 wide: three fit a page
// (X 100, 300, 500; the fourth would end at 900). Worked out by hand:
// - row r1 at Y 20 on page 1: header copy T@0 and k1..k3 at 110, 310, 510; the next slice
//   goes to the new page 2 (page header, the slice at the same Y 20: T again, k4..k6), then
//   to page 3 (T, k7).
// - row r2 at Y 120: the same slices over pages 1, 2 and 3, which have their page header
//   already and get no second one.
// - row r3 needs 100 more below 220 where 62.36 are left: page 1 ends, and with it pages 2
//   and 3 (each its footer at 302.36 - 20 = 282.36); the new page comes after the three
//   (page 4), r3 at Y 20 there and its slices on the new pages 5 and 6.
// - the footer FT follows r3 on page 4 at Y 120; pages 4 to 6 end with the report.
TEST_F(PeripheryTest, VerticalRecordsRunOntoTheFollowingPages)
{
    QString xml = overflowTemplate();
    xml.replace(R"(<TqnvReportPage Name="Page1")", R"(<TqnvReportPage Name="Page1" OutlineText="Page#")");
    load(xml);
    rows["D"] = column("N", {"r1", "r2", "r3"});
    rows["E"] = column("K", {"k1", "k2", "k3", "k4", "k5", "k6", "k7"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    const QString ph = "PH@0 PN@0=%1", pf = "PF@282.3624 FN@0=%1";
    const QString r1 = "MD@20 T@0=r1 ", r2 = "MD@120 T@0=r2 ", r3 = "MD@20 T@0=r3 ";
    const QString first = "K@110=k1 K@310=k2 K@510=k3", second = "K@110=k4 K@310=k5 K@510=k6", third = "K@110=k7";
    const std::vector<QString> expected = {
        ph.arg(1) + ' ' + r1 + first + ' ' + r2 + first + ' ' + pf.arg(1),
        ph.arg(2) + ' ' + r1 + second + ' ' + r2 + second + ' ' + pf.arg(2),
        ph.arg(3) + ' ' + r1 + third + ' ' + r2 + third + ' ' + pf.arg(3),
        ph.arg(4) + ' ' + r3 + first + " FT@120 S@320=total " + pf.arg(4),
        ph.arg(5) + ' ' + r3 + second + ' ' + pf.arg(5),
        ph.arg(6) + ' ' + r3 + third + ' ' + pf.arg(6),
    };
    EXPECT_EQ(pageTable(dumpLines()), strings(expected));
    // One outline entry per page, also for the pages written over.
    QStringList outline;
    pages.Outline().LevelRoot();
    for (int i = 0; i < pages.Outline().Count(); ++i) {
        QString text;
        int page = -1, top = -1;
        pages.Outline().GetItem(i, text, page, top);
        outline << QStringLiteral("%1:%2").arg(text).arg(page);
    }
    EXPECT_EQ(outline.join(' ').toStdString(), "1:0 2:1 3:2 4:3 5:4 6:5");

    // The template is as it was, and a second run gives the same pages.
    EXPECT_EQ(report.FindObject("MD")->Objects().size(), 2u);
    EXPECT_TRUE(static_cast<TqnvMemoView *>(report.FindObject("K"))->Visible());
    EXPECT_DOUBLE_EQ(report.FindObject("K")->Left(), 110);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(pageTable(dumpLines()), strings(expected));
}

// A data header with column titles under the vertical band is a row of its own: on the first
// page its slices open pages 1 to 3 (Y 20) before the rows (Y 40 and 140); reprinted on page 4,
// where r3 moves, it opens the new pages 4 to 6 the same way, the row r3 following at Y 40
// there while the first row's own copies wait.
TEST_F(PeripheryTest, ReprintedHeaderWithVerticalBandsOpensEachPage)
{
    load(overflowTemplate(200, QString(),
                          bandXml("TqnvHeader", "DH", 30, 20, R"(ReprintOnNewPage="True")",
                                  memoAt("CT", 0, 90, "name") + memoAt("C", 110, 180, "[E.\"K\"]"))));
    rows["D"] = column("N", {"r1", "r2", "r3"});
    rows["E"] = column("K", {"k1", "k2", "k3", "k4", "k5", "k6", "k7"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    const QString ph = "PH@0 PN@0=%1 ", pf = "PF@282.3624 FN@0=%1";
    const QString titles[] = {"DH@20 CT@0=name C@110=k1 C@310=k2 C@510=k3 ", "DH@20 CT@0=name C@110=k4 C@310=k5 C@510=k6 ",
                              "DH@20 CT@0=name C@110=k7 "};
    const QString cells[] = {"K@110=k1 K@310=k2 K@510=k3", "K@110=k4 K@310=k5 K@510=k6", "K@110=k7"};
    std::vector<QString> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(ph.arg(i + 1) + titles[i] + "MD@40 T@0=r1 " + cells[i] + " MD@140 T@0=r2 " + cells[i] + ' ' + pf.arg(i + 1));
    for (int i = 0; i < 3; ++i)
        expected.push_back(ph.arg(i + 4) + titles[i] + "MD@40 T@0=r3 " + cells[i] + (i == 0 ? " FT@140 S@320=total " : " ") + pf.arg(i + 4));
    EXPECT_EQ(pageTable(dumpLines()), strings(expected));
    EXPECT_EQ(report.FindObject("DH")->Objects().size(), 2u);
    EXPECT_EQ(report.FindObject("MD")->Objects().size(), 2u);
}

// A vertical data band that starts a new page with every record, and one wider than the page,
// both put one record on each page. The row's footer follows it on the first page; under the
// wide band (100 to 1000) its memo at 320 repeats per record, so the footer has a slice on
// every page as well.
TEST_F(PeripheryTest, OneVerticalRecordPerPage)
{
    const struct {
        const char *what;
        double width;
        QString extra;
        bool footerSliced;
    } cases[] = {{"start new page", 200, R"(StartNewPage="True")", false}, {"wider than the page", 900, QString(), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        load(overflowTemplate(c.width, c.extra));
        rows["D"] = column("N", {"r1"});
        rows["E"] = column("K", {"k1", "k2", "k3"});
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        const QString footer = c.footerSliced ? " FT@120 S@320=total" : "";
        EXPECT_EQ(pageTable(dumpLines()), strings({"PH@0 PN@0=1 MD@20 T@0=r1 K@110=k1 FT@120 S@320=total PF@282.3624 FN@0=1",
                                                   "PH@0 PN@0=2 MD@20 T@0=r1 K@110=k2" + footer + " PF@282.3624 FN@0=2",
                                                   "PH@0 PN@0=3 MD@20 T@0=r1 K@110=k3" + footer + " PF@282.3624 FN@0=3"}));
    }
}

// Pages written over keep one overlay each, and the column footer ends each page below its
// last band (r2 ending at 220 on pages 1 and 2, FT at 140 on page 3, r3 at 120 on page 4),
// never the middle of a page where a row's slice ended.
TEST_F(PeripheryTest, PagesWrittenOverKeepOneOverlay)
{
    load(overflowTemplate(200, QString(),
                          bandXml("TqnvOverlay", "OV", 300, 10, QString(), memoAt("O", 600, 50, "draft")) +
                              bandXml("TqnvColumnFooter", "CF", 250, 20)));
    rows["D"] = column("N", {"r1", "r2", "r3"});
    rows["E"] = column("K", {"k1", "k2", "k3", "k4"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    QStringList overlays, columnFooters;
    for (const std::string &page : pageTable(dumpLines())) {
        const QString text = QString::fromStdString(page);
        overlays << QString::number(text.count("OV@"));
        const qsizetype at = text.indexOf("CF@");
        columnFooters << (at < 0 ? QString("-") : text.mid(at, text.indexOf(' ', at) - at));
    }
    EXPECT_EQ(overlays.join(' ').toStdString(), "1 1 1 1");
    EXPECT_EQ(columnFooters.join(' ').toStdString(), "CF@220 CF@220 CF@140 CF@120");
}

} // namespace

namespace {

// A row kept together with its detail whose vertical bands ran onto the next page is not kept:
// moving it would leave its slice on page 2 behind. The detail DD (30) has the footer FT. r1
// at 20, DD 120, FT 150; r2 at 170 fits (to 270) but its DD (to 300) does not: r2 stays on
// page 1 beside its slice on page 2, and only its DD and FT go to the new page 3.
TEST_F(PeripheryTest, RowSpreadOverPagesIsNotKept)
{
    QString xml = overflowTemplate(200, QString(), bandXml("TqnvDetailData", "DD", 150, 30, R"(RowCount="1")", memoAt("X", 320, 50, "detail")));
    xml.replace(R"(Name="MD" Top="40" Height="100" Width="700" DataSet="D")", R"(Name="MD" Top="40" Height="100" Width="700" DataSet="D" KeepTogether="True")");
    load(xml);
    ASSERT_TRUE(static_cast<TqnvDataBand *>(report.FindObject("MD"))->KeepTogether());
    rows["D"] = column("N", {"r1", "r2"});
    rows["E"] = column("K", {"k1", "k2", "k3", "k4"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(pageTable(dumpLines()), strings({"PH@0 PN@0=1 MD@20 T@0=r1 K@110=k1 K@310=k2 K@510=k3 DD@120 X@320=detail "
                                               "FT@150 S@320=total MD@170 T@0=r2 K@110=k1 K@310=k2 K@510=k3 PF@282.3624 FN@0=1",
                                               "PH@0 PN@0=2 MD@20 T@0=r1 K@110=k4 MD@170 T@0=r2 K@110=k4 PF@282.3624 FN@0=2",
                                               "PH@0 PN@0=3 DD@20 X@320=detail FT@50 S@320=total PF@282.3624 FN@0=3"}));
}

// Vertical groups across pages: row titles (0 to 100), group header G (100 to 150, reprinted),
// records K (150 to 350), group footer F (350 to 410) with the group's last K. Records a:k1,
// a:k2, a:k3, b:k4 on a width of 793.7: page 1 holds T@0, G@105 and k1..k3 at 160, 360, 560
// (X 750). The footer of group a (to 810) does not fit: page 2 starts with the row titles and
// the header of group a again (T@0, G@105=a), then the footer F@155=k3 (X 210), the header of
// b G@215, k4 at 270 and its footer at 465.
TEST_F(PeripheryTest, VerticalGroupFooterMovesWithItsHeader)
{
    const QString xml = withDataSets(periphery(
        bandXml("TqnvPageHeader", "PH", 0, 20, QString(), memoAt("PN", 0, 50, "[Page#]")) +
        bandXml("TqnvMasterData", "MD", 40, 100, R"(DataSet="D")",
                memoAt("T", 0, 90, "[D.\"N\"]") + memoAt("G", 105, 40, "[E.\"G\"]") + memoAt("K", 160, 180, "[E.\"K\"]") +
                    memoAt("F", 355, 50, "[E.\"K\"]")) +
        QStringLiteral(R"(<TqnvHeader Name="VH" Left="0" Top="0" Width="100" Height="200" Vertical="True"/>)"
                       R"(<TqnvGroupHeader Name="VG" Left="100" Top="0" Width="50" Height="200" Vertical="True" ReprintOnNewPage="True" Condition="E.&quot;G&quot;"/>)"
                       R"(<TqnvMasterData Name="V" Left="150" Top="0" Width="200" Height="200" Vertical="True" DataSet="E"/>)"
                       R"(<TqnvGroupFooter Name="VGF" Left="350" Top="0" Width="60" Height="200" Vertical="True"/>)"),
        80),
        {"E"});
    load(xml);
    rows["D"] = column("N", {"r1"});
    rows["E"] = QJsonArray{QJsonObject{{"G", "a"}, {"K", "k1"}}, QJsonObject{{"G", "a"}, {"K", "k2"}}, QJsonObject{{"G", "a"}, {"K", "k3"}},
                           QJsonObject{{"G", "b"}, {"K", "k4"}}};
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(pageTable(dumpLines()), strings({"PH@0 PN@0=1 MD@20 T@0=r1 G@105=a K@160=k1 K@360=k2 K@560=k3",
                                               "PH@0 PN@0=2 MD@20 T@0=r1 G@105=a F@155=k3 G@215=b K@270=k4 F@465=k4"}));
}

// A page header hidden on the first page: rows start at 0 there, and their slices on the
// following pages (which have the header, 0 to 20) stand 20 lower. Page 86 mm: body to
// 325.0396 - 20 = 305.0396. Three rows (to 300) would fit page 1, but the third one's slices
// would reach 320 on page 2, into its footer: page 1 keeps those 20 free and r3 starts page 4.
TEST_F(PeripheryTest, RowsStandBelowTallerHeadersOfTheFollowingPages)
{
    QString xml = overflowTemplate();
    xml.replace(R"(Name="PH" Top="0" Height="20" Width="700")", R"(Name="PH" Top="0" Height="20" Width="700" PrintOnFirstPage="False")");
    xml.replace(R"(PaperHeight="80")", R"(PaperHeight="86")");
    load(xml);
    rows["D"] = column("N", {"r1", "r2", "r3"});
    rows["E"] = column("K", {"k1", "k2", "k3", "k4", "k5", "k6", "k7"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    const QString ph = "PH@0 PN@0=%1 ", pf = " PF@305.0396 FN@0=%1";
    const QString cells[] = {"K@110=k1 K@310=k2 K@510=k3", "K@110=k4 K@310=k5 K@510=k6", "K@110=k7"};
    std::vector<QString> expected = {"MD@0 T@0=r1 " + cells[0] + " MD@100 T@0=r2 " + cells[0] + pf.arg(1)};
    for (int i = 1; i < 3; ++i)
        expected.push_back(ph.arg(i + 1) + "MD@20 T@0=r1 " + cells[i] + " MD@120 T@0=r2 " + cells[i] + pf.arg(i + 1));
    for (int i = 0; i < 3; ++i)
        expected.push_back(ph.arg(i + 4) + "MD@20 T@0=r3 " + cells[i] + (i == 0 ? " FT@120 S@320=total" : "") + pf.arg(i + 4));
    EXPECT_EQ(pageTable(dumpLines()), strings(expected));
}

// On an endless page the rows all stay on page 1 (Y 20, 120, 220; FT at 320) and their slices
// on pages 2 and 3. Each page's footer comes below its own last row, when page 1 ends: 340 on
// page 1, 320 on the others; the pages are 360 and 340 high.
TEST_F(PeripheryTest, EndlessPageFootersFollowTheLastSlice)
{
    QString xml = overflowTemplate();
    xml.replace(R"(PaperHeight="80")", R"(PaperHeight="80" EndlessHeight="True")");
    load(xml);
    rows["D"] = column("N", {"r1", "r2", "r3"});
    rows["E"] = column("K", {"k1", "k2", "k3", "k4", "k5", "k6", "k7"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    const QString cells[] = {"K@110=k1 K@310=k2 K@510=k3", "K@110=k4 K@310=k5 K@510=k6", "K@110=k7"};
    std::vector<QString> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(QStringLiteral("PH@0 PN@0=%1 MD@20 T@0=r1 %2 MD@120 T@0=r2 %2 MD@220 T@0=r3 %2 ").arg(i + 1).arg(cells[i]) +
                           (i == 0 ? "FT@320 S@320=total PF@340 FN@0=1" : QStringLiteral("PF@320 FN@0=%1").arg(i + 1)));
    EXPECT_EQ(pageTable(dumpLines()), strings(expected));
    EXPECT_EQ(pages.GetPageSize(0).y(), 360);
    EXPECT_EQ(pages.GetPageSize(1).y(), 340);
    EXPECT_EQ(pages.GetPageSize(2).y(), 340);
}

// A page built by the program that shows the vertical band by name: it is no row of its own,
// only the master band's copies show the records.
TEST_F(PeripheryTest, VerticalBandShownByNameIsNoRow)
{
    load(overflowTemplate());
    rows["D"] = column("N", {"r1"});
    rows["E"] = column("K", {"k1", "k2"});
    pages.Clear();
    FillUserDataSets(report, rows);
    ASSERT_TRUE(report.PrepareScript());
    TqnvEngine engine(report, pages);
    engine.OnManualBuild = [&engine](TqnvReportPage *) {
        engine.ShowBandByName("V");
        engine.ShowBandByName("MD");
        engine.ShowBandByName("V");
    };
    ASSERT_TRUE(engine.Run());
    pages.Finish();
    EXPECT_EQ(pageTable(dumpLines()), strings({"PH@0 PN@0=1 MD@20 T@0=r1 K@110=k1 K@310=k2 PF@282.3624 FN@0=1"}));
}

// The master band's own objects read the master row's line number, not the last vertical
// record's (2 here).
TEST_F(PeripheryTest, MasterRowKeepsItsLineNumber)
{
    load(withDataSets(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                                        memoAt("L", 400, 50, "[Line#]") + memoAt("K", 110, 80, "[E.\"K\"]")) +
                                QStringLiteral(R"(<TqnvMasterData Name="V" Left="100" Top="0" Width="100" Height="200" Vertical="True" DataSet="E"/>)")),
                      {"E"}));
    rows["D"] = column("N", {"r1", "r2", "r3"});
    rows["E"] = column("K", {"k1", "k2"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(texts("L"), QStringList({"1", "2", "3"}));
}

// Script events of vertical bands and of the objects under them run for each record: the band
// hides itself for k2 (no column: k3 follows k1 at once), the memo hides itself for k3 (its
// column stays, empty). Records from 100, 100 wide: k1 at 110, k3's column 200, k4 at 310.
TEST_F(PeripheryTest, VerticalEventsRunPerRecord)
{
    load(withDataSets(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D")",
                                        R"(<TqnvMemoView Name="K" Left="110" Top="0" Width="80" Height="20" Text="[E.&quot;K&quot;]" OnBeforePrint="KBefore"/>)") +
                                    QStringLiteral(R"(<TqnvMasterData Name="V" Left="100" Top="0" Width="100" Height="200" Vertical="True" DataSet="E" OnBeforePrint="VBefore"/>)"),
                                297, QString(), R"( ScriptLanguage="PascalScript")"),
                      {"E"}));
    report.ScriptText()->setText("procedure VBefore(Sender: TObject); begin V.Visible := Get('E.\"K\"') <> 'k2' end;\r\n"
                                 "procedure KBefore(Sender: TObject); begin K.Visible := Get('E.\"K\"') <> 'k3' end;\r\n"
                                 "begin end.");
    rows["D"] = column("N", {"r1"});
    rows["E"] = column("K", {"k1", "k2", "k3", "k4"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(pageTable(dumpLines()), strings({"MD@0 K@110=k1 K@310=k4"}));
    EXPECT_TRUE(report.FindObject("V")->Visible());
    EXPECT_TRUE(report.FindObject("K")->Visible());
}

// A page footer's totals count the rows of its page, on the pages the rows' vertical bands ran
// onto as well: X = 1 and 2 on pages 1 to 3, 4 on pages 4 to 6.
TEST_F(PeripheryTest, PageFootersTotalTheirRows)
{
    QString xml = overflowTemplate();
    xml.replace(R"(<TqnvMemoView Name="FN" Left="0" Top="0" Width="50" Height="20" Text="[Page#]"/>)",
                R"(<TqnvMemoView Name="FN" Left="0" Top="0" Width="50" Height="20" Text="[SUM(D.&quot;X&quot;, MD)]"/>)");
    load(xml);
    rows["D"] = QJsonArray{QJsonObject{{"N", "r1"}, {"X", 1}}, QJsonObject{{"N", "r2"}, {"X", 2}}, QJsonObject{{"N", "r3"}, {"X", 4}}};
    rows["E"] = column("K", {"k1", "k2", "k3", "k4", "k5", "k6", "k7"});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(texts("FN"), QStringList({"3", "3", "3", "4", "4", "4"}));
}

// The pages a report page's last rows run onto end it: r3's slices go to pages 5 and 6 after
// the flow's page 4 (as above), so page 6 is the last page and page 4 is not. A footer hidden on
// the last page shows on pages 1 to 5; one hidden on the first page shows on pages 2 to 6.
TEST_F(PeripheryTest, LastPageIsTheLastPageTheRowsRanOnto)
{
    struct Case {
        const char *attribute;
        const char *pagesWithFooter;
    };
    for (const Case &c : {Case{"PrintOnLastPage", "1 2 3 4 5"}, Case{"PrintOnFirstPage", "2 3 4 5 6"}}) {
        SCOPED_TRACE(c.attribute);
        report.Clear();
        QString xml = overflowTemplate();
        xml.replace(R"(<TqnvPageFooter Name="PF")", QStringLiteral(R"(<TqnvPageFooter Name="PF" %1="False")").arg(c.attribute));
        load(xml);
        rows["D"] = column("N", {"r1", "r2", "r3"});
        rows["E"] = column("K", {"k1", "k2", "k3", "k4", "k5", "k6", "k7"});
        ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
        const std::vector<std::string> table = pageTable(dumpLines());
        QStringList withFooter;
        for (size_t i = 0; i < table.size(); ++i)
            if (QString::fromStdString(table[i]).contains("PF@"))
                withFooter << QString::number(i + 1);
        EXPECT_EQ(table.size(), 6u);
        EXPECT_EQ(withFooter.join(' ').toStdString(), c.pagesWithFooter);
    }
}

} // namespace
