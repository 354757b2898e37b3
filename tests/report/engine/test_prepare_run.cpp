// The run around the bands: script events at their moments, which records and page instances
// print (filters, empty details, PrintIfEmpty, page data sets and counts), aggregates fed and
// reset, the header list order, page objects, logical page numbers and the message pump.
#include "common/exception.h"
#include "report/base/messagepump.h"
#include "prepare_support.h"
#include "support/testenv.h"
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/datalinkprotocols.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/model/band.h"
#include "report/model/pages.h"
#include "script/vp_host.h"
#include "script/vp_script.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

using namespace tarmin;
using namespace tarmin::report;

namespace {

class PrepareRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }

    // A report of one A4 page (10 mm margins: body 1046.92981) with the user data sets D and
    // E, the page's attributes and bands as given, and a script.
    void load(const QString &bands, const QString &pageAttributes = QString(), const QString &script = QStringLiteral("begin end."))
    {
        const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvPage Name="Data"><TqnvUserDataSet Name="D" UserName="D"/><TqnvUserDataSet Name="E" UserName="E"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10"%2>
%1
  </TqnvReportPage>
  <Datasets><item DataSet="D" DataSetName="D"/><item DataSet="E" DataSetName="E"/></Datasets>
</TqnvReport>)")
                                .arg(bands, pageAttributes);
        QByteArray bytes = xml.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
        report.ScriptText()->setText(script);
    }

    void rowsOf(const QString &dataSet, const QJsonArray &list) { rows[dataSet] = list; }
    void countRows(const QString &dataSet, int count)
    {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"V", i + 1}});
        rows[dataSet] = list;
    }

    bool prepare()
    {
        pages.Clear();
        FillUserDataSets(report, rows);
        EXPECT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();
        return PrepareReport(report, pages);
    }

    QStringList dumpLines() { return test::DumpLines(pages); }

    // "page:name" (the class for an unnamed band) of every band in store order.
    QStringList bands()
    {
        QStringList result;
        for (const QString &line : dumpLines()) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() > 3 && f[1] == QLatin1String("0"))
                result << f[0].mid(1) + QLatin1Char(':') + (f[2].isEmpty() ? f[3] : f[2]);
        }
        return result;
    }

    // The final texts of the memos of that name, in store order.
    QStringList texts(const QString &memo)
    {
        QStringList result;
        for (const QString &line : dumpLines())
            if (line.section(QLatin1Char(' '), 2, 2) == memo)
                result << line.section(QLatin1Char('"'), 1, 1);
        return result;
    }

    QString scriptText(const char *variable) { return script::vpToVariant(report.Script()->GetVariables(QString::fromLatin1(variable))).toString(); }

    TqnvReport report;
    TqnvPreviewPages pages;
    QJsonObject rows;
};

QString memo(const char *name, const QString &text, int top = 0)
{
    return QStringLiteral(R"(<TqnvMemoView Name="%1" Left="0" Top="%3" Width="200" Height="20" Text="%2"/>)").arg(name, text.toHtmlEscaped()).arg(top);
}

QString band(const char *cls, const char *name, int top, const QString &attributes = QString(), const QString &children = QString())
{
    return QStringLiteral(R"(<%1 Name="%2" Top="%3" Height="20" Width="700" %4>%5</%1>)").arg(cls, name).arg(top).arg(attributes, children);
}

const char *kTraceScript = "var Trace: String;\r\n"
                           "procedure Start(Sender: TObject); begin Trace := Trace + 'start;' end;\r\n"
                           "procedure Stop(Sender: TObject); begin Trace := Trace + 'stop;' end;\r\n"
                           "procedure PageBefore(Sender: TObject); begin Trace := Trace + 'page+;' end;\r\n"
                           "procedure PageAfter(Sender: TObject); begin Trace := Trace + 'page-;' end;\r\n"
                           "procedure BandBefore(Sender: TObject); begin Trace := Trace + 'band+;' end;\r\n"
                           "procedure BandHeight(Sender: TObject); begin Trace := Trace + 'height;' end;\r\n"
                           "procedure BandAfter(Sender: TObject); begin Trace := Trace + 'band-;' end;\r\n"
                           "procedure MemoData(Sender: TObject); begin Trace := Trace + 'data;' end;\r\n"
                           "procedure Details(Sender: TObject); begin Trace := Trace + 'details;' end;\r\n"
                           "procedure Build(Sender: TObject); begin Trace := Trace + 'build;' end;\r\n"
                           "begin end.";

