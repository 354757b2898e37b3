// The preparation engine: the band tree and its errors, data bands with headers and footers,
// page breaks above the page footer, and the configuration-report shaped fixture whose
// positions were computed by hand.
#include "prepare_support.h"
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/model/band.h"
#include "report/model/pages.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <map>

using namespace tarmin;
using namespace tarmin::report;

namespace {

struct Placed {
    int page;
    QString name;
    double top;
};

class PrepareTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }

    void loadFixture()
    {
        ASSERT_TRUE(report.LoadFromFile(test::dataPath("report/prepare/e1.qv3")));
        QFile json(test::dataPath("report/prepare/e1.json"));
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        rows = QJsonDocument::fromJson(json.readAll()).object();
        ASSERT_FALSE(rows.isEmpty());
    }

    void loadText(const QString &xml)
    {
        QByteArray bytes = xml.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
    }

    void setRowCount(const QString &dataSet, int count)
    {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"Name", QStringLiteral("%1%2").arg(dataSet).arg(i + 1)}, {"Reg", "0000"}});
        rows[dataSet] = list;
    }

    bool prepare()
    {
        FillUserDataSets(report, rows);
        EXPECT_TRUE(report.PrepareScript());
        return PrepareReport(report, pages);
    }

    QStringList dumpLines() { return test::DumpLines(pages); }

    // The bands of the dump: page, name (the class for an unnamed band) and top.
    std::vector<Placed> bands()
    {
        std::vector<Placed> result;
        for (const QString &line : dumpLines()) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() < 6 || f[1] != QLatin1String("0"))
                continue;
            const bool unnamed = f[2].isEmpty();
            const QString top = f[5].mid(2);
            result.push_back({f[0].mid(1).toInt(), unnamed ? f[3] : f[2], top.toDouble()});
        }
        return result;
    }

    TqnvReport report;
    TqnvPreviewPages pages;
    QJsonObject rows;
};

void appendRows(std::vector<Placed> &out, int page, const QString &name, double from, int count, double step = 20)
{
    for (int i = 0; i < count; ++i)
        out.push_back({page, name, from + i * step});
}

void expectBands(const std::vector<Placed> &actual, const std::vector<Placed> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].page, expected[i].page);
        EXPECT_EQ(actual[i].name, expected[i].name);
        EXPECT_NEAR(actual[i].top, expected[i].top, 0.00005);
    }
}

constexpr double kFooterTop = 946.9298; // 277 mm of body less the 100 of the page footer

// The configuration report's shape: 30/10/20/5 rows under a title, a device band and two
// headers; the last row that fits above the footer starts at 910.
TEST_F(PrepareTest, FixtureElementOrderAndTops)
{
    loadFixture();
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(pages.Count(), 2);
    std::vector<Placed> expected{{1, "ReportTitle1", 0}, {1, "TqnvNullBand", 0}, {1, "MasterData5", 60}, {1, "Header1", 140}};
    appendRows(expected, 1, "MasterData1", 190, 30);
    appendRows(expected, 1, "MasterData2", 790, 7);
    expected.push_back({1, "PageFooter1", kFooterTop});
    appendRows(expected, 2, "MasterData2", 0, 3);
    appendRows(expected, 2, "MasterData3", 60, 20);
    expected.push_back({2, "Header2", 460});
    appendRows(expected, 2, "MasterData4", 500, 5);
    expected.push_back({2, "PageFooter1", kFooterTop});
    expectBands(bands(), expected);

    // Register cells and page numbers: the data of each row reaches its memos.
    const QStringList lines = dumpLines();
    auto count = [&](int page, const QString &text) {
        return lines.filter(QStringLiteral("p%1 ").arg(page)).filter(QLatin1Char('"') + text + QLatin1Char('"')).size();
    };
    EXPECT_EQ(count(1, "0592"), 16);
    EXPECT_EQ(count(1, "0593"), 14);
    EXPECT_EQ(count(1, "0608"), 7);
    EXPECT_EQ(count(2, "0608"), 3);
    EXPECT_EQ(count(2, "0624"), 16);
    EXPECT_EQ(count(2, "0625"), 4);
    EXPECT_EQ(lines.filter("PageNumber").join("|").count("\"1\""), 1);
    EXPECT_EQ(lines.filter("PageNumber").join("|").count("\"2\""), 1);
}

