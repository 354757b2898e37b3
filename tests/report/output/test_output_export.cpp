// Export of prepared pages: the page background first, suppressed page headers and footers,
// objects left out of export and outside data bands, a stop by the filter, errors collected
// for the report, the transport closed every way; the dump filter against the dump.
#include "output_support.h"

#include "common/exception.h"
#include "report/base/messagepump.h"
#include "report/engine/pagedump.h"
#include "report/output/exportjob.h"
#include "report/output/outputinit.h"
#include "report/model/reportrunner.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "support/qtprint.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class RecordingTransport : public TqnvIOTransportFile {
public:
    RecordingTransport() : TqnvIOTransportFile(true) {}
    std::unique_ptr<TqnvCustomIOTransport> NewInstance() const override { return std::make_unique<RecordingTransport>(); }
    bool OpenFilter() override
    {
        ++opened;
        return opens;
    }
    void CloseFilter() override
    {
        ++closed;
        TqnvIOTransportFile::CloseFilter();
    }
    bool opens = true;
    int opened = 0;
    int closed = 0;
};

// Records "page name" for every object; stops or fails at an object when told to.
class RecordingFilter : public TqnvCustomExportFilter {
public:
    RecordingFilter() : TqnvCustomExportFilter(true)
    {
        ShowDialogOptions = 0;
        ShowProgress = false;
    }
    void StartPage(TqnvComponent *, int Index) override { page = Index + 1; }
    void FinishPage(TqnvComponent *, int) override { ++finished; }
    void ExportObject(TqnvComponent *Object) override
    {
        objects << QStringLiteral("%1 %2").arg(page).arg(Object->name());
        if (Object->name() == stopAt)
            Terminated = true;
        if (Object->name() == failAt)
            throw Exception(QStringLiteral("disk full"), QStringLiteral("EWriteError"));
    }
    void Finish() override { ++finishedExport; }
    QStringList objects;
    QString stopAt, failAt;
    int page = 0;
    int finished = 0;
    int finishedExport = 0;
};

class ExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        InitReportViews();
    }
    void SetUp() override
    {
        design.prepare(pages, 3);
        filter.SetIOTransport(&transport);
        report.EngineOptions()->NewSilentMode = simSilent;
        context.Report = &report;
    }
    NumberedPages design;
    TqnvPreviewPages pages;
    RecordingTransport transport;
    RecordingFilter filter;
    TqnvReport report;
    TqnvExportContext context;
    const ScopedMessagePump quiet{[] {}};
};

TEST_F(ExportTest, ObjectsInOrderWithHeadersAndFootersSuppressed)
{
    filter.SuppressPageHeadersFooters = true;
    ASSERT_TRUE(ExportPreparedPages(pages, filter, context));
    const QStringList expected{
        "1 _pagebackground", "1 PageHeader1", "1 Head", "1 MasterData1", "1 Body",
        "2 _pagebackground", "2 MasterData1", "2 Body",
        "3 _pagebackground", "3 MasterData1", "3 Body", "3 PageFooter1", "3 Foot"};
    EXPECT_EQ(filter.objects, expected);
    EXPECT_EQ(filter.finished, 3);
    EXPECT_EQ(filter.finishedExport, 1);
    EXPECT_EQ(transport.closed, 1);
    // The filter does not keep a transport it was given... it keeps its own, not the default.
    EXPECT_EQ(filter.IOTransport(), &transport);
}

TEST_F(ExportTest, VisibilityDataOnlyAndPageRange)
{
    design.bodyMemo->SetVisibility(vsPreview | vsPrint);
    TqnvPreviewPages hidden;
    design.prepare(hidden, 2);
    filter.PageNumbers = QStringLiteral("2");
    ASSERT_TRUE(ExportPreparedPages(hidden, filter, context));
    EXPECT_EQ(filter.objects, (QStringList{"2 _pagebackground", "2 PageHeader1", "2 Head", "2 MasterData1", "2 PageFooter1", "2 Foot"}));

    filter.objects.clear();
    filter.PageNumbers.clear();
    filter.DataOnly = true;
    ASSERT_TRUE(ExportPreparedPages(pages, filter, context));
    EXPECT_EQ(filter.objects, (QStringList{"1 Body", "2 Body", "3 Body"}));
}

