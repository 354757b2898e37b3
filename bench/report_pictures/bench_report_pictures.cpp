// PNG decoding with our codec against libpng on the same bytes in one run (a 4000 x 3000 RGBA
// picture and a 4000 x 3000 256-colour one, both decoded to their rows as the file holds them),
// and JPEG decoding of a 4000 x 3000 picture through our wrapper against djpeg's own decode of
// the same file (the djpeg process, output to /dev/null). Ratios are printed at the end.
#include "report/pictures/jpegimage.h"
#include "report/pictures/pngimage.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>

using namespace tarmin::report;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

QByteArray g_rgba;
QByteArray g_palette;
QByteArray g_jpeg;
QString g_jpegFile;

// A photograph-like picture: smooth gradients with some noise, which filters and deflate
// treat as they treat real pictures.
QImage photo()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    std::mt19937 rng(11);
    for (int y = 0; y < kHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int n = int(rng() % 9);
            line[x] = qRgba((x / 16 + n) & 0xFF, (y / 12 + n) & 0xFF, ((x + y) / 28) & 0xFF, (255 - (x * y) / 50000) & 0xFF);
        }
    }
    return image;
}

void makePictures()
{
    const QImage image = photo();
    TPngImage rgba;
    rgba.CreateBlank(COLOR_RGBALPHA, 8, kWidth, kHeight);
    rgba.SetPixels(image);
    g_rgba = rgba.SaveToBytes();

    TPngImage palette;
    palette.CreateBlank(COLOR_PALETTE, 8, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t *row = palette.MutableScanline(y);
        for (int x = 0; x < kWidth; ++x)
            row[x] = uint8_t((x / 16 + y / 12 + (x * 7 + y * 3) % 5) & 0xFF);
    }
    g_palette = palette.SaveToBytes();
    g_jpeg = encodeJpeg(image.convertToFormat(QImage::Format_RGB888), 90, false);
}

struct MemoryReader {
    const QByteArray *bytes;
    size_t at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n)
{
    auto *r = static_cast<MemoryReader *>(png_get_io_ptr(png));
    if (r->at + n > size_t(r->bytes->size()))
        png_error(png, "read past the end");
    memcpy(out, r->bytes->constData() + r->at, n);
    r->at += n;
}

// libpng's decode to the rows as the file holds them, into one buffer as ours does.
size_t libpngDecode(const QByteArray &bytes, std::vector<uint8_t> &pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&bytes, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    pixels.resize(rowBytes * h);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return rowBytes * h;
}


void BM_PngRgbaOurs(benchmark::State &state)
{
    for (auto _ : state) {
        TPngImage png;
        png.LoadFromBytes(g_rgba);
        benchmark::DoNotOptimize(png.Scanline(kHeight - 1)[0]);
    }
}

void BM_PngRgbaLibpng(benchmark::State &state)
{
    std::vector<uint8_t> pixels;
    for (auto _ : state)
        benchmark::DoNotOptimize(libpngDecode(g_rgba, pixels));
}

void BM_PngPaletteOurs(benchmark::State &state)
{
    for (auto _ : state) {
        TPngImage png;
        png.LoadFromBytes(g_palette);
        benchmark::DoNotOptimize(png.Scanline(kHeight - 1)[0]);
    }
}

void BM_PngPaletteLibpng(benchmark::State &state)
{
    std::vector<uint8_t> pixels;
    for (auto _ : state)
        benchmark::DoNotOptimize(libpngDecode(g_palette, pixels));
}

void BM_JpegOurs(benchmark::State &state)
{
    for (auto _ : state) {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(g_jpeg);
        benchmark::DoNotOptimize(jpeg.Bitmap().constBits());
    }
}

// djpeg's decode as a process writing its pixels to /dev/null, start-up included.
void BM_JpegDjpeg(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), g_jpegFile});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            state.SkipWithError("djpeg failed");
    }
}

BENCHMARK(BM_PngRgbaOurs)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PngRgbaLibpng)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PngPaletteOurs)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PngPaletteLibpng)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegOurs)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegDjpeg)->Unit(benchmark::kMillisecond)->MinTime(2);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char *ours, const char *peer) {
            if (times_.count(ours) && times_.count(peer) && times_[peer] > 0)
                printf("%-22s %.3f x %s\n", ours, times_[ours] / times_[peer], peer);
        };
        ratio("BM_PngRgbaOurs/min_time:2.000", "BM_PngRgbaLibpng/min_time:2.000");
        ratio("BM_PngPaletteOurs/min_time:2.000", "BM_PngPaletteLibpng/min_time:2.000");
        ratio("BM_JpegOurs/min_time:2.000", "BM_JpegDjpeg/min_time:2.000");
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    makePictures();
    QTemporaryDir dir;
    g_jpegFile = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile f(g_jpegFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(g_jpeg) != g_jpeg.size())
            return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
