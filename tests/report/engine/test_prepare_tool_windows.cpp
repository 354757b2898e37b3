// tarmin-report loads the window system's graphics library and the report engine, with the
// commands module beside it, only for a command that needs them (a raster picture takes the
// graphics library with the pictures module alone), and the widgets, the print
// support and the printing system, with the window module, only for a command that needs those
// (a preparation only for a script that names the dialogs or forms); the modules are looked for
// beside the program wherever that lies, and a missing one is an error that names where it was
// looked for.
#include "support/process.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace tarmin::test;

namespace {

const char *const kWindowLibraries[] = {"libQt6Widgets", "libQt6PrintSupport", "libcups", "libtarmin_report_windows"};
const char kGraphicsLibrary[] = "libQt6Gui";
const char kCommandsModule[] = "libtarmin_report_commands";
const char kPicturesModule[] = "libtarmin_report_picture_commands";

TEST(ReportToolWindows, OnlyCommandsThatNeedThemLoadTheWindowModule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dataPath(QStringLiteral("report/reports/display-formats/report.qv3"));
    const QString data = dir.filePath(QStringLiteral("data.json"));
    QFile json(data);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write("{}");
    json.close();
    // A report whose script names the dialogs and forms brings the module in for them.
    const QString asking = dataPath(QStringLiteral("report/reports/script-asks-without-display/report.qv3"));
    struct Case {
        const char *name;
        QStringList args;
        bool engine;
        bool windows;
        int code = 0;
        bool pictures = false;
    };
    const QString raster = dataPath(QStringLiteral("report/pictures/mark.gif"));
    const QString vector = dataPath(QStringLiteral("report/pictures/drawing.svg"));
    const Case cases[] = {
        {"help", {QStringLiteral("help")}, false, false},
        {"xml", {QStringLiteral("xml"), QStringLiteral("attrs"), report}, false, false},
        {"prepare --pdf", {QStringLiteral("prepare"), report, QStringLiteral("--data"), data, QStringLiteral("--pdf"), dir.filePath("r.pdf")}, true, false},
        {"prepare of a script that asks", {QStringLiteral("prepare"), asking, QStringLiteral("--data"), data, QStringLiteral("--pdf"), dir.filePath("a.pdf")},
         true, true, 1},
        {"roundtrip", {QStringLiteral("roundtrip"), report, dir.filePath("r.qv3")}, true, false},
        {"printers", {QStringLiteral("printers")}, true, true},
        {"picture of a raster", {QStringLiteral("picture"), QStringLiteral("decode"), raster}, false, false, 0, true},
        // The pictures module tells it is a vector picture, which the commands module reads.
        {"picture of a vector", {QStringLiteral("picture"), QStringLiteral("info"), vector}, true, false, 0, true},
        {"picture as PNG", {QStringLiteral("picture"), QStringLiteral("decode"), raster, QStringLiteral("--png"), dir.filePath("m.png")}, true, false},
    };
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), c.args, options);
        EXPECT_EQ(r.code, c.code) << r.errText().toStdString().substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        EXPECT_EQ(r.err.contains(kGraphicsLibrary), c.engine || c.pictures);
        EXPECT_EQ(r.err.contains(kCommandsModule), c.engine);
        EXPECT_EQ(r.err.contains(kPicturesModule), c.pictures);
        for (const char *library : kWindowLibraries)
            EXPECT_EQ(r.err.contains(library), c.windows) << library;
    }
}

TEST(ReportToolWindows, TheModulesAreFoundBesideTheProgramAndAMissingOneIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("tarmin-report"));
    ASSERT_TRUE(QFile::copy(builtProgram(QStringLiteral("tarmin-report")), tool));
    const ProcessResult help = runProcess(tool, {QStringLiteral("help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.outText().contains(QStringLiteral("preview"))) << help.outText().toStdString();
    const ProcessResult noCommands = runProcess(tool, {QStringLiteral("printers")});
    EXPECT_EQ(noCommands.code, 2);
    EXPECT_TRUE(noCommands.out.isEmpty());
    EXPECT_EQ(noCommands.errText().trimmed(), QStringLiteral("tarmin-report: printers needs the commands module, not found at ") +
                                                  dir.filePath(QStringLiteral("libtarmin_report_commands.so")));
    // Laid beside the program, as an installed tree has them, the modules are found there.
    ASSERT_TRUE(QFile::copy(builtProgram(QStringLiteral("libtarmin_report_commands.so")),
                            dir.filePath(QStringLiteral("libtarmin_report_commands.so"))));
    // Without the pictures module the commands module reads a raster picture as well.
    const ProcessResult picture = runProcess(tool, {QStringLiteral("picture"), QStringLiteral("decode"), dataPath(QStringLiteral("report/pictures/mark.gif"))});
    EXPECT_EQ(picture.code, 0) << picture.errText().toStdString();
    EXPECT_TRUE(picture.outText().startsWith(QStringLiteral("format: GIF\n"))) << picture.outText().toStdString();
    const ProcessResult missing = runProcess(tool, {QStringLiteral("printers")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_EQ(missing.errText().trimmed(), QStringLiteral("tarmin-report: printers needs the window module, not found at ") +
                                               dir.filePath(QStringLiteral("libtarmin_report_windows.so")));
    ASSERT_TRUE(QFile::copy(builtProgram(QStringLiteral("libtarmin_report_windows.so")),
                            dir.filePath(QStringLiteral("libtarmin_report_windows.so"))));
    const ProcessResult found = runProcess(tool, {QStringLiteral("printers")});
    EXPECT_EQ(found.code, 0) << found.errText().toStdString();
    EXPECT_TRUE(found.outText().startsWith(QStringLiteral("printers: "))) << found.outText().toStdString();

    // Whoever installs the program by the README lays beside it both modules whose absence
    // stopped a command above.
    QFile readme(QDir(dataDir()).filePath(QStringLiteral("../../README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QStringList paragraphs = QString::fromUtf8(readme.readAll()).split(QStringLiteral("\n\n"));
    const auto beside = std::find_if(paragraphs.cbegin(), paragraphs.cend(),
                                     [](const QString &p) { return p.simplified().contains(QStringLiteral("must lie beside `tarmin-report`")); });
    ASSERT_NE(beside, paragraphs.cend());
    for (const char *module : {"libtarmin_report_commands.so", "libtarmin_report_windows.so"})
        EXPECT_TRUE(beside->contains(QLatin1String(module))) << module;
}

} // namespace
