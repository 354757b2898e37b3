// Files that a template or its script names are opened without waiting: a FIFO without a
// writer, which would keep the report waiting where neither Cancel nor Ctrl+C reaches it, and a
// device without end, which would fill the memory, are refused at once by every reader a
// report's script reaches (memo lines, pictures, templates, prepared reports, styles,
// variables, string packs). Bounded by the bytes read.
#include "report/base/resources.h"
#include "report/base/widestrings.h"
#include "report/engine/engine.h"
#include "report/engine/prepare_support.h"
#include "report/engine/previewpages.h"
#include "report/model/reportinit.h"
#include "report/model/styles.h"
#include "report/model/variables.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/pictures/graphic.h"
#include "script/vp_script.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

class RunawayFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        InstallPreparer();
    }
    static void TearDownTestSuite() { UninstallPreparer(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        const QString fifo = dir_.filePath(QStringLiteral("fifo.png"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        targets_ << fifo;
        for (const char *device : {"/dev/zero", "/dev/urandom"}) {
            const QString link = dir_.filePath(QLatin1String(device).mid(5) + QStringLiteral(".png"));
            ASSERT_TRUE(QFile::link(QLatin1String(device), link));
            targets_ << link;
        }
    }

    QTemporaryDir dir_;
    QStringList targets_;
    PictureFormatsScope formats_;
};

// The error a read raises ("" when it raised none), and whether it read anything.
QString errorOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const Exception &e) {
        return e.className() + QStringLiteral(": ") + e.message();
    }
    return QString();
}

TEST_F(RunawayFiles, EveryReaderRefusesFifosAndDevicesAtOnce)
{
    for (const QString &target : targets_) {
        SCOPED_TRACE(target.toStdString());
        const qint64 before = tarmin::test::bytesReadSoFar();
        const struct {
            const char *reader;
            std::function<void()> read;
        } readers[] = {
            {"memo lines", [&] { TqnvWideStrings().LoadFromFile(target); }},
            {"picture", [&] { TPicture().LoadFromFile(target); }},
            {"styles", [&] { TqnvStyles(nullptr).LoadFromFile(target); }},
            {"variables", [&] { TqnvVariables().LoadFromFile(target); }},
            {"string pack", [&] { TqnvResources().LoadFromFile(target); }},
            {"prepared report", [&] { TqnvPreviewPages().LoadFromFile(target, true); }},
            {"template", [&] {
                 TqnvReport report;
                 report.LoadFromFile(target, true);
             }},
        };
        for (const auto &r : readers) {
            SCOPED_TRACE(r.reader);
            const QString error = errorOf(r.read);
            EXPECT_TRUE(error.startsWith(QStringLiteral("EFOpenError: "))) << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("Not a regular file"))) << error.toStdString();
        }
        if (before >= 0) {
            EXPECT_LT(tarmin::test::bytesReadSoFar() - before, tarmin::test::kHostileReadLimitBytes);
        }
    }
}

// The road from a template: its script reads a memo's lines and a picture from a FIFO; each
// read raises the file error, which the script catches, and the report is prepared.
TEST_F(RunawayFiles, AReportScriptReadingAFifoGoesOn)
{
    TqnvReport report;
    tarmin::test::LoadXml(report, tarmin::test::BandPageXml(QStringLiteral(
        R"(<TqnvReportTitle Name="Title" Top="0" Height="40" Width="700">
             <TqnvMemoView Name="Memo1" Left="0" Top="0" Width="300" Height="20"/>
             <TqnvPictureView Name="Picture1" Left="0" Top="20" Width="20" Height="20"/>
           </TqnvReportTitle>)")));
    report.ScriptText()->setText(QStringLiteral("var Said: String;\r\n"
                                                "begin\r\n"
                                                "  try Memo1.Lines.LoadFromFile('%1'); except Said := Said + ExceptionClassName + ' '; end;\r\n"
                                                "  try Picture1.LoadFromFile('%1'); except Said := Said + ExceptionClassName; end;\r\n"
                                                "  Memo1.Text := Said;\r\n"
                                                "end.")
                                     .arg(targets_.first()));
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.PrepareReport(true)) << report.Errors().join('\n').toStdString();
    EXPECT_TRUE(tarmin::test::DumpLines(*report.PreviewPages()).join('\n').contains(QStringLiteral("\"EFOpenError EFOpenError\"")))
        << tarmin::test::DumpLines(*report.PreviewPages()).join('\n').toStdString();
}

} // namespace
