// Printing to real print queues through the test program's own CUPS server: the queue's
// papers, trays and duplex as the printer list shows them, the options each job reaches the
// queue with (a page's tray, paper, sides, copies), the pages and their order in the PDF the
// queue received, print to file, and a queue that refuses the job or is gone.
#include "output_support.h"

#include "common/messages.h"
#include "report/base/messagepump.h"
#include "report/output/printers/cupsprinters.h"
#include "report/output/printjob.h"
#include "support/privatecups.h"
#include "support/process.h"
#include "support/qtprint.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class MessageLog : public MessageService {
public:
    MessageLog() : previous_(setMessageService(this)) {}
    ~MessageLog() override { setMessageService(previous_); }
    MsgResult show(const Message &m) override
    {
        texts << m.text;
        return MsgResult::Ok;
    }
    QStringList texts;

private:
    MessageService *previous_;
};

class CupsQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }
    void SetUp() override
    {
        server_ = PrivateCups::Get();
        if (!server_)
            GTEST_SKIP() << "no private print server: " << PrivateCups::Reason().toStdString();
        scope_ = std::make_unique<BackendScope>(&backend_);
    }
    void TearDown() override { scope_.reset(); }

    // Prints on a queue; the messages shown go to Messages.
    bool print(TqnvPreviewPages &pages, TqnvPrintOptions &options, const char *queue = PrivateCups::kTraysQueue)
    {
        options.ShowDialog = false;
        options.Printer = QLatin1String(queue);
        TqnvPrintContext context;
        context.Progress = [](int) {};
        const ScopedMessagePump quiet([] {});
        return PrintPreparedPages(pages, options, context);
    }
    // The selected printer's properties dialog, answered by a hook.
    static void chooseInProperties(TqnvPropertiesDialogHook hook)
    {
        SetPropertiesDialogHook(hook);
        GlobalPrinters().ReadPrinter()->PropertiesDlg();
        SetPropertiesDialogHook(nullptr);
    }
    // The jobs a print that must succeed sent to the queue.
    QList<int> printedJobs(TqnvPreviewPages &pages, TqnvPrintOptions &options)
    {
        const int before = server_->LastJob();
        EXPECT_TRUE(print(pages, options)) << messages_.texts.join(QLatin1Char('\n'));
        return server_->JobsAfter(before);
    }
    QStringList attribute(const QList<int> &jobs, const QByteArray &name) const
    {
        QStringList values;
        for (const int job : jobs)
            values << server_->JobAttributes(job).value(name);
        return values;
    }

    PrivateCups *server_ = nullptr;
    TqnvCupsPrinterBackend backend_;
    std::unique_ptr<BackendScope> scope_;
    MessageLog messages_;
};

TEST_F(CupsQueueTest, ListsTheQueuesWithTheirPapersTraysAndDuplex)
{
    TqnvPrinters &printers = GlobalPrinters();
    EXPECT_TRUE(printers.HasPhysicalPrinters());
    EXPECT_EQ(printers.Printers(), (QStringList{QLatin1String(PrivateCups::kPostScriptQueue), QLatin1String(PrivateCups::kSpareQueue),
                                                QLatin1String(PrivateCups::kTraysQueue)}));
    ASSERT_EQ(printers.PrinterIndex(), printers.IndexOf(QLatin1String(PrivateCups::kTraysQueue)));
    TqnvCustomPrinter *p = printers.ReadPrinter();
    ASSERT_TRUE(p->Initialized());
    QList<int> papers;
    for (const TqnvNumberedName &paper : p->Papers())
        papers << paper.Number;
    EXPECT_EQ(papers, (QList<int>{256, 9, 1}));
    EXPECT_EQ(p->DefPaper(), 9);
    EXPECT_EQ(p->PaperNameToNumber(QStringLiteral("A4")), 9);
    QStringList bins;
    for (const TqnvNumberedName &bin : p->Bins())
        bins << QStringLiteral("%1 %2").arg(bin.Number).arg(bin.Name);
    // The trays carry the names the queue's driver gives them, not the server's keywords.
    EXPECT_EQ(bins, (QStringList{QStringLiteral("7 Default"), QStringLiteral("1 Tray 1"), QStringLiteral("2 Tray 2"),
                                 QStringLiteral("4 Manual Feed")}));
    EXPECT_EQ(p->Where(), QLatin1String(PrivateCups::kLocation));
    EXPECT_EQ(p->DefDuplex(), 1);
    EXPECT_FALSE(p->IsDuplexActive());
    // The queue's unprintable edges (18 points) in whole millimetres, rounded outwards, on A4
    // at 600 dpi.
    EXPECT_EQ(p->DPI(), QPoint(600, 600));
    EXPECT_EQ(p->PaperWidth(), 210);
    EXPECT_EQ(p->PaperHeight(), 297);
    EXPECT_EQ(p->LeftMargin(), 7);
    EXPECT_EQ(p->TopMargin(), 7);
    EXPECT_EQ(p->RightMargin(), 7);
    EXPECT_EQ(p->BottomMargin(), 7);
}

