// GIF decoding and encoding with our codec against giflib (DGifSlurp, EGifPutLine) on the same
// bytes in one run: the GIFs of apache2-data and docbook-xsl and a 1000 x 1000 256-colour noise
// image. Also a 100-frame 500 x 500 animation loaded and drawn as a picture, with the growth of
// the peak resident memory in frames of 500 x 500 x 4 bytes. Ratios are printed at the end.
// The pair GifDecode4000x3000/ours and /peer: a 4000 x 3000 picture loaded as a report picture
// (its pixels made) against giflib's decode expanded to 32-bit pixels through its colour map.
#include "report/pictures/gif/gifcodec.h"
#include "report/canvas/paintercanvas.h"
#include "report/pictures/gif/gifimage.h"

#include "peers/pictures_peers.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <random>

using namespace tarmin::report;

namespace {

// These are filled by loadData() before the benchmarks run and only read afterwards. The noise
// pixels are kept beside the noise GIF so that both encoders get the same image.
std::vector<QByteArray> g_corpus;
QByteArray g_noise;
QByteArray g_animation;
std::vector<uint8_t> g_noisePixels;
constexpr int kNoiseSide = 1000;

// Appends the low byte first, as GIF stores its numbers: 4000 (0x0FA0) becomes A0 0F. The value
// has to be within 0 to 65535.
void le16(QByteArray &b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

// A GIF whose image is written with root codes only (a clear code every 254 codes), which any
// decoder reads; the codec then writes it compressed.
QByteArray rootCodedGif(int w, int h, int frames, const std::function<uint8_t(int, int, int)> &pixel)
{
    QByteArray f("GIF89a");
    le16(f, w);
    le16(f, h);
    f.append(char(0xF7));
    f.append(char(0));
    f.append(char(0));
    // The colour map of 256 entries. Each part is cut to a byte, so entry 100 is (100, 155, 188),
    // since 700 - 512 = 188. BM_EncodeNoiseGiflib builds the same map.
    for (int i = 0; i < 256; ++i) {
        f.append(char(i));
        f.append(char(255 - i));
        f.append(char(i * 7));
    }
    for (int k = 0; k < frames; ++k) {
        // The length is given because the bytes contain zeros, at which an append without it would
        // stop.
        f.append("\x21\xF9\x04\x04\x05\x00\x00\x00", 8);
        f.append(char(0x2C));
        le16(f, 0);
        le16(f, 0);
        le16(f, w);
        le16(f, h);
        f.append(char(0));
        // Eight bits a pixel make 256 the clear code and 257 the end code, and the codes start at
        // nine bits.
        f.append(char(8));
        QByteArray data;
        uint32_t bits = 0;
        int count = 0;
        // Packs nine-bit codes, lowest bit first. The clear code 256 puts out the byte 00 and
        // leaves one bit set; a following pixel 5 gives 1 | 5 << 1 = 11, so the byte 0B goes out
        // and two bits wait. At most seven bits are left over between calls, so the 32-bit store
        // cannot overflow.
        auto put = [&](int code) {
            bits |= uint32_t(code) << count;
            count += 9;
            while (count >= 8) {
                data.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < w * h; ++i) {
            // After a clear code a decoder adds an entry with each code but the first: 254 pixels
            // fill entries 258 to 510. One more would bring the table to the point where codes
            // grow to ten bits, which put() does not write.
            if (i % 254 == 0)
                put(256);
            put(pixel(k, i % w, i / w));
        }
        put(257);
        // The last bits that do not fill a byte are written out, with zeros above them.
        if (count > 0)
            data.append(char(bits & 0xFF));
        // GIF holds image data in blocks of at most 255 bytes, each after its length: 600 bytes
        // become blocks of 255, 255 and 90. The zero byte after the loop ends the list.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - at);
            f.append(char(n));
            f.append(data.mid(at, n));
        }
        f.append(char(0));
    }
    f.append(char(0x3B));
    TGif gif;
    gif.LoadFromBytes(f);
    return gif.SaveToBytes();
}

void loadData()
{
    // A directory that is not installed just adds nothing, and a file that cannot be opened is
    // passed over. The corpus may then be empty, so main() prints its size.
    for (const char *dir : {"/usr/share/apache2/icons", "/usr/share/xml/docbook/stylesheet/docbook-xsl"}) {
        QDirIterator it(QString::fromLatin1(dir), {QStringLiteral("*.gif")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                g_corpus.push_back(f.readAll());
        }
    }
    // The seed is fixed, so each run measures the same noise.
    std::mt19937 rng(1);
    g_noisePixels.resize(size_t(kNoiseSide) * kNoiseSide);
    for (uint8_t &p : g_noisePixels)
        p = uint8_t(rng());
    g_noise = rootCodedGif(kNoiseSide, kNoiseSide, 1, [](int, int x, int y) { return g_noisePixels[size_t(y) * kNoiseSide + size_t(x)]; });
    // Moving bands, so that every frame differs and compresses as drawings do.
    g_animation = rootCodedGif(500, 500, 100, [](int k, int x, int y) { return uint8_t(((x + k) / 10 + y / 25) % 16); });
}

// Holds the read position between giflib's calls. It does not own the bytes, which have to outlive
// the decoding.
struct MemoryReader {
    const QByteArray *bytes;
    qsizetype pos = 0;
};

int readFromMemory(GifFileType *gif, GifByteType *to, int n)
{
    auto *r = static_cast<MemoryReader *>(gif->UserData);
    // Near the end fewer bytes are delivered than were asked for, and none once the data is used
    // up; giflib takes a short count as a read error.
    const int k = int(std::min<qsizetype>(n, r->bytes->size() - r->pos));
    std::memcpy(to, r->bytes->constData() + r->pos, size_t(k));
    r->pos += k;
    return k;
}

int writeToMemory(GifFileType *gif, const GifByteType *from, int n)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(from), n);
    return n;
}

bool giflibDecode(const QByteArray &bytes)
{
    MemoryReader reader{&bytes};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, readFromMemory, &error);
    if (!gif)
        return false;
    // The result is noted before the file is closed, since closing frees everything that was
    // decoded.
    const bool ok = DGifSlurp(gif) == GIF_OK;
    DGifCloseFile(gif, &error);
    return ok;
}

