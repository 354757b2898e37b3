// The start of `tarmin-report` commands against the floor of a do-nothing program linked to the
// shared libraries the command loads (support/floor.cpp): QtCore alone for the usage text and
// xml, which the program runs itself; those and the window system's graphics library for a
// command of the commands module (calc reads a template, whose fonts are the graphics
// library's) or of the pictures module, which links the same (picture decodes a raster
// picture). Both sides are whole processes timed in turn
// (support/processpair.h), so that the ratio is the program's own cost over what the loader
// would cost anyway, whatever a page fault costs on the machine.
#include "support/processpair.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// The goal of every start-up row: within this many times its floor.
constexpr double kGoal = 1.15;

QStringList tool(const QStringList &args) { return QStringList{QStringLiteral(TARMIN_BIN_DIR "/tarmin-report")} + args; }

QStringList floorCore() { return {QStringLiteral(TARMIN_BIN_DIR "/tarmin-bench-floor-core")}; }
QStringList floorReport() { return {QStringLiteral(TARMIN_BIN_DIR "/tarmin-bench-floor-report")}; }

// A baseline JPEG of 8 x 8 grey pixels, too small for its decoding to count.
const QByteArray kTinyJpeg = QByteArray::fromBase64(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/"
    "wAALCAAIAAgBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==");

const char kTinyTemplate[] = R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport><TqnvReportPage Name="Page1"/></TqnvReport>
)";

struct StartRow {
    const char *row;
    QStringList (*ours)();
    QStringList (*floor)();
    int status = 0; // what our side ends with
};

constexpr int kUsageStatus = 2;

const StartRow kRows[] = {
    {"ToolStartHelp", [] { return tool({QStringLiteral("help")}); }, floorCore},
    {"ToolStartUsageError", [] { return tool({QStringLiteral("xml")}); }, floorCore, kUsageStatus},
    {"ToolStartXml", [] { return tool({QStringLiteral("xml"), QStringLiteral("attrs"), tarmin::bench::writeTempFile(QStringLiteral("t.xml"), kTinyTemplate)}); },
     floorCore},
    {"ToolStartCalc",
     [] { return tool({QStringLiteral("calc"), tarmin::bench::writeTempFile(QStringLiteral("t.frx"), kTinyTemplate), QStringLiteral("1 + 2")}); }, floorReport},
    {"ToolStartPicture", [] { return tool({QStringLiteral("picture"), QStringLiteral("decode"), tarmin::bench::writeTempFile(QStringLiteral("t.jpg"), kTinyJpeg)}); },
     floorReport},
};

void StartPair(benchmark::State &state, const StartRow &row)
{
    const QStringList ours = row.ours(), floor = row.floor();
    tarmin::bench::PairTimes times;
    if (!tarmin::bench::timePairs(state, ours, floor, times, row.status))
        return;
    tarmin::bench::setPairCounters(state, times, kGoal);
    tarmin::bench::setInstructionCounters(state, ours, floor, kGoal, row.status);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (const StartRow &row : kRows)
        benchmark::RegisterBenchmark((std::string(row.row) + "/pair").c_str(), StartPair, row)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(40)
            ->Repetitions(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
