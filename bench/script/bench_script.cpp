// The interpreter against Lua 5.4 and mujs on the same programs, in one run. Our PascalScript
// and JScript run in-process (compile and execute); lua5.4 and mujs run as processes on the
// same program text, so their figures include a process start (about a millisecond).
// Ratios are in the counters: "x_lua" and "x_mujs" are our time over theirs for the same
// program in the same run.
#include "script/vp_grammar.h"
#include "script/vp_script.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace tarmin::script;

namespace {

struct Program {
    const char *pascal;
    const char *jscript;
    const char *lua;
    const char *mujs;
};

// Each program prints one value at its end through Print (ours) or print (theirs).
const std::map<std::string, Program> &programs()
{
    static const std::map<std::string, Program> p = {
        {"fib32",
         {"function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
          "begin Print(Fib(32)); end.",
          "function Fib(n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }\nPrint(Fib(32));",
          "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end\nprint(fib(32))",
          "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\nprint(fib(32));"}},
        {"loop1e6",
         {"var i, s: Integer; begin s := 0; for i := 1 to 1000000 do s := s + i mod 7; Print(s); end.",
          "var s = 0; for (var i = 1; i <= 1000000; i++) s = s + i % 7; Print(s);",
          "local s = 0 for i = 1, 1000000 do s = s + i % 7 end print(s)",
          "var s = 0; for (var i = 1; i <= 1000000; i++) s = s + i % 7; print(s);"}},
        {"append1e5",
         {"var i: Integer; s: String; begin s := ''; for i := 1 to 100000 do s := s + 'x'; Print(Length(s)); end.",
          "var s = \"\"; for (var i = 1; i <= 100000; i++) s = s + \"x\"; Print(s);",
          "local t = {} for i = 1, 100000 do t[#t+1] = 'x' end local s = table.concat(t) print(#s)",
          "var s = ''; for (var i = 1; i <= 100000; i++) s = s + 'x'; print(s.length);"}},
        {"append2e5",
         {"var i: Integer; s: String; begin s := ''; for i := 1 to 200000 do s := s + 'x'; Print(Length(s)); end.",
          "var s = \"\"; for (var i = 1; i <= 200000; i++) s = s + \"x\"; Print(s);",
          "local t = {} for i = 1, 200000 do t[#t+1] = 'x' end local s = table.concat(t) print(#s)",
          "var s = ''; for (var i = 1; i <= 200000; i++) s = s + 'x'; print(s.length);"}},
        {"bubble1000",
         {"var a: array[0..999] of Integer; i, j, t, seed: Integer;\n"
          "begin seed := 1; for i := 0 to 999 do begin seed := (seed * 1103 + 12345) mod 65536; a[i] := seed; end;\n"
          "for i := 0 to 998 do for j := 0 to 998 - i do if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t; end;\n"
          "Print(a[0]); end.",
          "var a[1000], seed = 1, t;\nfor (var i = 0; i < 1000; i++) { seed = (seed * 1103 + 12345) % 65536; a[i] = seed; }\n"
          "for (i = 0; i < 999; i++) for (var j = 0; j < 999 - i; j++) if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; }\n"
          "Print(a[0]);",
          "local a, seed = {}, 1 for i = 0, 999 do seed = (seed * 1103 + 12345) % 65536 a[i] = seed end\n"
          "for i = 0, 998 do for j = 0, 998 - i do if a[j] > a[j+1] then a[j], a[j+1] = a[j+1], a[j] end end end print(a[0])",
          "var a = [], seed = 1, t; for (var i = 0; i < 1000; i++) { seed = (seed * 1103 + 12345) % 65536; a[i] = seed; }\n"
          "for (i = 0; i < 999; i++) for (var j = 0; j < 999 - i; j++) if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; }\n"
          "print(a[0]);"}},
    };
    return p;
}

std::map<std::string, double> g_ours; // seconds per run of our PascalScript, by program

void addPrint(TvpScript &script)
{
    script.AddMethod(QStringLiteral("procedure Print(V: Variant)"),
                     TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                         benchmark::DoNotOptimize(caller->GetVParam(0).toString());
                         return TvpValue::null();
                     }));
    // Length is a built-in of the full binding set; the benchmark declares its own.
    script.AddMethod(QStringLiteral("function Length(S: String): Integer"),
                     TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                         return TvpValue(int(caller->GetVParam(0).toString().size()));
                     }));
}

