// Every writer of the program on a disk that fills up at a chosen byte: the old file stays byte
// for byte and the reason reaches the caller. On a disk with room the same writer replaces the
// file and keeps its mode.
#include "common/saves_support.h"
#include "app/core/blockfiles.h"
#include "app/core/devicelogs.h"
#include "app/core/projectfile.h"
#include "app/report/configreport.h"
#include "common/exception.h"
#include "common/inifile.h"
#include "common/savefile.h"
#include "common/stringlist.h"
#include "report/base/messagepump.h"
#include "report/base/widestrings.h"
#include "report/model/report.h"
#include "report/output/output_support.h"
#include "report/output/exportjob.h"
#include "report/output/printjob.h"
#include "report/output/transport.h"
#include "script/vp_xml.h"
#include "support/fakes.h"
#include "support/fullbuffer.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// Also serves as the proof of a refused or failed save: the tests compare the target with it byte
// for byte.
const QByteArray kOld = "old contents";
// Differs from the 0644 that a new file gets under the common umask 022, so a replacement that
// lost the old mode is noticed.
constexpr mode_t kOldMode = 0640;
// The disk fills at once, and after a first block of the file.
constexpr qint64 kCuts[] = {0, 100};
// The system's text for ENOSPC. It is looked for inside the message, since writers put words of
// their own around it.
const QString kFull = QStringLiteral("No space left on device");

// Common result for writers that raise, that return a bool and that fill in an error text, so one
// loop can judge them all.
struct Outcome {
    bool saved = false;
    // The message the user sees; empty for writers whose callers show a message of their own.
    QString message;
};

// Runs a writer that raises on failure.
Outcome raising(const std::function<void()> &write)
{
    // An Exception thrown while the content is being built counts as a failed write as well. That
    // is why the tests look at the reason and also run the same writer once with room on the disk.
    try {
        write();
        return {true, {}};
    } catch (const Exception &e) {
        return {false, e.message()};
    }
}

// Built on first use, which comes after SetUpTestSuite has initialised the report code, and then
// shared by the tests that prepare pages.
NumberedPages &design()
{
    static NumberedPages d;
    return d;
}

void preparedPages(TqnvPreviewPages &pages) { design().prepare(pages, 3); }

// Prints pages the caller has prepared, so that the test with the unreadable page file can pass in
// its own. The backend, the pump and the message recorder are locals and last for this one print.
Outcome printPagesToFile(TqnvPreviewPages &pages, const QString &path)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
    BackendScope scope(&backend);
    TqnvPrintOptions options;
    options.PrnOutFileName = path;
    options.ShowDialog = false;
    TqnvPrintContext context;
    context.Progress = [](int) {};
    const ScopedMessagePump quiet([] {});
    RecordingMessages messages;
    const bool printed = PrintPreparedPages(pages, options, context);
    // The reason is the last message recorded during the print. The list may be empty, as
    // constLast must not be called on an empty one.
    return {printed, messages.shown.isEmpty() ? QString() : messages.shown.constLast().text};
}

Outcome printToFile(const QString &path)
{
    TqnvPreviewPages pages;
    preparedPages(pages);
    return printPagesToFile(pages, path);
}

// The dump of the pages exported through a file transport, as the preview's exports write
// their files; FailAt names an object at which the export fails.
class FailingDump : public TqnvDumpExportFilter {
public:
    void ExportObject(TqnvComponent *Object) override
    {
        // The object passes through the base filter before its name is compared, so the export
        // breaks off with part of its work already done.
        TqnvDumpExportFilter::ExportObject(Object);
        if (Object->name() == failAt)
            throw Exception(QStringLiteral("the export broke off"));
    }
    QString failAt;
};