// Report, page, band and object events in the order a run reaches them; details are asked
// for before each master row.
TEST_F(PrepareRunTest, EventsRunAtTheirMoments)
{
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D" OnBeforePrint="BandBefore" OnAfterCalcHeight="BandHeight" OnAfterPrint="BandAfter")",
              QStringLiteral(R"(<TqnvMemoView Name="M" Width="100" Height="20" OnAfterData="MemoData" Text="x"/>)")) +
             band("TqnvDetailData", "DetailData1", 40, R"(DataSet="E" OnMasterDetail="Details")"),
         R"( OnBeforePrint="PageBefore" OnAfterPrint="PageAfter")", kTraceScript);
    report.SetOnStartReport("Start");
    report.SetOnStopReport("Stop");
    countRows("D", 2);
    countRows("E", 1);
    ASSERT_TRUE(prepare());
    const QString row = "details;band+;data;height;band-;";
    EXPECT_EQ(scriptText("Trace"), "start;page+;" + row + row + "page-;stop;");

    // A page built by its script procedure runs no data bands.
    static_cast<TqnvReportPage *>(report.FindObject("Page1"))->SetOnManualBuild("Build");
    report.Script()->SetVariables("Trace", script::TvpValue(QString()));
    ASSERT_TRUE(prepare());
    EXPECT_EQ(scriptText("Trace"), "start;page+;build;page-;stop;");
    EXPECT_FALSE(bands().join(' ').contains("MasterData1"));
}

// Which records print: the filter (only a true value passes, skipped records do not count as
// lines), empty details, and the row count.
TEST_F(PrepareRunTest, RecordsThatPrint)
{
    struct Case {
        const char *what;
        QString attributes;
        int detailRows;
        QStringList lines;
    } cases[] = {
        {"filter", R"(Filter="Get('D.&quot;Keep&quot;') = 1")", 1, {"1", "2"}},
        {"filter that is no boolean", R"(Filter="1")", 1, {}},
        {"empty details", "", 0, {}},
        {"empty details printed", R"(PrintIfDetailEmpty="True")", 0, {"1", "2", "3", "4"}},
        {"row count", R"(RowCount="3")", 1, {"1", "2", "3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(band("TqnvMasterData", "MasterData1", 0, QStringLiteral(R"(DataSet="D" )") + c.attributes, memo("Line", "[Line]")) +
             band("TqnvDetailData", "DetailData1", 40, R"(DataSet="E")"));
        rowsOf("D", {QJsonObject{{"Keep", 0}}, QJsonObject{{"Keep", 1}}, QJsonObject{{"Keep", 2}}, QJsonObject{{"Keep", 1}}});
        countRows("E", c.detailRows);
        ASSERT_TRUE(prepare());
        EXPECT_EQ(texts("Line"), c.lines);
    }
}

// A field inside an expression is written in angle brackets; the bare form is an expression the
// compiler refuses. It used to be read as one odd field name and printed 0 without a word. The
// error is listed once, under the memo's name.
TEST_F(PrepareRunTest, FieldsInsideExpressions)
{
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D")",
              memo("Twice", "[<D.\"V\"> * 2]") + memo("Bare", "[D.\"V\" * 2]", 0).replace("Left=\"0\"", "Left=\"300\"")));
    countRows("D", 2);
    prepare();
    EXPECT_EQ(texts("Twice"), (QStringList{"2", "4"}));
    EXPECT_EQ(texts("Bare"), (QStringList{"", ""}));
    ASSERT_FALSE(report.Errors().isEmpty());
    for (const QString &line : report.Errors())
        EXPECT_TRUE(line.startsWith("Bare (TqnvMemoView): Error in expression") && line.endsWith("between angle brackets: <D.\"V\">"))
            << line.toStdString();
    EXPECT_EQ(report.Errors().size(), 1);
}