// The first page takes its tray and the pages after it the other pages' tray: one job each,
// with the tray, paper and sides; the queue receives the pages in order (and the blank back
// that ends a two-sided document of odd length).
TEST_F(CupsQueueTest, PagesReachTheirTraysWithPaperAndSides)
{
    NumberedPages design;
    design.page->SetBin(1);
    design.page->SetBinOtherPages(2);
    design.page->SetDuplex(int(dmVertical));
    TqnvPreviewPages pages;
    design.prepare(pages, 3);
    TqnvPrintOptions options;
    const QList<int> jobs = printedJobs(pages, options);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(attribute(jobs, "media-col"),
              (QStringList{QStringLiteral("{media-size={x-dimension=21000 y-dimension=29700} media-source=top}"),
                           QStringLiteral("{media-size={x-dimension=21000 y-dimension=29700} media-source=bottom}")}));
    EXPECT_EQ(attribute(jobs, "sides"), (QStringList{QStringLiteral("two-sided-long-edge"), QStringLiteral("two-sided-long-edge")}));
    EXPECT_EQ(PdfFooters(server_->JobDocument(jobs[0])), (QList<int>{1}));
    EXPECT_EQ(PdfFooters(server_->JobDocument(jobs[1])), (QList<int>{2, 3, 0}));
    EXPECT_EQ(server_->WaitForJob(jobs[0]), QStringLiteral("completed"));
    EXPECT_EQ(server_->WaitForJob(jobs[1]), QStringLiteral("completed"));
    EXPECT_TRUE(messages_.texts.isEmpty());
}

// Where the first word of a PDF's first page starts, in points.
QPointF firstWord(const QString &pdf)
{
    const ProcessResult r = runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"")).match(r.outText());
    return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
}

// A page lands on the queue's paper where it lands in a PDF of its own, unprintable edges
// or not.
TEST_F(CupsQueueTest, PageLandsWhereItsPdfPutsIt)
{
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 1);
    TqnvPrintOptions options;
    const QList<int> jobs = printedJobs(pages, options);
    ASSERT_EQ(jobs.size(), 1);
    QTemporaryDir dir;
    TqnvRecordingPrinterBackend pdf(dir.path());
    pdf.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
    BackendScope scope(&pdf);
    TqnvPrintOptions own;
    own.PrnOutFileName = dir.filePath(QStringLiteral("own.pdf"));
    ASSERT_TRUE(print(pages, own, "PDF"));
    const QPointF queued = firstWord(server_->JobDocument(jobs[0]));
    const QPointF alone = firstWord(own.PrnOutFileName);
    ASSERT_GT(alone.x(), 0);
    // Within one device pixel (600 dpi): positions are whole pixels from the printable corner.
    constexpr double kPixelPt = 72.0 / 600;
    EXPECT_NEAR(queued.x(), alone.x(), kPixelPt + 0.01);
    EXPECT_NEAR(queued.y(), alone.y(), kPixelPt + 0.01);
}