// Success comes from ExportPreparedPages, the reason from the errors gathered in the report. With
// failAt left out, the same function serves as the export that should end well.
Outcome exportDump(TqnvPreviewPages &pages, const QString &path, const QString &failAt = QString())
{
    TqnvIOTransportFile transport(true);
    FailingDump dump;
    dump.failAt = failAt;
    dump.SetIOTransport(&transport);
    dump.SetFileName(path);
    // This report is not the source of the pages; it goes into the context, and its error list is
    // read afterwards.
    TqnvReport report;
    report.EngineOptions()->NewSilentMode = simSilent;
    TqnvExportContext context;
    context.Report = &report;
    const ScopedMessagePump quiet([] {});
    const bool exported = ExportPreparedPages(pages, dump, context);
    return {exported, report.Errors().join(QLatin1Char('\n'))};
}

// The tests list the folder after a write and expect exactly fileName there, so it must be the
// name the writer really uses, even if the writer picks that name itself.
struct Writer {
    const char *name;
    // The file it writes in the folder, and the write itself.
    QString fileName;
    std::function<Outcome(const QString &path)> write;
    // The writer says why itself (the others return false to a caller with its own message).
    bool says = true;
};

// The parameter file's writer takes only the folder from path and is not given a name, so its row
// computes fileName from the generation of an equal ParamFile.
std::vector<Writer> writers()
{
    // Longer than the later cut at 100 bytes, so in the rows that write it the disk fills inside
    // the content and not just past its end.
    const QString long300(300, QLatin1Char('w'));
    return {
        {"string list", "list.txt",
         [=](const QString &path) {
             // The outer lambda copies long300 because it is called after writers() has returned.
             // The inner one may capture by reference, since raising runs it before returning.
             return raising([&] {
                 StringList list;
                 list.setText(long300);
                 list.saveToFile(path);
             });
         }},
        {"settings file", "settings.ini",
         [=](const QString &path) { return Outcome{IniFile(path).writeString("Section", "Key", long300), {}}; }, false},
        {"project", "project.kv5",
         [](const QString &path) {
             // This writer returns false and fills in the message instead of raising, so the
             // Outcome is put together by hand.
             Outcome o;
             o.saved = saveProjectFile(path, ProjectData{}, &o.message);
             return o;
         }},
        {"device log", "device.log",
         [=](const QString &path) { return Outcome{writeLogFile(path, QByteArray(16, 'c'), long300.toLatin1()), {}}; }, false},
        {"parameter file", paramFileName(ParamFile().generation()),
         [](const QString &path) { return Outcome{writeParamFile(QFileInfo(path).path(), ParamFile()), {}}; }, false},
        {"template", "template.qv3",
         [](const QString &path) {
             // The template is loaded from a sample first, so what is saved is a real report and
             // not an empty one.
             return raising([&] {
                 TqnvReport report;
                 report.LoadFromFile(dataPath(QStringLiteral("report/prepare/e1.qv3")));
                 report.SaveToFile(path);
             });
         }},
        {"prepared report", "pages.qp3",
         [](const QString &path) {
             return raising([&] {
                 TqnvPreviewPages pages;
                 preparedPages(pages);
                 pages.SaveToFile(path);
             });
         }},
        {"wide strings", "wide.txt",
         [=](const QString &path) {
             return raising([&] {
                 TqnvWideStrings lines;
                 lines.Add(long300);
                 lines.SaveToFile(path);
             });
         }},
        {"script XML", "script.xml",
         [=](const QString &path) {
             return raising([&] {
                 script::TvpXMLDocument doc;
                 doc.Root()->SetName(QStringLiteral("root"));
                 doc.Root()->SetText(long300);
                 doc.SaveToFile(path);
             });
         }},
        {"report PDF", "report.pdf",
         [](const QString &path) {
             TqnvPreviewPages pages;
             preparedPages(pages);
             Outcome o;
             o.saved = WritePreparedPagesPdf(pages, path, o.message);
             return o;
         }},
        {"print to file", "printed.pdf", printToFile},
        {"file transport", "exported.qp3",
         [](const QString &path) {
             // As the preview's Save and the exports write their files.
             return raising([&] {
                 TqnvPreviewPages pages;
                 preparedPages(pages);
                 // The pages are first written to memory, and only the finished bytes go through
                 // the transport.
                 QByteArray bytes;
                 {
                     QBuffer buffer(&bytes);
                     buffer.open(QIODevice::WriteOnly);
                     pages.SaveToStream(buffer);
                 }
                 TqnvIOTransportFile transport(true);
                 transport.FilterAccess = faWrite;
                 // The transport takes folder and name apart, so path is split and the stream is
                 // then asked for by name alone.
                 transport.BasePath = QFileInfo(path).path();
                 transport.FileName = QFileInfo(path).fileName();
                 QIODevice *stream = transport.GetStream(transport.FileName);
                 stream->write(bytes);
                 // The count returned by write is not looked at, so a full disk has to surface as
                 // an Exception for this row to count as failed.
                 transport.FreeStream(stream, transport.FileName);
             });
         }},
    };
}

