// The print job on recording printers: page ranges, odd/even and reverse order, copies with
// and without collating, the blank page of duplex copies, settings sent only on a change,
// bins, a stop mid-job; the tile counts of split and join; and PDF output checked with
// poppler (pages, sheet sizes, footers in order, ink inside the sheet, the screen drawing).
#include "output_support.h"

#include "common/bytes.h"
#include "common/rounding.h"
#include "report/base/messagepump.h"
#include "report/base/resources.h"
#include "report/output/printjob.h"
#include "report/model/report.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/process.h"
#include "support/qtprint.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class PrintJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }

    // A printer that takes copies itself, and one with duplex on by default.
    static TqnvFakePrinter plainPrinter(const QString &name, int duplex = 1)
    {
        TqnvFakePrinter p = TqnvRecordingPrinterBackend::PdfPrinter(name);
        p.MultipleCopies = true;
        p.Defaults.Duplex = duplex;
        p.Bins = {{1, QStringLiteral("Upper")}, {7, QStringLiteral("Auto")}, {14, QStringLiteral("Cassette")}};
        return p;
    }

    // Prints and returns the page numbers in the order they went out.
    QList<int> printed(TqnvPreviewPages &pages, TqnvPrintOptions &options, bool *result = nullptr, std::function<bool()> stop = {})
    {
        QList<int> order;
        TqnvPrintContext context;
        context.Progress = [&](int page) { order << page; };
        const ScopedMessagePump quiet([] {});
        context.Stopped = std::move(stop);
        options.ShowDialog = false;
        const bool r = PrintPreparedPages(pages, options, context);
        if (result)
            *result = r;
        return order;
    }
};

TEST_F(PrintJobTest, PageRangesOrderAndFilters)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(plainPrinter(QStringLiteral("Alpha")));
    BackendScope scope(&backend);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 10);

    struct Case {
        const char *range;
        TqnvPrintPages which;
        bool reverse;
        QList<int> expected;
    };
    const Case cases[] = {
        {"", ppAll, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"3-5,1", ppAll, false, {3, 4, 5, 1}},
        {"8-", ppAll, false, {8, 9, 10}},
        {"9-40", ppAll, false, {9, 10}},
        {"0,11,2", ppAll, false, {2}},
        {"", ppEven, false, {2, 4, 6, 8, 10}},
        {"", ppEven, true, {10, 8, 6, 4, 2}},
        {"1-5", ppOdd, true, {5, 3, 1}},
    };
    for (const Case &c : cases) {
        TqnvPrintOptions options;
        options.PageNumbers = QString::fromLatin1(c.range);
        options.PrintPages = c.which;
        options.Reverse = c.reverse;
        EXPECT_EQ(printed(pages, options), c.expected) << c.range << " " << c.which << " " << c.reverse;
        // The options come back as they were given.
        EXPECT_EQ(options.PageNumbers, QString::fromLatin1(c.range));
    }
}

// An unreadable range, and one that names no page of the report, are reported and print
// nothing (not every page); neither throws out of the job.
TEST_F(PrintJobTest, UnreadableRangeIsReported)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(plainPrinter(QStringLiteral("Alpha")));
    BackendScope scope(&backend);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 3);
    const std::pair<const char *, const char *> cases[] = {
        {"-2", "'' is not a valid integer value"},
        {"4-6", "Pages \"4-6\" name no page of the report, which has 3 pages"},
        {"9-7", "Pages \"9-7\" name no page of the report, which has 3 pages"},
        {"5-", "Pages \"5-\" name no page of the report, which has 3 pages"},
    };
    for (const auto &[range, message] : cases) {
        RecordingMessages messages;
        TqnvPrintOptions options;
        options.PageNumbers = QLatin1String(range);
        bool result = true;
        EXPECT_TRUE(printed(pages, options, &result).isEmpty()) << range;
        EXPECT_FALSE(result) << range;
        EXPECT_EQ(messages.texts(), QStringList{QLatin1String(message)}) << range;
        EXPECT_FALSE(backend.Log(QStringLiteral("Alpha")).Calls.contains(QStringLiteral("StartDoc"))) << range;
    }
}

