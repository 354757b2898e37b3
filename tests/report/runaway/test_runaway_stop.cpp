// Runaway work stopped from outside: endless script loops reach the thread's poll, a report
// whose script or band never ends is cancelled by a click that only the event loop can
// deliver (progress window, preview, Ctrl+C of tarmin-report), and variables whose expansion
// doubles at every level end with an error.
#include "common/exception.h"
#include "report/engine/prepare_support.h"
#include "report/engine/engine.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/model/reportui.h"
#include "report/ui/forms/reportforms.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/previewform.h"
#include "script/exec_support.h"
#include "script/vp_host.h"
#include "script/vp_poll.h"
#include "support/process.h"
#include "ctrlc.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// ---- the interpreter's poll

TEST(RunawayScript, EndlessLoopsReachThePoll)
{
    constexpr int kPolls = 3;
    const struct {
        int line;
        const char *lang;
        const char *source;
    } cases[] = {
        {__LINE__, "PascalScript", "begin while True do ; end."},
        {__LINE__, "PascalScript", "var i: Integer; begin while True do i := i + 1; end."},
        {__LINE__, "PascalScript", "begin repeat until False; end."},
        {__LINE__, "PascalScript", "procedure P; begin while True do begin end; end;\nbegin P; end."},
        {__LINE__, "C++Script", "int i; { for (i = 0; i >= 0; ) {} }"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        QStringList out;
        auto program = script::test::newScript(QLatin1String(c.lang), QString::fromUtf8(c.source), out);
        ASSERT_TRUE(program->Compile()) << program->FErrorMsg.toStdString();
        int polls = 0, lines = 0;
        program->SetOnRunLine([&lines](script::TvpScript *, const QString &, const QString &) { ++lines; });
        const script::TvpPollEvent previous = script::vpSetPoll([&] {
            if (++polls == kPolls)
                program->Terminate();
        });
        program->Execute();
        script::vpSetPoll(previous);
        EXPECT_EQ(polls, kPolls);
        // A poll per kVpStatementsPerPoll statements, never one per statement.
        EXPECT_NEAR(lines, kPolls * script::kVpStatementsPerPoll, 4);
    }
}

// A host procedure of the program: `name` runs `work`.
void addProcedure(script::TvpScript &program, const char *name, std::function<void()> work)
{
    program.AddMethod(QStringLiteral("procedure %1").arg(QLatin1String(name)),
                      script::TvpCallMethodNewEvent([work = std::move(work)](int32_t, script::TvpClassVariable *, const QString &,
                                                                             script::TvpMethodHelper *) {
                          work();
                          return script::TvpValue::null();
                      }));
}

// Statements that are slow (each stands for a long copy or fill) reach the poll by the clock
// long before a thousand of them have run. Bounded by the statements: the loop ends anyway.
TEST(RunawayScript, SlowStatementsReachThePoll)
{
    constexpr int kRounds = 500;
    QStringList out;
    auto program = script::test::newScript(QStringLiteral("PascalScript"),
                                           QStringLiteral("var i: Integer; begin for i := 1 to %1 do Slow; end.").arg(kRounds), out);
    int slow = 0;
    addProcedure(*program, "Slow", [&slow] {
        ++slow;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    ASSERT_TRUE(program->Compile()) << program->FErrorMsg.toStdString();
    int polls = 0;
    const script::TvpPollEvent previous = script::vpSetPoll([&] {
        ++polls;
        program->Terminate();
    });
    program->Execute();
    script::vpSetPoll(previous);
    EXPECT_EQ(polls, 1);
    EXPECT_LT(slow, kRounds);
}

// The clock's part, with the test in its place: once it has looked twice without a poll
// between (Slow stands for a statement that long), the poll comes at the very next statement;
// a look that follows a poll does not make the next one due.
TEST(RunawayScript, TheClockMakesThePollDueAtTheNextStatement)
{
    QStringList out;
    auto program = script::test::newScript(QStringLiteral("PascalScript"),
                                           QStringLiteral("begin Slow; Mark; Look; Mark; Look; Mark; Mark; end."), out);
    int marks = 0;
    addProcedure(*program, "Slow", [] {
        script::vpPollClockTick();
        script::vpPollClockTick();
    });
    addProcedure(*program, "Look", [] { script::vpPollClockTick(); });
    addProcedure(*program, "Mark", [&marks] { ++marks; });
    ASSERT_TRUE(program->Compile()) << program->FErrorMsg.toStdString();
    QList<int> pollsAt;
    const script::TvpPollEvent previous = script::vpSetPoll([&] { pollsAt << marks; });
    program->Execute();
    script::vpSetPoll(previous);
    EXPECT_EQ(pollsAt, (QList<int>{0, 2}));
    EXPECT_EQ(marks, 4);
}

// ---- reports cancelled through the event loop

const char kLoopingScript[] = "var N: Integer;\r\n"
                              "procedure Spin(Sender: TObject);\r\n"
                              "begin\r\n"
                              "  while True do N := N + 1;\r\n"
                              "end;\r\n"
                              "begin end.";
const char kLoopingMainScript[] = "var N: Integer;\r\nbegin\r\n  while True do N := N + 1;\r\nend.";
// Rounds of a loop (or rows of a band) that show the work under way before Cancel is clicked.
constexpr int kRoundsBeforeCancel = 5000;

QString bandXml(const QString &attributes, int height = 20)
{
    return QStringLiteral(R"(<TqnvMasterData Name="Rows" Top="0" Height="%2" Width="700" %1/>)").arg(attributes).arg(height);
}

class RunawayReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        InstallReportForms();
        InstallPreparer();
    }
    static void TearDownTestSuite() { UninstallPreparer(); }

    void load(const QString &bands, const QString &script, bool oldStyleProgress)
    {
        QByteArray bytes = tarmin::test::BandPageXml(bands).toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
        report.ScriptText()->setText(script);
        report.SetOldStyleProgress(oldStyleProgress);
        report.EngineOptions()->NewSilentMode = simSilent;
        FillUserDataSets(report, QJsonObject{{"D", QJsonArray{QJsonObject{{"V", 1}}}}});
    }

    int loopRounds() const { return script::vpToVariant(report.Script()->GetVariables(QStringLiteral("N"))).toInt(); }

    // A stopped preparation left a store that is whole: it saves and reads back as it is.
    void expectStoppedAndConsistent(TqnvPreviewPages &pages)
    {
        EXPECT_TRUE(report.Terminated());
        EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
        EXPECT_FALSE(report.IsReportActionRunning());
        EXPECT_FALSE(pages.EngineRunning);
        const auto loaded = tarmin::test::SavedAndLoaded(pages);
        EXPECT_EQ(loaded->Count(), pages.Count());
        EXPECT_EQ(tarmin::test::DumpLines(*loaded), tarmin::test::DumpLines(pages));
    }

    TqnvReport report;
};

// Clicks the progress window's Cancel from a timer once `ready` holds: the click reaches the
// window only while the running report lets the event loop work.
class ProgressCanceller {
public:
    explicit ProgressCanceller(std::function<bool()> Ready)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, Ready] {
            auto *ui = dynamic_cast<TqnvFormsReportUi *>(&CurrentReportUi());
            TqnvProgress *progress = ui ? ui->ProgressWindow() : nullptr;
            if (!clicked && progress && progress->isVisible() && Ready()) {
                progress->CancelB->click();
                clicked = true;
            }
        });
        timer_.start();
    }
    bool clicked = false;