// A page without data bands prints once when both the page and the engine options allow
// empty pages; every instance of PageCount and every record of the page's data set prints.
TEST_F(PrepareRunTest, PageInstances)
{
    struct Case {
        const char *what;
        QString pageAttributes;
        bool engineEmpty;
        int pages;
    } cases[] = {
        {"empty page", "", true, 1},
        {"empty page not wanted", R"( PrintIfEmpty="False")", true, 0},
        {"empty page not wanted by the engine", "", false, 0},
        {"two instances", R"( PageCount="2")", true, 2},
        {"one instance per record", R"( DataSet="D")", true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(band("TqnvReportTitle", "ReportTitle1", 0, QString(), memo("Title", "T")), c.pageAttributes);
        report.EngineOptions()->PrintIfEmpty = c.engineEmpty;
        countRows("D", 3);
        ASSERT_TRUE(prepare());
        EXPECT_EQ(pages.Count(), c.pages);
        EXPECT_EQ(texts("Title").size(), c.pages);
    }
}

// Logical page numbers run on across instances unless the page starts them again.
TEST_F(PrepareRunTest, LogicalPageNumbers)
{
    for (const auto &[attributes, expected] : {std::pair{QString(" PageCount=\"2\""), QStringList{"1/1", "2/2"}},
                                               std::pair{QString(" PageCount=\"2\" ResetPageNumbers=\"True\""), QStringList{"1/1", "1/2"}}}) {
        SCOPED_TRACE(attributes.toStdString());
        load(band("TqnvPageFooter", "PageFooter1", 500, QString(), memo("Number", "[Page]/[Page#]")), attributes);
        ASSERT_TRUE(prepare());
        EXPECT_EQ(texts("Number"), expected);
    }
}

// Footers after every row or after the last; aggregates count the rows of their band and
// start again when their footer is finished.
TEST_F(PrepareRunTest, FootersAndAggregates)
{
    // A footer follows its data band directly in top order; the details come below.
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D")") + band("TqnvFooter", "Footer1", 30, QString(), memo("Count1", "[COUNT(MasterData1)]")) +
         band("TqnvDetailData", "DetailData1", 60, R"(DataSet="E")") +
         band("TqnvFooter", "Footer2", 100, QString(), memo("Count2", "[COUNT(DetailData1)] [SUM(E.\"V\", DetailData1)]")));
    countRows("D", 2);
    countRows("E", 3);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(texts("Count2"), (QStringList{"3 6", "3 6"}));
    EXPECT_EQ(texts("Count1"), QStringList{"2"});
    EXPECT_EQ(bands().filter("Footer").join(' '), "1:Footer2 1:Footer2 1:Footer1");

    static_cast<TqnvDataBand *>(report.FindObject("MasterData1"))->SetFooterAfterEach(true);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(bands().filter("Footer").join(' '), "1:Footer2 1:Footer1 1:Footer2 1:Footer1");
    EXPECT_EQ(texts("Count1"), (QStringList{"1", "1"}));
}

