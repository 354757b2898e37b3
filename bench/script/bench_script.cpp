// The interpreter against Lua 5.4 and mujs. The rows of the speed table (<Row>/pair) time both
// sides alike, as whole processes: vpscript and the peer's interpreter are started in turn on
// the same program, and the row's ratio is the median of the pairs' ratios, so that a change of
// the machine's speed during the run moves both sides of a pair together. Start-up is a row of
// its own (an empty program). The other cases show our interpreter in process (compile and
// execute, for profiling) and the peers as processes; they print no ratio, as their sides are
// not timed alike. For compiling, "x_<language>" is that language's compile time in process
// over the peer's parse time net of its start, and "x_half_size" a compile's time over the one
// of half the size.
#include "script/vp_grammar.h"
#include "script/vp_poll.h"
#include "script/vp_script.h"
#include "support/processpair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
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
    for (auto _ : state)
        state.SetIterationTime(runProcess(exe, lua ? p.lua : p.mujs, lua ? "lua" : "js"));
}

void BM_Pascal(benchmark::State &state, std::string name) { runOurs(state, name, false); }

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

// ---- compiling ----
// Generated programs of N routines (about 20 lines each) in every language, compiled by us and
// by the peers' parsers (luac -p, and mujs on a program that only defines its functions). The
// peers' figures are net of a process start (an empty program's time in the same run).

enum class Lang { Pascal, Cpp, JScript, Basic, Lua, MuJS };

QString routine(Lang lang, int i)
{
    const QString n = QString::number(i);
    switch (lang) {
    case Lang::Pascal:
        return QStringLiteral("function F%1(a, b: Integer): Integer;\nvar x, y, k: Integer;\nbegin\n  x := a + b * %1;\n  y := 0;\n"
                              "  k := 0;\n  while x > 0 do\n  begin\n    y := y + x mod 7;\n    x := x div 2;\n    k := k + 1;\n  end;\n"
                              "  if (y > 10) and (k < 100) then\n    Result := y - a\n  else\n    Result := y + b;\n"
                              "  Result := Result + Length('text %1');\nend;\n\n")
            .arg(n);
    case Lang::Cpp:
        return QStringLiteral("int F%1(int a, int b)\n{\n  int x, y, k;\n  x = a + b * %1;\n  y = 0;\n  k = 0;\n  while (x > 0)\n  {\n"
                              "    y = y + x %% 7;\n    x = x div 2;\n    k = k + 1;\n  }\n  if ((y > 10) && (k < 100))\n    return y - a;\n"
                              "  else\n    y = y + b;\n  return y + Length(\"text %1\");\n}\n\n")
            .arg(n)
            .replace(QLatin1String("%%"), QLatin1String("%"));
    case Lang::JScript:
    case Lang::MuJS:
        return QStringLiteral("function F%1(a, b)\n{\n  var x, y, k;\n  x = a + b * %1;\n  y = 0;\n  k = 0;\n  while (x > 0)\n  {\n"
                              "    y = y + x %% 7;\n    x = %2;\n    k = k + 1;\n  }\n  if ((y > 10) && (k < 100))\n    return y - a;\n"
                              "  else\n    y = y + b;\n  return y + %3;\n}\n\n")
            .arg(n, lang == Lang::MuJS ? QStringLiteral("Math.floor(x / 2)") : QStringLiteral("x div 2"),
                 lang == Lang::MuJS ? QStringLiteral("\"text %1\".length").arg(n) : QStringLiteral("Length(\"text %1\")").arg(n))
            .replace(QLatin1String("%%"), QLatin1String("%"));
    case Lang::Basic:
        return QStringLiteral("function F%1(a, b)\n  dim x, y, k\n  x = a + b * %1\n  y = 0\n  k = 0\n  while x > 0\n"
                              "    y = y + x mod 7\n    x = x \\ 2\n    k = k + 1\n  wend\n  if (y > 10) and (k < 100) then\n"
                              "    y = y - a\n  else\n    y = y + b\n  end if\n  return y + Length(\"text %1\")\nend function\n\n")
            .arg(n);
    case Lang::Lua:
        return QStringLiteral("function F%1(a, b)\n  local x, y, k\n  x = a + b * %1\n  y = 0\n  k = 0\n  while x > 0 do\n"
                              "    y = y + x %% 7\n    x = x // 2\n    k = k + 1\n  end\n  if (y > 10) and (k < 100) then\n"
                              "    return y - a\n  else\n    y = y + b\n  end\n  return y + #\"text %1\"\nend\n\n")
            .arg(n)
            .replace(QLatin1String("%%"), QLatin1String("%"));
    }
    return QString();
}

QString generated(Lang lang, int routines)
{
    QString text;
    for (int i = 0; i < routines; ++i)
        text += routine(lang, i);
    if (lang == Lang::Pascal)
        text += QStringLiteral("begin\nend.\n");
    else if (lang == Lang::Cpp)
        text += QStringLiteral("{\n}\n");
    return text;
}

const char *langName(Lang lang)
{
    static const char *const names[] = {"PascalScript", "C++Script", "JScript", "BasicScript", "Lua", "MuJS"};
    return names[int(lang)];
}

