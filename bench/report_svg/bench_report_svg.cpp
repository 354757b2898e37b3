// The SVG front end against Qt in one run: reading documents into the element tree against
// QXmlStreamReader reading the same bytes (every name, attribute and text taken as a string),
// and length texts against QString::toDouble. "x_qt" is our time over Qt's, measured
// alternately in the same iterations.
#include "report/pictures/svg/svgparse.h"
#include "report/pictures/svg/svgxml.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

using namespace tarmin::report;

namespace {

// Compares the report's SVG reader and length parser with Qt doing matching work. Each benchmark
// prepares its input once in function-local statics, then hands two closures to alternate(), which
// times them in turn and fills the counters. Only our time is reported to the library as iteration
// time, so Qt's side shows up solely through the x_qt ratio.
const char kAdwaita[] = "/usr/share/icons/Adwaita";

// Reads every icon into memory up front, so that disk access stays out of the timings. A file that
// cannot be opened is skipped, and a missing directory gives an empty list, which the caller must
// check for.
std::vector<QByteArray> adwaitaIcons()
{
    std::vector<QByteArray> files;
    QDirIterator it(QString::fromLatin1(kAdwaita), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            files.push_back(f.readAll());
    }
    return files;
}

// About a megabyte in 10,000 elements: groups of paths, rects and texts with the attributes
// drawings carry.
QByteArray generatedSvg()
{
    // The fixed seed gives the same document on every run, so results can be compared between
    // runs.
    QRandomGenerator random(38);
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\" viewBox=\"0 0 1000 1000\">\n";
    // Starts at 1 to count the svg root. Each group adds itself and eight children, nine in all,
    // so 1111 groups give 1 + 1111 * 9 = 10000 exactly and the last group is full.
    int elements = 1;
    while (elements < 10000) {
        svg += "<g transform=\"translate(" + QByteArray::number(random.bounded(1000)) + "," +
               QByteArray::number(random.bounded(1000)) + ")\" style=\"fill:#3465a4;stroke:#204a87\">\n";
        ++elements;
        for (int i = 0; i < 8 && elements < 10000; ++i, ++elements) {
            switch (i % 3) {
            case 0:
                svg += "  <path d=\"M " + QByteArray::number(random.generateDouble() * 100, 'f', 3) + " 10 L 20.5 30.25 "
                       "C 40 50 60 70 80.125 90 Q 10 20 30 40 Z\" fill-rule=\"evenodd\" stroke-width=\"1.5\" "
                       "opacity=\"0.8\"/>\n";
                break;
            case 1:
                svg += "  <rect x=\"" + QByteArray::number(random.bounded(500)) + "\" y=\"12.5\" width=\"40\" "
                       "height=\"30\" rx=\"4\" fill=\"url(#grad)\" stroke=\"rgb(10%, 20%, 30%)\"/>\n";
                break;
            default:
                svg += "  <text x=\"10\" y=\"20\" font-family=\"DejaVu Sans\" font-size=\"12px\">Label &amp; "
                       "value</text>\n";
                break;
            }
        }
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// The document is built and destroyed inside the call, so the measured time includes freeing the
// tree.
void readOurs(const QByteArray &bytes)
{
    TqnvSVGXMLDocument doc;
    doc.LoadFromBytes(bytes);
    benchmark::DoNotOptimize(doc.Root().Count());
}

// Each name, value and text is turned into a QString of its own, since the reader's views alone
// would leave out the cost of the strings. The summed lengths give the work a visible result.
// atEnd() also turns true on a parse error, so a malformed document ends the loop.
void readQt(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    qsizetype total = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            total += reader.qualifiedName().toString().size();
            for (const QXmlStreamAttribute &a : reader.attributes())
                total += a.qualifiedName().toString().size() + a.value().toString().size();
            break;
        case QXmlStreamReader::Characters:
            total += reader.text().toString().size();
            break;
        default:
            break;
        }
    }
    benchmark::DoNotOptimize(total);
}

// Needs a benchmark registered with UseManualTime, because it reports time through
// SetIterationTime. Pass bytes as the size one call of ours reads, or 0 to leave out MB_per_s.
template <typename Ours, typename Theirs>
void alternate(benchmark::State &state, Ours ours, Theirs theirs, double bytes)
{
    double oursSeconds = 0;
    double theirSeconds = 0;
    QElapsedTimer timer;
    // Both sides run in every iteration, so a change in machine speed during the run falls on both
    // sums.
    for (auto _ : state) {
        timer.start();
        ours();
        const double o = double(timer.nsecsElapsed()) / 1e9;
        timer.start();
        theirs();
        theirSeconds += double(timer.nsecsElapsed()) / 1e9;
        oursSeconds += o;
        state.SetIterationTime(o);
    }
    state.counters["x_qt"] = theirSeconds > 0 ? oursSeconds / theirSeconds : 0;
    if (bytes > 0)
        state.counters["MB_per_s"] = bytes * double(state.iterations()) / oursSeconds / 1e6;
}

void BM_ReadAdwaitaIcons(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the captureless lambdas below also rely on it.
    static const std::vector<QByteArray> icons = adwaitaIcons();
    if (icons.empty()) {
        state.SkipWithError("adwaita-icon-theme is not installed (scripts/deps.sh installs it)");
        return;
    }
    double bytes = 0;
    for (const QByteArray &b : icons)
        bytes += double(b.size());
    alternate(
        state, [] { for (const QByteArray &b : icons) readOurs(b); },
        [] { for (const QByteArray &b : icons) readQt(b); }, bytes);
    state.counters["files"] = double(icons.size());
}

void BM_ReadGenerated1MB(benchmark::State &state)
{
    static const QByteArray svg = generatedSvg();
    alternate(state, [] { readOurs(svg); }, [] { readQt(svg); }, double(svg.size()));
}

// A million texts of numbers as attributes write them; with units the peer converts the number
// part, the same work without the unit.
std::vector<QString> lengthTexts(bool withUnits)
{
    static const char *const kUnits[] = {"px", "pt", "mm", "%", "em", "in"};
    QRandomGenerator random(1000000);
    std::vector<QString> texts;
    texts.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        // Values run from -600 up to 1400, so negative numbers are covered too.
        const double v = (random.generateDouble() - 0.3) * 2000;
        QString t;
        switch (i % 4) {
        case 0: t = QString::number(v, 'f', 3); break;
        case 1: t = QString::number(int(v)); break;
        case 2: t = QString::number(v, 'e', 4); break;
        default: t = QString::number(v, 'g', 6); break;
        }
        // The random sequence does not depend on withUnits, so both lists hold the same numbers.
        // At i = 10 the exponent form meets "em", as in "1.2345e+02em", where the parser must tell
        // the exponent's e from the unit's.
        if (withUnits)
            t += QLatin1String(kUnits[i % 6]);
        texts.push_back(t);
    }
    return texts;
}