TEST_F(PrepareTest, HeaderReprintedOnNewPageAndHiddenWithoutRows)
{
    loadFixture();
    setRowCount("Fos", 40);
    static_cast<TqnvHeader *>(report.FindObject("Header1"))->SetReprintOnNewPage(true);
    ASSERT_TRUE(prepare());
    std::vector<Placed> actual = bands();
    std::vector<Placed> page2;
    for (const Placed &p : actual)
        if (p.page == 2)
            page2.push_back(p);
    std::vector<Placed> expected{{2, "Header1", 0}};
    appendRows(expected, 2, "MasterData1", 50, 3);
    appendRows(expected, 2, "MasterData2", 110, 10);
    page2.resize(expected.size());
    expectBands(page2, expected);

    pages.Clear();
    setRowCount("Fos", 0);
    ASSERT_TRUE(prepare());
    for (const Placed &p : bands())
        EXPECT_NE(p.name, "Header1");
}

// A signal name too long for one line grows its row when the band stretches; the rows after
// it move down by the growth, and one-line names keep their height.
TEST_F(PrepareTest, WrappingNameGrowsItsRow)
{
    loadFixture();
    static_cast<TqnvBand *>(report.FindObject("MasterData1"))->SetStretched(true);
    static_cast<TqnvStretcheable *>(report.FindObject("FosName"))->SetStretchMode(smActualHeight);
    QJsonArray fos = rows["Fos"].toArray();
    QJsonObject third = fos[2].toObject();
    third["Name"] = QStringLiteral("Сигнал с очень длинным названием, которое не помещается");
    fos[2] = third;
    rows["Fos"] = fos;
    ASSERT_TRUE(prepare());
    std::vector<double> tops;
    for (const Placed &p : bands())
        if (p.name == "MasterData1")
            tops.push_back(p.top);
    ASSERT_EQ(tops.size(), 30u);
    EXPECT_DOUBLE_EQ(tops[1], 210);
    EXPECT_DOUBLE_EQ(tops[2], 230);
    // The row is as tall as its wrapped name.
    const QStringList name = dumpLines().filter(QStringLiteral("длинным"));
    ASSERT_EQ(name.size(), 1);
    const double memoHeight = name[0].section(QStringLiteral(" h="), 1).section(QLatin1Char(' '), 0, 0).toDouble();
    EXPECT_GT(memoHeight, 20);
    EXPECT_DOUBLE_EQ(tops[3] - tops[2], memoHeight);
    for (size_t i = 4; i < tops.size(); ++i)
        EXPECT_DOUBLE_EQ(tops[i] - tops[i - 1], 20) << i;
}

QString emptyBand(const char *cls, const char *name, int top, const char *extra = "")
{
    return QStringLiteral(R"(<%1 Name="%2" Top="%3" Height="20" Width="700"%4/>)").arg(cls, name).arg(top).arg(extra);
}