TEST_F(PrintJobTest, CopiesCollatedAndNot)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(plainPrinter(QStringLiteral("Alpha")));
    TqnvFakePrinter pdf = TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("Pdf"));
    backend.Add(pdf);
    BackendScope scope(&backend);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 3);

    TqnvPrintOptions options;
    options.Printer = QStringLiteral("Alpha");
    options.Copies = 2;
    EXPECT_EQ(printed(pages, options), (QList<int>{1, 2, 3, 1, 2, 3}));
    // Uncollated on a printer that makes copies: each page once, with the count sent along.
    options.Collate = false;
    EXPECT_EQ(printed(pages, options), (QList<int>{1, 2, 3}));
    bool sentTwo = false;
    for (const TqnvDeviceMode &m : backend.Log(QStringLiteral("Alpha")).Modes)
        sentTwo = sentTwo || m.Copies == 2;
    EXPECT_TRUE(sentTwo);
    // A printer that ignores the count gets every page repeated, never only once.
    options.Printer = QStringLiteral("Pdf");
    EXPECT_EQ(printed(pages, options), (QList<int>{1, 1, 2, 2, 3, 3}));
}

// Duplex copies each start on a new sheet: a copy that ends on a front side gets a blank back.
TEST_F(PrintJobTest, DuplexCollatedCopiesStartOnNewSheets)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(plainPrinter(QStringLiteral("Duplex"), 2));
    BackendScope scope(&backend);
    for (const auto &[count, sheets] : {std::pair{3, 12}, std::pair{2, 6}}) {
        NumberedPages design;
        TqnvPreviewPages pages;
        design.prepare(pages, count);
        TqnvPrintOptions options;
        options.Copies = 3;
        TqnvPrinterLog &log = backend.Log(QStringLiteral("Duplex"));
        log.Calls.clear();
        EXPECT_EQ(printed(pages, options).size(), count * 3);
        EXPECT_EQ(log.Calls.count(QStringLiteral("StartPage")), sheets) << count << " pages";
    }
}

// Settings go to the printer only when a page needs other ones; the first page of a bin takes
// Bin, the later ones BinOtherPages.
TEST_F(PrintJobTest, SettingsSentOnChangeWithBins)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(plainPrinter(QStringLiteral("Alpha")));
    BackendScope scope(&backend);
    NumberedPages design;
    design.page->SetBin(14);
    design.page->SetBinOtherPages(1);
    TqnvPreviewPages pages;
    design.prepare(pages, {QSizeF(210, 297), QSizeF(210, 297), QSizeF(210, 297), QSizeF(148, 210)});
    TqnvPrintOptions options;
    TqnvPrinterLog &log = backend.Log(QStringLiteral("Alpha"));
    printed(pages, options);
    // The records the printer reset its context with while the document ran (the log holds
    // one record per context call, in order).
    QList<std::pair<int, int>> sent;
    qsizetype mode = 0;
    bool inJob = false;
    for (const QString &call : log.Calls) {
        const bool context = call.startsWith(QLatin1String("MakeContext")) || call == QLatin1String("ResetContext");
        if (call == QLatin1String("EndDoc"))
            break;
        if (call == QLatin1String("ResetContext") && log.Modes[mode].Fields & dfCopies)
            inJob = true;
        if (inJob && call == QLatin1String("ResetContext"))
            sent << std::pair(log.Modes[mode].DefaultSource, log.Modes[mode].PaperWidth);
        if (context)
            ++mode;
    }
    // Each record goes out twice (a printer reset takes two calls).
    const QList<std::pair<int, int>> expected{{14, 2100}, {14, 2100}, {1, 2100}, {1, 2100}, {1, 1480}, {1, 1480}};
    EXPECT_EQ(sent, expected);
}

TEST_F(PrintJobTest, StopMidJob)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(plainPrinter(QStringLiteral("Alpha")));
    BackendScope scope(&backend);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 6);
    for (const bool reverse : {false, true}) {
        TqnvPrinterLog &log = backend.Log(QStringLiteral("Alpha"));
        log.Calls.clear();
        TqnvPrintOptions options;
        options.Reverse = reverse;
        int seen = 0;
        QList<int> order;
        bool result = true;
        order = printed(pages, options, &result, [&] { return ++seen > 2; });
        EXPECT_EQ(order.size(), 2);
        EXPECT_TRUE(log.Calls.contains(QStringLiteral("AbortDoc")));
        // Only a job printing forward page by page reports the stop.
        EXPECT_EQ(result, reverse);
    }
}