// The title and the page header open the first page in the order TitleBeforeHeader asks;
// objects on the page outside bands print from the page-objects band at their own place and
// stay on the page afterwards.
TEST_F(PrepareRunTest, PageStartOrderAndPageObjects)
{
    const QString bandsXml = band("TqnvReportTitle", "ReportTitle1", 0) + band("TqnvPageHeader", "PageHeader1", 40) +
                             QStringLiteral(R"(<TqnvMemoView Name="Loose" Left="30" Top="900" Width="100" Height="20" Text="loose"/>)");
    for (const auto &[attributes, expected] : {std::pair{QString(), QString("1:ReportTitle1 1:PageHeader1 1:TqnvNullBand")},
                                               std::pair{QString(" TitleBeforeHeader=\"False\""), QString("1:PageHeader1 1:ReportTitle1 1:TqnvNullBand")}}) {
        SCOPED_TRACE(attributes.toStdString());
        load(bandsXml, attributes);
        ASSERT_TRUE(prepare());
        EXPECT_EQ(bands().join(' '), expected);
    }
    const QStringList loose = dumpLines().filter(" Loose ");
    ASSERT_EQ(loose.size(), 1);
    EXPECT_TRUE(loose[0].startsWith("p1 1 Loose TqnvMemoView l=30.0000 t=900.0000")) << loose[0].toStdString();
    EXPECT_EQ(report.FindObject("Loose")->Parent(), report.FindObject("Page1"));
}

// The window is given its messages once per level of data bands and once per page; a pump
// that stops the report part way leaves a finished store.
TEST_F(PrepareRunTest, MessagesArePumpedAndCanStopTheRun)
{
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D")") + band("TqnvDetailData", "DetailData1", 40, R"(DataSet="E")"));
    countRows("D", 3);
    countRows("E", 1);
    int calls = 0;
    const MessagePump previous = SetMessagePump([&] { ++calls; });
    ASSERT_TRUE(prepare());
    // The progress start, the page's level, the level below each master and each detail
    // row, one page, the progress stop.
    EXPECT_EQ(calls, 1 + 1 + 3 + 3 + 1 + 1);

    countRows("D", 100);
    calls = 0;
    SetMessagePump([&] {
        if (++calls == 10)
            report.SetTerminated(true);
    });
    ASSERT_TRUE(prepare());
    SetMessagePump(previous);
    report.SetTerminated(false);
    const int masters = int(bands().filter("MasterData1").size());
    EXPECT_EQ(masters, 4);
    EXPECT_EQ(pages.Count(), 1);
}

// Without a pump the engine's points, met once per row, hand the window its messages once the
// interval since the last turn has passed, not at every row; an installed pump still hears
// every point (above).
TEST_F(PrepareRunTest, RowPointsHandleTheWindowsMessagesWhenDue)
{
    bool handled = false;
    QMetaObject::invokeMethod(qApp, [&] { handled = true; }, Qt::QueuedConnection);
    std::this_thread::sleep_for(kMessageTurnInterval + std::chrono::milliseconds(5));
    ProcessPendingMessages(PumpTurn::WhenDue);
    EXPECT_TRUE(handled);

    handled = false;
    QMetaObject::invokeMethod(qApp, [&] { handled = true; }, Qt::QueuedConnection);
    ProcessPendingMessages(PumpTurn::Always);
    EXPECT_TRUE(handled);
}

// The outline: the page's entry at the top of every page it starts, each data row's entry at
// the row's top below it, details one level further down; a hidden band adds no entry and
// leaves the levels as they were.
TEST_F(PrepareRunTest, OutlineOfPagesAndRows)
{
    auto outline = [this] {
        // "text page top" per entry, children in brackets.
        std::function<QString()> walk = [&]() {
            TqnvOutline &o = pages.Outline();
            QStringList parts;
            for (int i = 0; i < o.Count(); ++i) {
                QString text;
                int page = -1, top = -1;
                o.GetItem(i, text, page, top);
                QString part = QStringLiteral("%1 %2 %3").arg(text).arg(page).arg(top);
                o.LevelDown(i);
                const QString inner = walk();
                o.LevelUp();
                parts << (inner.isEmpty() ? part : part + " [" + inner + "]");
            }
            return parts.join(", ");
        };
        pages.Outline().LevelRoot();
        return walk();
    };
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D" OutlineText="D.&quot;V&quot;")") +
             band("TqnvDetailData", "DetailData1", 30, R"(DataSet="E" OutlineText="E.&quot;V&quot;")"),
         R"( OutlineText="'Rows'")");
    countRows("D", 2);
    countRows("E", 1);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(outline(), "Rows 0 0 [1 0 0 [1 0 20], 2 0 40 [1 0 60]]");

    // 30 rows of 40 fill page 1 with 26 rows; page 2 opens with its own page entry.
    countRows("D", 30);
    ASSERT_TRUE(prepare());
    const QString all = outline();
    EXPECT_TRUE(all.contains("26 0 1000 [1 0 1020]], Rows 1 0 [27 1 0 [1 1 20]")) << all.toStdString();

    report.FindObject("MasterData1")->SetVisible(false);
    countRows("D", 2);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(outline(), "Rows 0 0 [1 0 0, 1 0 20]");
}