// Misplaced bands make the run fail with one line each; a well-formed tree links headers,
// footers and details.
TEST_F(PrepareTest, BandTreeErrors)
{
    struct Case {
        const char *what;
        QString bands;
        QStringList errors;
    } cases[] = {
        {"header and footer around a master", emptyBand("TqnvHeader", "Header1", 0) + emptyBand("TqnvMasterData", "MasterData1", 30, R"( DataSet="D")") +
                                                 emptyBand("TqnvFooter", "Footer1", 60), {}},
        {"header not adjacent", emptyBand("TqnvHeader", "Header1", 0) + emptyBand("TqnvPageFooter", "PageFooter1", 10) +
                                    emptyBand("TqnvMasterData", "MasterData1", 30, R"( DataSet="D")") + emptyBand("TqnvMasterData", "MasterData2", 40, R"( DataSet="D")") +
                                    emptyBand("TqnvFooter", "Footer1", 60) + emptyBand("TqnvHeader", "Header2", 90),
         {"Unconnected header/footer Header2"}},
        {"footer without data band", emptyBand("TqnvFooter", "Footer1", 0), {"Unconnected header/footer Footer1"}},
        {"detail without master", emptyBand("TqnvDetailData", "DetailData1", 0, R"( DataSet="D")"),
         {"Incorrect band position: DetailData1; a detail band prints under the data band one level above it and must stand below it"}},
        {"detail without data set", emptyBand("TqnvDetailData", "DetailData1", 0), {}},
        {"two bands on one top", emptyBand("TqnvMasterData", "MasterData1", 30, R"( DataSet="D")") + emptyBand("TqnvMasterData", "MasterData2", 30, R"( DataSet="D")"),
         {"Incorrect band position: MasterData2; MasterData1 stands at the same Top, and the engine takes the bands in the order of "
          "their Top: give each band a Top of its own"}},
        {"group header alone", emptyBand("TqnvGroupHeader", "GroupHeader1", 0), {"No data band for the group GroupHeader1"}},
        {"group footer alone", emptyBand("TqnvGroupFooter", "GroupFooter1", 0), {"No group header for GroupFooter1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        loadText(test::BandPageXml(c.bands));
        QStringList errors;
        auto *page = dynamic_cast<TqnvReportPage *>(report.FindObject("Page1"));
        ASSERT_NE(page, nullptr);
        TqnvEngine::BuildBandTree(page, errors);
        EXPECT_EQ(errors, c.errors);
        if (c.errors.isEmpty() && report.FindObject("Footer1")) {
            auto *master = static_cast<TqnvBand *>(report.FindObject("MasterData1"));
            EXPECT_EQ(master->Header(), report.FindObject("Header1"));
            EXPECT_EQ(master->Footer(), report.FindObject("Footer1"));
        }
    }
    loadText(test::BandPageXml(emptyBand("TqnvFooter", "Footer1", 0)));
    EXPECT_FALSE(prepare());
    // The report names the band's place before the engine's text.
    EXPECT_TRUE(report.Errors().contains("Footer1 (TqnvFooter): Unconnected header/footer Footer1")) << report.Errors().join("\n").toStdString();
}

TEST_F(PrepareTest, DetailRowsUnderEachMasterRow)
{
    loadText(test::BandPageXml(emptyBand("TqnvMasterData", "MasterData1", 0, R"( DataSet="D")") +
                      emptyBand("TqnvDetailData", "DetailData1", 30, R"( RowCount="2")") + emptyBand("TqnvFooter", "Footer1", 60)));
    setRowCount("D", 2);
    ASSERT_TRUE(prepare());
    // The footer directly below the detail is the detail's: it closes each run of detail rows.
    std::vector<Placed> expected{{1, "TqnvNullBand", 0}, {1, "MasterData1", 0},  {1, "DetailData1", 20}, {1, "DetailData1", 40},
                                 {1, "Footer1", 60},     {1, "MasterData1", 80}, {1, "DetailData1", 100}, {1, "DetailData1", 120},
                                 {1, "Footer1", 140}};
    expectBands(bands(), expected);
}

// A row taller than the body is placed once per page and the run goes on; a row that
// overshoots the free space by less than the tolerance stays.
TEST_F(PrepareTest, TallBandsEndAndToleranceHolds)
{
    loadText(test::BandPageXml(R"(<TqnvMasterData Name="MasterData1" Top="0" Height="2000" Width="700" DataSet="D"/>)"));
    setRowCount("D", 3);
    ASSERT_TRUE(prepare());
    std::vector<Placed> expected{{1, "TqnvNullBand", 0}, {1, "MasterData1", 0}, {2, "MasterData1", 0}, {3, "MasterData1", 0}};
    expectBands(bands(), expected);

    // Body 277 mm = 1046.92981; two rows of half of it less 0.00004 fit on one page, with
    // 0.0002 more the second row moves on.
    for (const auto &[height, pageCount] : {std::pair{523.46486, 1}, std::pair{523.46511, 2}}) {
        SCOPED_TRACE(height);
        pages.Clear();
        report.FindObject("MasterData1")->SetHeight(height);
        setRowCount("D", 2);
        ASSERT_TRUE(prepare());
        EXPECT_EQ(pages.Count(), pageCount);
    }
}

// The page header opens every later page; the summary follows the last row.
TEST_F(PrepareTest, PageHeaderAndSummary)
{
    loadText(test::BandPageXml(R"(<TqnvPageHeader Name="PageHeader1" Top="0" Height="30" Width="700" PrintOnFirstPage="False"/>)"
                      R"(<TqnvMasterData Name="MasterData1" Top="40" Height="500" Width="700" DataSet="D"/>)"
                      R"(<TqnvReportSummary Name="ReportSummary1" Top="600" Height="40" Width="700"/>)"));
    setRowCount("D", 3);
    ASSERT_TRUE(prepare());
    expectBands(bands(), {{1, "TqnvNullBand", 0}, {1, "MasterData1", 0}, {1, "MasterData1", 500}, {2, "PageHeader1", 0},
                          {2, "MasterData1", 30}, {2, "ReportSummary1", 530}});
}

// Which pages of a one-page and a three-page report carry the page footer.
TEST_F(PrepareTest, PageFooterFlags)
{
    struct Case {
        const char *flags;
        int rows;
        QString pagesWithFooter;
    } cases[] = {
        {"", 1, "1"},
        {R"( PrintOnFirstPage="False")", 1, ""},
        {R"( PrintOnFirstPage="False" PrintOnSinglePage="True")", 1, "1"},
        {R"( PrintOnLastPage="False")", 1, ""},
        {"", 3, "123"},
        {R"( PrintOnFirstPage="False")", 3, "23"},
        {R"( PrintOnLastPage="False")", 3, "12"},
        {R"( PrintOnFirstPage="False" PrintOnLastPage="False" PrintOnSinglePage="True")", 3, "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags + QString::number(c.rows).toStdString());
        pages.Clear();
        loadText(test::BandPageXml(QStringLiteral(R"(<TqnvMasterData Name="MasterData1" Top="0" Height="900" Width="700" DataSet="D"/>)"
                                         R"(<TqnvPageFooter Name="PageFooter1" Top="1000" Height="20" Width="700"%1/>)")
                              .arg(c.flags)));
        setRowCount("D", c.rows);
        ASSERT_TRUE(prepare());
        EXPECT_EQ(pages.Count(), c.rows);
        QString withFooter;
        for (const Placed &p : bands())
            if (p.name == "PageFooter1")
                withFooter += QString::number(p.page);
        EXPECT_EQ(withFooter, c.pagesWithFooter);
    }
}

// A run stopped part way leaves whole pages: the rows shown so far and the page footer.
TEST_F(PrepareTest, TerminatedRunLeavesFinishedPage)
{
    loadText(test::BandPageXml(emptyBand("TqnvMasterData", "MasterData1", 0, R"( DataSet="D")") + emptyBand("TqnvPageFooter", "PageFooter1", 100)));
    setRowCount("D", 10);
    FillUserDataSets(report, rows);
    auto *ds = dynamic_cast<TqnvUserDataSet *>(report.FindObject("D"));
    ASSERT_NE(ds, nullptr);
    ds->OnNext = [this](TqnvDataSet *Sender) {
        if (Sender->RecNo() == 3)
            report.SetTerminated(true);
    };
    ASSERT_TRUE(report.PrepareScript());
    PrepareReport(report, pages);
    std::vector<Placed> expected{{1, "TqnvNullBand", 0}};
    appendRows(expected, 1, "MasterData1", 0, 3);
    expected.push_back({1, "PageFooter1", 1046.92981 - 20});
    expectBands(bands(), expected);
}

// A stretched band grows with its memo; the objects below follow by their shift mode, a
// max-height one reaches the new bottom, and the next row starts below the grown band.
TEST_F(PrepareTest, StretchedBandShiftsObjectsBelow)
{
    loadText(test::BandPageXml(R"(<TqnvMasterData Name="MasterData1" Top="0" Height="60" Width="700" DataSet="D" Stretched="True">
      <TqnvMemoView Name="Grows" Left="0" Top="0" Width="100" Height="20" StretchMode="smActualHeight" Text="A&#13;&#10;B&#13;&#10;C"/>
      <TqnvMemoView Name="Always" Left="0" Top="20" Width="100" Height="20" Text="x"/>
      <TqnvMemoView Name="Beside" Left="200" Top="20" Width="100" Height="20" ShiftMode="smWhenOverlapped" Text="x"/>
      <TqnvMemoView Name="Stays" Left="0" Top="40" Width="100" Height="20" ShiftMode="smDontShift" Text="x"/>
      <TqnvMemoView Name="Tall" Left="400" Top="10" Width="100" Height="20" StretchMode="smMaxHeight" ShiftMode="smDontShift" Text="x"/>
    </TqnvMasterData>)"));
    setRowCount("D", 2);
    ASSERT_TRUE(prepare());
    auto field = [](const QString &line, const char *key) {
        for (const QString &f : line.split(QLatin1Char(' ')))
            if (f.startsWith(QLatin1String(key)))
                return f.mid(2).toDouble();
        return -1.0;
    };
    std::map<QString, double> top, height;
    for (const QString &line : dumpLines()) {
        const QString name = line.section(QLatin1Char(' '), 2, 2);
        top[name] = field(line, "t=");
        height[name] = field(line, "h=");
    }
    const double grown = height["Grows"] - 20;
    ASSERT_GT(grown, 10);
    EXPECT_DOUBLE_EQ(top["Always"], 20 + grown);
    EXPECT_DOUBLE_EQ(top["Beside"], 20);
    EXPECT_DOUBLE_EQ(top["Stays"], 40);
    EXPECT_DOUBLE_EQ(height["MasterData1"], 40 + grown);
    // A max-height object reaches down to the band's new bottom.
    EXPECT_DOUBLE_EQ(height["Tall"], 40 + grown - 10);
    // The second row (the last written) starts below the grown first one.
    EXPECT_DOUBLE_EQ(top["MasterData1"], 40 + grown);
}

TEST_F(PrepareTest, PrepareCommandWritesDumpAndPreparedReport)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("e1.dump"), qp3 = dir.filePath("e1.qp3"), pdf = dir.filePath("e1.pdf");
    const auto r = test::runBuilt("tarmin-report", {"prepare", test::dataPath("report/prepare/e1.qv3"), "--data",
                                                    test::dataPath("report/prepare/e1.json"), "--dump", dump, "--qp3", qp3, "--pdf", pdf});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // The PDF as poppler reads it: both pages, the title's text on the first.
    const auto info = test::runProcess("pdfinfo", {pdf});
    EXPECT_TRUE(info.outText().contains(QRegularExpression("Pages:\\s+2\\b"))) << info.outText().toStdString();
    const auto pdfText = test::runProcess("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(pdfText.outText().contains(QStringLiteral("Конфигурация"))) << pdfText.outText().toStdString();
    QFile dumpFile(dump);
    ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dumpFile.readAll());
    EXPECT_TRUE(text.contains("p2 0 PageFooter1 TqnvPageFooter l=0.0000 t=946.9298"));
    TqnvPreviewPages loaded;
    ASSERT_TRUE(loaded.LoadFromFile(qp3));
    EXPECT_EQ(loaded.Count(), 2);

    const auto bad = test::runBuilt("tarmin-report", {"prepare", test::dataPath("report/prepare/e1.qv3"), "--data",
                                                      test::dataPath("report/prepare/e1.qv3"), "--dump", dump});
    EXPECT_NE(bad.code, 0);
}

// Without a display to show windows on (the tests' offscreen platform) a report that asks its
// questions in a dialog page is prepared with the answers its template holds, and the command
// says so.
TEST(PrepareCommand, DialogPagePassesWithTheTemplatesValues)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("dialog.dump"), data = dir.filePath("none.json");
    QFile json(data);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write("{}");
    json.close();
    const auto r = test::runBuilt("tarmin-report", {"prepare", test::dataPath("report/prepare/dialog.qv3"), "--data", data, "--dump", dump});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_TRUE(r.errText().contains("dialog page DialogPage1 is not shown")) << r.errText().toStdString();
    QFile dumpFile(dump);
    ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(dumpFile.readAll()).contains(R"(Answer TqnvMemoView l=0.0000 t=0.0000 w=400.0000 h=20.0000 "nobody|False|north")"));
}

// The command reads a template as the program does: what the load recovers from (an unknown
// class, a bad attribute) is an error, yet the rest is prepared and written; a data set the
// template lists without holding it is the program's, made from the rows of that name, and
// without such rows the command names it as undeclared and prepares nothing.
TEST(PrepareCommand, LoadsAndChecksTheTemplateAsTheProgramDoes)
{
    QTemporaryDir dir;
    const QString templ = test::dataPath("report/prepare/recovered.qv3"), dump = dir.filePath("r.dump"),
                  data = dir.filePath("rows.json");
    const struct {
        QByteArray rows;
        int code;
        QStringList messages;
        const char *station;
    } cases[] = {
        {R"({"ds": [{"Name": "Feeder"}], "Outer": [{"Name": "North substation"}]})", 1,
         {"error: line 8: Cannot find class TqnvNoSuchView",
          "error: line 10: Skewed (TqnvMemoView) HAlign=\"middle\": Invalid property value"},
         "North substation"},
        {R"({"ds": [{"Name": "Feeder"}]})", 1, {"error: line 18: item DataSetName=\"Outer\": the template declares no data set Outer"}, nullptr},
    };
    for (const auto &c : cases) {
        QFile::remove(dump);
        QFile json(data);
        ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
        json.write(c.rows);
        json.close();
        const auto r = test::runBuilt("tarmin-report", {"prepare", templ, "--data", data, "--dump", dump});
        EXPECT_EQ(r.code, c.code) << r.errText().toStdString();
        for (const QString &message : c.messages)
            EXPECT_TRUE(r.errText().contains(message)) << r.errText().toStdString();
        EXPECT_EQ(r.errText().contains("error:"), c.code != 0) << r.errText().toStdString();
        if (!c.station) {
            EXPECT_FALSE(QFile::exists(dump));
            continue;
        }
        QFile dumpFile(dump);
        ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(dumpFile.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Station TqnvMemoView l=0.0000 t=0.0000 w=300.0000 h=20.0000 \"%1\"").arg(c.station)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(R"(Skewed TqnvMemoView l=0.0000 t=0.0000 w=100.0000 h=20.0000 "kept")")) << text.toStdString();
        EXPECT_TRUE(text.contains(R"(Row TqnvMemoView l=0.0000 t=0.0000 w=300.0000 h=20.0000 "Feeder")")) << text.toStdString();
    }
}

