// SVG pictures as reports draw them, and SVG text.
//
// page_draws: a page image with a 200-element SVG picture drawn 100 times into the same
// rectangle through the SVG format (what a picture view calls: the size queries, the frame set
// and restored, the paint), against the paint alone of the prepared document (ratio_memo);
// ratio_reprepare is what two preparations per draw (the frame set, then restored) would cost.
// text_layout: preparing a document whose one text element holds 1,000 characters (layout,
// kerned measuring and glyph outlines), against QPainterPath::addText of the same string in
// the same face and size.
#include "report/canvas/paintercanvas.h"
#include "report/pictures/graphicformats.h"
#include "report/pictures/svg/svgelements.h"
#include "report/pictures/svgpicture/svggraphic.h"
#include "report/pictures/svgpicture/svggraphicformat.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace tarmin::report;

namespace {

constexpr int kDraws = 100;

QByteArray drawing(int elements)
{
    QRandomGenerator random(40);
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">\n"
                     "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#3465a4\"/>"
                     "<stop offset=\"1\" stop-color=\"#fce94f\"/></linearGradient></defs>\n";
    for (int i = 0; i < elements; ++i) {
        const int x = random.bounded(380), y = random.bounded(280), s = 5 + random.bounded(30);
        switch (i % 5) {
        case 0: svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" fill=\"url(#g)\"/>\n").arg(x).arg(y).arg(s).toUtf8(); break;
        case 1: svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#cc0000\" stroke=\"#000\"/>\n").arg(x).arg(y).arg(s / 2).toUtf8(); break;
        case 2:
            svg += QStringLiteral("<path d=\"M %1 %2 c 10 -20 20 20 %3 0 z\" fill=\"#4e9a06\"/>\n").arg(x).arg(y).arg(s).toUtf8();
            break;
        case 3: svg += QStringLiteral("<g transform=\"translate(%1 %2)\"><ellipse rx=\"%3\" ry=\"4\" fill=\"#729fcf\"/></g>\n").arg(x).arg(y).arg(s).toUtf8(); break;
        default:
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-family=\"DejaVu Sans\" font-size=\"12\">Item %3</text>\n").arg(x).arg(y).arg(i).toUtf8();
            break;
        }
    }
    return svg + "</svg>\n";
}

double nanoseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed());
}

void BM_PageDraws(benchmark::State &state)
{
    TqnvSVGGraphic graphic;
    QBuffer in;
    in.setData(drawing(200));
    in.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(in);
    // An A4 page at 96 dots per inch with the picture in a 400 x 300 rectangle.
    QImage page(794, 1123, QImage::Format_ARGB32_Premultiplied);
    const Rect rect{100, 100, 500, 400};
    PainterCanvas canvas(&page);
    TqnvDrawGraphicExt ext;
    const TqnvSVGGraphicFormat &format = TqnvSVGGraphicFormat::Instance();
    auto draw = [&] {
        page.fill(Qt::white);
        format.DrawExt(ext, canvas, graphic, rect, 1, 1);
    };
    TSVGRootObj &root = graphic.Root();
    auto paintAlone = [&] {
        page.fill(Qt::white);
        QPainter *painter = canvas.painter();
        painter->save();
        root.PaintTo(painter);
        painter->restore();
    };
    for (auto _ : state) {
        draw();
        draw();
        const double drawn = nanoseconds([&] {
            for (int i = 0; i < kDraws; ++i)
                draw();
        });
        // The frame the draws leave, prepared once, then painted alone.
        root.SetExternalBounds(MakeBounds(rect.left, rect.top, rect.width(), rect.height()));
        paintAlone();
        const double alone = nanoseconds([&] {
            for (int i = 0; i < kDraws; ++i)
                paintAlone();
        });
        const double prepare = nanoseconds([&] {
            for (int i = 0; i < kDraws; ++i)
                root.Prepare();
        });
        state.counters["paint_ms"] = alone / kDraws / 1e6;
        state.counters["draw_ms"] = drawn / kDraws / 1e6;
        state.counters["ratio_memo"] = drawn / alone;
        state.counters["ratio_reprepare"] = (alone + 2 * prepare) / alone;
    }
}
BENCHMARK(BM_PageDraws)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TextLayout(benchmark::State &state)
{
    QString text;
    const QString words = QStringLiteral("Relay AVATAR settings, Wave: 50 Hz; ");
    while (text.size() < 1000)
        text += words;
    text.truncate(1000);
    const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"100\">"
                                       "<text x=\"0\" y=\"50\" font-family=\"DejaVu Sans\" font-size=\"20\">%1</text></svg>")
                            .arg(text);
    TSVGRootObj root;
    root.LoadFromText(svg);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    auto qt = [&] {
        QPainterPath path;
        path.addText(QPointF(0, 50), font, text);
        benchmark::DoNotOptimize(path);
    };
    qt();
    root.Prepare();
    constexpr int kRounds = 50;
    for (auto _ : state) {
        const double ours = nanoseconds([&] {
            for (int i = 0; i < kRounds; ++i)
                root.Prepare();
        });
        const double theirs = nanoseconds([&] {
            for (int i = 0; i < kRounds; ++i)
                qt();
        });
        state.counters["ours_us"] = ours / kRounds / 1e3;
        state.counters["addText_us"] = theirs / kRounds / 1e3;
        state.counters["ratio"] = ours / theirs;
        state.counters["ns_per_glyph"] = ours / kRounds / 1000;
    }
}
BENCHMARK(BM_TextLayout)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
