// Printing a prepared 1,000-page report of 100 texts a page to PDF through the print job (every
// page rebuilt from the store) against QPainter drawing the same texts into a QPdfWriter.
// PdfCells50k: 50,000 rows of five framed cells prepared and written to a 962-page PDF the way
// `tarmin-report prepare --pdf` writes it (ours), against the same cells and frames drawn
// straight into a QPdfWriter (peer). Each side runs as a whole process of this program, so
// that its peak memory is its own.
#include "app/report/configreport.h"
#include "common/heapreserve.h"
#include "report/engine/engine.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "support/table_report.h"
#include "report/model/reportinit.h"
#include "report/base/messagepump.h"
#include "report/base/environment.h"
#include "report/model/coreinit.h"
#include "report/engine/previewpages.h"
#include "report/output/printjob.h"
#include "report/output/printers/printers.h"
#include "report/output/printers/recordingprinters.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/viewsinit.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarmin::report;

namespace {

constexpr int kPages = 1000;
constexpr int kBandsPerPage = 25;
constexpr int kMemosPerBand = 4;
constexpr double kBandHeight = 40;
constexpr double kMemoWidth = 170;

QString textOf(int page, int band, int memo) { return QStringLiteral("Signal %1.%2 of page %3").arg(band).arg(memo).arg(page); }

// kBandsPerPage bands of kMemosPerBand memos: 100 texts a page.
std::unique_ptr<TqnvPreviewPages> preparedReport()
{
    TqnvReportPage page;
    page.create(nullptr);
    page.SetName(QStringLiteral("Page1"));
    page.SetPaperWidth(210);
    page.SetPaperHeight(297);
    page.SetLeftMargin(10);
    page.SetTopMargin(10);
    auto *band = new TqnvMasterData;
    band->create(&page);
    band->SetParent(&page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetHeight(kBandHeight);
    std::vector<TqnvMemoView *> memos;
    for (int i = 0; i < kMemosPerBand; ++i) {
        auto *m = new TqnvMemoView;
        m->create(&page);
        m->SetParent(band);
        m->SetName(QStringLiteral("Memo%1").arg(i + 1));
        m->SetBounds(i * kMemoWidth, 0, kMemoWidth - 10, 18);
        memos.push_back(m);
    }
    auto pages = std::make_unique<TqnvPreviewPages>();
    pages->AddSourcePage(&page);
    for (int p = 0; p < kPages; ++p) {
        pages->AddPage(&page);
        for (int r = 0; r < kBandsPerPage; ++r) {
            band->SetTop(r * kBandHeight);
            for (int i = 0; i < kMemosPerBand; ++i)
                memos[size_t(i)]->SetMemoText(textOf(p, r, i));
            pages->AddObject(band);
        }
    }
    pages->Finish();
    return pages;
}

void PrintJobToPdf(benchmark::State &state)
{
    const std::unique_ptr<TqnvPreviewPages> pages = preparedReport();
    QTemporaryDir dir;
    TqnvRecordingPrinterBackend backend(dir.path());
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
    TqnvPrinterBackend *previous = SetPrinterBackend(&backend);
    FreeGlobalPrinters();
    TqnvPrintContext context;
    const ScopedMessagePump quiet([] {});
    context.Progress = [](int) {};
    for (auto _ : state) {
        TqnvPrintOptions options;
        options.ShowDialog = false;
        benchmark::DoNotOptimize(PrintPreparedPages(*pages, options, context));
    }
    FreeGlobalPrinters();
    SetPrinterBackend(previous);
}

// The share of the job that rebuilds the pages from the store.
void RebuildAllPages(benchmark::State &state)
{
    const std::unique_ptr<TqnvPreviewPages> pages = preparedReport();
    for (auto _ : state)
        for (int i = 0; i < kPages; ++i) {
            benchmark::DoNotOptimize(pages->GetPage(i));
            pages->ClearPageCache();
        }
}

// The same texts with the same font at the same places, straight into a PDF writer.
void QPdfWriterPeer(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(QDir(dir.path()).filePath(QStringLiteral("peer.pdf")));
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(10);
        painter.setFont(font);
        const double scale = 600.0 / 96;
        const double left = 10 * kUnitsPerMm, top = 10 * kUnitsPerMm;
        for (int p = 0; p < kPages; ++p) {
            if (p > 0)
                writer.newPage();
            for (int r = 0; r < kBandsPerPage; ++r)
                for (int i = 0; i < kMemosPerBand; ++i)
                    painter.drawText(QRectF((left + i * kMemoWidth + 2) * scale, (top + r * kBandHeight + 1) * scale,
                                            (kMemoWidth - 14) * scale, 16 * scale),
                                     Qt::AlignLeft | Qt::AlignTop, textOf(p, r, i));
        }
        painter.end();
    }
}


// ---- PdfCells50k

constexpr int kCellRows = 50000;
constexpr int kCellColumns = 5;
constexpr int kCellHeight = 20; // 52 rows a page: 962 pages
constexpr int kCellPitch = 140;
constexpr int kCellWidth = 130;
constexpr int kCellResolution = 600;
constexpr double kCellUnitsPerInch = 96;
constexpr double kCellMarginMm = 10;
constexpr double kCellGapX = 2, kCellGapY = 1;
constexpr char kChildFlag[] = "--pdf-cells-child=";

// Short enough for one line of its cell, as a table of values is.
QString cellText(int Row, int Column) { return QStringLiteral("Row %1 cell %2").arg(Row).arg(Column); }

// An A4 report with 10 mm margins: one master band of five framed memos over the user data set D.
std::unique_ptr<TqnvReport> cellsReport()
{
    QString memos;
    for (int c = 0; c < kCellColumns; ++c)
        memos += QStringLiteral(R"(<TqnvMemoView Name="M%1" Left="%2" Top="0" Width="%3" Height="%4" Frame.Typ="15" Text="[D.&quot;F%1&quot;]"/>)")
                     .arg(c)
                     .arg(c * kCellPitch)
                     .arg(kCellWidth)
                     .arg(kCellHeight);
    auto report = tarmin::bench::tableReport(memos, kCellHeight, kCellRows, cellText);
    // The store's file cache on: pages past the memory limit leave memory while preparing.
    report->EngineOptions()->UseFileCache = true;
    return report;
}

int writeCellsOurs(const QString &FileName)
{
    InitReportObject();
    std::unique_ptr<TqnvReport> report = cellsReport();
    TqnvPreviewPages pages;
    if (!report->PrepareScript() || !PrepareReport(*report, pages))
        return 1;
    QString error;
    if (!tarmin::WritePreparedPagesPdf(pages, FileName, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// The same cells as the report's pages hold them: 52 rows a page, each cell's frame one
// rectangle of a one-unit pen and its text at the cell's gap.
int writeCellsPeer(const QString &FileName)
{
    QPdfWriter writer(FileName);
    writer.setResolution(kCellResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    painter.setFont(font);
    QPen pen(Qt::black);
    pen.setWidth(int(kCellResolution / kCellUnitsPerInch));
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double scale = kCellResolution / kCellUnitsPerInch;
    const double left = kCellMarginMm * kUnitsPerMm, top = kCellMarginMm * kUnitsPerMm;
    const double body = 297 * kUnitsPerMm - 2 * top;
    const int rowsPerPage = int(body / kCellHeight);
    const double ascent = QFontMetricsF(font, &writer).ascent();
    for (int r = 0; r < kCellRows; ++r) {
        const int onPage = r % rowsPerPage;
        if (r > 0 && onPage == 0)
            writer.newPage();
        const double y = (top + onPage * kCellHeight) * scale;
        for (int c = 0; c < kCellColumns; ++c) {
            const double x = (left + c * kCellPitch) * scale;
            painter.drawRect(QRectF(x, y, kCellWidth * scale, kCellHeight * scale));
            painter.drawText(QPointF(x + kCellGapX * scale, y + kCellGapY * scale + ascent), cellText(r, c));
        }
    }
    return painter.end() ? 0 : 1;
}

int runCellsChild(const char *Side, const QString &FileName)
{
    if (std::strcmp(Side, "ours") == 0)
        return writeCellsOurs(FileName);
    if (std::strcmp(Side, "peer") == 0)
        return writeCellsPeer(FileName);
    return 2;
}

std::string selfPath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// Runs one side as a child process of this program; its peak resident memory in KiB, or -1.
long runCellsProcess(const std::string &Side, const QString &FileName)
{
    const std::string self = selfPath(), flag = std::string(kChildFlag) + Side, file = FileName.toStdString();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execl(self.c_str(), self.c_str(), flag.c_str(), file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void PdfCells50k(benchmark::State &State, const std::string &Side)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("cells.pdf"));
    for (auto _ : State) {
        const long peak = runCellsProcess(Side, file);
        if (peak < 0) {
            State.SkipWithError("the child process failed");
            break;
        }
        State.counters["peak_MiB"] = double(peak) / 1024;
    }
    State.counters["pdf_MiB"] = double(QFileInfo(file).size()) / (1024 * 1024);
}

} // namespace

BENCHMARK_CAPTURE(PdfCells50k, ours, std::string("ours"))->Name("PdfCells50k/ours")->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(PdfCells50k, peer, std::string("peer"))->Name("PdfCells50k/peer")->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(PrintJobToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RebuildAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QPdfWriterPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // A side of PdfCells50k run as its own process: the flag, then the PDF to write.
    if (argc == 3 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0) {
        // Both sides reserve their heap as `tarmin-report` does. Qt's page compression takes and
        // frees two 16 MiB buffers a page on either side; left to the allocator's defaults each is
        // faulted in afresh, which halves the peer's speed on this machine as much as ours. A
        // reserve on one side only would compare allocator settings instead of the writers.
        tarmin::reserveHeap(tarmin::kReportToolHeapReserve);
        QGuiApplication app(argc, argv);
        ReportEnvironment env;
        return runCellsChild(argv[1] + std::strlen(kChildFlag), QString::fromLocal8Bit(argv[2]));
    }
    QGuiApplication app(argc, argv);
    ReportEnvironment env;
    InitReportCore();
    InitReportViews();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
