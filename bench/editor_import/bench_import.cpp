// Importing the largest export the records allow: 125 blocks on addresses 1..125, 375 signals,
// 1000 logic blocks on 25 levels. The figure is the whole import (both images included)
// against QDomDocument parsing the same bytes, measured in the same run; the logic build alone
// is measured as well, to show its share.
#include "designgen/largestdesign.h"
#include "editor/importsession.h"
#include "common/imagesizes.h"
#include "editor/logicimage.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QtEndian>
#include <QElapsedTimer>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

using namespace tarmin;

namespace {

const QByteArray &exportBytes()
{
    static const QByteArray bytes = designgen::makeLargestExport();
    return bytes;
}

double parseNanoseconds(const QByteArray &bytes)
{
    QElapsedTimer t;
    t.start();
    {
        QDomDocument doc;
        doc.setContent(bytes);
        benchmark::DoNotOptimize(doc);
    }
    return double(t.nsecsElapsed());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each round parses the export with QDomDocument alone and then imports it, so that a change in
// the machine's load falls on both figures alike.
void BM_ImportLargestExport(benchmark::State &state)
{
    const QByteArray &bytes = exportBytes();
    if (bytes.isEmpty()) {
        state.SkipWithError("the export does not have 1000 logic blocks");
        return;
    }
    QElapsedTimer t;
    std::vector<double> parses, imports;
    std::unique_ptr<ImportSession> s;
    for (auto _ : state) {
        parses.push_back(parseNanoseconds(bytes));
        s = std::make_unique<ImportSession>();
        t.start();
        const bool ok = s->runBytes(bytes);
        imports.push_back(double(t.nsecsElapsed()));
        if (!ok) {
            state.SkipWithError(qPrintable(s->errorText()));
            return;
        }
    }
    const double parse = std::accumulate(parses.begin(), parses.end(), 0.0) / 1e6 / double(parses.size());
    const double import = std::accumulate(imports.begin(), imports.end(), 0.0) / 1e6 / double(imports.size());
    state.counters["import_per_parse_median"] = median(imports) / median(parses);
    state.counters["export_bytes"] = double(bytes.size());
    state.counters["parse_ms"] = parse;
    state.counters["import_ms"] = import;
    state.counters["import_per_parse"] = import / parse;
    state.counters["logic_bytes"] = double(s->logicLength());
    state.counters["config_bytes"] = double(s->configLength());
    // Fingerprints of the output, so that a faster import can be checked against a slower one.
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(s->listing().join(u'\n').toUtf8());
    h.addData(QByteArrayView(reinterpret_cast<const char *>(s->logicImage()), qsizetype(kLogicImageSize)));
    h.addData(QByteArrayView(reinterpret_cast<const char *>(s->configImage()), qsizetype(kConfigImageSize)));
    state.counters["output_md5_32"] = double(qFromLittleEndian<quint32>(h.result().constData()));
}
BENCHMARK(BM_ImportLargestExport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QDomParseAlone(benchmark::State &state)
{
    const QByteArray &bytes = exportBytes();
    for (auto _ : state) {
        QDomDocument doc;
        doc.setContent(bytes);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_QDomParseAlone)->Unit(benchmark::kMillisecond);

// The logic build of the imported configuration, which the import runs twice (the export has
// changeable blocks).
void BM_LogicBuildOfTheImport(benchmark::State &state)
{
    ImportSession s;
    if (!s.runBytes(exportBytes())) {
        state.SkipWithError(qPrintable(s.errorText()));
        return;
    }
    for (auto _ : state) {
        LogicImageBuild r = buildLogicImage(s.nodes(), s.records().usedLogicBlocks());
        benchmark::DoNotOptimize(r.image.data());
    }
}
BENCHMARK(BM_LogicBuildOfTheImport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
