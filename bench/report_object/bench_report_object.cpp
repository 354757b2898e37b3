// The report object: Calc of a data-set field through the name lookup and of a cached
// expression, against a plain function call that fetches the same field, in the same run; a
// memo expression evaluated 10^6 times alone and inside an aggregate (the aggregates take their
// argument as written, which must not slow expressions that call none); and loading a
// 500-object template, and its save-and-reload pair.
#include "common/exception.h"
#include "report/base/environment.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

constexpr int kObjects = 500;
constexpr int kObjectsPerPage = 50;

struct Fixture {
    TqnvReport report;
    TqnvUserDataSet *ds = nullptr;
    Fixture()
    {
        // The benchmark's environment lives as long as the process.
        static ReportEnvironment *env = new ReportEnvironment;
        (void)env;
        InitReportObject();
        report.EngineOptions()->NewSilentMode = simSilent;
        ds = new TqnvUserDataSet;
        ds->create(&report);
        ds->setName(QStringLiteral("ds"));
        ds->OnGetValue = [](const QString &, QVariant &v) { v = 42; };
        report.DataSets()->Add(ds);
        report.PrepareScript();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The peer: the field fetched by a call the compiler cannot see through.
[[gnu::noinline]] QVariant plainFieldValue(TqnvDataSet *ds, const QString &field) { return ds->GetValue(field); }

void BM_PlainCall(benchmark::State &state)
{
    TqnvDataSet *ds = fixture().ds;
    const QString field = QStringLiteral("field");
    for (auto _ : state)
        benchmark::DoNotOptimize(plainFieldValue(ds, field));
}
BENCHMARK(BM_PlainCall);

void BM_CalcLookup(benchmark::State &state)
{
    TqnvReport &r = fixture().report;
    const QString expr = QStringLiteral("ds.\"field\"");
    for (auto _ : state)
        benchmark::DoNotOptimize(r.Calc(expr));
}
BENCHMARK(BM_CalcLookup);

// An expression compiled once, then only evaluated.
void calcCompiled(benchmark::State &state, const QString &expr)
{
    TqnvReport &r = fixture().report;
    r.Calc(expr);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.Calc(expr));
}

void BM_CalcCached(benchmark::State &state) { calcCompiled(state, QStringLiteral("2 * 21 + 1")); }
BENCHMARK(BM_CalcCached);

constexpr int kMemoEvaluations = 1000000;

// What a memo of a list row asks for: a field inside arithmetic and a function call.
void BM_MemoExpression(benchmark::State &state) { calcCompiled(state, QStringLiteral("FormatFloat('0.00', <ds.\"field\"> * 2 + 1)")); }
BENCHMARK(BM_MemoExpression)->Iterations(kMemoEvaluations);

// The same expression as an aggregate's argument: each round the aggregate works it out for a
// row, and a memo reads the total inside a larger expression. A failure counts (the aggregate
// inside an expression could not be read before).
void BM_MemoExpressionWithAggregate(benchmark::State &state)
{
    TqnvReport &r = fixture().report;
    r.Aggregates()->ParseExpression(QStringLiteral("SUM(<ds.\"field\"> * 2 + 1)"), nullptr, nullptr);
    const QString memo = QStringLiteral("FormatFloat('0.00', SUM(<ds.\"field\"> * 2 + 1) + 1)");
    int failures = 0;
    for (auto _ : state) {
        r.Aggregates()->AddValue(nullptr);
        try {
            benchmark::DoNotOptimize(r.Calc(memo));
        } catch (const Exception &) {
            ++failures;
        }
    }
    r.ClearErrors();
    state.counters["failures"] = failures;
}
BENCHMARK(BM_MemoExpressionWithAggregate)->Iterations(kMemoEvaluations);

QByteArray bigTemplate()
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TqnvReport>";
    for (int i = 0; i < kObjects; ++i) {
        if (i % kObjectsPerPage == 0)
            out += (i ? "</TqnvPage>" : "") + QByteArray("<TqnvPage Name=\"Page") + QByteArray::number(i / kObjectsPerPage) + "\">";
        out += "<TqnvMemoView Name=\"Memo" + QByteArray::number(i) + "\" Left=\"" + QByteArray::number(i % 7 * 10.5) +
               "\" Top=\"" + QByteArray::number(i % kObjectsPerPage * 18.9) + "\" Width=\"200\" Height=\"18.9\" Text=\"Row " +
               QByteArray::number(i) + " [ds.&#34;field&#34;]\"/>";
    }
    out += "</TqnvPage></TqnvReport>";
    return out;
}

void load(TqnvReport &r, const QByteArray &bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    r.LoadFromStream(in);
}

void BM_Load500(benchmark::State &state)
{
    fixture();
    const QByteArray bytes = bigTemplate();
    TqnvReport r;
    r.EngineOptions()->NewSilentMode = simSilent;
    for (auto _ : state)
        load(r, bytes);
    state.counters["objects"] = double(r.AllObjects().size());
}
BENCHMARK(BM_Load500)->Unit(benchmark::kMillisecond);

void BM_SaveReload500(benchmark::State &state)
{
    fixture();
    TqnvReport r, again;
    r.EngineOptions()->NewSilentMode = again.EngineOptions()->NewSilentMode = simSilent;
    load(r, bigTemplate());
    for (auto _ : state) {
        QByteArray saved;
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        r.SaveToStream(out);
        load(again, saved);
    }
}
BENCHMARK(BM_SaveReload500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
