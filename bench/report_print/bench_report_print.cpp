// Printing a prepared 1,000-page report of 100 texts a page to PDF through the print job (every
// page rebuilt from the store) against QPainter drawing the same texts into a QPdfWriter.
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

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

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

} // namespace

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