// Every printed page runs the pump once and leaves no page in the cache.
TEST_F(PrintJobTest, PumpAndCachePerPage)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(plainPrinter(QStringLiteral("Alpha")));
    BackendScope scope(&backend);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 4);
    int pumps = 0;
    const ScopedMessagePump counting([&] {
        ++pumps;
        EXPECT_EQ(pages.PageCache().Count(), 1);
    });
    TqnvPrintContext context;
    context.Progress = [](int) {};
    TqnvPrintOptions options;
    options.ShowDialog = false;
    EXPECT_TRUE(PrintPreparedPages(pages, options, context));
    EXPECT_EQ(pumps, 4);
    EXPECT_EQ(pages.PageCache().Count(), 0);
}

TEST_F(PrintJobTest, NoPrinterInstalled)
{
    TqnvRecordingPrinterBackend backend;
    BackendScope scope(&backend);
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 1);
    TqnvPrintOptions options;
    EXPECT_FALSE(PrintPreparedPages(pages, options));
}

TEST(TileCount, Table)
{
    struct Case {
        double length, piece;
        int tiles, fits;
    };
    const Case cases[] = {
        {420, 210, 2, 2}, {297, 297, 1, 1}, {302, 297, 1, 1}, {309, 297, 2, 1}, {420, 297, 2, 1},
        {297, 148, 2, 2}, {210, 148, 2, 1}, {100, 297, 1, 1}, {297, 120, 3, 2}, {210, 120, 2, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TileCount(c.length, c.piece), c.tiles) << c.length << " / " << c.piece;
        EXPECT_EQ(FitCount(c.length, c.piece), c.fits) << c.length << " / " << c.piece;
    }
    EXPECT_EQ(TileCount(100, 0), 1);
    EXPECT_EQ(FitCount(0, 10), 1);

    EXPECT_EQ(SplitTiles(420, 297, 210, 297, 0), (TqnvTiles{2, 1, false}));
    EXPECT_EQ(SplitTiles(420, 297, 210, 297, 10), (TqnvTiles{3, 1, false}));
    EXPECT_EQ(SplitTiles(210, 302, 210, 297, 0), (TqnvTiles{1, 1, false}));
    EXPECT_EQ(SplitTiles(297, 210, 210, 297, 0), (TqnvTiles{1, 1, true}));
    // A5 on A4: two pages side by side on the sheet turned to landscape.
    EXPECT_EQ(JoinTiles(148, 210, 210, 297), (TqnvTiles{2, 1, true}));
    // Pages that do not divide the sheet never land beyond it.
    const TqnvTiles odd = JoinTiles(120, 120, 210, 297);
    EXPECT_LE(odd.X * 120, 210 + 11);
    EXPECT_LE(odd.Y * 120, 297 + 11);
    EXPECT_EQ(odd, (TqnvTiles{1, 2, false}));
}

// ---- PDF output checked with poppler

class PdfPrintTest : public PrintJobTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        backend_ = std::make_unique<TqnvRecordingPrinterBackend>(dir_.path());
        backend_->Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
        scope_ = std::make_unique<BackendScope>(backend_.get());
    }
    void TearDown() override
    {
        scope_.reset();
        backend_.reset();
    }
    QString print(TqnvPreviewPages &pages, TqnvPrintOptions &options)
    {
        printed(pages, options);
        const QStringList files = QDir(dir_.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : dir_.filePath(files.last());
    }
    static QStringList sheetSizes(const QString &pdf)
    {
        const ProcessResult r = runProcess(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                                      QStringLiteral("999"), pdf});
        QStringList sizes;
        const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+ x [\\d.]+)"));
        for (auto it = size.globalMatch(r.outText()); it.hasNext();)
            sizes << it.next().captured(1);
        return sizes;
    }
    QTemporaryDir dir_;
    std::unique_ptr<TqnvRecordingPrinterBackend> backend_;
    std::unique_ptr<BackendScope> scope_;
};