void BM_DecodeCorpusOurs(benchmark::State &state)
{
    // One iteration decodes the whole corpus, so the time is a total in which large files weigh
    // more.
    for (auto _ : state)
        for (const QByteArray &f : g_corpus) {
            TGif gif;
            gif.LoadFromBytes(f);
            benchmark::DoNotOptimize(gif.ImageCount());
        }
}
BENCHMARK(BM_DecodeCorpusOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeCorpusGiflib(benchmark::State &state)
{
    for (auto _ : state)
        for (const QByteArray &f : g_corpus)
            benchmark::DoNotOptimize(giflibDecode(f));
}
BENCHMARK(BM_DecodeCorpusGiflib)->Unit(benchmark::kMillisecond);

void BM_DecodeNoiseOurs(benchmark::State &state)
{
    for (auto _ : state) {
        TGif gif;
        gif.LoadFromBytes(g_noise);
        benchmark::DoNotOptimize(gif.ImageCount());
    }
}
BENCHMARK(BM_DecodeNoiseOurs)->Unit(benchmark::kMillisecond);

void BM_DecodeNoiseGiflib(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(giflibDecode(g_noise));
}
BENCHMARK(BM_DecodeNoiseGiflib)->Unit(benchmark::kMillisecond);

void BM_EncodeNoiseOurs(benchmark::State &state)
{
    // Loaded before the timing, so the loop measures the encoding alone.
    TGif gif;
    gif.LoadFromBytes(g_noise);
    for (auto _ : state)
        benchmark::DoNotOptimize(gif.SaveToBytes());
}
BENCHMARK(BM_EncodeNoiseOurs)->Unit(benchmark::kMillisecond);

void BM_EncodeNoiseGiflib(benchmark::State &state)
{
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
    for (auto _ : state) {
        QByteArray out;
        int error = 0;
        GifFileType *gif = EGifOpen(&out, writeToMemory, &error);
        // giflib copies the map for the screen description, so this one still belongs to the
        // caller and is freed below.
        ColorMapObject *map = GifMakeMapObject(256, colours.data());
        EGifPutScreenDesc(gif, kNoiseSide, kNoiseSide, 8, 0, map);
        EGifPutImageDesc(gif, 0, 0, kNoiseSide, kNoiseSide, false, nullptr);
        for (int y = 0; y < kNoiseSide; ++y)
            EGifPutLine(gif, g_noisePixels.data() + size_t(y) * kNoiseSide, kNoiseSide);
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_EncodeNoiseGiflib)->Unit(benchmark::kMillisecond);

// Gives the number after the field name: a line "VmRSS: 1234 kB" yields 1234. The field has to
// include the colon. The result is -1 if the file or the field is missing.
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// The animation loaded as a report picture and drawn at its size; the counter is how far the
// peak resident memory rose above where it stood, in 500 x 500 ARGB frames.
void BM_AnimationAsPicture(benchmark::State &state)
{
    double peakFrames = 0;
    for (auto _ : state) {
        // On Linux, writing 5 here sets the peak resident size back to the current one. It must
        // come before the measuring, or a higher peak of an earlier case would be reported.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const long before = statusKb("VmRSS:");
        {
            QByteArray bytes = g_animation;
            QBuffer buf(&bytes);
            buf.open(QIODevice::ReadOnly);
            TqnvGIFImage picture;
            picture.LoadFromStream(buf);
            QImage canvas(500, 500, QImage::Format_ARGB32_Premultiplied);
            PainterCanvas painter(&canvas);
            picture.Draw(painter, Rect{0, 0, 500, 500});
        }
        // A frame has 1,000,000 bytes, so a rise of 2,930 KiB counts as 3.0 frames. The canvas
        // that is drawn on is itself one of them. The highest pass is kept.
        peakFrames = std::max(peakFrames, double(statusKb("VmHWM:") - before) * 1024.0 / (500.0 * 500 * 4));
    }
    state.counters["peak_frames"] = peakFrames;
}
BENCHMARK(BM_AnimationAsPicture)->Unit(benchmark::kMillisecond);

// Colour bands with a little noise: runs of a few pixels, as drawings saved with 256 colours.
const QByteArray &largeGif()
{
    // Made on the first call, which the two cases below do before their timed loops. The colour
    // index wraps at 256; the pixel at x = 24, y = 9 gets 2 + 1 + 0 = 3.
    static const QByteArray bytes = rootCodedGif(4000, 3000, 1, [](int, int x, int y) {
        return uint8_t((x / 12 + y / 9 + ((x * 31 + y * 17) % 7 == 0 ? 1 : 0)) & 0xFF);
    });
    return bytes;
}

void GifLargeOurs(benchmark::State &state)
{
    const QByteArray &file = largeGif();
    // The same steps serve for the time and, in one more run after the loop, for the peak memory,
    // so that the measuring of memory does not disturb the timing.
    auto load = [&] {
        QByteArray bytes = file;
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        TqnvGIFImage picture;
        picture.LoadFromStream(buf);
        benchmark::DoNotOptimize(picture.Image().constBits());
    };
    for (auto _ : state)
        load();
    state.counters["peak_MiB"] = peers::peakGrowthBytes(load) / (1024.0 * 1024.0);
}
BENCHMARK(GifLargeOurs)->Name("GifDecode4000x3000/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void GifLargePeer(benchmark::State &state)
{
    const QByteArray &file = largeGif();
    for (auto _ : state) {
        peers::Pixels pixels;
        if (!peers::giflibDecodeArgb(file, pixels))
            state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    // The pixels are allocated inside the measured function, so the decoded image counts in the
    // growth, as the picture does in the other case.
    state.counters["peak_MiB"] = peers::peakGrowthBytes([&] { peers::Pixels p; peers::giflibDecodeArgb(file, p); }) / (1024.0 * 1024.0);
}
BENCHMARK(GifLargePeer)->Name("GifDecode4000x3000/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Notes the time of each run that succeeded before the base class prints it. A name that
        // is reported again replaces the earlier time.
        for (const Run &r : runs)
            if (!r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Large blocks go straight to and from the system, so that the resident peak shows what a
    // case holds rather than what earlier cases left in the allocator.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Free memory at the top of the heap goes back to the system once it exceeds 64 KiB. Both
    // limits are set before loadData() makes the first large blocks.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    loadData();
    std::printf("corpus: %zu GIFs; noise GIF %lld bytes; animation %lld bytes\n", g_corpus.size(), (long long)g_noise.size(),
                (long long)g_animation.size());
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints a line only if both cases ran, so a filter on the command line just leaves lines out.
    // The names have to be exactly those registered. Times of 30 and 20 ms print 1.50; the goal is
    // only shown, not tested.
    auto ratio = [&](const char *ours, const char *theirs, const char *what, const char *goal) {
        const auto o = reporter.times.find(ours), t = reporter.times.find(theirs);
        if (o != reporter.times.end() && t != reporter.times.end() && t->second > 0)
            std::printf("%s: ours / giflib = %.2f (goal %s)\n", what, o->second / t->second, goal);
    };
    ratio("BM_DecodeCorpusOurs", "BM_DecodeCorpusGiflib", "decode corpus", "<= 1");
    ratio("BM_DecodeNoiseOurs", "BM_DecodeNoiseGiflib", "decode 1000x1000 noise", "<= 1");
    ratio("BM_EncodeNoiseOurs", "BM_EncodeNoiseGiflib", "encode 1000x1000 noise", "<= 2");
    benchmark::Shutdown();
    return 0;
}