// A password-protected template needs its window: without one nothing is prepared.
TEST(PrepareCommand, PasswordWithoutAWindowPreparesNothing)
{
    QTemporaryDir dir;
    QFile source(test::dataPath("report/prepare/recovered.qv3"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    // "fgh" is stored for the password "pqr".
    text.replace(R"(<TqnvReport Version="2023.1.3")", R"(<TqnvReport Version="2023.1.3" ReportOptions.Password="fgh")");
    const QString templ = dir.filePath("locked.qv3"), data = dir.filePath("rows.json"), dump = dir.filePath("l.dump");
    QFile locked(templ), json(data);
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly) && json.open(QIODevice::WriteOnly));
    locked.write(text);
    json.write(R"({"Outer": []})");
    locked.close();
    json.close();
    const auto r = test::runBuilt("tarmin-report", {"prepare", templ, "--data", data, "--dump", dump});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errText().contains("error: Invalid password")) << r.errText().toStdString();
    EXPECT_FALSE(QFile::exists(dump));
}

// The page file cache is the command line's to set, or the template's to turn on: pages moved to
// a file in the folder given read back to the same dump; a folder that is not there or a limit
// that is no size is refused.
TEST(PrepareCommand, PageFileCacheOptions)
{
    QTemporaryDir dir;
    // The template without what its load has to recover from, so that it prepares cleanly.
    QFile source(test::dataPath("report/prepare/recovered.qv3"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    text.replace(R"(<TqnvNoSuchView Name="Odd" Left="0" Top="0" Width="10" Height="10"/>)", "").replace(R"( HAlign="middle")", "");
    const QString templ = dir.filePath("clean.qv3"), data = dir.filePath("rows.json");
    QFile clean(templ);
    ASSERT_TRUE(clean.open(QIODevice::WriteOnly));
    clean.write(text);
    clean.close();
    QJsonArray rows;
    for (int i = 0; i < 5000; ++i)
        rows.append(QJsonObject{{"Name", QStringLiteral("Feeder %1 of the western busbar section").arg(i + 1)}});
    QFile json(data);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(QJsonObject{{"ds", rows}, {"Outer", QJsonArray{QJsonObject{{"Name", "North"}}}}}).toJson());
    json.close();
    const QString cached = dir.filePath("cached.dump"), plain = dir.filePath("plain.dump");
    const QString temp = dir.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const auto withCache = test::runBuilt("tarmin-report", {"prepare", templ, "--data", data, "--dump", cached, "--file-cache",
                                                            "--max-mem", "1", "--temp-dir", temp});
    ASSERT_EQ(withCache.code, 0) << withCache.errText().toStdString();
    ASSERT_EQ(test::runBuilt("tarmin-report", {"prepare", templ, "--data", data, "--dump", plain}).code, 0);
    QFile a(cached), b(plain);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray cachedText = a.readAll();
    EXPECT_TRUE(cachedText.contains("\"Feeder 5000 of the western busbar section\""));
    EXPECT_TRUE(cachedText == b.readAll());

    // A template that asks for the cache gets it without --file-cache: where a file may hold no
    // more than a block, its page file fails the run with the system's reason, while the same
    // template without the setting keeps its pages in memory and succeeds.
    const QString asking = dir.filePath("asking.qv3");
    QFile askingFile(asking);
    ASSERT_TRUE(askingFile.open(QIODevice::WriteOnly));
    askingFile.write(QByteArray(text).replace(R"(<TqnvReport Version="2023.1.3")", R"(<TqnvReport Version="2023.1.3" EngineOptions.UseFileCache="True")"));
    askingFile.close();
    const auto inSmallFiles = [&](const QString &t) {
        return test::runProcess("sh", {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"", test::builtProgram("tarmin-report"), "prepare", t,
                                       "--data", data, "--dump", "-", "--max-mem", "0", "--temp-dir", temp});
    };
    const auto inMemory = inSmallFiles(templ);
    EXPECT_EQ(inMemory.code, 0) << inMemory.errText().toStdString();
    const auto toFile = inSmallFiles(asking);
    EXPECT_EQ(toFile.code, 1);
    EXPECT_TRUE(toFile.errText().contains("Cannot write the page file")) << toFile.errText().toStdString();
    EXPECT_TRUE(toFile.errText().contains("File too large")) << toFile.errText().toStdString();

    const struct {
        QStringList options;
        const char *message;
    } refused[] = {
        {{"--temp-dir", dir.filePath("missing")}, "no folder"},
        {{"--max-mem", "-1"}, "usage:"},
        {{"--max-mem"}, "usage:"},
    };
    for (const auto &c : refused) {
        const auto r = test::runBuilt("tarmin-report", QStringList{"prepare", templ, "--data", data, "--dump", plain} + c.options);
        EXPECT_EQ(r.code, 2) << c.options.join(' ').toStdString();
        EXPECT_TRUE(r.errText().contains(c.message)) << r.errText().toStdString();
    }
}

} // namespace
