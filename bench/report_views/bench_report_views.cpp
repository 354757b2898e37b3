// A page of 500 framed, filled views on an A4 image at 96 per inch: each view draws its fill
// and its four frame sides through the report's canvas, against QPainter drawing the same
// rectangles and lines directly into the same image.
#include "report/canvas/paintercanvas.h"
#include "report/model/view.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>
#include <vector>

using namespace tarmin::report;

namespace {

// Times two ways of painting one grid and reports each in microseconds. Both cases take positions
// and colours from the same two helpers and paint on an image from page(), so their times can be
// compared. Each builds its image before the timed loop and paints over it on every turn, with a
// new painter or canvas each time.
constexpr int kViews = 500;
constexpr int kColumns = 10;
constexpr int kWidth = 75;
constexpr int kHeight = 21;

// Fills row by row: view 13 is column 3 of row 1, at (245, 41). The 50 rows end at y 1070 and the
// columns at x 770, inside the page.
QPoint origin(int i) { return {20 + (i % kColumns) * kWidth, 20 + (i / kColumns) * kHeight}; }
Color fillColor(int i) { return Color(0xF0CAA6 + i % 7); }

QImage page()
{
    QImage img(794, 1123, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void ViewsThroughCanvas(benchmark::State &state)
{
    // Building the views stays outside the timed loop, so only drawing is measured.
    std::vector<std::unique_ptr<TqnvView>> views;
    for (int i = 0; i < kViews; ++i) {
        auto v = std::make_unique<TqnvView>();
        const QPoint o = origin(i);
        v->SetBounds(o.x(), o.y(), kWidth, kHeight);
        v->SetColor(fillColor(i));
        v->Frame()->SetTyp(ftLeft | ftRight | ftTop | ftBottom);
        views.push_back(std::move(v));
    }
    QImage img = page();
    for (auto _ : state) {
        PainterCanvas c(&img);
        for (const auto &v : views)
            v->Draw(c, 1, 1, 0, 0);
    }
    benchmark::DoNotOptimize(img.bits());
}

void DirectQPainter(benchmark::State &state)
{
    QImage img = page();
    for (auto _ : state) {
        QPainter p(&img);
        QPen pen(Qt::black, 1);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        for (int i = 0; i < kViews; ++i) {
            const QPoint o = origin(i);
            const int x1 = o.x() + kWidth, y1 = o.y() + kHeight;
            // One pixel more each way, because the far sides lie on x1 and y1: view 0 covers x 20
            // to 95, and view 1 starts on 95.
            p.fillRect(QRect(o.x(), o.y(), kWidth + 1, kHeight + 1), toQColor(fillColor(i)));
            p.drawLine(o.x(), o.y(), o.x(), y1);
            p.drawLine(x1, o.y(), x1, y1);
            p.drawLine(o.x(), o.y(), x1, o.y());
            p.drawLine(o.x(), y1, x1, y1);
        }
    }
    benchmark::DoNotOptimize(img.bits());
}

BENCHMARK(ViewsThroughCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectQPainter)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