// Seconds per compile of our languages and of the peers, by language and size.
std::map<std::pair<int, int>, double> g_compile;

void recordCompile(benchmark::State &state, Lang lang, int routines, double seconds)
{
    g_compile[{int(lang), routines}] = seconds;
    state.counters["lines"] = double(generated(lang, routines).count(QLatin1Char('\n')));
    // Growth: this size over half of it.
    auto half = g_compile.find({int(lang), routines / 2});
    if (half != g_compile.end() && half->second > 0)
        state.counters["x_half_size"] = seconds / half->second;
}

void BM_Compile(benchmark::State &state, Lang lang, int routines)
{
    const QStringList lines = generated(lang, routines).split(QLatin1Char('\n'));
    double total = 0;
    for (auto _ : state) {
        TvpScript script;
        script.AddRTTI();
        script.FSyntaxType = QLatin1String(langName(lang));
        script.SetLines(lines);
        QElapsedTimer timer;
        timer.start();
        const bool ok = script.Compile();
        const double t = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(t);
        total += t;
        if (!ok) {
            state.SkipWithError((script.FErrorPos + QStringLiteral(": ") + script.FErrorMsg).toUtf8().constData());
            return;
        }
    }
    recordCompile(state, lang, routines, total / double(state.iterations()));
}

// A peer's process time on a file, net of its time on an empty one.
void BM_PeerCompile(benchmark::State &state, Lang lang, int routines)
{
    const bool lua = lang == Lang::Lua;
    const QString exe = QStandardPaths::findExecutable(lua ? QStringLiteral("luac5.4") : QStringLiteral("mujs"));
    if (exe.isEmpty()) {
        state.SkipWithError("peer compiler not installed");
        return;
    }
    static QTemporaryDir dir;
    auto write = [](const QString &path, const QString &text) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    };
    const QString ext = lua ? QStringLiteral(".lua") : QStringLiteral(".js");
    const QString file = dir.filePath(QStringLiteral("gen%1").arg(routines) + ext), empty = dir.filePath(QStringLiteral("empty") + ext);
    write(file, generated(lang, routines));
    write(empty, QString());
    auto timed = [&](const QString &path) {
        QElapsedTimer timer;
        timer.start();
        QProcess p;
        p.start(exe, lua ? QStringList{QStringLiteral("-p"), path} : QStringList{path});
        p.waitForFinished(-1);
        return double(timer.nsecsElapsed()) / 1e9;
    };
    double total = 0;
    for (auto _ : state) {
        const double t = std::max(1e-6, timed(file) - timed(empty));
        state.SetIterationTime(t);
        total += t;
    }
    const double theirs = total / double(state.iterations());
    recordCompile(state, lang, routines, theirs);
    for (Lang ours : {Lang::Pascal, Lang::Cpp, Lang::JScript, Lang::Basic}) {
        auto it = g_compile.find({int(ours), routines});
        if (it != g_compile.end())
            state.counters[std::string("x_") + langName(ours)] = it->second / theirs;
    }
}

// Host method calls: TStringList.Add and Count 10^6 times each, through the class binding.
void BM_StringListCalls(benchmark::State &state)
{
    for (auto _ : state) {
        TvpScript script;
        script.AddRTTI();
        addPrint(script);
        script.SetLines({QStringLiteral("var l: TStringList; i, n: Integer;"),
                         QStringLiteral("begin l := TStringList.Create; n := 0;"),
                         QStringLiteral("for i := 1 to 1000000 do begin l.Add('x'); n := n + l.Count; end;"),
                         QStringLiteral("Print(n); l.Free; end.")});
        if (!script.Compile()) {
            state.SkipWithError(script.FErrorMsg.toUtf8().constData());
            return;
        }
        script.Execute();
    }
}

// A tight loop of 10^6 statements, compiled once; with `poll` the thread's poll is installed
// and does what a preparing report does on every call (a look at the clock, a pump of the
// event loop every 50 ms), so that its cost shows against the run without one.
void BM_LoopPoll(benchmark::State &state, bool poll)
{
    TvpScript script;
    script.AddRTTI();
    script.SetLines({QStringLiteral("var i, s: Integer; begin for i := 1 to 1000000 do s := i; end.")});
    if (!script.Compile()) {
        state.SkipWithError(script.FErrorMsg.toUtf8().constData());
        return;
    }
    auto last = std::chrono::steady_clock::now();
    int64_t pumps = 0;
    const TvpPollEvent previous = vpSetPoll(poll ? TvpPollEvent([&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(50))
            return;
        last = now;
        ++pumps;
        QCoreApplication::processEvents();
    })
                                                          : TvpPollEvent());
    for (auto _ : state)
        script.Execute();
    vpSetPoll(previous);
    state.counters["pumps"] = double(pumps);
}

// ---- the pairs of the speed table ----
// Each row is one case, <Row>/pair, that starts our side and the peer in turn as whole processes
// (vpscript for ours), their output thrown away. Its time is ours; its counters are the medians
// of both sides' seconds, of the pairs' ratios of wall time and of processor time, and the row's
// goal where it has one.