private:
    QTimer timer_;
};

TEST_F(RunawayReportTest, ProgressWindowCancelStopsEndlessWork)
{
    const struct {
        int line;
        QString bands;
        const char *script;
        bool engineRan;
    } cases[] = {
        {__LINE__, bandXml(R"(DataSet="D" OnBeforePrint="Spin")"), kLoopingScript, true},
        {__LINE__, bandXml(R"(DataSet="D")"), kLoopingMainScript, false},
        // Rows of no height make no page, so only the row loop itself can give the turn.
        {__LINE__, bandXml(R"(RowCount="100000000")", 0), "begin end.", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        load(c.bands, QString::fromLatin1(c.script), true);
        const bool rows = c.bands.contains(QLatin1String("RowCount"));
        ProgressCanceller cancel([&] { return (rows ? report.Calc(QStringLiteral("Line#")).toInt() : loopRounds()) > kRoundsBeforeCancel; });
        EXPECT_FALSE(report.PrepareReport());
        EXPECT_TRUE(cancel.clicked);
        ASSERT_TRUE(report.PreviewPages());
        expectStoppedAndConsistent(*report.PreviewPages());
        EXPECT_EQ(report.PreviewPages()->Count(), c.engineRan ? 1 : 0);
        auto *ui = dynamic_cast<TqnvFormsReportUi *>(&CurrentReportUi());
        EXPECT_TRUE(!ui->ProgressWindow() || !ui->ProgressWindow()->isVisible());
    }
}

// The program's road: the preview window opens at once and the report prepares inside it;
// its Cancel stops a main program that never ends, and the window can then be closed.
TEST_F(RunawayReportTest, PreviewCancelStopsAnEndlessMainProgram)
{
    load(bandXml(R"(DataSet="D")"), QString::fromLatin1(kLoopingMainScript), false);
    InstallPreview();
    bool clicked = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TqnvPreviewForm *>(QApplication::activeModalWidget());
        if (!form)
            return;
        if (!clicked && form->Preview()->Running() && loopRounds() > kRoundsBeforeCancel) {
            form->CancelB->click();
            clicked = true;
        } else if (clicked && !form->Preview()->Running()) {
            form->close();
        }
    });
    timer.start();
    report.ShowReport();
    UninstallPreview();
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(report.PreviewPages());
    expectStoppedAndConsistent(*report.PreviewPages());
    EXPECT_EQ(report.PreviewPages()->Count(), 0);
}