// Letter pages with uncollated copies: one job that asks the queue for the copies, on Letter
// from the automatic tray, one-sided, pages in reverse order.
TEST_F(CupsQueueTest, PaperCopiesAndOrderReachTheJob)
{
    NumberedPages design;
    design.page->SetPaperSize(1);
    TqnvPreviewPages pages;
    design.prepare(pages, 3, QSizeF(215.9, 279.4));
    TqnvPrintOptions options;
    options.Copies = 2;
    options.Collate = false;
    options.Reverse = true;
    options.Duplex = dmSimplex;
    const QList<int> jobs = printedJobs(pages, options);
    ASSERT_EQ(jobs.size(), 1);
    const QMap<QByteArray, QString> job = server_->JobAttributes(jobs[0]);
    EXPECT_EQ(job.value("media-col"), QStringLiteral("{media-size={x-dimension=21590 y-dimension=27940}}"));
    EXPECT_EQ(job.value("copies"), QStringLiteral("2"));
    EXPECT_EQ(job.value("sides"), QStringLiteral("one-sided"));
    EXPECT_EQ(job.value("document-format"), QStringLiteral("application/pdf"));
    EXPECT_EQ(PdfFooters(server_->JobDocument(jobs[0])), (QList<int>{3, 2, 1}));
}

// What the queue offers in its properties, and the tray and sides chosen there for the pages
// that leave the tray to the printer.
TqnvPropertiesRequest offered;
int chooseBottomShortEdge(const TqnvPropertiesRequest &Request, TqnvDeviceMode &Mode)
{
    offered = Request;
    Mode.DefaultSource = 2;
    Mode.Duplex = 3;
    return 1;
}

TEST_F(CupsQueueTest, PropertiesChoicesReachTheJob)
{
    chooseInProperties(&chooseBottomShortEdge);
    EXPECT_EQ(offered.PrinterName, QLatin1String(PrivateCups::kTraysQueue));
    EXPECT_EQ(offered.Bins.size(), 3);
    EXPECT_EQ(offered.Papers.size(), 2);
    EXPECT_TRUE(offered.CanDuplex);
    EXPECT_TRUE(offered.MultipleCopies);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 2);
    TqnvPrintOptions options;
    const QList<int> jobs = printedJobs(pages, options);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_TRUE(server_->JobAttributes(jobs[0]).value("media-col").contains(QStringLiteral("media-source=bottom")));
    EXPECT_EQ(server_->JobAttributes(jobs[0]).value("sides"), QStringLiteral("two-sided-short-edge"));
    EXPECT_EQ(PdfFooters(server_->JobDocument(jobs[0])), (QList<int>{1, 2}));
}

TEST_F(CupsQueueTest, PrintToFileWritesTheWholeDocumentAndNoJob)
{
    NumberedPages design;
    design.page->SetBin(1);
    design.page->SetBinOtherPages(2);
    TqnvPreviewPages pages;
    design.prepare(pages, 3);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.prn"));
    const int before = server_->LastJob();
    TqnvPrintOptions options;
    options.PrnOutFileName = out;
    ASSERT_TRUE(print(pages, options)) << messages_.texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(server_->JobsAfter(before).isEmpty());
    EXPECT_EQ(PdfFooters(out), (QList<int>{1, 2, 3}));
}

// A tray the queue does not have leaves the tray to the printer; a paper it does not have goes
// as its size, which the queue takes as a custom paper.
TEST_F(CupsQueueTest, TrayOrPaperTheQueueLacks)
{
    NumberedPages design;
    design.page->SetBin(14);
    design.page->SetBinOtherPages(14);
    design.page->SetPaperSize(11);
    TqnvPreviewPages pages;
    design.prepare(pages, 2, QSizeF(148, 210));
    TqnvPrintOptions options;
    const QList<int> jobs = printedJobs(pages, options);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(server_->JobAttributes(jobs[0]).value("media-col"), QStringLiteral("{media-size={x-dimension=14800 y-dimension=21000}}"));
    EXPECT_EQ(PdfFooters(server_->JobDocument(jobs[0])), (QList<int>{1, 2}));
}

