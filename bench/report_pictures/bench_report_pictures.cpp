// PNG and JPEG decoding of 4000 x 3000 pictures against their peers called in the same process
// on the same bytes: libpng for PNG in six colour types and an interlaced one (decoded to the
// rows as the file holds them), libjpeg-turbo for JPEG (decoded to 8-bit RGB rows in memory, the
// work djpeg does without its start-up and its output file). Each row is a pair <Row>/ours and
// <Row>/peer; peak_MiB is how far the resident peak rose while one picture decoded, x_picture
// that peak over the decoded rows' size. The pictures are made when a case first needs them.
// The rows <Row>/pair run whole processes in turn: `tarmin-report picture decode` against the
// C tool of the format (djpeg; pngtopnm where netpbm is installed). The tool's start is measured
// in bench_tool_start.
#include "report/pictures/jpegimage.h"
#include "report/pictures/pngimage.h"

#include "peers/pictures_peers.h"
#include "support/processpair.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <functional>
#include <map>
#include <random>

using namespace tarmin::report;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMiB = 1024.0 * 1024.0;

// A photograph-like picture: smooth gradients with some noise, which filters and deflate
// treat as they treat real pictures.
const QImage &photo()
{
    static const QImage image = [] {
        QImage im(kWidth, kHeight, QImage::Format_ARGB32);
        std::mt19937 rng(11);
        for (int y = 0; y < kHeight; ++y) {
            auto *line = reinterpret_cast<QRgb *>(im.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const int n = int(rng() % 9);
                line[x] = qRgba((x / 16 + n) & 0xFF, (y / 12 + n) & 0xFF, ((x + y) / 28) & 0xFF, (255 - (x * y) / 50000) & 0xFF);
            }
        }
        return im;
    }();
    return image;
}

struct PngKind {
    const char *name;
    PngColorType type;
    int depth;
    bool interlaced = false;
    double goal = 0; // the time the row must stay within, as a ratio to libpng's; 0 for none
};
constexpr PngKind kPngKinds[] = {
    {"grey8", COLOR_GRAYSCALE, 8},       {"greyalpha8", COLOR_GRAYSCALEALPHA, 8}, {"rgb8", COLOR_RGB, 8},
    {"rgba8", COLOR_RGBALPHA, 8},        {"palette8", COLOR_PALETTE, 8},          {"rgba16", COLOR_RGBALPHA, 16},
    {"rgba8_interlaced", COLOR_RGBALPHA, 8, true, 1.1},
};

QByteArray makePng(const PngKind &kind)
{
    if (kind.interlaced) {
        const QImage rgba = photo().convertToFormat(QImage::Format_RGBA8888);
        return peers::libpngEncodeInterlacedRgba(rgba.constBits(), rgba.width(), rgba.height());
    }
    TPngImage png;
    png.CreateBlank(kind.type, kind.depth, kWidth, kHeight);
    if (kind.type == COLOR_PALETTE) {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t *row = png.MutableScanline(y);
            for (int x = 0; x < kWidth; ++x)
                row[x] = uint8_t((x / 16 + y / 12 + (x * 7 + y * 3) % 5) & 0xFF);
        }
    } else if (kind.depth == 16) {
        // Each 8-bit sample widened with a low byte of its own, so that both bytes vary.
        const QImage &im = photo();
        for (int y = 0; y < kHeight; ++y) {
            const auto *s = reinterpret_cast<const QRgb *>(im.constScanLine(y));
            uint8_t *d = png.MutableScanline(y);
            for (int x = 0; x < kWidth; ++x, d += 8) {
                const int v[4] = {qRed(s[x]), qGreen(s[x]), qBlue(s[x]), qAlpha(s[x])};
                for (int c = 0; c < 4; ++c) {
                    d[2 * c] = uint8_t(v[c]);
                    d[2 * c + 1] = uint8_t(v[c] * 7 + x);
                }
            }
        }
    } else {
        png.SetPixels(photo());
    }
    return png.SaveToBytes();
}

const QByteArray &pngFile(int kind)
{
    static std::map<int, QByteArray> files;
    auto it = files.find(kind);
    if (it == files.end())
        it = files.emplace(kind, makePng(kPngKinds[kind])).first;
    return it->second;
}

const QByteArray &jpegFile()
{
    static const QByteArray bytes = encodeJpeg(photo().convertToFormat(QImage::Format_RGB888), 90, false);
    return bytes;
}

void setPeak(benchmark::State &state, double peakBytes, double pictureBytes)
{
    state.counters["peak_MiB"] = peakBytes / kMiB;
    state.counters["x_picture"] = pictureBytes > 0 ? peakBytes / pictureBytes : 0;
}

