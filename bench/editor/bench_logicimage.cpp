// Compiling the largest design the records allow into the logic image: 125 blocks, 1000 logic
// blocks on 25 levels. The figure is stated against the checksum of the whole image, which the
// build computes once anyway (a floor no build can go below).
#include "common/crc16.h"
#include "editor/logicimage.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tarmin;

namespace {

constexpr int kColumns = 8;
constexpr int kTopLevel = 23; // computed levels 1..23; the output blocks sit on level 24

QString columnBlock(int c, int level)
{
    if (level == 5 && c < 5)
        return QStringLiteral("U%1").arg(c);
    if (level == 9 && c >= 5)
        return QStringLiteral("D%1").arg(c);
    return QStringLiteral("%1C%2L%3").arg(QChar(level % 2 ? u'O' : u'A')).arg(c).arg(level);
}

QString source(int i) { return QStringLiteral("FOS_%1_%2").arg(i / 2).arg(i % 2); }

struct Design {
    std::unique_ptr<NodeArray> nodes = std::make_unique<NodeArray>();
    std::vector<sLogicBlock> logic;
};

sLogicBlock block(const QString &id, int number, const QString &inputs = QString(), int inversion = 0)
{
    sLogicBlock b;
    b.ID = id;
    b.Number = uint8_t(number);
    b.InputList = inputs;
    b.Inversion = uint8_t(inversion);
    return b;
}

// Records 0..99: blocks of type 1 (two ВОД inputs, one output, address kind 1); records
// 100..124: blocks of type 25 (20 outputs, kind 2). 200 sources, 8 chains of 23 levels with
// timers of both forms, 16 spare functions and one driving block per output: 1000 in all.
Design largestDesign()
{
    Design d;
    NodeArray &nodes = *d.nodes;
    for (int i = 0; i < 200; ++i)
        d.logic.push_back(block(source(i), 0));
    for (int level = 1; level <= kTopLevel; ++level)
        for (int c = 0; c < kColumns; ++c) {
            const QString id = columnBlock(c, level);
            const QString src = source((level * kColumns + c) % 200);
            if (level == 1)
                d.logic.push_back(block(id, 1, src + u',' + source((c * 37 + 11) % 200)));
            else if (id.startsWith(u'D'))
                d.logic.push_back(block(id, level, columnBlock(c, level - 1)));
            else
                d.logic.push_back(block(id, level, columnBlock(c, level - 1) + u' ' + src, (level + c) % 3 == 0));
        }
    for (int i = 0; i < 16; ++i)
        d.logic.push_back(block(QStringLiteral("ASPARE%1").arg(i), 1, source(i)));
    auto top = [](int c) { return columnBlock(c % kColumns, kTopLevel); };
    int outputNo = 0;
    for (int r = 0; r < 125; ++r) {
        sNode &n = nodes[size_t(r)];
        n.typeCode = r < 100 ? 1 : 25;
        n.canAddress = uint8_t(r + 1);
        n.occupied = 1;
        n.name = QStringLiteral("Блок %1").arg(r + 1);
        if (r < 100) {
            n.inputs[0].recordKind = 2;
            n.inputs[0].identifier = source(2 * r);
            n.inputs[1].recordKind = 2;
            n.inputs[1].identifier = source(2 * r + 1);
        }
        const int outputs = r < 100 ? 1 : 20;
        for (int s = 0; s < outputs; ++s, ++outputNo) {
            const QString id = QStringLiteral("%1%2").arg(s % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P")).arg(outputNo);
            n.outputs[size_t(s)].recordKind = 4;
            n.outputs[size_t(s)].identifier = id;
            // A small block's output reads three chains; a big block's outputs all eight.
            const QString inputs = r < 100 ? top(r) + u',' + top(r + 1) + u',' + top(r + 2) : top(s);
            d.logic.push_back(block(id, 24, inputs));
        }
    }
    bindSignals(nodes);
    return d;
}

void BM_LogicImageLargestDesign(benchmark::State &state)
{
    const Design d = largestDesign();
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
