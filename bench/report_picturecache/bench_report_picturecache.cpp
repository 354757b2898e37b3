// The picture cache: one 2,000 x 2,000 picture on each of 500 pages, prepared and then printed
// page by page (the page cache emptied after every sheet, as printing does), with the cache in
// memory (peer) and in temporary files (ours). The counters say how often the picture was
// stored and decoded; run each case as its own process under /usr/bin/time -v for its peak.
#include "report/base/environment.h"
#include "report/engine/previewpages.h"
#include "report/model/band.h"
#include "report/model/coreinit.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"
#include "report/model/viewsinit.h"
#include "report/pictures/formats/pictureformats.h"

#include "procstatus.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>

using namespace tarmin::report;

namespace {

constexpr int kPages = 500;
constexpr int kPictureSide = 2000;
// Sheets are drawn small: the figure is the cache's, not the painter's.
constexpr int kSheetSide = 200;
constexpr double kSheetScale = 0.5;

// A photo-like PNG: gradients with a pattern, so that it neither compresses to nothing nor
// decodes in no time.
const QByteArray &pictureBytes()
{
    static const QByteArray bytes = [] {
        QImage image(kPictureSide, kPictureSide, QImage::Format_RGB32);
        for (int y = 0; y < kPictureSide; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < kPictureSide; ++x)
                row[x] = qRgb(x * 255 / kPictureSide, y * 255 / kPictureSide, (x * y) % 251);
        }
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
        return png;
    }();
    return bytes;
}

struct PictureReport {
    std::unique_ptr<TqnvReportPage> page = std::make_unique<TqnvReportPage>();
    TqnvPictureView *view = nullptr;
    TqnvBand *band = nullptr;

    PictureReport()
    {
        page->create(nullptr);
        page->SetName(QStringLiteral("Page1"));
        band = new TqnvMasterData;
        band->create(page.get());
        band->SetParent(page.get());
        band->SetName(QStringLiteral("MasterData1"));
        band->SetHeight(400);
        view = new TqnvPictureView;
        view->create(page.get());
        view->SetParent(band);
        view->SetName(QStringLiteral("Photo"));
        view->SetBounds(0, 0, 400, 400);
        QByteArray bytes = pictureBytes();
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        view->LoadPictureFromStream(in, true);
    }
};

void PrintPictureOnEveryPage(benchmark::State &State, bool InFile)
{
    PictureReport report;
    int decodes = 0, stored = 0;
    for (auto _ : State) {
        TqnvPreviewPages pages;
        pages.PictureCache().SetUseFileCache(InFile);
        report.view->BeforeStartReport();
        pages.AddSourcePage(report.page.get());
        for (int p = 0; p < kPages; ++p) {
            pages.AddPage(report.page.get());
            pages.AddObject(report.band);
        }
        pages.Finish();
        QImage sheet(kSheetSide, kSheetSide, QImage::Format_RGB32);
        for (int p = 0; p < pages.Count(); ++p) {
            PainterCanvas canvas(&sheet, DeviceKind::Printer);
            pages.DrawPage(p, canvas, kSheetScale, kSheetScale, 0, 0);
            pages.ClearPageCache();
        }
        decodes = pages.PictureCache().DecodeCount();
        stored = pages.PictureCache().Count();
        benchmark::DoNotOptimize(sheet.pixel(50, 50));
    }
    State.counters["decodes"] = decodes;
    State.counters["stored"] = stored;
    State.counters["peak_MiB"] = double(tarmin::bench::ProcStatusKiB("VmHWM")) / 1024;
}

} // namespace

BENCHMARK_CAPTURE(PrintPictureOnEveryPage, ours, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(PrintPictureOnEveryPage, peer, false)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ReportEnvironment environment;
    InitReportCore();
    InitReportViews();
    const PictureFormatsScope formats;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
