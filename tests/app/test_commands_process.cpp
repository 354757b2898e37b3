// The configurator started as a process with a design-system export, against tarmin-sim listed
// under the USB bridge's name. Its message boxes are answered by the tests' answering plugin
// (Cancel where offered, else OK), so the print question gets Cancel.
#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

using namespace tarmin::test;

namespace {

// status stays -1 and the rest stays empty when the simulator does not start.
struct ProcessRun {
    int status = -1;
    QStringList answered; // "caption|text" of every window the plugin answered
    QByteArray config, logic; // the simulator's memories afterwards
    QString transcript;
};

// Runs the configurator to its end against a simulator and collects what both left in dir. The
// order matters: the port's name is known only from the simulator's first line, and the simulator
// is stopped before its files are read. The file names in dir are fixed, so each run needs a
// folder of its own.
ProcessRun runConfigurator(const QTemporaryDir &dir, const QString &exportPath, const QStringList &simArgs)
{
    ProcessRun r;
    RunningBuilt sim(QStringLiteral("tarmin-sim"));
    if (!sim.start(QStringList{QStringLiteral("--dump"), dir.filePath(QStringLiteral("dump")), QStringLiteral("--transcript"),
                               dir.filePath(QStringLiteral("transcript.txt"))} +
                   simArgs)) {
        // ASSERT_* cannot be used in a function that returns a value, so the failure is recorded
        // and the result returned as it is. Without the record, its -1 would satisfy a check for a
        // non-zero status.
        ADD_FAILURE() << "tarmin-sim did not start";
        return r;
    }
    const QString pty = sim.firstLine();

    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The entry is the port, an equals sign and the description it is listed under.
    options.environment.insert(QStringLiteral("TARMIN_EXTRA_PORTS"), pty + QStringLiteral("=Silicon Labs CP210x USB to UART Bridge"));
    options.environment.insert(QStringLiteral("QT_PLUGIN_PATH"), binDir() + QStringLiteral("/testplugins"));
    // Qt takes the plugin's key from before the colon and hands the plugin the rest, here the path
    // of the file that receives the answers.
    options.environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                               QStringLiteral("tarminanswers:") + dir.filePath(QStringLiteral("answered.txt")));
    options.timeoutMs = 120000;
    const ProcessResult tarmin = runBuilt(QStringLiteral("tarmin"), {exportPath}, options);
    if (!tarmin.err.isEmpty())
        std::fputs(tarmin.err.constData(), stderr);
    r.status = tarmin.code;
    sim.stop();
    // SkipEmptyParts drops the empty piece after a final line break, so the list can be compared
    // whole.
    r.answered = readFileText(dir.filePath(QStringLiteral("answered.txt"))).split(u'\n', Qt::SkipEmptyParts);
    r.config = readFileBytes(dir.filePath(QStringLiteral("dump/config.bin")));
    r.logic = readFileBytes(dir.filePath(QStringLiteral("dump/logic.bin")));
    r.transcript = readFileText(dir.filePath(QStringLiteral("transcript.txt")));
    return r;
}

const QString kPrintQuestionAndCaption = QStringLiteral("Подтверждение печати|Вывести данные об устройстве на печать?");

} // namespace

TEST(CommandsProcess, WritesWhatTheToolImportsAndEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exportPath = dataPath(QStringLiteral("import/worked_example.xml"));

    // The tool's import of the same export is the reference. Its images go to the top of dir and
    // the simulator's to dump/, so the two pairs do not overwrite each other.
    const ProcessResult tool = runBuilt(QStringLiteral("tarmin-tool"),
                                       {QStringLiteral("import"), exportPath, QStringLiteral("--config"), dir.filePath(QStringLiteral("config.bin")),
                                        QStringLiteral("--logic"), dir.filePath(QStringLiteral("logic.bin"))});
    ASSERT_EQ(tool.code, 0) << tool.errText().toStdString();

    const ProcessRun r = runConfigurator(dir, exportPath, {});
    EXPECT_EQ(r.status, 0);
    // The whole list is compared, so one more box, such as a write error, fails the test.
    EXPECT_EQ(r.answered, QStringList{kPrintQuestionAndCaption});
    EXPECT_TRUE(r.transcript.contains(QStringLiteral("write-logic-end")));
    EXPECT_EQ(r.config, readFileBytes(dir.filePath(QStringLiteral("config.bin"))));
    EXPECT_EQ(r.logic, readFileBytes(dir.filePath(QStringLiteral("logic.bin"))));
}

TEST(CommandsProcess, RefusedBlockEndsWithNonZeroStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProcessRun r = runConfigurator(dir, dataPath(QStringLiteral("import/worked_example.xml")),
                                  {QStringLiteral("--fault"), QStringLiteral("refuse@=7F2000..20")});
    EXPECT_NE(r.status, 0);
    // The error box must follow the print question, and the transcript must show no start of the
    // logic write: the refusal ends the work before that stage.
    EXPECT_EQ(r.answered, (QStringList{kPrintQuestionAndCaption, QStringLiteral("Ошибка|Ошибка при записи")}));
    EXPECT_FALSE(r.transcript.contains(QStringLiteral("write-logic-start")));
}

// Without a display the configurator says so and how to run it, instead of the window system's
// abort.
TEST(CommandsProcess, WithoutADisplaySaysHowToRunIt)
{
    ProcessOptions bare;
    bare.environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, since a value such as offscreen would let Qt start with no
    // display.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.environment.remove(QString::fromLatin1(name));
    const ProcessResult run = runBuilt(QStringLiteral("tarmin"), {}, bare);
    EXPECT_EQ(run.code, 1);
    // Only the beginning is compared; the command line after the xvfb-run prefix is left open.
    EXPECT_TRUE(run.errText().startsWith(QStringLiteral("tarmin needs a display (DISPLAY or WAYLAND_DISPLAY); run it under one, e.g. xvfb-run -a ")))
        << run.errText().toStdString();
}