// A range that names none of the report's pages exports nothing, not every page, and the
// report is told why.
TEST_F(ExportTest, RangeOfNoPageExportsNothing)
{
    for (const char *range : {"4-6", "9-7", "5-"}) {
        filter.PageNumbers = QLatin1String(range);
        report.ClearErrors();
        EXPECT_FALSE(ExportPreparedPages(pages, filter, context)) << range;
        EXPECT_TRUE(filter.objects.isEmpty()) << range;
        EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("Pages \"%1\" name no page of the report, which has 3 pages").arg(QLatin1String(range))});
    }
}

// Every exported page runs the one message pump once, after the page is finished; a report
// that runs thread safe keeps the window's messages out of its export.
TEST_F(ExportTest, PumpPerPageUnlessThreadSafe)
{
    QList<int> finishedAtPump;
    const ScopedMessagePump counting([&] { finishedAtPump << filter.finished; });
    ASSERT_TRUE(ExportPreparedPages(pages, filter, context));
    EXPECT_EQ(finishedAtPump, (QList<int>{1, 2, 3}));

    finishedAtPump.clear();
    report.EngineOptions()->EnableThreadSafe = true;
    ASSERT_TRUE(ExportPreparedPages(pages, filter, context));
    EXPECT_TRUE(finishedAtPump.isEmpty());
}

// A stop ends the export quietly with success; another error fails it, is listed for the
// report, and the page and the export still finish. The transport is closed both ways.
TEST_F(ExportTest, StopAndErrors)
{
    filter.stopAt = QStringLiteral("Body");
    EXPECT_TRUE(ExportPreparedPages(pages, filter, context));
    EXPECT_EQ(filter.objects.last(), QStringLiteral("1 Body"));
    EXPECT_FALSE(filter.Terminated);
    EXPECT_EQ(transport.closed, 1);
    EXPECT_TRUE(report.Errors().isEmpty());

    filter.objects.clear();
    filter.stopAt.clear();
    filter.failAt = QStringLiteral("MasterData1");
    EXPECT_FALSE(ExportPreparedPages(pages, filter, context));
    EXPECT_EQ(filter.objects.last(), QStringLiteral("1 MasterData1"));
    EXPECT_EQ(report.Errors(), QStringList{QStringLiteral("disk full")});
    EXPECT_EQ(filter.finished, 2);
    EXPECT_EQ(filter.finishedExport, 2);
    EXPECT_EQ(transport.closed, 2);

    transport.opens = false;
    filter.objects.clear();
    EXPECT_FALSE(ExportPreparedPages(pages, filter, context));
    EXPECT_TRUE(filter.objects.isEmpty());
    EXPECT_EQ(transport.closed, 3);
}

// The dump written through the export is the dump of the store.
TEST_F(ExportTest, DumpFilterWritesTheDump)
{
    QString expected;
    {
        QTextStream out(&expected);
        DumpPreparedPages(pages, out);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TqnvDumpExportFilter dump;
    dump.Stream = &buffer;
    ASSERT_TRUE(ExportPreparedPages(pages, dump, context));
    EXPECT_EQ(QString::fromUtf8(buffer.data()), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("p3 1 Foot TqnvMemoView")));
}

// A report's Print and Export reach the job and the export once they are installed.
TEST_F(ExportTest, ReportActionsThroughTheRunner)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("Pdf")));
    BackendScope scope(&backend);
    ReportRunner &runner = CurrentReportRunner();
    const ReportRunner saved = runner;
    runner.NewPages = [](TqnvReport &) { return std::make_shared<TqnvPreviewPages>(); };
    InstallPrinting();
    NumberedPages numbered;
    numbered.prepare(*report.PreviewPages(), 2);
    report.PrintOptions()->ShowDialog = false;
    report.PrintOptions()->PageNumbers = QStringLiteral("2");
    report.SetShowProgress(false);
    EXPECT_TRUE(report.Print());
    EXPECT_EQ(backend.Log(QStringLiteral("Pdf")).Calls.count(QStringLiteral("StartPage")), 1);
    EXPECT_TRUE(report.Export(filter));
    EXPECT_EQ(filter.objects.size(), 14);
    UninstallPrinting();
    EXPECT_FALSE(report.Print());
    runner = saved;
}

} // namespace
