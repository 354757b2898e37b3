// SVG rendering against rsvg-convert, and repeated paints of one picture.
//
// rsvg_ratio: tarmin-report svg render against rsvg-convert, each run as a process per file
// at 256 x 256 over the Adwaita icons and over a generated 10,000-element drawing, each tool's
// start-up (the time for an empty SVG) subtracted. repeat_ratio: painting a root 100 times
// with its external settings set again unchanged, against the paint alone. hostile: loading and
// drawing documents built to cost (groups nested far past the depth limit, megabytes of bad
// path data, a picture past the size limit), which the reader's limits cut short.
// SvgMemoryPerElement/ours and /peer: the same two tools as whole processes drawing a generated
// 20,000-element drawing at 64 x 64; KiB_per_element is the process's resident peak over the
// peak for an empty picture, per element; peak_MiB the whole peak.
#include "report/pictures/svg/svgelements.h"
#include "report/pictures/svg/svgrender.h"

#include "peers/pictures_peers.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tarmin::report;

namespace {

QStringList adwaitaFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share/icons/Adwaita"), {QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Shapes, paths, gradients and groups: the elements drawings are made of.
QByteArray generatedDrawing(int elements)
{
    QRandomGenerator random(39);
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\" viewBox=\"0 0 1000 1000\">\n"
                     "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#3465a4\"/>"
                     "<stop offset=\"1\" stop-color=\"#fce94f\"/></linearGradient></defs>\n";
    for (int n = 0; n < elements; n += 5) {
        const QByteArray x = QByteArray::number(random.bounded(1000)), y = QByteArray::number(random.bounded(1000));
        svg += "<g transform=\"translate(" + x + "," + y + ")\" stroke=\"#204a87\">\n"
               "  <rect width=\"20\" height=\"10\" rx=\"2\" fill=\"url(#g)\"/>\n"
               "  <circle cx=\"5\" cy=\"5\" r=\"4\" fill=\"#ef2929\" opacity=\"0.7\"/>\n"
               "  <path d=\"M 0 0 C 10 20 30 -10 40 10 S 60 0 70 5 Z\" fill=\"none\" stroke-width=\"1.5\"/>\n"
               "  <polygon points=\"0,0 10,0 5,8\" fill=\"#8ae234\"/>\n</g>\n";
    }
    return svg + "</svg>\n";
}

double runSeconds(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

double oursSeconds(const QString &file, const QString &out)
{
    return runSeconds(QStringLiteral(TARMIN_BIN_DIR "/tarmin-report"),
                      {QStringLiteral("svg"), QStringLiteral("render"), file, QStringLiteral("--png"), out,
                       QStringLiteral("--size"), QStringLiteral("256x256")});
}

double rsvgSeconds(const QString &file, const QString &out)
{
    return runSeconds(QStringLiteral("/usr/bin/rsvg-convert"),
                      {QStringLiteral("-w"), QStringLiteral("256"), QStringLiteral("-h"), QStringLiteral("256"), file,
                       QStringLiteral("-o"), out});
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void BM_RenderAgainstRsvg(benchmark::State &state, bool icons)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.svg")), out = dir.filePath(QStringLiteral("out.png"));
    writeFile(empty, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>");
    QStringList files;
    if (icons) {
        files = adwaitaFiles();
    } else {
        files << dir.filePath(QStringLiteral("drawing.svg"));
        writeFile(files.first(), generatedDrawing(10000));
    }
    for (auto _ : state) {
        double ours = 0, theirs = 0;
        // The start-up of each tool: the best of several runs on an empty picture.
        double oursStart = 1e9, theirsStart = 1e9;
        for (int i = 0; i < 5; ++i) {
            oursStart = std::min(oursStart, oursSeconds(empty, out));
            theirsStart = std::min(theirsStart, rsvgSeconds(empty, out));
        }
        for (const QString &file : files) {
            ours += oursSeconds(file, out) - oursStart;
            theirs += rsvgSeconds(file, out) - theirsStart;
        }
        state.SetIterationTime(std::max(ours, 1e-9));
        state.counters["files"] = double(files.size());
        state.counters["ours_s"] = ours;
        state.counters["rsvg_s"] = theirs;
        state.counters["rsvg_ratio"] = theirs > 0 ? ours / theirs : 0;
    }
}
BENCHMARK_CAPTURE(BM_RenderAgainstRsvg, adwaita, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RenderAgainstRsvg, drawing10k, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void SvgMemory(benchmark::State &state, bool ours)
{
    constexpr int kElements = 20000;
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.svg")), drawing = dir.filePath(QStringLiteral("drawing.svg"));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    writeFile(empty, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>");
    writeFile(drawing, generatedDrawing(kElements));
    auto run = [&](const QString &file) {
        return ours ? peers::runProcess(QStringLiteral(TARMIN_BIN_DIR "/tarmin-report"),
                                        {QStringLiteral("svg"), QStringLiteral("render"), file, QStringLiteral("--png"), out,
                                         QStringLiteral("--size"), QStringLiteral("64x64")})
                    : peers::runProcess(QStringLiteral("/usr/bin/rsvg-convert"),
                                        {QStringLiteral("-w"), QStringLiteral("64"), QStringLiteral("-h"), QStringLiteral("64"), file,
                                         QStringLiteral("-o"), out});
    };
    const peers::ProcessRun base = run(empty);
    long peak = 0;
    for (auto _ : state) {
        const peers::ProcessRun r = run(drawing);
        if (!r.ok || !base.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        peak = std::max(peak, r.maxRssKiB);
    }
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.counters["KiB_per_element"] = double(peak - base.maxRssKiB) / kElements;
}
BENCHMARK_CAPTURE(SvgMemory, ours, true)->Name("SvgMemoryPerElement/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SvgMemory, peer, false)->Name("SvgMemoryPerElement/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepeatedPaints(benchmark::State &state)
{
    TSVGRootObj root;
    root.SetExternalBounds(MakeBounds(0, 0, 256, 256));
    root.LoadFromStream(generatedDrawing(1000));
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        root.PaintTo(&painter);
    };
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        paint();
        const double alone = double(timer.nsecsElapsed());
        timer.restart();
        for (int i = 0; i < 100; ++i) {
            // What a picture view does before every paint: set the same box again.
            root.SetExternalBounds(MakeBounds(0, 0, 256, 256));
            paint();
        }
        const double repeated = double(timer.nsecsElapsed()) / 100;
        state.counters["paint_ms"] = alone / 1e6;
        state.counters["repeat_ratio"] = repeated / alone;
    }
}
BENCHMARK(BM_RepeatedPaints)->Iterations(3)->Unit(benchmark::kMillisecond);

// A document of `count` repeats of `unit` inside the root element, closed by `closing` repeats.
QByteArray repeatedInside(const QByteArray &unit, int count, const QByteArray &closing = {})
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">" + unit.repeated(count) + closing.repeated(count)
        + "</svg>";
}

void BM_HostileDocument(benchmark::State &state, int kind)
{
    const QByteArray documents[] = {
        repeatedInside("<g>", 100000, "</g>"),
        repeatedInside("<path d=\"M 0 0 " + QByteArray(10 << 20, 'L') + "\"/>", 1),
        repeatedInside("<image width=\"5\" height=\"5\" href=\"data:image/png;base64," + QByteArray(90 << 20, 'A') + "\"/>", 1),
    };
    const QByteArray &document = documents[kind];
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(RenderSVGBytes(document, 64, 64, Qt::white));
        } catch (const std::exception &) {
        }
    }
    state.counters["MB"] = double(document.size()) / (1 << 20);
}
BENCHMARK_CAPTURE(BM_HostileDocument, nested100k, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileDocument, badPath10MB, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileDocument, dataUri90MB, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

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
