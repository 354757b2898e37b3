// tarmin-report's writers on targets that are not regular files: a FIFO's reader gets what a
// regular file would have held and the FIFO stays a FIFO; a null device takes the output and
// stays a device; a full device, or a full standard output, fails the command with the system's
// reason. Nothing is left beside the target or in the temporary folder.
#include "output_support.h"

#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// Marks where the output path goes in a command's arguments. withTarget swaps it for the real
// target, and a row without it is treated as one that writes to standard output.
const QString kOut = QStringLiteral("OUT");
const QString kFull = QStringLiteral("No space left on device");

// Uses lstat, not stat, so a link put in the target's place would show as a link. A path that
// cannot be examined gives 0, which equals neither kind the tests expect, so a vanished target
// fails the comparison too.
mode_t kindOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// The list is taken by value, so a table row keeps its OUT and can be run again on another target.
// The anchors limit the swap to an argument that is exactly OUT; a path that merely contains those
// letters is left alone.
QStringList withTarget(QStringList args, const QString &target)
{
    args.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), target);
    return args;
}

// Keeps three places apart in one temporary directory: out_ for the special targets, temp_ for the
// commands' temporary files, and the directory itself for inputs and regular output files. That is
// what lets a plain listing of out_ or temp_ reveal a leftover.
class Targets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }

    void SetUp() override
    {
        temp_ = dir_.filePath(QStringLiteral("temp"));
        out_ = dir_.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(temp_));
        ASSERT_TRUE(QDir().mkpath(out_));
        // The document that the print and load rows read is built in this process, so they do not
        // depend on the prepare command.
        NumberedPages design;
        TqnvPreviewPages pages;
        design.prepare(pages, 3);
        qp3_ = dir_.filePath(QStringLiteral("three.qp3"));
        pages.SaveToFile(qp3_);
        options_.environment = QProcessEnvironment::systemEnvironment();
        // Qt takes its temporary folder from TMPDIR on Unix, so a file left there by the command
        // lands where entries(temp_) sees it.
        options_.environment.insert(QStringLiteral("TMPDIR"), temp_);
        options_.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    }

    ProcessResult run(const QStringList &args, const QString &target)
    {
        return runBuilt(QStringLiteral("tarmin-report"), withTarget(args, target), options_);
    }
    // FIFOs and device nodes are listed only with QDir::System, and dot-named temporaries only
    // with QDir::Hidden. Names come sorted, so "fifo" stands before "null".
    QStringList entries(const QString &dir) const { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    const QString templ_ = dataPath(QStringLiteral("report/prepare/e1.qv3"));
    const QString data_ = dataPath(QStringLiteral("report/prepare/e1.json"));
    const QString gif_ = dataPath(QStringLiteral("report/pictures/mark.gif"));
    const QString svg_ = dataPath(QStringLiteral("report/pictures/drawing.svg"));
    QTemporaryDir dir_;
    QString temp_;
    QString out_;
    QString qp3_;
    ProcessOptions options_;
};

