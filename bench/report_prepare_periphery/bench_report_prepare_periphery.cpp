// The engine's periphery against the plain list: the same 41,000 rows (1,000 pages as a plain
// list) with two group levels, kept group blocks and three columns; one memo of 10,000 and of
// 100,000 lines split over pages, which should take ten times as long, not a hundred; and a
// data field of one paragraph of 0.5, 2 and 10 MB split over its pages, against the same text
// measured once whole by the memo: the ratio stays put as the text grows when splitting is
// linear.
#include "report/base/environment.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/datasets.h"
#include "report/model/memoview.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>

using namespace tarmin::report;

namespace {

// Times the report engine's PrepareReport on reports built from XML strings. The helpers memo and
// band make the fragments, loadReport wraps them in a one-page report with a user data set D, and
// a value handler on D supplies the rows or the long text. A benchmark pauses the timer, builds
// its report, runs PrepareScript and passes ownership to timePreparation, which restarts the timer
// around PrepareReport. SplitDataFieldPeer stands apart: it makes no report and times a memo's
// CalcHeight. Fixed cases register statically, while the data field rows are registered from main
// before the run.
constexpr int kRows = 41000;
// The page leaves 277 mm between its margins, about 1047 units at 96 to the inch, so 41 bands of
// 25 fit and 41,000 plain rows fill 1,000 pages. Changing this height changes the page count.
constexpr int kRowHeight = 25;
// A multiple of kInnerGroup, so an inner group never straddles two outer ones: ten inner groups
// make one outer group.
constexpr int kOuterGroup = 400;
constexpr int kInnerGroup = 40;

std::unique_ptr<TqnvReport> loadReport(const QString &Bands)
{
    // The data set is declared inside the report, so callers find it by the name D after loading
    // and set its rows there.
    const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvPage Name="Data"><TqnvUserDataSet Name="D" UserName="D"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">%1</TqnvReportPage>
  <Datasets><item DataSet="D" DataSetName="D"/></Datasets>
</TqnvReport>)")
                            .arg(Bands);
    auto report = std::make_unique<TqnvReport>();
    QByteArray bytes = xml.toUtf8();
    // QBuffer reads from the array it points to without owning it, so bytes must outlive the
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    report->LoadFromStream(buffer);
    return report;
}

void fillRows(TqnvReport &Report, int Rows)
{
    auto *ds = dynamic_cast<TqnvUserDataSet *>(Report.FindObject(QStringLiteral("D")));
    // The range ends by count, so D yields exactly Rows records with no real data behind it.
    ds->SetRangeEnd(reCount);
    ds->SetRangeEndCount(Rows);
    // Integer division makes the group keys: record 399 gives G1 = 0 and G2 = 9, record 400 gives
    // 1 and 10. Any other field name, such as T, gets the text. The captured pointer is the data
    // set that holds this handler.
    ds->OnGetValue = [ds](const QString &Field, QVariant &Value) {
        const int row = ds->RecNo();
        if (Field == QLatin1String("G1"))
            Value = row / kOuterGroup;
        else if (Field == QLatin1String("G2"))
            Value = row / kInnerGroup;
        else
            Value = QStringLiteral("Signal %1 of block %2").arg(row).arg(row / 16);
    };
    Report.PrepareScript();
}

// Text goes into the XML as it stands, so quotes must already be written as &quot;. It is also
// inserted before Width and Height, so a percent sign followed by a digit in it would be taken for
// a placeholder.
QString memo(const char *Name, const char *Text, int Width = 200)
{
    return QStringLiteral(R"(<TqnvMemoView Name="%1" Left="0" Top="0" Width="%3" Height="%4" Text="%2"/>)")
        .arg(QLatin1String(Name), QLatin1String(Text))
        .arg(Width)
        .arg(kRowHeight);
}

QString band(const char *Class, const char *Name, int Top, const QString &Extra, const QString &Inner)
{
    // Extra and Inner go in last and in a single call, so percent signs inside nested memos are
    // not replaced by later arguments.
    return QStringLiteral(R"(<%1 Name="%2" Top="%3" Height="%4" Width="718" %5>%6</%1>)")
        .arg(QLatin1String(Class), QLatin1String(Name))
        .arg(Top)
        .arg(kRowHeight)
        .arg(Extra, Inner);
}

std::unique_ptr<TqnvReport> plainList()
{
    return loadReport(band("TqnvMasterData", "MD", 0, R"(DataSet="D")", memo("Text", "[D.&quot;T&quot;]")));
}

std::unique_ptr<TqnvReport> groupedColumns()
{
    // Footers come in the reverse order of the headers, so the inner group closes before the outer
    // one. Three columns of 235 take 705 of the band's 718 units, and the 200-wide memo fits in
    // one.
    return loadReport(band("TqnvGroupHeader", "GH1", 0, R"(Condition="D.&quot;G1&quot;" KeepTogether="True")", memo("H1", "[D.&quot;G1&quot;]")) +
                      band("TqnvGroupHeader", "GH2", 40, R"(Condition="D.&quot;G2&quot;" KeepTogether="True")", memo("H2", "[D.&quot;G2&quot;]")) +
                      band("TqnvMasterData", "MD", 80, R"(DataSet="D" Columns="3" ColumnWidth="235")", memo("Text", "[D.&quot;T&quot;]")) +
                      band("TqnvGroupFooter", "GF2", 120, QString(), memo("F2", "end")) + band("TqnvGroupFooter", "GF1", 160, QString(), memo("F1", "end")));
}

