// Compiling the largest design the records allow into the logic image: 125 blocks, 1000 logic
// blocks on 25 levels. The figure is stated against the checksum of the whole image, which the
// build computes once anyway (a floor no build can go below).
#include "common/crc16.h"
#include "designgen/largestdesign.h"
#include "editor/logicimage.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tarmin;

namespace {

void BM_LogicImageLargestDesign(benchmark::State &state)
{
    const designgen::LargestDesign d = designgen::makeLargestDesign();
    if (d.logic.size() != size_t(kMaxLogicBlocks)) {
        state.SkipWithError("the design does not have 1000 logic blocks");
        return;
    }
    LogicImageBuild r;
    for (auto _ : state) {
        r = buildLogicImage(*d.nodes, d.logic);
        benchmark::DoNotOptimize(r.image.data());
    }
    if (!r.ok()) {
        state.SkipWithError(logicFaultName(r.fault));
        return;
    }
    state.counters["image_bytes"] = double(r.length);
    state.counters["listing_lines"] = double(r.listing.size());
    // Fingerprints of the output, so that a faster build can be checked against a slower one.
    state.counters["image_crc"] = double(Crc16(reinterpret_cast<const uint8_t *>(r.image.constData()), size_t(r.image.size())));
    const QByteArray md5 = QCryptographicHash::hash(r.listing.join(u'\n').toUtf8(), QCryptographicHash::Md5);
    state.counters["listing_md5_32"] = double(qFromLittleEndian<quint32>(md5.constData()));
}
BENCHMARK(BM_LogicImageLargestDesign)->Unit(benchmark::kMillisecond);

void BM_ChecksumOfWholeImage(benchmark::State &state)
{
    std::vector<uint8_t> image(kLogicImageSize, 0x5A);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crc16(image.data(), image.size() - 2));
}
BENCHMARK(BM_ChecksumOfWholeImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
