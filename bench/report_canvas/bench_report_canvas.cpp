// A page of 500 filled cells with one-pixel frame lines on an A4 image at 96 per inch: through
// the report's canvas against QPainter drawing the same rectangles and lines directly.
#include "report/canvas/paintercanvas.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace tarmin::report;

namespace {

// With ten columns this makes 50 rows. The last cell ends at x = 20 + 10 * 75 = 770 and y = 20 +
// 50 * 21 = 1070, inside the 794 x 1123 image, so nothing is clipped.
constexpr int kCells = 500;
constexpr int kColumns = 10;

// Neighbours share their edges: cell 11 is {95, 41, 170, 62}, and cell 12 starts at x = 170. Inner
// frame lines are therefore drawn twice, in both cases alike.
Rect cell(int i)
{
    const int x = 20 + (i % kColumns) * 75, y = 20 + (i / kColumns) * 21;
    return {x, y, x + 75, y + 21};
}

QImage page()
{
    QImage img(794, 1123, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void OurCanvas(benchmark::State &state)
{
    QImage img = page();
    for (auto _ : state) {
        PainterCanvas c(&img);
        Pen pen;
        pen.color = clBlack;
        c.setPen(pen);
        for (int i = 0; i < kCells; ++i) {
            const Rect r = cell(i);
            // The colour changes from one cell to the next in a cycle of seven, so a brush kept
            // from the previous cell cannot be reused.
            c.setBrush({Color(0xF0CAA6 + i % 7), BrushStyle::Solid});
            c.fillRect(r);
            c.moveTo(r.left, r.top);
            c.lineTo(r.right, r.top);
            c.lineTo(r.right, r.bottom);
            c.lineTo(r.left, r.bottom);
            c.lineTo(r.left, r.top);
        }
    }
    benchmark::DoNotOptimize(img.bits());
}

void DirectQPainter(benchmark::State &state)
{
    QImage img = page();
    for (auto _ : state) {
        QPainter p(&img);
        QPen pen(Qt::black, 1);
        // A cosmetic pen stays one pixel wide under any transform, and the flat cap keeps a line
        // from reaching past its end points.
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (int i = 0; i < kCells; ++i) {
            const Rect r = cell(i);
            p.fillRect(r.toQRect(), toQColor(Color(0xF0CAA6 + i % 7)));
            p.drawLine(r.left, r.top, r.right, r.top);
            p.drawLine(r.right, r.top, r.right, r.bottom);
            p.drawLine(r.right, r.bottom, r.left, r.bottom);
            p.drawLine(r.left, r.bottom, r.left, r.top);
        }
    }
    benchmark::DoNotOptimize(img.bits());
}

BENCHMARK(OurCanvas)->Unit(benchmark::kMicrosecond);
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
