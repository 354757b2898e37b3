// PageFileCache100k: `tarmin-report prepare` of a 100,000-row list (2,565 pages) with the page
// file cache on (ours: pages past MaxMemSize, 10 MB, move to a file) against the same command
// without it (peer: every page stays in memory). Each is a whole process of the tool, so that
// the peak is that of the program as a user runs it; the figure is the ratio of the peaks.
#include "peers/pictures_peers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

constexpr int kRows = 100000;

// The data set name D and the fields Signal, Unit and Register have to match the keys of the JSON
// written by inputs(). The three memos together are 360 + 240 + 118 = 718 wide and so fill the
// band.
const char kTemplate[] = R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvPage Name="Data"><TqnvUserDataSet Name="D" UserName="D" Fields.Text="Signal&#13;&#10;Unit&#13;&#10;Register"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvPageFooter Name="Foot" Height="20" Left="0" Top="400" Width="718.1107">
      <TqnvMemoView Name="PageNo" Left="600" Top="0" Width="118" Height="20" Text="Page [Page#]"/>
    </TqnvPageFooter>
    <TqnvMasterData Name="Rows" Height="26" Left="0" Top="20" Width="718.1107" DataSet="D">
      <TqnvMemoView Name="Signal" Left="0" Top="0" Width="360" Height="26" Frame.Typ="15" Text="[D.&quot;Signal&quot;]"/>
      <TqnvMemoView Name="Unit" Left="360" Top="0" Width="240" Height="26" Frame.Typ="15" Text="[D.&quot;Unit&quot;]"/>
      <TqnvMemoView Name="Register" Left="600" Top="0" Width="118" Height="26" Frame.Typ="15" HAlign="haCenter" Text="[D.&quot;Register&quot;]"/>
    </TqnvMasterData>
  </TqnvReportPage>
  <Datasets><item DataSet="D" DataSetName="D"/></Datasets>
</TqnvReport>
)";

// The temporary directory removes its content when it is destroyed. As the one instance is static,
// the files last until the program ends.
struct Inputs {
    QTemporaryDir dir;
    QString templ, data, dump;
};

// True only if the file took all the bytes; the destructor of QFile closes it on return.
bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The template and its rows, written once for every case.
const Inputs &inputs()
{
    static Inputs in;
    // An empty template path means that the files are not there. It is set back to empty when a
    // write fails, so the caller can test it and a later call tries again.
    if (in.templ.isEmpty()) {
        in.templ = in.dir.filePath(QStringLiteral("list.qv3"));
        in.data = in.dir.filePath(QStringLiteral("rows.json"));
        in.dump = in.dir.filePath(QStringLiteral("list.dump"));
        QJsonArray rows;
        // The row for i = 100 has the texts "Signal input 101 of the feeder", "Block 13" and
        // "598".
        for (int i = 0; i < kRows; ++i)
            rows.append(QJsonObject{{QStringLiteral("Signal"), QStringLiteral("Signal input %1 of the feeder").arg(i + 1)},
                                    {QStringLiteral("Unit"), QStringLiteral("Block %1").arg(i / 8 + 1)},
                                    {QStringLiteral("Register"), QString::number(592 + i / 16)}});
        if (!writeFile(in.templ, kTemplate) ||
            !writeFile(in.data, QJsonDocument(QJsonObject{{QStringLiteral("D"), rows}}).toJson(QJsonDocument::Compact)))
            in.templ.clear();
    }
    return in;
}

void PageFileCache100k(benchmark::State &State, bool FileCache)
{
    const Inputs &in = inputs();
    if (in.templ.isEmpty()) {
        State.SkipWithError("the inputs could not be written");
        return;
    }
    // Both cases run the same command on the same files; only the options for the cache differ.
    QStringList args{QStringLiteral("prepare"), in.templ, QStringLiteral("--data"), in.data, QStringLiteral("--dump"), in.dump};
    if (FileCache)
        args << QStringLiteral("--file-cache") << QStringLiteral("--temp-dir") << in.dir.path();
    long peak = 0;
    for (auto _ : State) {
        const peers::ProcessRun run = peers::runProcess(QStringLiteral(TARMIN_BIN_DIR "/tarmin-report"), args);
        if (!run.ok) {
            State.SkipWithError("tarmin-report prepare failed");
            return;
        }
        // The time is the one measured for the child process. UseManualTime makes the library take
        // it in place of its own clock.
        State.SetIterationTime(run.seconds);
        // The peak comes in KiB and is reported in MiB.
        peak = std::max(peak, run.maxRssKiB);
    }
    State.counters["peak_MiB"] = double(peak) / 1024.0;
}

} // namespace

// One iteration means one process for each case, as a single run already gives the peak.
BENCHMARK_CAPTURE(PageFileCache100k, ours, true)->Name("PageFileCache100k/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(PageFileCache100k, peer, false)->Name("PageFileCache100k/peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    // The pages are prepared in the child process, so this program needs no GUI application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
