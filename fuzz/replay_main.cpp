// Runs a fuzz entry point without libFuzzer: every file of the given folders (or files) as it
// stands, then truncated and with bytes flipped by a fixed-seed generator, so that an
// ordinary sanitizer build checks the target on every run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void runOne(const QByteArray &bytes)
{
    // Hand the target a copy of exactly the input's size so that ASan sees reads past it.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

static void exercise(const QByteArray &seed, std::mt19937 &rng)
{
    runOne(seed);
    const int n = int(seed.size());
    for (int cut : {0, 1, 2, 4, 8, n / 4, n / 2, n - 1})
        if (cut >= 0 && cut < n)
            runOne(seed.left(cut));
    if (n == 0)
        return;
    const int mutations = std::getenv("TARMIN_FUZZ_MUTATIONS") ? std::atoi(std::getenv("TARMIN_FUZZ_MUTATIONS")) : 64;
    for (int m = 0; m < mutations; ++m) {
        QByteArray b = seed;
        const int flips = 1 + int(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            const int at = int(rng() % uint32_t(n));
            switch (rng() % 3) {
            case 0: b[at] = char(rng()); break;
            case 1: b[at] = char(0xFF); break;
            default: b[at] = 0; break;
            }
        }
        runOne(b);
    }
}

int main(int argc, char **argv)
{
    std::mt19937 rng(20261212);
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        QFileInfo info(QString::fromLocal8Bit(argv[i]));
        QStringList paths;
        if (info.isDir()) {
            const auto entries = QDir(info.filePath()).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo &e : entries)
                paths << e.filePath();
        } else if (info.isFile()) {
            paths << info.filePath();
        }
        for (const QString &p : paths) {
            QFile f(p);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(p));
                return 1;
            }
            exercise(f.readAll(), rng);
            ++files;
        }
    }
    // An empty input is always worth one run, even without a corpus.
    runOne(QByteArray());
    std::printf("replayed %d seed file(s)\n", files);
    return 0;
}