// A page built by the program: bands shown by name, a new page asked for, anchors found on
// the page they were set on.
TEST_F(PrepareRunTest, ManualBuildAndAnchors)
{
    load(band("TqnvMasterData", "MasterData1", 0, QString(), memo("Fixed", "fixed")));
    pages.Clear();
    TqnvEngine engine(report, pages);
    engine.OnManualBuild = [&engine](TqnvReportPage *) {
        engine.ShowBandByName("MasterData1");
        engine.AddAnchor("first");
        engine.NewPage();
        engine.ShowBandByName("MasterData1");
        engine.AddAnchor("second");
    };
    ASSERT_TRUE(engine.Run());
    pages.Finish();
    EXPECT_EQ(bands().join(' '), "1:TqnvNullBand 1:MasterData1 2:MasterData1");
    EXPECT_EQ(engine.GetAnchorPage("first"), 1);
    EXPECT_EQ(engine.GetAnchorPage("SECOND"), 2);
    EXPECT_EQ(engine.GetAnchorPage("none"), 1);
}

// Template errors of data sets: one source of rows may feed only one level.
TEST_F(PrepareRunTest, DataSetConflicts)
{
    struct Case {
        const char *what;
        QString pageAttributes;
        QString bandDataSet;
        bool reportDataSet;
        const char *error;
    } cases[] = {
        {"report and page", R"( DataSet="D")", "E", true, "Cannot use the same dataset for Report.DataSet and Page.DataSet"},
        {"report and band", "", "D", true, "Cannot use the same dataset for Report.DataSet and Band.DataSet"},
        {"page and band", R"( DataSet="E")", "E", false, "Cannot use the same dataset for Page.DataSet and Band.DataSet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        load(band("TqnvMasterData", "MasterData1", 0, QStringLiteral(R"(DataSet="%1")").arg(c.bandDataSet)), c.pageAttributes);
        if (c.reportDataSet)
            report.SetDataSet(dynamic_cast<TqnvDataSet *>(report.FindObject("D")));
        countRows("D", 1);
        countRows("E", 1);
        EXPECT_FALSE(prepare());
        EXPECT_EQ(report.Errors(), QStringList{c.error});
        report.ClearErrors();
        report.SetDataSet(nullptr);
    }
}

// Dialog pages come first: a cancelled one ends the run with nothing prepared, and the
// report's own dialog procedure replaces them; the report still hears of the stop.
TEST_F(PrepareRunTest, DialogsBeforeThePages)
{
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D")"), QString(),
         QStringLiteral("var Trace: String;\r\n"
                        "procedure Stop(Sender: TObject); begin Trace := Trace + 'stop;' end;\r\n"
                        "procedure Ask(var A: Variant); begin A := False end;\r\n"
                        "begin end."));
    report.SetOnStopReport("Stop");
    auto *dialog = new TqnvDialogPage;
    dialog->create(&report);
    (new TqnvDialogControl)->create(dialog);
    countRows("D", 2);
    int shown = 0;
    SetDialogRunner([&shown](TqnvDialogPage &) {
        ++shown;
        return kModalCancel;
    });
    EXPECT_FALSE(prepare());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(scriptText("Trace"), "stop;");

    SetDialogRunner([&shown](TqnvDialogPage &) { return ++shown, 1; });
    EXPECT_TRUE(prepare());
    EXPECT_EQ(pages.Count(), 1);

    report.SetOnRunDialogs("Ask");
    EXPECT_FALSE(prepare());
    EXPECT_EQ(shown, 2);
    SetDialogRunner(nullptr);
}