QString peerSource(const char *file)
{
    QFile f(QStringLiteral(TARMIN_SCRIPT_PEERS "/") + QLatin1String(file));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString writeTemp(const QString &name, const QString &text) { return tarmin::bench::writeTempFile(name, text.toUtf8()); }

// Whether a row also counts each side's instructions, and holds them to its goal.
enum class Instructions { None, Shown, HeldToGoal };

struct PairRow {
    std::string row;
    QStringList ours;
    QStringList peer;
    double goal;      // the ratio the row must stay within; 0 for none
    const char *half; // the row of a program half this size, for the growth of our side
    Instructions instructions = Instructions::None;
};

std::map<std::string, double> g_oursSeconds; // the median of our side, by row

void BM_ProcessPair(benchmark::State &state, const PairRow &row)
{
    tarmin::bench::PairTimes times;
    if (!tarmin::bench::timePairs(state, row.ours, row.peer, times))
        return;
    tarmin::bench::setPairCounters(state, times, row.goal);
    if (row.instructions != Instructions::None)
        tarmin::bench::setInstructionCounters(state, row.ours, row.peer, row.instructions == Instructions::HeldToGoal ? row.goal : 0);
    const double ours = g_oursSeconds[row.row] = tarmin::bench::median(times.ours);
    if (const auto half = row.half ? g_oursSeconds.find(row.half) : g_oursSeconds.end(); half != g_oursSeconds.end())
        state.counters["x_half_size"] = ours / half->second;
}

QStringList vpscriptRun(const QString &file) { return {QStringLiteral(TARMIN_BIN_DIR "/vpscript"), QStringLiteral("run"), file}; }

QStringList peerRun(const char *exe, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(QLatin1String(exe));
    return path.isEmpty() ? QStringList() : QStringList{path} + args;
}

// A program of the peers' folder, copied where every run reads it alike.
QString program(const char *file) { return writeTemp(QLatin1String(file), peerSource(file)); }

void registerRows()
{
    const QString pascal = QStringLiteral("gen%1.pas"), js = QStringLiteral("gen%1.js");
    const auto lua = [](const char *file) { return peerRun("lua5.4", {program(file)}); };
    // Iterations are pairs; a pair of the slow rows takes about half a second.
    const std::pair<PairRow, int> rows[] = {
        {{"ScriptStart", vpscriptRun(program("empty.pas")), lua("empty.lua"), 0, nullptr}, 40},
        {{"ScriptStartMuJS", vpscriptRun(program("empty.pas")), peerRun("mujs", {program("empty.js")}), 0, nullptr}, 40},
        // Floats: 10^7 turns of a loop of multiplications, additions and divisions, long enough
        // (Lua computes for over 100 ms) for the start of either process not to count.
        {{"ScriptFloat10M", vpscriptRun(program("float10m.pas")), lua("float10m.lua"), 2.0, nullptr, Instructions::HeldToGoal}, 5},
        {{"ScriptFib32", vpscriptRun(program("fib32.pas")), lua("fib32.lua"), 1.8, nullptr, Instructions::HeldToGoal}, 5},
        {{"ScriptLoop10M", vpscriptRun(program("loop10m.pas")), lua("loop10m.lua"), 2.0, nullptr}, 5},
        // Compiling: a generated program whose main body is empty, ours against mujs on the same
        // routines in JavaScript.
        {{"ScriptCompile5k", vpscriptRun(writeTemp(pascal.arg(250), generated(Lang::Pascal, 250))),
          peerRun("mujs", {writeTemp(js.arg(250), generated(Lang::MuJS, 250))}), 4.0, nullptr, Instructions::Shown},
         10},
        {{"ScriptCompile10k", vpscriptRun(writeTemp(pascal.arg(500), generated(Lang::Pascal, 500))),
          peerRun("mujs", {writeTemp(js.arg(500), generated(Lang::MuJS, 500))}), 0, "ScriptCompile5k"},
         10},
    };
    for (const auto &[row, pairs] : rows)
        benchmark::RegisterBenchmark((row.row + "/pair").c_str(), BM_ProcessPair, row)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(pairs);
}

void registerAll()
{
    registerRows();
    for (const bool poll : {false, true})
        benchmark::RegisterBenchmark(poll ? "Loop1e6/poll" : "Loop1e6/none", BM_LoopPoll, poll)->Unit(benchmark::kMillisecond)->Repetitions(7);
    benchmark::RegisterBenchmark("Calls/TStringList_Add_Count_1e6", BM_StringListCalls)->Unit(benchmark::kMillisecond)->Iterations(3);
    for (int routines : {250, 500, 1000}) {
        for (Lang lang : {Lang::Pascal, Lang::Cpp, Lang::JScript, Lang::Basic, Lang::Lua, Lang::MuJS}) {
            const bool peer = lang == Lang::Lua || lang == Lang::MuJS;
            benchmark::RegisterBenchmark((std::string("Compile/") + langName(lang) + "/" + std::to_string(routines)).c_str(),
                                         peer ? BM_PeerCompile : BM_Compile, lang, routines)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(5);
        }
    }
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