class Writers : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each test.
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }
    // Returns void because ASSERT macros need that; a failed ASSERT leaves only this helper, not
    // the calling test.
    void writeOld(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
        f.close();
        // The mode is set explicitly after writing, so it does not depend on the umask of the
        // process.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), kOldMode), 0);
    }
    // A fixture object is made for each test, so each test has its own folder, removed with the
    // object. The folder listings rely on this.
    QTemporaryDir dir_;
};

// Each writer runs once for each cut and then once more with room, on the old file that the failed
// saves should have left in place.
TEST_F(Writers, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    for (const Writer &w : writers()) {
        const QString path = dir_.filePath(w.fileName);
        for (const qint64 cut : kCuts) {
            SCOPED_TRACE(testing::Message() << w.name << " cut at " << cut);
            writeOld(path);
            Outcome o;
            {
                // The full disk ends with this block, before the checks below and before the later
                // run that must succeed.
                const ScopedDiskFull full(cut);
                o = w.write(path);
            }
            EXPECT_FALSE(o.saved);
            EXPECT_EQ(contents(path), kOld);
            if (w.says) {
                EXPECT_TRUE(o.message.contains(kFull)) << o.message.toStdString();
            }
            // Hidden files are listed too, so a partly written file left beside the target would
            // show.
            EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{w.fileName});
        }
        SCOPED_TRACE(w.name);
        const Outcome o = w.write(path);
        EXPECT_TRUE(o.saved) << o.message.toStdString();
        EXPECT_NE(contents(path), kOld);
        // Meaningful only because the target still exists here with the mode set by the last
        // writeOld.
        EXPECT_EQ(modeOf(path), kOldMode);
        // The next writer's listing must hold its own file and nothing else.
        QFile::remove(path);
    }
}