TEST_F(PdfPrintTest, RangesAndCopies)
{
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 14);
    TqnvPrintOptions options;
    options.PageNumbers = QStringLiteral("1,3,5-12");
    const QString ranged = print(pages, options);
    EXPECT_EQ(PdfPageCount(ranged), 10);
    EXPECT_EQ(PdfFooters(ranged), (QList<int>{1, 3, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(sheetSizes(ranged).startsWith(QStringLiteral("595 x 842")));

    TqnvPrintOptions copies;
    copies.PageNumbers = QStringLiteral("1-3");
    copies.Copies = 2;
    EXPECT_EQ(PdfFooters(print(pages, copies)), (QList<int>{1, 2, 3, 1, 2, 3}));
    copies.Collate = false;
    EXPECT_EQ(PdfFooters(print(pages, copies)), (QList<int>{1, 1, 2, 2, 3, 3}));
}

TEST_F(PdfPrintTest, SplitJoinAndScaleSheets)
{
    TqnvPrintOptions split;
    split.PrintMode = pmSplit;
    split.PrintOnSheet = kPaperA4;
    split.SplicingLine = 0;
    {
        NumberedPages design;
        TqnvPreviewPages pages;
        design.prepare(pages, 1, QSizeF(420, 297));
        EXPECT_EQ(sheetSizes(print(pages, split)), (QStringList{QStringLiteral("595 x 842"), QStringLiteral("595 x 842")}));
        split.SplicingLine = 10;
        EXPECT_EQ(PdfPageCount(print(pages, split)), 3);
    }
    {
        // 5 mm taller than the sheet: one sheet.
        NumberedPages design;
        TqnvPreviewPages pages;
        design.prepare(pages, 1, QSizeF(210, 302));
        split.SplicingLine = 0;
        EXPECT_EQ(PdfPageCount(print(pages, split)), 1);
    }
    {
        NumberedPages design;
        TqnvPreviewPages pages;
        design.prepare(pages, 6, QSizeF(148, 210));
        TqnvPrintOptions join;
        join.PrintMode = pmJoin;
        join.PrintOnSheet = kPaperA4;
        const QString joined = print(pages, join);
        EXPECT_EQ(sheetSizes(joined), QStringList(3, QStringLiteral("842 x 595")));
        const ProcessResult text = runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), joined, QStringLiteral("-")});
        for (int k = 1; k <= 6; ++k)
            EXPECT_TRUE(text.outText().contains(QStringLiteral("Footer %1").arg(k))) << k;
    }
    {
        // A3 scaled onto A4: the ink stays on the sheet.
        NumberedPages design;
        design.page->SetRightMargin(0);
        design.page->SetBottomMargin(0);
        TqnvPreviewPages pages;
        design.prepare(pages, 1, QSizeF(297, 420));
        TqnvPrintOptions scale;
        scale.PrintMode = pmScale;
        scale.PrintOnSheet = kPaperA4;
        const QString scaled = print(pages, scale);
        EXPECT_EQ(sheetSizes(scaled), (QStringList{QStringLiteral("595 x 842")}));
        const ProcessResult text = runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), scaled, QStringLiteral("-")});
        EXPECT_TRUE(text.outText().contains(QStringLiteral("Footer 1")));
        const QString png = dir_.filePath(QStringLiteral("scaled"));
        runProcess(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"), scaled, png});
        const QImage image(png + QStringLiteral(".png"));
        ASSERT_EQ(image.size(), QSize(794, 1123));
        // The footer of the A3 page, 60 units above its bottom, lands in the sheet's lowest tenth.
        bool ink = false;
        for (int y = 1000; y < image.height() && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 128;
        EXPECT_TRUE(ink);
    }
}

// The printed page against the screen drawing of the same page.
TEST_F(PdfPrintTest, PrintedPageMatchesScreen)
{
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 1);
    TqnvPrintOptions options;
    const QString pdf = print(pages, options);
    const QString printedPng = dir_.filePath(QStringLiteral("printed"));
    runProcess(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, printedPng});
    const QString screenPng = dir_.filePath(QStringLiteral("screen.png"));
    ASSERT_TRUE(RenderPreparedPage(pages, 0, 1).save(screenPng));
    const ProcessResult r = runProcess(QStringLiteral("/usr/bin/compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                                                           QStringLiteral("20%"), printedPng + QStringLiteral(".png"), screenPng,
                                                                           QStringLiteral("null:")});
    bool ok = false;
    const double differing = r.errText().section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    ASSERT_TRUE(ok) << r.errText();
    EXPECT_LT(differing, 794 * 1123 / 100.0);
    // Not trivially equal: the page has ink to compare.
    const QImage screen(screenPng);
    int dark = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            dark += qGray(screen.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
}