void BM_MillionLengths(benchmark::State &state)
{
    const bool withUnits = state.range(0) != 0;
    static const std::vector<QString> plain = lengthTexts(false);
    static const std::vector<QString> units = lengthTexts(true);
    const std::vector<QString> &texts = withUnits ? units : plain;
    // Unit lengths are counted before timing, so Qt's side pays only for the conversion. Counting
    // back stops at the last digit: "12.500px" gives 2 and leaves "12.500", and an exponent stays
    // whole.
    std::vector<qsizetype> unitLengths;
    for (const QString &t : texts) {
        qsizetype n = 0;
        while (n < t.size() && !t.at(t.size() - 1 - n).isDigit())
            ++n;
        unitLengths.push_back(n);
    }
    alternate(
        state,
        [&] {
            double sum = 0;
            TSVGLength l;
            for (const QString &t : texts) {
                ParseSVGLength(t, l);
                sum += l.Value;
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            double sum = 0;
            for (size_t i = 0; i < texts.size(); ++i)
                sum += QStringView(texts[i]).chopped(unitLengths[i]).toDouble();
            benchmark::DoNotOptimize(sum);
        },
        0);
}

} // namespace

// The two seconds are counted in manual time, which is ours alone, so the real run lasts longer by
// Qt's share.
BENCHMARK(BM_ReadAdwaitaIcons)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReadGenerated1MB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
// Argument 0 runs the plain numbers, 1 the ones with units.
BENCHMARK(BM_MillionLengths)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