// A data set that fails part way: the report still hears of the stop, the store is finished
// and the failure reaches the caller.
TEST_F(PrepareRunTest, FailureStillEndsTheRun)
{
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D")"), QString(), kTraceScript);
    report.SetOnStopReport("Stop");
    countRows("D", 5);
    FillUserDataSets(report, rows);
    dynamic_cast<TqnvDataSet *>(report.FindObject("D"))->OnNext = [](TqnvDataSet *Sender) {
        if (Sender->RecNo() == 2)
            throw Exception(QStringLiteral("lost connection"));
    };
    ASSERT_TRUE(report.PrepareScript());
    pages.Clear();
    EXPECT_THROW(PrepareReport(report, pages), Exception);
    EXPECT_EQ(scriptText("Trace"), "stop;");
    EXPECT_FALSE(pages.EngineRunning);
    EXPECT_FALSE(report.IsReportActionRunning());
    EXPECT_EQ(bands().filter("MasterData1").size(), 2);
}

// Reports made while the engine is installed: their scripts know the engine's class.
class InstalledEngineTest : public PrepareRunTest {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        InstallPreparer();
    }
    static void TearDownTestSuite() { UninstallPreparer(); }
};

// A page built by its script: the script reaches the running engine as "Engine".
TEST_F(InstalledEngineTest, ScriptBuildsThePageThroughTheEngine)
{
    load(band("TqnvMasterData", "MasterData1", 0, QString(), memo("Fixed", "fixed")), R"( OnManualBuild="Build")",
         QStringLiteral("var Trace: String;\r\n"
                        "procedure Build(Sender: TObject);\r\n"
                        "begin\r\n"
                        "  Engine.ShowBand(MasterData1);\r\n"
                        "  Trace := FloatToStr(Engine.CurY) + ' ' + IntToStr(Engine.CurLine);\r\n"
                        "  Engine.NewPage;\r\n"
                        "  Engine.AddAnchor('second');\r\n"
                        "  Engine.CurY := 100;\r\n"
                        "  Engine.ShowBand(MasterData1);\r\n"
                        "  Trace := Trace + ' ' + IntToStr(Engine.GetAnchorPage('second'))\r\n"
                        "end;\r\n"
                        "begin end."));
    ASSERT_TRUE(report.PrepareReport()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(scriptText("Trace"), "20 0 2");
    pages.AddFrom(*report.PreviewPages());
    const QStringList placed = dumpLines().filter(" MasterData1 ");
    ASSERT_EQ(placed.size(), 2);
    EXPECT_TRUE(placed[1].startsWith("p2 0 MasterData1 TqnvMasterData l=0.0000 t=100.0000")) << placed[1].toStdString();
}

// A picture linked to a file that cannot be read (here a file of data, no picture) is left
// empty and the rest of the report is prepared; the report lists the view with its line in the
// template (the band on line 5, the picture on its own line 6), on every preparation: the
// template loaded back after one keeps the lines of the one the user wrote.
TEST_F(InstalledEngineTest, LinkedPictureThatCannotBeReadIsListedWithItsLine)
{
    const QString misnamed = test::dataPath(QStringLiteral("report/reports/linked-pictures-that-do-not-decode/data.json"));
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D")",
              memo("V", "[D.\"V\"]") + QStringLiteral("\n<TqnvPictureView Name=\"Logo\" Left=\"200\" Width=\"40\" Height=\"20\" FileLink=\"%1\"/>").arg(misnamed)));
    ASSERT_EQ(report.FindObject("Logo")->SourceLine(), 6);
    countRows("D", 2);
    FillUserDataSets(report, rows);
    const QString listed = QStringLiteral("line 6: Logo (TqnvPictureView): the picture \"%1\" cannot be read: Unknown picture file extension (.json)").arg(misnamed);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(report.PrepareReport());
        EXPECT_EQ(report.Errors().join(QLatin1Char('\n')).toStdString(), listed.toStdString());
        ASSERT_TRUE(report.PreviewPages());
        EXPECT_EQ(test::DumpLines(*report.PreviewPages()).filter(" V ").size(), 2);
        EXPECT_EQ(report.FindObject("Logo")->SourceLine(), 6);
    }
}