// Text on a filled memo leaves the fill under it, on the screen and on paper.
TEST_F(PdfPrintTest, TextKeepsTheFillUnderIt)
{
    NumberedPages design;
    design.bodyMemo->SetColor(0x0000FF);
    TqnvPreviewPages pages;
    design.prepare(pages, 1);
    TqnvPrintOptions options;
    const QString pdf = print(pages, options);
    const QString printedPng = dir_.filePath(QStringLiteral("filled"));
    runProcess(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, printedPng});
    // The memo: 10 mm margins, band at 40, memo at (10, 2) of 200 x 20 units; its inside, one
    // pixel in from the edges, holds no white.
    const QRect inside(38 + 10 + 2, 38 + 40 + 2 + 2, 200 - 4, 20 - 4);
    for (const QImage &image : {RenderPreparedPage(pages, 0, 1), QImage(printedPng + QStringLiteral(".png"))}) {
        ASSERT_FALSE(image.isNull());
        int white = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                white += (image.pixel(x, y) & 0xffffff) == 0xffffff;
        EXPECT_EQ(white, 0);
    }
}

// Printing to a file replaces it only when the job ends well.
TEST_F(PdfPrintTest, StoppedPrintToFileKeepsTheFile)
{
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 4);
    const QString target = dir_.filePath(QStringLiteral("out.prn"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    TqnvPrintOptions options;
    options.PrnOutFileName = target;
    int seen = 0;
    bool result = true;
    printed(pages, options, &result, [&] { return ++seen > 2; });
    EXPECT_FALSE(result);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old contents"));
    kept.close();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    printed(pages, options, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(PdfPageCount(target), 4);
    // The printer goes back to its own output afterwards.
    EXPECT_TRUE(GlobalPrinters().ReadPrinter()->FileName().isEmpty());
}

} // namespace

namespace {

// tarmin-report print: the dialog's choices as options, the output as PDF.
TEST_F(PdfPrintTest, PrintCommand)
{
    NumberedPages design;
    TqnvPreviewPages pages;
    design.prepare(pages, 5);
    const QString qp3 = dir_.filePath(QStringLiteral("five.qp3"));
    pages.SaveToFile(qp3);
    const QString out = dir_.filePath(QStringLiteral("out.pdf"));
    ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--pdf"), out, QStringLiteral("--pages"),
                                                                QStringLiteral("2-4"), QStringLiteral("--copies"), QStringLiteral("2"),
                                                                QStringLiteral("--no-collate"), QStringLiteral("--even"), QStringLiteral("--order-reverse")});
    ASSERT_EQ(r.code, 0) << r.errText();
    EXPECT_EQ(PdfFooters(out), (QList<int>{4, 4, 2, 2}));
    r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--pdf"), out, QStringLiteral("--mode"),
                                                   QStringLiteral("join"), QStringLiteral("--sheet"), QStringLiteral("8")});
    ASSERT_EQ(r.code, 0) << r.errText();
    EXPECT_EQ(sheetSizes(out).value(0), QStringLiteral("1191 x 842"));
    EXPECT_EQ(runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--pdf"), out, QStringLiteral("--mode"),
                                                         QStringLiteral("sideways")})
                  .code,
              2);
    EXPECT_EQ(runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), dir_.filePath(QStringLiteral("none.qp3")), QStringLiteral("--pdf"), out}).code,
              1);
    // Pages the report does not have print nothing, and the command says so.
    const QString none = dir_.filePath(QStringLiteral("none.pdf"));
    for (const char *range : {"6-8", "9-7", "6-"}) {
        r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--pdf"), none, QStringLiteral("--pages"),
                                                       QLatin1String(range)});
        EXPECT_EQ(r.code, 1) << range;
        EXPECT_TRUE(r.errText().contains(QStringLiteral("Pages \"%1\" name no page of the report, which has 5 pages").arg(QLatin1String(range))))
            << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QStringLiteral("nothing printed to ") + none)) << r.errText().toStdString();
        EXPECT_FALSE(QFile::exists(none)) << range;
    }
}