void runOurs(benchmark::State &state, const std::string &name, bool jscript)
{
    const Program &p = programs().at(name);
    for (auto _ : state) {
        TvpScript script;
        script.AddRTTI();
        addPrint(script);
        script.FSyntaxType = jscript ? QStringLiteral("JScript") : QStringLiteral("PascalScript");
        script.SetLines(QString::fromUtf8(jscript ? p.jscript : p.pascal).split(QLatin1Char('\n')));
        if (!script.Compile()) {
            state.SkipWithError((script.FErrorPos + QStringLiteral(": ") + script.FErrorMsg).toUtf8().constData());
            return;
        }
        script.Execute();
    }
}

double runProcess(const QString &program, const char *source, const char *ext)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prog.") + QLatin1String(ext));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(source);
    f.close();
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(program, {file});
    p.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

void runPeer(benchmark::State &state, const std::string &name, bool lua)
{
    const QString exe = QStandardPaths::findExecutable(lua ? QStringLiteral("lua5.4") : QStringLiteral("mujs"));
    if (exe.isEmpty()) {
        state.SkipWithError("peer interpreter not installed");
        return;
    }
    const Program &p = programs().at(name);
    double total = 0;
    for (auto _ : state) {
        const double t = runProcess(exe, lua ? p.lua : p.mujs, lua ? "lua" : "js");
        state.SetIterationTime(t);
        total += t;
    }
    const double theirs = total / double(state.iterations());
    auto it = g_ours.find(name);
    if (it != g_ours.end() && theirs > 0)
        state.counters["ours_over_this"] = it->second / theirs;
}

void BM_Pascal(benchmark::State &state, std::string name)
{
    QElapsedTimer timer;
    timer.start();
    runOurs(state, name, false);
    if (state.iterations() > 0)
        g_ours[name] = double(timer.nsecsElapsed()) / 1e9 / double(state.iterations());
}

void BM_JScript(benchmark::State &state, std::string name) { runOurs(state, name, true); }
void BM_Lua(benchmark::State &state, std::string name) { runPeer(state, name, true); }
void BM_MuJS(benchmark::State &state, std::string name) { runPeer(state, name, false); }

// The report engine's pattern: 500 distinct one-line expressions compiled as functions
// appended to one child script, then 10^5 evaluations spread over them.
void BM_ExpressionsCompile500(benchmark::State &state)
{
    for (auto _ : state) {
        TvpScript main;
        main.AddRTTI();
        main.FMainProg = true;
        main.AddVariable(QStringLiteral("Value"), QStringLiteral("Integer"), TvpValue(3));
        TvpScript expressions;
        expressions.FParent = &main;
        QElapsedTimer timer;
        timer.start();
        std::vector<TvpCustomVariable *> funcs;
        for (int i = 0; i < 500; ++i) {
            const QString name = QStringLiteral("vpExpr%1").arg(i);
            expressions.SetLines({QStringLiteral("function %1: Variant; begin Result := Value * %2 + %3 end; begin end.").arg(name).arg(i).arg(i % 7)});
            if (!expressions.Compile()) {
                state.SkipWithError(expressions.FErrorMsg.toUtf8().constData());
                return;
            }
            funcs.push_back(expressions.Find(name));
        }
        const double compileSeconds = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        int64_t sum = 0;
        for (int k = 0; k < 100000; ++k)
            sum += funcs[size_t(k % 500)]->GetValue().toInt64();
        benchmark::DoNotOptimize(sum);
        state.counters["ms_per_compile"] = compileSeconds * 1000 / 500;
        state.counters["us_per_eval"] = double(timer.nsecsElapsed()) / 1e3 / 100000;
    }
}

void registerAll()
{
    for (const char *name : {"fib32", "loop1e6", "append1e5", "append2e5", "bubble1000"}) {
        benchmark::RegisterBenchmark((std::string("Pascal/") + name).c_str(), BM_Pascal, std::string(name))->Unit(benchmark::kMillisecond)->Iterations(name == std::string("fib32") ? 1 : 3);
        benchmark::RegisterBenchmark((std::string("JScript/") + name).c_str(), BM_JScript, std::string(name))->Unit(benchmark::kMillisecond)->Iterations(name == std::string("fib32") ? 1 : 3);
        benchmark::RegisterBenchmark((std::string("Lua/") + name).c_str(), BM_Lua, std::string(name))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
        benchmark::RegisterBenchmark((std::string("MuJS/") + name).c_str(), BM_MuJS, std::string(name))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
    }
    benchmark::RegisterBenchmark("Expressions/compile500_eval1e5", BM_ExpressionsCompile500)->Unit(benchmark::kMillisecond)->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    vpRegisterBuiltinLanguages();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