// A landscape page goes on the paper the queue lists (portrait), the page itself turned.
TEST_F(CupsQueueTest, LandscapePageOnTheListedPaper)
{
    NumberedPages design;
    design.page->SetOrientation(poLandscape);
    TqnvPreviewPages pages;
    design.prepare(pages, 1, QSizeF(297, 210));
    TqnvPrintOptions options;
    const QList<int> jobs = printedJobs(pages, options);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(server_->JobAttributes(jobs[0]).value("media-col"), QStringLiteral("{media-size={x-dimension=21000 y-dimension=29700}}"));
    const ProcessResult info = runProcess(QStringLiteral("pdfinfo"), {server_->JobDocument(jobs[0])});
    EXPECT_TRUE(info.outText().contains(QStringLiteral("842 x 595"))) << info.outText();
    EXPECT_EQ(PdfFooters(server_->JobDocument(jobs[0])), (QList<int>{1}));
}

// The command line prints a prepared report on a queue and ends well; a queue it does not
// know is an error.
TEST_F(CupsQueueTest, CommandLinePrintsOnTheQueue)
{
    NumberedPages design;
    design.page->SetBin(2);
    design.page->SetBinOtherPages(2);
    TqnvPreviewPages pages;
    design.prepare(pages, 2);
    QTemporaryDir dir;
    const QString qp3 = dir.filePath(QStringLiteral("two.qp3"));
    pages.SaveToFile(qp3);
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.remove(QStringLiteral("TARMIN_TEST_PRINTERS"));
    const int before = server_->LastJob();
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"),
                                     {QStringLiteral("print"), qp3, QStringLiteral("--printer"), QLatin1String(PrivateCups::kTraysQueue),
                                      QStringLiteral("--duplex"), QStringLiteral("horizontal")},
                                     options);
    ASSERT_EQ(r.code, 0) << r.errText();
    const QList<int> jobs = server_->JobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(server_->JobAttributes(jobs[0]).value("job-name"), QStringLiteral("two"));
    EXPECT_TRUE(server_->JobAttributes(jobs[0]).value("media-col").contains(QStringLiteral("media-source=bottom")));
    EXPECT_EQ(server_->JobAttributes(jobs[0]).value("sides"), QStringLiteral("two-sided-short-edge"));
    EXPECT_EQ(PdfFooters(server_->JobDocument(jobs[0])), (QList<int>{1, 2}));
    const ProcessResult unknown = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--printer"), QStringLiteral("Nowhere")}, options);
    EXPECT_EQ(unknown.code, 1);
    EXPECT_TRUE(unknown.errText().contains(QStringLiteral("no printer named Nowhere"))) << unknown.errText();
}

// Print to file in the format chosen in the printer's properties: PostScript with every page.
int choosePostScript(const TqnvPropertiesRequest &Request, TqnvDeviceMode &Mode)
{
    if (!Request.FileFormats.contains(ffPostScript))
        return 0;
    Mode.FileFormat = ffPostScript;
    return 1;
}

TEST_F(CupsQueueTest, PrintToFileAsPostScript)
{
    chooseInProperties(&choosePostScript);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 3);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.prn"));
    TqnvPrintOptions options;
    options.PrnOutFileName = out;
    ASSERT_TRUE(print(pages, options)) << messages_.texts.join(QLatin1Char('\n'));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ps = file.readAll();
    EXPECT_TRUE(ps.startsWith("%!PS")) << ps.left(20).toStdString();
    EXPECT_EQ(ps.count("\n%%Page: "), 3);
    EXPECT_TRUE(ps.trimmed().endsWith("%%EOF"));
}