// A photograph and a drawing, prepared straight to PDF and printed later from the saved
// prepared report: both roads print both pictures, the photograph stored as JPEG and the
// drawing without loss.
TEST_F(PdfPrintTest, SavedReportPrintsItsPictures)
{
    const QString data = dir_.filePath(QStringLiteral("none.json"));
    QFile json(data);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write("{}");
    json.close();
    const QString qp3 = dir_.filePath(QStringLiteral("pictures.qp3")), straight = dir_.filePath(QStringLiteral("straight.pdf")),
                  later = dir_.filePath(QStringLiteral("later.pdf"));
    ProcessResult r = runBuilt(QStringLiteral("tarmin-report"),
                               {QStringLiteral("prepare"), dataPath(QStringLiteral("report/output/pictures-page.qv3")), QStringLiteral("--data"), data,
                                QStringLiteral("--dump"), dir_.filePath(QStringLiteral("dump.txt")), QStringLiteral("--qp3"), qp3,
                                QStringLiteral("--pdf"), straight});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--pdf"), later});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    for (const QString &pdf : {straight, later}) {
        SCOPED_TRACE(pdf.toStdString());
        // pdfimages -list: page num type width height color comp bpc enc ...
        const ProcessResult listed = runProcess(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        ASSERT_EQ(listed.code, 0);
        QStringList encodings;
        for (const QString &line : listed.outLines().mid(2)) {
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            if (f.size() > 8 && f[2] == QLatin1String("image"))
                encodings << QStringLiteral("%1x%2 %3").arg(f[3], f[4], f[8]);
        }
        encodings.sort();
        EXPECT_EQ(encodings, (QStringList{QStringLiteral("40x30 image"), QStringLiteral("64x48 jpeg")})) << listed.outText().toStdString();
    }
}

// A stored picture that cannot be decoded is listed by printing as reading the file lists it,
// and the status says so; everything else prints.
TEST_F(PdfPrintTest, AnUndecodablePictureIsListedAsLoadingListsIt)
{
    const QString data = dir_.filePath(QStringLiteral("none.json")), qp3 = dir_.filePath(QStringLiteral("pictures.qp3"));
    ASSERT_TRUE(writeFileBytes(data, "{}"));
    const ProcessResult prepared = runBuilt(QStringLiteral("tarmin-report"),
                                            {QStringLiteral("prepare"), dataPath(QStringLiteral("report/output/pictures-page.qv3")), QStringLiteral("--data"),
                                             data, QStringLiteral("--dump"), dir_.filePath(QStringLiteral("dump.txt")), QStringLiteral("--qp3"), qp3});
    ASSERT_EQ(prepared.code, 0) << prepared.errText().toStdString();
    // The first stored picture's bytes become bytes of no picture format.
    QString text = readFileText(qp3);
    const QRegularExpression stream(QStringLiteral("stream=\"[0-9A-F]+\""));
    ASSERT_TRUE(text.contains(stream));
    text.replace(text.indexOf(stream), stream.match(text).capturedLength(), QStringLiteral("stream=\"4E4F\""));
    ASSERT_TRUE(writeFileBytes(qp3, text.toUtf8()));

    const ProcessResult loaded = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("load"), qp3, QStringLiteral("--dump"), dir_.filePath(QStringLiteral("again.txt"))});
    const ProcessResult printed = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("out.pdf"))});
    EXPECT_EQ(loaded.code, 1);
    EXPECT_EQ(printed.code, loaded.code);
    EXPECT_TRUE(loaded.errText().contains(QStringLiteral("error: picture 1 cannot be decoded"))) << loaded.errText().toStdString();
    EXPECT_EQ(printed.errText(), loaded.errText());
    EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("out.pdf"))).size() > 0);
}