// Prepared pages whose page file gives nothing back, as a disk gone bad would: the third page
// lies there. Every writer of the pages then fails with the file's reason and the old file
// stays; none writes the pages it still has without the lost one.
TEST_F(Writers, APageTheFileCannotGiveBackWritesNothing)
{
    // Prepares five pages over a page file held in a FullBuffer, then makes that buffer fail its
    // reads.
    const auto lost = [](TqnvPreviewPages &pages) {
        FullBuffer *disk = nullptr;
        TqnvPageCache &cache = pages.PageCache();
        cache.UseFileCache = true;
        // With no memory allowed to the cache, pages should go to the page file; the ASSERT on
        // Loaded below checks this for the third page.
        cache.MaxMemSize = 0;
        cache.PageFile().SetOpener([&disk](const QString &, QString &FileName, QString &) {
            auto device = std::make_unique<FullBuffer>();
            device->open(QIODevice::ReadWrite);
            // Ownership leaves with the return, so a plain pointer is kept for switching on the
            // failure later.
            disk = device.get();
            // This name comes back in the message the test expects.
            FileName = QStringLiteral("/bad/qv0001");
            return device;
        });
        design().prepare(pages, 5);
        ASSERT_TRUE(disk);
        // Items counts from 0, so this is the third page. If it were still loaded, a writer could
        // take it from memory and the test would show nothing.
        ASSERT_FALSE(pages.Root()->FindItem(QStringLiteral("previewpages"))->Items(2)->Loaded());
        // Switched on only after prepare, so the pages are made and stored on a working device.
        disk->FailReads(true);
    };
    // Unlike the rows of writers(), these take pages that are already prepared, since the damage
    // has to be done between preparing and writing.
    const struct {
        const char *name;
        QString fileName;
        std::function<Outcome(TqnvPreviewPages &, const QString &)> write;
    } writers[] = {
        {"report PDF", "report.pdf",
         [](TqnvPreviewPages &pages, const QString &path) {
             Outcome o;
             o.saved = WritePreparedPagesPdf(pages, path, o.message);
             return o;
         }},
        {"print to file", "printed.pdf", printPagesToFile},
        {"export", "exported.dump", [](TqnvPreviewPages &pages, const QString &path) { return exportDump(pages, path); }},
        {"prepared report", "pages.qp3",
         [](TqnvPreviewPages &pages, const QString &path) { return raising([&] { pages.SaveToFile(path); }); }},
    };
    for (const auto &w : writers) {
        SCOPED_TRACE(w.name);
        const QString path = dir_.filePath(w.fileName);
        writeOld(path);
        // Fresh pages for each writer, because the failing buffer belongs to the pages it was set
        // up for.
        TqnvPreviewPages pages;
        lost(pages);
        const Outcome o = w.write(pages, path);
        EXPECT_FALSE(o.saved);
        EXPECT_TRUE(o.message.contains(QStringLiteral("Cannot read the page file \"/bad/qv0001\": Input/output error")))
            << o.message.toStdString();
        EXPECT_EQ(contents(path), kOld);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{w.fileName});
        QFile::remove(path);
    }
}

// An export that fails midway leaves the file that was there; one that ends well replaces it.
TEST_F(Writers, AFailedExportKeepsTheOldFile)
{
    const QString path = dir_.filePath(QStringLiteral("exported.dump"));
    writeOld(path);
    TqnvPreviewPages pages;
    preparedPages(pages);
    // The export stops at the object named "Body", after the target has been given its old
    // contents.
    const Outcome failed = exportDump(pages, path, QStringLiteral("Body"));
    EXPECT_FALSE(failed.saved);
    EXPECT_EQ(failed.message, QStringLiteral("the export broke off"));
    EXPECT_EQ(contents(path), kOld);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("exported.dump")});
    // The same pages are exported again, so the broken export must also have left them usable.
    EXPECT_TRUE(exportDump(pages, path).saved);
    // The old contents do not hold this text, so finding it shows that the file was replaced.
    EXPECT_TRUE(contents(path).contains("\"Body 3\""));
}

// A new file gets what the umask leaves, as any other program's would; a file the user
// protected is refused, and nothing is written beside it.
TEST_F(Writers, NewFilesTakeTheUmaskAndProtectedFilesAreRefused)
{
    // QTemporaryDir makes a folder for its owner alone. Opened to everyone, it lets the user
    // nobody create files there, so a refusal comes from the file's own mode.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        const QString path = dir_.filePath(w.fileName);
        // The umask belongs to the whole process, so it is put back right after the write. A new
        // file then gets 0666 without 022, which is 0644.
        const mode_t mask = ::umask(022);
        const Outcome fresh = w.write(path);
        ::umask(mask);
        EXPECT_TRUE(fresh.saved) << fresh.message.toStdString();
        EXPECT_EQ(modeOf(path), mode_t(0644));

        writeOld(path);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        // Starts as saved, so the check below fails if the write never sets it.
        Outcome refused{true, {}};
        // Root is not held back by a file's mode bits, so the write has to run as another user.
        if (!asNobody([&] { refused = w.write(path); }))
            GTEST_SKIP() << "cannot take the user nobody";
        EXPECT_FALSE(refused.saved);
        EXPECT_EQ(contents(path), kOld);
        if (w.says) {
            EXPECT_TRUE(refused.message.contains(QStringLiteral("is not writable"))) << refused.message.toStdString();
        }
        // The folder is writable to that user, so a file made beside the target before the refusal
        // would be listed here.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{w.fileName});
        QFile::remove(path);
    }
}

} // namespace