// ---- variables that refer to others

TEST_F(RunawayReportTest, DoublingVariablesEndWithAnError)
{
    load(bandXml(R"(DataSet="D")"), QStringLiteral("begin end."), false);
    report.ReportVariables()->SetVariables(QStringLiteral("V0"), QStringLiteral("1"));
    for (int i = 1; i <= 40; ++i)
        report.ReportVariables()->SetVariables(QStringLiteral("V%1").arg(i), QStringLiteral("Get('V%1') + Get('V%1')").arg(i - 1));
    ASSERT_TRUE(report.PrepareScript());
    // Ten levels expand about two thousand variables: real reports stay far below the bound.
    EXPECT_EQ(report.Calc(QStringLiteral("V10")).toInt(), 1024);
    try {
        report.Calc(QStringLiteral("V40"));
        ADD_FAILURE() << "V40 was expanded";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("expansions of variables"))) << e.message().toStdString();
    }
    // The bound holds for one expansion at a time: the next one starts afresh.
    EXPECT_EQ(report.Calc(QStringLiteral("V10")).toInt(), 1024);
}

// ---- the command line

// tarmin-report prepare of a template whose band never ends: Ctrl+C stops it, it says so,
// writes nothing and ends with the shell's status for an interrupt.
TEST_F(RunawayReportTest, InterruptStopsAnEndlessPrepareOfTheTool)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("looping"));
    // The loop leaves a file first, so that the signal comes while it runs.
    const QString script = QStringLiteral("var N: Integer; L: TStringList;\r\n"
                                          "procedure Spin(Sender: TObject);\r\n"
                                          "begin\r\n"
                                          "  L := TStringList.Create;\r\n"
                                          "  L.SaveToFile('%1');\r\n"
                                          "  L.Free;\r\n"
                                          "  while True do N := N + 1;\r\n"
                                          "end;\r\n"
                                          "begin end.")
                               .arg(marker);
    load(bandXml(R"(DataSet="D" OnBeforePrint="Spin")"), script, false);
    const QString templ = dir.filePath(QStringLiteral("endless.qv3"));
    const QString data = dir.filePath(QStringLiteral("rows.json"));
    const QString dump = dir.filePath(QStringLiteral("out.txt"));
    report.SaveToFile(templ);
    QFile rows(data);
    ASSERT_TRUE(rows.open(QIODevice::WriteOnly));
    rows.write(R"({"D": [{"V": 1}]})");
    rows.close();

    QProcess tool;
    tool.start(tarmin::test::builtProgram(QStringLiteral("tarmin-report")), {"prepare", templ, "--data", data, "--dump", dump});
    ASSERT_TRUE(tool.waitForStarted());
    tarmin::test::interruptWhen(tool, [&] { return QFile::exists(marker); }, dump);
}

} // namespace