// A JPEG is decoded only when it is drawn: one past the decoder's scan limit (its last scan
// repeated some thousand times, each a pass over the picture) fails while the PDF is written,
// and prepare lists it as printing does, rather than writing the page without it in silence.
TEST_F(PdfPrintTest, AJpegPastTheScanLimitIsListedWhereItIsDrawn)
{
    const QString ppm = dir_.filePath(QStringLiteral("p.ppm")), jpeg = dir_.filePath(QStringLiteral("p.jpg"));
    ASSERT_EQ(runProcess(QStringLiteral("convert"), {"-size", "64x48", "gradient:red-blue", "-depth", "8", ppm}).code, 0);
    ASSERT_EQ(runProcess(QStringLiteral("cjpeg"), {"-progressive", "-outfile", jpeg, ppm}).code, 0);
    QByteArray bytes = readFileBytes(jpeg);
    const qsizetype last = bytes.lastIndexOf("\xFF\xDA");
    bytes = bytes.left(last) + bytes.mid(last, bytes.size() - 2 - last).repeated(5000) + bytes.right(2);
    // The template's photograph, a JPEG picture's stored data: its class, its byte count, its bytes.
    QString xml = readFileText(dataPath(QStringLiteral("report/output/pictures-page.qv3")));
    const QRegularExpression photo(QStringLiteral("Picture.PropData=\"[0-9A-F]+\""));
    const auto counted = [](const QByteArray &b) {
        QByteArray count(4, '\0');
        tarmin::putLe32(reinterpret_cast<uint8_t *>(count.data()), uint32_t(b.size()));
        return count + b;
    };
    const QByteArray data = QByteArray("\x04" "Data" "\x03") + counted(QByteArray("\x0ATJPEGImage") + counted(bytes)) + QByteArray(1, '\0');
    xml.replace(xml.indexOf(photo), photo.match(xml).capturedLength(),
                QStringLiteral("Picture.PropData=\"%1\"").arg(QString::fromLatin1(data.toHex().toUpper())));
    const QString templ = dir_.filePath(QStringLiteral("scans.qv3")), rows = dir_.filePath(QStringLiteral("none.json"));
    ASSERT_TRUE(writeFileBytes(templ, xml.toUtf8()) && writeFileBytes(rows, "{}"));
    const QString qp3 = dir_.filePath(QStringLiteral("scans.qp3"));
    const ProcessResult prepared = runBuilt(QStringLiteral("tarmin-report"), {"prepare", templ, "--data", rows, "--qp3", qp3,
                                                                             "--pdf", dir_.filePath(QStringLiteral("prepared.pdf"))});
    const ProcessResult printed = runBuilt(QStringLiteral("tarmin-report"), {"print", qp3, "--pdf", dir_.filePath(QStringLiteral("printed.pdf"))});
    const QString listed = QStringLiteral("error: page 1: Photo: JPEG image has more than 100 scans");
    EXPECT_EQ(prepared.code, 1);
    EXPECT_TRUE(prepared.errText().contains(listed)) << prepared.errText().toStdString();
    EXPECT_EQ(printed.code, 1);
    EXPECT_TRUE(printed.errText().contains(listed)) << printed.errText().toStdString();
}

// Lines, an arrow, a shape and an SVG picture print as paths: the PDF holds no image.
TEST_F(PdfPrintTest, LinesShapesAndDrawingsPrintAsPaths)
{
    const QString data = dir_.filePath(QStringLiteral("none.json")), pdf = dir_.filePath(QStringLiteral("vectors.pdf"));
    QFile json(data);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write("{}");
    json.close();
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("prepare"), dataPath(QStringLiteral("report/pictures/vector-views.qv3")),
                                                                      QStringLiteral("--data"), data, QStringLiteral("--dump"),
                                                                      dir_.filePath(QStringLiteral("dump.txt")), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    const ProcessResult listed = runProcess(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_EQ(listed.code, 0);
    EXPECT_EQ(listed.outLines().size(), 2) << listed.outText().toStdString();
    const QString svg = dir_.filePath(QStringLiteral("vectors.svg"));
    ASSERT_EQ(runProcess(QStringLiteral("pdftocairo"), {QStringLiteral("-svg"), pdf, svg}).code, 0);
    QFile page(svg);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The rule, the slash and its arrow, the oval filled and outlined, and the drawing's three
    // shapes (the circle filled and stroked).
    EXPECT_GE(page.readAll().count("<path"), 7);
}

} // namespace
