// Repainting the preview's page view at 100% with a page of 1,000 memos, against QPainter
// writing the same texts at the same places straight into an image of the same size.
#include "report/base/environment.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/workspace.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tarmin::report;

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 50;
constexpr double kCellWidth = 34;
constexpr double kCellHeight = 20;

QString cellText(int i) { return QStringLiteral("R%1").arg(i); }

// One A4 page whose title band holds the memos in a grid.
QByteArray gridTemplate()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TqnvReport><TqnvReportPage Name=\"Page1\" PaperWidth=\"210\" "
                                 "PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
                                 "<TqnvReportTitle Name=\"Title\" Left=\"0\" Top=\"0\" Width=\"718\" Height=\"%1\">")
                      .arg(kRows * kCellHeight);
    for (int i = 0; i < kColumns * kRows; ++i)
        xml += QStringLiteral("<TqnvMemoView Name=\"M%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" Text=\"%6\"/>")
                   .arg(i)
                   .arg((i % kColumns) * kCellWidth)
                   .arg((i / kColumns) * kCellHeight)
                   .arg(kCellWidth)
                   .arg(kCellHeight)
                   .arg(cellText(i));
    xml += QStringLiteral("</TqnvReportTitle></TqnvReportPage></TqnvReport>");
    return xml.toUtf8();
}

struct Fixture {
    Fixture()
    {
        QByteArray bytes = gridTemplate();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
        report.EngineOptions()->NewSilentMode = simSilent;
        PrepareReport(report, *pages);
        preview.resize(860, 1200);
        preview.Init(&report, pages);
        preview.show();
        QApplication::processEvents();
        preview.SetZoom(1.0);
    }
    TqnvReport report;
    std::shared_ptr<TqnvPreviewPages> pages = std::make_shared<TqnvPreviewPages>();
    TqnvPreview preview;
};

// Made by the first case that needs it and freed at the end of main, while the application and
// the report environment that its preview window stands on still live.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_PreviewRepaint100(benchmark::State &state)
{
    Fixture &f = fixture();
    TqnvPreviewWorkspace *ws = f.preview.Workspace();
    QImage image(ws->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        ws->PaintInto(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["memos"] = kColumns * kRows;
}
BENCHMARK(BM_PreviewRepaint100)->Unit(benchmark::kMillisecond);

// The first paint of a page (or one after a change): the page is drawn, not taken from its picture.
void BM_PreviewRepaint100Cold(benchmark::State &state)
{
    Fixture &f = fixture();
    TqnvPreviewWorkspace *ws = f.preview.Workspace();
    QImage image(ws->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        ws->ForgetPagePictures();
        QPainter painter(&image);
        ws->PaintInto(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PreviewRepaint100Cold)->Unit(benchmark::kMillisecond);

void BM_QPainterSameTexts(benchmark::State &state)
{
    Fixture &f = fixture();
    TqnvPreviewWorkspace *ws = f.preview.Workspace();
    QImage image(ws->viewport()->size(), QImage::Format_RGB32);
    const Rect page = ws->PageRectInView(0);
    const double left = page.left + 10 * 3.77953, top = page.top + 10 * 3.77953;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setFont(font);
        for (int i = 0; i < kColumns * kRows; ++i)
            painter.drawText(QPointF(left + (i % kColumns) * kCellWidth + 2, top + (i / kColumns) * kCellHeight + 13), cellText(i));
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_QPainterSameTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ReportEnvironment env;
    InitReportObject();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