// Prepares the report in the timed part of an iteration that the caller paused to make it;
// freeing it is not timed either.
void timePreparation(benchmark::State &State, std::unique_ptr<TqnvReport> Report)
{
    auto pages = std::make_unique<TqnvPreviewPages>();
    State.ResumeTiming();
    PrepareReport(*Report, *pages);
    State.PauseTiming();
    State.counters["pages"] = pages->Count();
    pages.reset();
    Report.reset();
    // The timer must be running again on return, because the caller's next PauseTiming, or the end
    // of the loop, stops it.
    State.ResumeTiming();
}

void runReport(benchmark::State &State, std::unique_ptr<TqnvReport> (*Make)())
{
    for (auto _ : State) {
        State.PauseTiming();
        std::unique_ptr<TqnvReport> report = Make();
        fillRows(*report, kRows);
        timePreparation(State, std::move(report));
    }
}

void PlainList(benchmark::State &State) { runReport(State, plainList); }
void GroupsKeepColumns(benchmark::State &State) { runReport(State, groupedColumns); }

void SplitMemo(benchmark::State &State)
{
    const int lines = int(State.range(0));
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("line %1 of the long memo").arg(i);
    // The line breaks are written as character references, since XML turns raw line breaks in an
    // attribute value into spaces and the memo would become one paragraph.
    const QString long_ = QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="0" Width="400" Height="20" StretchMode="smActualHeight" Text="%1"/>)")
                              .arg(text.join(QStringLiteral("&#13;&#10;")));
    for (auto _ : State) {
        State.PauseTiming();
        // RowCount gives the band its single row without a data set, so fillRows is not needed and
        // the script is prepared directly.
        std::unique_ptr<TqnvReport> report = loadReport(
            QStringLiteral(R"(<TqnvMasterData Name="MD" Top="0" Height="20" Width="718" RowCount="1" Stretched="True" AllowSplit="True">%1</TqnvMasterData>)")
                .arg(long_));
        report->PrepareScript();
        timePreparation(State, std::move(report));
    }
}

// One paragraph of words, `Chars` long.
QString paragraph(qsizetype Chars)
{
    QString text;
    // A word adds at most 8 characters, so the text passes Chars by at most 7 before it is cut,
    // and the reserve spares any reallocation.
    text.reserve(Chars + 16);
    for (int i = 0; text.size() < Chars; ++i)
        text += QStringLiteral("word%1 ").arg(i % 1000);
    text.truncate(Chars);
    return text;
}

constexpr qsizetype kMegabyte = 1024 * 1024;
// The field's text in characters, in halves of a megabyte: 0.5, 2 and 10 MB.
constexpr int kFieldHalves[] = {1, 4, 20};

// The text comes through the data field, not the XML. Width and height must match the bounds set
// in SplitDataFieldPeer, or the two sides would wrap the text differently.
const char kFieldMemo[] = R"(<TqnvMemoView Name="Long" Left="0" Top="0" Width="700" Height="20" StretchMode="smActualHeight" DataSet="D" DataField="T"/>)";

void SplitDataFieldOurs(benchmark::State &State, int Halves)
{
    const QString text = paragraph(Halves * kMegabyte / 2);
    for (auto _ : State) {
        State.PauseTiming();
        std::unique_ptr<TqnvReport> report = loadReport(QStringLiteral(R"(<TqnvMasterData Name="MD" Top="0" Height="20" Width="718" DataSet="D" Stretched="True" AllowSplit="True">%1</TqnvMasterData>)")
                                                            .arg(QLatin1String(kFieldMemo)));
        auto *ds = dynamic_cast<TqnvUserDataSet *>(report->FindObject(QStringLiteral("D")));
        ds->SetRangeEnd(reCount);
        ds->SetRangeEndCount(1);
        // The handler refers to the local text, which outlives the report because timePreparation
        // frees it within the iteration. The string is implicitly shared, so handing it over does
        // not copy megabytes.
        ds->OnGetValue = [&text](const QString &, QVariant &Value) { Value = text; };
        report->PrepareScript();
        timePreparation(State, std::move(report));
    }
}

// The same text measured whole once, as the memo measures it before it is split.
void SplitDataFieldPeer(benchmark::State &State, int Halves)
{
    TqnvMemoView memo;
    memo.SetBounds(0, 0, 700, 20);
    memo.SetText(paragraph(Halves * kMegabyte / 2));
    for (auto _ : State)
        benchmark::DoNotOptimize(memo.CalcHeight());
}

void registerSplitDataField()
{
    for (int halves : kFieldHalves) {
        // Half a megabyte needs its own label because 1 / 2 is 0 in integers; 4 and 20 halves give
        // 2MB and 10MB.
        const std::string row = "SplitDataField" + (halves == 1 ? std::string("0.5") : std::to_string(halves / 2)) + "MB";
        benchmark::RegisterBenchmark((row + "/ours").c_str(), SplitDataFieldOurs, halves)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        benchmark::RegisterBenchmark((row + "/peer").c_str(), SplitDataFieldPeer, halves)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
}

} // namespace

BENCHMARK(PlainList)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GroupsKeepColumns)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SplitMemo)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The application object comes first because measuring text needs Qt's fonts, and it is
    // destroyed last, after the report environment.
    QGuiApplication app(argc, argv);
    ReportEnvironment env;
    InitReportObject();
    registerSplitDataField();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