void PngOurs(benchmark::State &state, int kind)
{
    const QByteArray &bytes = pngFile(kind);
    double rowBytes = 0;
    for (auto _ : state) {
        TPngImage png;
        png.LoadFromBytes(bytes);
        rowBytes = double(png.RowBytes()) * png.Height();
        benchmark::DoNotOptimize(png.Scanline(png.Height() - 1)[0]);
    }
    setPeak(state, peers::peakGrowthBytes([&] { TPngImage png; png.LoadFromBytes(bytes); }), rowBytes);
    if (kPngKinds[kind].goal > 0)
        state.counters["goal"] = kPngKinds[kind].goal;
}

void PngPeer(benchmark::State &state, int kind)
{
    const QByteArray &bytes = pngFile(kind);
    for (auto _ : state) {
        peers::Pixels pixels;
        if (!peers::libpngDecode(bytes, pixels))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    double rowBytes = 0;
    const double peak = peers::peakGrowthBytes([&] { peers::Pixels p; rowBytes = double(peers::libpngDecode(bytes, p)); });
    setPeak(state, peak, rowBytes);
}

// Ours as a report draws it: the file loaded and its pixels made.
void JpegOurs(benchmark::State &state)
{
    const QByteArray &bytes = jpegFile();
    for (auto _ : state) {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(jpeg.Bitmap().constBits());
    }
    setPeak(state, peers::peakGrowthBytes([&] { TJPEGImage j; j.LoadFromBytes(bytes); benchmark::DoNotOptimize(j.Bitmap().constBits()); }),
            3.0 * kWidth * kHeight);
}

void JpegPeer(benchmark::State &state)
{
    const QByteArray &bytes = jpegFile();
    for (auto _ : state) {
        peers::Pixels pixels;
        if (!peers::libjpegDecode(bytes, pixels))
            state.SkipWithError("libjpeg-turbo failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    setPeak(state, peers::peakGrowthBytes([&] { peers::Pixels p; peers::libjpegDecode(bytes, p); }), 3.0 * kWidth * kHeight);
}

// ---- whole processes

QStringList peerTool(const char *exe, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(QLatin1String(exe));
    return path.isEmpty() ? QStringList() : QStringList{path} + args;
}

QStringList decodeWithTool(const QString &file)
{
    return {QStringLiteral(TARMIN_BIN_DIR "/tarmin-report"), QStringLiteral("picture"), QStringLiteral("decode"), file};
}

QStringList djpeg(const QString &file) { return peerTool("djpeg", {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), file}); }

struct ProcessRow {
    const char *row;
    std::function<QStringList()> ours;
    std::function<QStringList()> peer;
    double goal;
    int pairs;
};

void ProcessPair(benchmark::State &state, const ProcessRow &row)
{
    tarmin::bench::PairTimes times;
    if (tarmin::bench::timePairs(state, row.ours(), row.peer(), times))
        tarmin::bench::setPairCounters(state, times, row.goal);
}

const QString &largeJpeg()
{
    static const QString path = tarmin::bench::writeTempFile(QStringLiteral("large.jpg"), jpegFile());
    return path;
}

const QString &largePng()
{
    static const QString path = tarmin::bench::writeTempFile(QStringLiteral("large.png"), pngFile(2));
    return path;
}

void registerProcessRows()
{
    static const ProcessRow rows[] = {
        {"JpegDecodeTool4000x3000", [] { return decodeWithTool(largeJpeg()); }, [] { return djpeg(largeJpeg()); }, 1.5, 15},
        {"PngDecodeTool4000x3000", [] { return decodeWithTool(largePng()); },
         [] { return peerTool("pngtopnm", {largePng()}); }, 1.5, 15},
    };
    for (const ProcessRow &row : rows)
        benchmark::RegisterBenchmark((std::string(row.row) + "/pair").c_str(), ProcessPair, row)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(row.pairs)
            ->Repetitions(1);
}

void registerCases()
{
    registerProcessRows();
    for (int k = 0; k < int(std::size(kPngKinds)); ++k) {
        const std::string row = std::string("PngDecode4000x3000/") + kPngKinds[k].name;
        benchmark::RegisterBenchmark((row + "/ours").c_str(), PngOurs, k)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((row + "/peer").c_str(), PngPeer, k)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("JpegDecode4000x3000/ours", JpegOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("JpegDecode4000x3000/peer", JpegPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    peers::returnLargeBlocks();
    benchmark::Initialize(&argc, argv);
    registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
