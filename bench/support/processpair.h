#pragma once
// Rows of the speed table whose two sides are whole processes timed alike: each iteration starts
// our side and the peer in turn, and the row reports the medians of both sides' seconds and of
// the pairs' ratios, so that a change of the machine's speed during the run moves both sides of
// a pair together. The table (bench/table.py) reads a <Row>/pair case's counters ours_s, peer_s,
// ratio, cpu_ratio, goal (a ratio), goal_ms (our side's seconds, in milliseconds) and the peaks.
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarmin::bench {

// The wall and processor seconds (user and system) of one process from its start to its exit,
// and its resident peak.
struct ProcessTimes {
    double wall = -1; // negative when it could not start or did not exit with 0
    double cpu = 0;
    double peakMiB = 0;
};

inline double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// One process whose output goes nowhere. posix_spawn rather than QProcess: no pipes, no event
// loop, so that the figure is the program's own as nearly as a parent can see it. The processor
// time is the kernel's own account of the child, which a loaded machine moves less than the wall.
inline ProcessTimes processTimes(const QStringList &command)
{
    std::vector<QByteArray> bytes;
    for (const QString &word : command)
        bytes.push_back(QFile::encodeName(word));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ProcessTimes times;
    if (failed)
        return times;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return times;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        times.wall = double(timer.nsecsElapsed()) / 1e9;
        times.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        times.peakMiB = double(usage.ru_maxrss) / 1024;
    }
    return times;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Both sides' figures, pair by pair.
struct PairTimes {
    std::vector<double> ours, peer, ratios, cpuRatios, oursPeak, peerPeak;
};

// Runs the state's iterations as pairs of `ours` and `peer`. False, with the error set on the
// state, when a side fails.
inline bool timePairs(benchmark::State &state, const QStringList &ours, const QStringList &peer, PairTimes &times)
{
    if (peer.isEmpty() || peer.first().isEmpty()) {
        state.SkipWithError("peer not installed");
        return false;
    }
    for (auto _ : state) {
        // The side that goes first alternates, so that neither always runs on a cache the
        // other has just warmed or cooled.
        const bool oursFirst = times.ours.size() % 2 == 0;
        const ProcessTimes first = processTimes(oursFirst ? ours : peer);
        const ProcessTimes second = processTimes(oursFirst ? peer : ours);
        const ProcessTimes &o = oursFirst ? first : second, &p = oursFirst ? second : first;
        if (o.wall <= 0 || p.wall <= 0) {
            const QString why = o.wall <= 0 ? "our side failed: " + ours.join(QLatin1Char(' ')) : "the peer failed: " + peer.join(QLatin1Char(' '));
            state.SkipWithError(why.toUtf8().constData());
            return false;
        }
        state.SetIterationTime(o.wall);
        times.ours.push_back(o.wall);
        times.peer.push_back(p.wall);
        times.ratios.push_back(o.wall / p.wall);
        if (p.cpu > 0)
            times.cpuRatios.push_back(o.cpu / p.cpu);
        times.oursPeak.push_back(o.peakMiB);
        times.peerPeak.push_back(p.peakMiB);
    }
    return true;
}

// The counters the table reads; a goal of 0 is none.
inline void setPairCounters(benchmark::State &state, const PairTimes &times, double goal, double goalMs = 0)
{
    state.counters["ours_s"] = median(times.ours);
    state.counters["peer_s"] = median(times.peer);
    state.counters["ratio"] = median(times.ratios);
    state.counters["cpu_ratio"] = median(times.cpuRatios);
    state.counters["ours_peak_MiB"] = median(times.oursPeak);
    state.counters["peer_peak_MiB"] = median(times.peerPeak);
    if (goal > 0)
        state.counters["goal"] = goal;
    if (goalMs > 0)
        state.counters["goal_ms"] = goalMs;
}

} // namespace tarmin::bench