TEST_F(Targets, AFifoGetsWhatAFileWouldAndStaysAFifo)
{
    const QString dump = dir_.filePath(QStringLiteral("dump.txt"));
    const QString fifo = QDir(out_).filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // An empty path means there is no node to test; the null device checks are then skipped and
    // the listing expects the FIFO alone.
    const QString null = makeDeviceNode(out_, DeviceNode::Null);
    const struct {
        const char *name;
        QStringList args;
        // The PDF writer stamps the time: the two documents are compared by their ends.
        bool pdf = false;
    } commands[] = {
        {"prepare --dump", {"prepare", templ_, "--data", data_, "--dump", kOut}},
        {"prepare --qp3", {"prepare", templ_, "--data", data_, "--dump", dump, "--qp3", kOut}},
        {"xml roundtrip", {"xml", "roundtrip", templ_, kOut}},
        {"svg render", {"svg", "render", svg_, "--png", kOut}},
        {"print --pdf", {"print", qp3_, "--pdf", kOut}, true},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        const QString file = dir_.filePath(QStringLiteral("file"));
        const ProcessResult plain = run(c.args, file);
        ASSERT_EQ(plain.code, 0) << plain.errText().toStdString();
        const QByteArray expected = readFileBytes(file);
        // Without this, a command that wrote nothing to either target would pass, since two empty
        // results are equal.
        ASSERT_FALSE(expected.isEmpty());

        // The reader is set up before the command starts, because opening a FIFO for writing
        // normally blocks until something has it open for reading.
        FifoReader reader(fifo);
        const ProcessResult piped = run(c.args, fifo);
        EXPECT_EQ(piped.code, 0) << piped.errText().toStdString();
        const QByteArray got = reader.take();
        if (c.pdf) {
            EXPECT_TRUE(got.startsWith("%PDF-")) << got.left(20).toStdString();
            EXPECT_TRUE(got.trimmed().endsWith("%%EOF"));
        } else {
            EXPECT_EQ(got, expected);
        }
        // A writer that finished by renaming a temporary file over its target would leave a
        // regular file here.
        EXPECT_EQ(kindOf(fifo), mode_t(S_IFIFO));

        if (!null.isEmpty()) {
            const ProcessResult nulled = run(c.args, null);
            EXPECT_EQ(nulled.code, 0) << nulled.errText().toStdString();
            EXPECT_EQ(kindOf(null), mode_t(S_IFCHR));
        }
        EXPECT_EQ(entries(out_), null.isEmpty() ? QStringList{"fifo"} : (QStringList{"fifo", "null"}));
        EXPECT_EQ(entries(temp_), QStringList{});
        // Removed so that the next row cannot take these bytes for its own output.
        QFile::remove(file);
    }
}

// A full device (one of the test's own where it can make one, so that the machine's is never
// at stake) as the named output, and a full standard output.
TEST_F(Targets, AFullDeviceFailsEveryWriterWithItsReason)
{
    QString full = makeDeviceNode(out_, DeviceNode::Full);
    if (full.isEmpty())
        full = QStringLiteral("/dev/full");
    // The dump goes to a regular file, so that in rows with two outputs only the one under test
    // meets the full device.
    const QString dump = dir_.filePath(QStringLiteral("dump.txt"));
    const struct {
        const char *name;
        QStringList args;
    } commands[] = {
        {"prepare --dump", {"prepare", templ_, "--data", data_, "--dump", kOut}},
        {"prepare --qp3", {"prepare", templ_, "--data", data_, "--dump", dump, "--qp3", kOut}},
        {"prepare --pdf", {"prepare", templ_, "--data", data_, "--dump", dump, "--pdf", kOut}},
        {"roundtrip", {"roundtrip", templ_, kOut}},
        {"xml roundtrip", {"xml", "roundtrip", templ_, kOut}},
        {"load --dump", {"load", qp3_, "--dump", kOut}},
        {"print --pdf", {"print", qp3_, "--pdf", kOut}},
        {"config-report --pdf", {"config-report", "--model", dataPath("report/config/basic.json"), "--pdf", kOut}},
        {"svg render", {"svg", "render", svg_, "--png", kOut}},
        {"picture decode", {"picture", "decode", gif_, "--png", kOut}},
        {"draw", {"draw", templ_, "--png", kOut}},
        {"gif resave", {"gif", "resave", gif_, kOut}},
        // Standard output.
        {"dump", {"dump", templ_}},
        {"xml attrs", {"xml", "attrs", templ_}},
        {"gif raw", {"gif", "raw", gif_}},
        {"picture info", {"picture", "info", gif_}},
        {"help", {"help"}},
    };
    for (const auto &c : commands) {
        SCOPED_TRACE(c.name);
        const bool toStandardOutput = !c.args.contains(kOut);
        // options_ outlives the round, so a row with a named output has to set this back to empty.
        // In a standard output row the target passed to run goes unused, as there is no OUT to
        // replace.
        options_.standardOutputFile = toStandardOutput ? QStringLiteral("/dev/full") : QString();
        const ProcessResult r = run(c.args, full);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.errText().contains(kFull)) << r.errText().toStdString();
        // Catches a writer that deletes or replaces its target when the write fails.
        EXPECT_EQ(kindOf(full), mode_t(S_IFCHR));
        EXPECT_EQ(entries(temp_), QStringList{});
    }
    // One check after the loop is enough for leftovers that stay, as out_ is not emptied between
    // rows. With the fallback /dev/full the test made no node, so out_ must be empty.
    EXPECT_EQ(entries(out_), full.startsWith(out_) ? QStringList{"full"} : QStringList{});
}

} // namespace
