// `tarmin-report roundtrip` of a template of a million objects (ten thousand data bands of a
// hundred memos each, about 100 MB) against reading the same file into the XML layer's tree
// without making any object from it. Each side is a process of its own, so that its peak memory
// is its own; the row gives the median of five pairs' time ratios and both peaks: a single pair
// of these two-second runs read anywhere from 2.1x to 3.2x with the machine's memory state. The
// goal: the round trip within three times the XML read, and within 1 GiB.
//
// The program also serves the measurement by hand:
//   bench_report_roundtrip --write-template FILE   writes the template
//   bench_report_roundtrip --read-xml FILE         the XML read alone (the peer side)
#include "app/report/configreport.h"
#include "common/heapreserve.h"
#include "report/base/xml.h"
#include "support/processpair.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace tarmin;
using namespace tarmin::report;

namespace {

constexpr int kBands = 10000;
constexpr int kMemosPerBand = 100;
constexpr double kTimeGoal = 3;
constexpr int kPairs = 5;
constexpr double kPeakGoalMiB = 1024;
constexpr char kWriteFlag[] = "--write-template";
constexpr char kReadFlag[] = "--read-xml";

// One band with its memos, numbered on from Memo; the band's lines as a designer saves them.
void appendBand(QByteArray &Xml, int Band, int &Memo)
{
    constexpr int kBandHeight = 20, kMemoStep = 7;
    Xml += "    <TqnvMasterData Name=\"Band" + QByteArray::number(Band + 1) + "\" Height=\"20\" Left=\"0\" Top=\"" +
           QByteArray::number(Band * kBandHeight) + "\" Width=\"700\">\n";
    for (int m = 0; m < kMemosPerBand; ++m) {
        const QByteArray n = QByteArray::number(++Memo);
        Xml += "      <TqnvMemoView Name=\"Memo" + n + "\" Left=\"" + QByteArray::number(m * kMemoStep) +
               "\" Top=\"2\" Width=\"120.5\" Height=\"18\" Text=\"Text " + n + "\"/>\n";
    }
    Xml += "    </TqnvMasterData>\n";
}

// Written band by band, so that the generator itself stays small.
bool writeTemplate(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TqnvReport Version=\"2023.1.3\" ScriptLanguage=\"PascalScript\">\n"
                     "  <TqnvReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\n";
    int memo = 0;
    for (int b = 0; b < kBands; ++b) {
        appendBand(xml, b, memo);
        if (f.write(xml) != xml.size())
            return false;
        xml.clear();
    }
    xml = "  </TqnvReportPage>\n</TqnvReport>\n";
    return f.write(xml) == xml.size() && f.flush();
}

// The peer's side: the whole file read into the XML layer's tree, with the heap the tool reserves.
int readXml(const char *FileName)
{
    reserveHeap(kReportToolHeapReserve);
    QFile f(QString::fromLocal8Bit(FileName));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    TqnvXMLDocument doc;
    doc.LoadFromStream(f);
    return doc.ElementCount() > 0 ? 0 : 1;
}

QString selfPath()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// The template, written once for every repetition into Dir; empty when it could not be written.
QString templateFile(const QTemporaryDir &Dir)
{
    const QString path = QDir(Dir.path()).filePath(QStringLiteral("memos.qv3"));
    return Dir.isValid() && writeTemplate(path) ? path : QString();
}

void TemplateMemos1M(benchmark::State &State)
{
    static const QTemporaryDir dir;
    static const QString in = templateFile(dir);
    const QString out = QDir(dir.path()).filePath(QStringLiteral("again.qv3"));
    if (in.isEmpty()) {
        State.SkipWithError("cannot write the template");
        return;
    }
    const QString tool = QStringLiteral(TARMIN_BIN_DIR "/tarmin-report");
    bench::PairTimes times;
    if (!bench::timePairs(State, {tool, QStringLiteral("roundtrip"), in, out}, {selfPath(), QLatin1String(kReadFlag), in}, times))
        return;
    bench::setPairCounters(State, times, kTimeGoal);
    State.counters["peak_goal_MiB"] = kPeakGoalMiB;
}

} // namespace

BENCHMARK(TemplateMemos1M)->Name("TemplateMemos1M/pair")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(kPairs);

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], kWriteFlag) == 0)
        return writeTemplate(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], kReadFlag) == 0)
        return readXml(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