// Values due later are filled in when their moment comes: a title showing the page number at
// the end of the report shows the last one, also after saving and loading; repeated values of
// a memo that hides repeats are left out.
TEST_F(PrepareRunTest, ValuesEvaluatedLater)
{
    load(band("TqnvReportTitle", "ReportTitle1", 0, QString(),
              QStringLiteral(R"(<TqnvMemoView Name="Last" Width="100" Height="20" Processing.ProcessAt="paReportFinished" Text="[Page#]"/>)")) +
         band("TqnvMasterData", "MasterData1", 40, R"(DataSet="D" Height="400")",
              QStringLiteral(R"(<TqnvMemoView Name="Group" Width="100" Height="20" Duplicates="dmHide" Text="[D.&quot;G&quot;]"/>)")));
    rowsOf("D", {QJsonObject{{"G", "a"}}, QJsonObject{{"G", "a"}}, QJsonObject{{"G", "b"}}, QJsonObject{{"G", "b"}}, QJsonObject{{"G", "c"}}});
    ASSERT_TRUE(prepare());
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_EQ(texts("Last"), QStringList{"3"});
    EXPECT_EQ(texts("Group"), (QStringList{"a", "b", "c"}));

    const QStringList lines = test::DumpLines(*test::SavedAndLoaded(pages));
    EXPECT_EQ(lines.filter(" Last ").join(' ').section('"', 1, 1), "3");
}

// A value due when the report is finished is reached on a page that ends with a report
// summary. A data total deferred to its data's end fills the last row only: the rows before
// stay empty in the pages, and in a saved and reloaded file too, never showing the template.
TEST_F(PrepareRunTest, DeferredValuesBesideASummaryAndAfterALoad)
{
    load(band("TqnvReportTitle", "ReportTitle1", 0, QString(),
              QStringLiteral(R"(<TqnvMemoView Name="Last" Width="100" Height="20" Processing.ProcessAt="paReportFinished" Text="p[Page#]"/>)")) +
         band("TqnvMasterData", "MasterData1", 40, R"(DataSet="D")",
              QStringLiteral(R"(<TqnvMemoView Name="Cell" Width="100" Height="20" Processing.ProcessAt="paDataFinished" Text="c[&lt;D.&quot;V&quot;&gt; * 10]"/>)")) +
         band("TqnvFooter", "Footer1", 80) + band("TqnvReportSummary", "ReportSummary1", 120, QString(), memo("End", "end")));
    countRows("D", 3);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(texts("Last"), QStringList{"p1"});
    EXPECT_EQ(texts("Cell"), (QStringList{"", "", "c30"}));

    const QStringList lines = test::DumpLines(*test::SavedAndLoaded(pages));
    EXPECT_EQ(lines.filter(" Last ").join(' ').section('"', 1, 1), "p1");
    QStringList cells;
    for (const QString &line : lines.filter(" Cell "))
        cells << line.section('"', 1, 1);
    EXPECT_EQ(cells, (QStringList{"", "", "c30"}));
}

// The report's own preparation runs this engine once it is installed, into the report's
// current prepared pages.
TEST_F(PrepareRunTest, ReportPreparesThroughTheInstalledEngine)
{
    load(band("TqnvMasterData", "MasterData1", 0, R"(DataSet="D")", memo("V", "[D.\"V\"]")));
    countRows("D", 60);
    FillUserDataSets(report, rows);
    InstallPreparer();
    const bool ok = report.PrepareReport();
    UninstallPreparer();
    ASSERT_TRUE(ok) << report.Errors().join("\n").toStdString();
    ASSERT_TRUE(report.PreviewPages());
    EXPECT_EQ(report.PreviewPages()->Count(), 2);
    EXPECT_FALSE(report.PrepareReport());
}

} // namespace

// The store keeps pages as the report says (a file cache that really unloads pages on a big
// report) and a saved prepared report records what the report said.
TEST_F(PrepareRunTest, StoreTakesTheReportsSettings)
{
    load(band("TqnvMasterData", "MasterData1", 100, " DataSet=\"D\"", memo("Value", "[D.\"V\"] " + QString(400, QLatin1Char('x')))));
    report.SetDotMatrixReport(true);
    report.PreviewOptions()->PagesInCache = 3;
    report.PreviewOptions()->OutlineVisible = true;
    report.PreviewOptions()->OutlineWidth = 77;
    report.ReportOptions()->Name = QStringLiteral("Settings <&>");
    report.EngineOptions()->UseFileCache = true;
    report.EngineOptions()->MaxMemSize = 1;
    QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    report.EngineOptions()->TempDir = tempDir.path();
    countRows(QStringLiteral("D"), 4000);
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(pages.PageCache().PagesInCache, 3);
    EXPECT_TRUE(pages.PageCache().UseFileCache);
    EXPECT_EQ(pages.PageCache().MaxMemSize, 1);
    EXPECT_TRUE(pages.PageCache().TempFile().startsWith(QDir(tempDir.path()).filePath(QStringLiteral("qv")))) << pages.PageCache().TempFile().toStdString();
    ASSERT_GT(pages.Count(), 50);
    EXPECT_EQ(texts(QStringLiteral("Value")).size(), 4000) << "every page still reads back from the file cache";

    const auto loaded = test::SavedAndLoaded(pages);
    EXPECT_TRUE(loaded->ReportInfoRead);
    EXPECT_TRUE(loaded->ReportInfo.DotMatrixReport);
    EXPECT_TRUE(loaded->ReportInfo.OutlineVisible);
    EXPECT_EQ(loaded->ReportInfo.OutlineWidth, 77);
    EXPECT_EQ(loaded->ReportInfo.Name, QStringLiteral("Settings <&>"));
}

namespace {

// Gives the rest of the link after the scheme as the content.
class EchoProtocol : public TqnvCustomDatalinkProtocol {
public:
    bool LoadBy(QString &Link, QIODevice &Stream, Object *) const override
    {
        Stream.write(Link.mid(Link.indexOf(QStringLiteral("://")) + 3).toUtf8());
        return true;
    }
};

} // namespace

// Links load while the report prepares (an expression link expanded per record) and, for a link
// that loads at preview time, whenever a prepared page is read.
TEST_F(PrepareRunTest, DataLinksLoadWhilePreparingAndWhenPagesAreRead)
{
    static const EchoProtocol echo;
    GlobalDataLinkProtocols().Register(&echo, QStringLiteral("echo"));
    const auto unregister = qScopeGuard([] { GlobalDataLinkProtocols().Unregister(QStringLiteral("echo")); });
    const QString memos =
        QStringLiteral(R"(<TqnvMemoView Name="Prepared" Left="0" Top="0" Width="200" Height="20" DataLink.Link="echo://row [D.&quot;V&quot;]" DataLink.ProcessingType="dpExpression"/>)"
                       R"(<TqnvMemoView Name="Previewed" Left="200" Top="0" Width="200" Height="20" DataLink.Link="echo://shown" DataLink.LoadingType="2"/>)"
                       R"(<TqnvMemoView Name="Unknown" Left="400" Top="0" Width="200" Height="20" Text="kept" DataLink.Link="nowhere://x"/>)");
    load(band("TqnvMasterData", "MasterData1", 100, " DataSet=\"D\"", memos));
    countRows(QStringLiteral("D"), 2);
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(texts(QStringLiteral("Prepared")), (QStringList{"row 1", "row 2"}));
    EXPECT_EQ(texts(QStringLiteral("Previewed")), (QStringList{"shown", "shown"}));
    EXPECT_EQ(texts(QStringLiteral("Unknown")), (QStringList{"kept", "kept"})) << "no protocol: the text stays";
}
