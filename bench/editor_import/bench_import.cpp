// Importing the largest export the records allow: 125 blocks on addresses 1..125, 375 signals,
// 1000 logic blocks on 25 levels. The figure is the whole import (both images included)
// against QDomDocument parsing the same bytes, measured in the same run; the logic build alone
// is measured as well, to show its share.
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

constexpr int kBlocks = 125;
constexpr int kSourceBlocks = 100; // inputs of kind-1 blocks read in logic must stay below operand 222
constexpr int kColumns = 8;
constexpr int kTopLevel = 23;      // computed levels 1..23; the output blocks sit on level 24

QString columnBlock(int c, int level)
{
    if (level == 5 && c < 5)
        return QStringLiteral("U%1").arg(c);
    if (level == 9 && c >= 5)
        return QStringLiteral("D%1").arg(c);
    return QStringLiteral("%1C%2L%3").arg(QChar(level % 2 ? u'O' : u'A')).arg(c).arg(level);
}

QString source(int i) { return QStringLiteral("FOS_%1_%2").arg(i / 2).arg(i % 2); }

QString attr(const QString &text) { return text.toHtmlEscaped(); }

// Blocks of type 1 (changeable, two ВОД inputs and one output each), named and described so
// that the sorting and regrouping have work to do; the logic of the toolchain's largest design.
QByteArray largestExport()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project client=\"ООО Заказчик\" "
                               "facility=\"ПС 110 кВ Главная\" serial=\"000125\" ordernum=\"1000\">\n");
    for (int b = 0; b < kBlocks; ++b) {
        // Blocks 0..99 sort among themselves (group numbers 0 and 1), the rest after them.
        const int group = b < kSourceBlocks ? (b * 7) % 2 : 2;
        x += QStringLiteral("  <device type=\"1\" name=\"Блок ввода-вывода %1\" number=\"%2\">\n").arg(b + 1).arg(group);
        for (int s = 0; s < 2; ++s)
            x += QStringLiteral("    <signal type=\"FOS\" number=\"%1\" description=\"ВОД - %2.Яч. №%3 фаза %4\" ID=\"_%5_%6\"/>\n")
                     .arg(s + 1)
                     .arg((b * 13 + s) % 97 + 1)
                     .arg(b + 1)
                     .arg(s ? QStringLiteral("B") : QStringLiteral("A"))
                     .arg(b)
                     .arg(s);
        x += QStringLiteral("    <signal type=\"%1\" number=\"1\" description=\"Отключение - %2. Выключатель Q%3\" ID=\"%4\"/>\n")
                 .arg(b % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P"))
                 .arg((b * 31) % 89 + 1)
                 .arg(b + 1)
                 .arg(b);
        x += QStringLiteral("  </device>\n");
    }
    x += QStringLiteral("  <Logic RANGE=\"25\">\n");
    int count = 0;
    QStringList level0;
    for (int i = 0; i < 2 * kSourceBlocks; ++i)
        level0 << source(i);
    count += int(level0.size());
    x += QStringLiteral("    <Range Number=\"0\" List=\"%1\"/>\n").arg(level0.join(u','));
    QString blocks;
    auto logicBlock = [&](const QString &id, const QString &inputs, int inversion) {
        blocks += QStringLiteral("    <Logicblock ID=\"%1\" InputList=\"%2\" Inversion=\"%3\"/>\n").arg(id, attr(inputs)).arg(inversion);
        ++count;
    };
    for (int level = 1; level <= kTopLevel; ++level) {
        QStringList ids;
        for (int c = 0; c < kColumns; ++c) {
            const QString id = columnBlock(c, level);
            ids << id;
            const QString src = source((level * kColumns + c) % (2 * kSourceBlocks));
            if (level == 1)
                logicBlock(id, src + u',' + source((c * 37 + 11) % (2 * kSourceBlocks)), 0);
            else if (id.startsWith(u'D'))
                logicBlock(id, columnBlock(c, level - 1), 0);
            else
                logicBlock(id, columnBlock(c, level - 1) + u' ' + src, (level + c) % 3 == 0);
        }
        if (level == 1) {
            // Functions that no output reads, up to 1000 logic blocks in all.
            const int spares = 1000 - 2 * kSourceBlocks - kColumns * kTopLevel - kBlocks;
            for (int i = 0; i < spares; ++i) {
                ids << QStringLiteral("ASPARE%1").arg(i);
                logicBlock(ids.last(), source(i % (2 * kSourceBlocks)), 0);
            }
        }
        x += QStringLiteral("    <Range Number=\"%1\" List=\"%2\"/>\n").arg(level).arg(ids.join(u','));
    }
    auto top = [](int c) { return columnBlock(c % kColumns, kTopLevel); };
    QStringList outputs;
    for (int b = 0; b < kBlocks; ++b) {
        const QString id = QStringLiteral("%1%2").arg(b % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P")).arg(b);
        outputs << id;
        logicBlock(id, top(b) + u',' + top(b + 1) + u',' + top(b + 2), 0);
    }
    x += QStringLiteral("    <Range Number=\"24\" List=\"%1\"/>\n").arg(outputs.join(u','));
    x += blocks + QStringLiteral("  </Logic>\n</Project>\n");
    return count == 1000 ? x.toUtf8() : QByteArray();
}

const QByteArray &exportBytes()
{
    static const QByteArray bytes = largestExport();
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