// Raw bytes (dot-matrix output) reach the queue as they are.
TEST_F(CupsQueueTest, RawBytesReachTheQueueUnchanged)
{
    TqnvCustomPrinter *p = GlobalPrinters().ReadPrinter();
    const int before = server_->LastJob();
    const QByteArray bytes("\x1b@Raw line\r\n\x0c");
    p->SetTitle(QStringLiteral("raw"));
    ASSERT_TRUE(p->BeginRAWDoc());
    ASSERT_TRUE(p->WriteRAWDoc(bytes));
    ASSERT_TRUE(p->EndRAWDoc());
    const QList<int> jobs = server_->JobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(server_->JobAttributes(jobs[0]).value("document-format"), QStringLiteral("application/vnd.cups-raw"));
    QFile kept(server_->JobDocument(jobs[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
}

// A queue that reads PostScript only receives its jobs as PostScript, and a print to file
// through it writes PostScript unless the user chose otherwise.
TEST_F(CupsQueueTest, PostScriptQueueGetsPostScript)
{
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 2);
    TqnvPrintOptions options;
    const int before = server_->LastJob();
    ASSERT_TRUE(print(pages, options, PrivateCups::kPostScriptQueue)) << messages_.texts.join(QLatin1Char('\n'));
    const QList<int> jobs = server_->JobsAfter(before);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(server_->JobAttributes(jobs[0]).value("document-format"), QStringLiteral("application/postscript"));
    QFile kept(server_->JobDocument(jobs[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray ps = kept.readAll();
    EXPECT_TRUE(ps.startsWith("%!PS"));
    EXPECT_EQ(ps.count("\n%%Page: "), 2);
    EXPECT_EQ(server_->WaitForJob(jobs[0]), QStringLiteral("completed"));

    QTemporaryDir dir;
    TqnvPrintOptions toFile;
    toFile.PrnOutFileName = dir.filePath(QStringLiteral("report.prn"));
    ASSERT_TRUE(print(pages, toFile, PrivateCups::kPostScriptQueue));
    QFile written(toFile.PrnOutFileName);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("%!PS"));
}

// A queue that refuses jobs, and one removed after the printers were listed: the user is told
// why, the job reports failure, nothing reaches a queue, and the next job prints.
TEST_F(CupsQueueTest, RefusedOrVanishedQueueIsReported)
{
    NumberedPages design;
    design.page->SetBin(1);
    design.page->SetBinOtherPages(2);
    TqnvPreviewPages pages;
    design.prepare(pages, 3);
    GlobalPrinters().WritePrinterIndex(GlobalPrinters().IndexOf(QLatin1String(PrivateCups::kSpareQueue)));
    struct Case {
        const char *name;
        const char *queue;
        std::function<bool()> breakQueue;
        std::function<bool()> mend;
        QString message;
    };
    const Case cases[] = {
        {"refusing", PrivateCups::kTraysQueue, [&] { return server_->SetAccepting(PrivateCups::kTraysQueue, false); },
         [&] { return server_->SetAccepting(PrivateCups::kTraysQueue, true); },
         QStringLiteral("The printer \"TarminTrays\" refused the document: ")},
        {"removed", PrivateCups::kSpareQueue, [&] { return server_->RemoveQueue(PrivateCups::kSpareQueue); },
         [&] { return server_->RestoreQueue(PrivateCups::kSpareQueue); },
         QStringLiteral("The printer \"TarminSpare\" is no longer available")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages_.texts.clear();
        const int before = server_->LastJob();
        ASSERT_TRUE(c.breakQueue());
        TqnvPrintOptions options;
        EXPECT_FALSE(print(pages, options, c.queue));
        ASSERT_TRUE(c.mend());
        ASSERT_EQ(messages_.texts.size(), 1);
        EXPECT_TRUE(messages_.texts[0].startsWith(c.message)) << messages_.texts[0];
        for (const int job : server_->JobsAfter(before))
            EXPECT_EQ(server_->JobAttributes(job).value("job-state"), QStringLiteral("canceled")) << job;
        TqnvPrintOptions again;
        EXPECT_TRUE(print(pages, again, c.queue)) << messages_.texts.join(QLatin1Char('\n'));
    }
}

} // namespace
