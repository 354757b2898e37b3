// Printing a prepared 1,000-page report of 100 texts a page to PDF through the print job (every
// page rebuilt from the store) against QPainter drawing the same texts into a QPdfWriter.
// PdfCells50k: 50,000 rows of five framed cells prepared and written to a 962-page PDF the way
// `tarmin-report prepare --pdf --file-cache` writes it (ours), against the same cells and frames
// drawn straight into a QPdfWriter by a plain program of the toolkit alone (peer,
// pdf_cells_peer.cpp). Each side runs as a whole process of its own, ours a program of the report
// engine that loads what the command loads (pdf_cells_ours.cpp), so that its peak memory is its
// own, the two in turn: the row gives the median of the pairs' ratios, as this machine runs
// either fast or slow for a while, both sides alike.
// PdfCells50kNoCache is ours without the file cache. Both rows also give each side's growth of
// the peak per page, from a run of half the rows.
#include "app/report/configreport.h"
#include "common/heapreserve.h"
#include "report/engine/engine.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "support/processpair.h"
#include "support/table_report.h"
#include "pdfcells.h"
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

// Our side, "cache" or "nocache", is the report engine's program (pdf_cells_ours.cpp); the peer,
// "peer", is the plain writer's.
QStringList cellsCommand(const char *Side, int Rows, const QString &FileName)
{
    if (std::strcmp(Side, "peer") == 0)
        return {QStringLiteral(TARMIN_BIN_DIR "/tarmin-bench-pdf-cells-peer"), QString::number(tarmin::kReportToolHeapReserve),
                QString::number(Rows), FileName};
    return {QStringLiteral(TARMIN_BIN_DIR "/tarmin-bench-pdf-cells"), QLatin1String(Side), QString::number(Rows), FileName};
}

// The pages a run of `Rows` rows makes: 52 rows a page.
double cellPages(int Rows)
{
    const int perPage = tarmin::bench::cells::rowsPerPage();
    return double((Rows + perPage - 1) / perPage);
}

// How much the peak grows from half the rows to all of them, per page added, in KiB.
double growthPerPageKiB(const char *Side, double FullPeakMiB, const QString &FileName)
{
    const tarmin::bench::ProcessTimes half = tarmin::bench::processTimes(cellsCommand(Side, tarmin::bench::cells::kRows / 2, FileName));
    if (half.wall <= 0)
        return 0;
    return (FullPeakMiB - half.peakMiB) * 1024 / (cellPages(tarmin::bench::cells::kRows) - cellPages(tarmin::bench::cells::kRows / 2));
}

void PdfCells(benchmark::State &State, const char *Ours, double Goal, double PeakGoal)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("cells.pdf"));
    tarmin::bench::PairTimes times;
    if (!tarmin::bench::timePairs(State, cellsCommand(Ours, tarmin::bench::cells::kRows, file), cellsCommand("peer", tarmin::bench::cells::kRows, file), times))
        return;
    tarmin::bench::setPairCounters(State, times, Goal);
    if (PeakGoal > 0)
        State.counters["peak_goal"] = PeakGoal;
    State.counters["pdf_MiB"] = double(QFileInfo(file).size()) / (1024 * 1024);
    State.counters["ours_KiB_per_page"] = growthPerPageKiB(Ours, tarmin::bench::median(times.oursPeak), file);
    State.counters["peer_KiB_per_page"] = growthPerPageKiB("peer", tarmin::bench::median(times.peerPeak), file);
}

} // namespace

// Each pair takes some seconds. With the file cache ours must stay within 1.1 times the peer's
// time and 1.5 times its peak; without it the row shows what the pages kept in memory cost.
BENCHMARK_CAPTURE(PdfCells, cache, "cache", 1.1, 1.5)->Name("PdfCells50k/pair")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(5)->Repetitions(1);
BENCHMARK_CAPTURE(PdfCells, nocache, "nocache", 0, 0)->Name("PdfCells50kNoCache/pair")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3)->Repetitions(1);
BENCHMARK(PrintJobToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RebuildAllPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QPdfWriterPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ReportEnvironment env;
    InitReportCore();
    InitReportViews();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
