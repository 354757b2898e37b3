// The configurator started as a process with a design-system export, against tarmin-sim listed
// under the USB bridge's name. Its message boxes are answered by the tests' answering plugin
// (Cancel where offered, else OK), so the print question gets Cancel.
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarmin::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ProcessRun {
    int status = -1;
    QStringList answered; // "caption|text" of every window the plugin answered
    QByteArray config, logic; // the simulator's memories afterwards
    QString transcript;
};

ProcessRun runConfigurator(const QTemporaryDir &dir, const QString &exportPath, const QStringList &simArgs)
{
    ProcessRun r;
    QProcess sim;
    sim.setProgram(binDir() + QStringLiteral("/tarmin-sim"));
    sim.setArguments(QStringList{QStringLiteral("--dump"), dir.filePath(QStringLiteral("dump")), QStringLiteral("--transcript"),
                                 dir.filePath(QStringLiteral("transcript.txt"))} +
                     simArgs);
    sim.start();
    if (!sim.waitForStarted(10000) || !sim.waitForReadyRead(10000)) {
        ADD_FAILURE() << "tarmin-sim did not start";
        return r;
    }
    const QString pty = QString::fromUtf8(sim.readLine()).trimmed();

    QProcess tarmin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARMIN_EXTRA_PORTS"), pty + QStringLiteral("=Silicon Labs CP210x USB to UART Bridge"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), binDir() + QStringLiteral("/testplugins"));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
               QStringLiteral("tarminanswers:") + dir.filePath(QStringLiteral("answered.txt")));
    tarmin.setProcessEnvironment(env);
    tarmin.setProgram(binDir() + QStringLiteral("/tarmin"));
    tarmin.setArguments({exportPath});
    tarmin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tarmin.start();
    const bool finished = tarmin.waitForStarted(10000) && tarmin.waitForFinished(120000);
    if (!finished) {
        tarmin.kill();
        tarmin.waitForFinished();
        ADD_FAILURE() << "tarmin did not end";
    } else if (tarmin.exitStatus() == QProcess::NormalExit) {
        r.status = tarmin.exitCode();
    }
    sim.terminate();
    sim.waitForFinished(10000);
    r.answered = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("answered.txt")))).split(u'\n', Qt::SkipEmptyParts);
    r.config = readFile(dir.filePath(QStringLiteral("dump/config.bin")));
    r.logic = readFile(dir.filePath(QStringLiteral("dump/logic.bin")));
    r.transcript = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("transcript.txt"))));
    return r;
}

const QString kPrintQuestion = QStringLiteral("Подтверждение печати|Вывести данные об устройстве на печать?");

} // namespace

TEST(CommandsProcess, WritesWhatTheToolImportsAndEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exportPath = dataPath(QStringLiteral("import/worked_example.xml"));

    QProcess tool;
    tool.start(binDir() + QStringLiteral("/tarmin-tool"),
               {QStringLiteral("import"), exportPath, QStringLiteral("--config"), dir.filePath(QStringLiteral("config.bin")),
                QStringLiteral("--logic"), dir.filePath(QStringLiteral("logic.bin"))});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const ProcessRun r = runConfigurator(dir, exportPath, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.answered, QStringList{kPrintQuestion});
    EXPECT_TRUE(r.transcript.contains(QStringLiteral("write-logic-end")));
    EXPECT_EQ(r.config, readFile(dir.filePath(QStringLiteral("config.bin"))));
    EXPECT_EQ(r.logic, readFile(dir.filePath(QStringLiteral("logic.bin"))));
}

TEST(CommandsProcess, RefusedBlockEndsWithNonZeroStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProcessRun r = runConfigurator(dir, dataPath(QStringLiteral("import/worked_example.xml")),
                                  {QStringLiteral("--fault"), QStringLiteral("refuse@=7F2000..20")});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.answered, (QStringList{kPrintQuestion, QStringLiteral("Ошибка|Ошибка при записи")}));
    EXPECT_FALSE(r.transcript.contains(QStringLiteral("write-logic-start")));
}
