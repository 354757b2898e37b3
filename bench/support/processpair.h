#pragma once
// Rows of the speed table whose two sides are whole processes timed alike: each iteration starts
// our side and the peer in turn, and the row reports the medians of both sides' seconds and of
// the pairs' ratios, so that a change of the machine's speed during the run moves both sides of
// a pair together. The table (bench/table.py) reads a <Row>/pair case's counters ours_s, peer_s,
// ratio, cpu_ratio, goal (a ratio), goal_ms (our side's seconds, in milliseconds) and each side's
// own resident peak.
#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace tarmin::bench {

// The wall and processor seconds (user and system) of one process from its start to its exit,
// and its resident peak.
struct ProcessTimes {
    double wall = -1; // negative when it could not start or did not exit with 0
    double cpu = 0;
    double peakMiB = 0;
};

// Where the launcher writes a side's figures (bench/support/launcher.c).
constexpr int kLauncherReportFd = 3;

// One process whose output goes nowhere, started through the launcher (bench/support/launcher.c),
// which times it and reads its resident peak: spawned from here, the peak the kernel gives for
// a child is at least this benchmark's own. posix_spawn rather than QProcess: no event loop
// between the program and its figures. The processor time is the kernel's own account of the
// child, which a loaded machine moves less than the wall.
inline ProcessTimes processTimes(const QStringList &command)
{
    std::vector<QByteArray> bytes{QByteArrayLiteral(TARMIN_BIN_DIR "/tarmin-bench-launcher")};
    for (const QString &word : command)
        bytes.push_back(QFile::encodeName(word));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ProcessTimes times;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], kLauncherReportFd);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    int status = 0;
    while (!failed && waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            close(report[0]);
            return times;
        }
    std::string line;
    char chunk[128];
    for (ssize_t n = 0; !failed && ((n = read(report[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR));)
        line.append(chunk, size_t(std::max<ssize_t>(n, 0)));
    close(report[0]);
    long long wallNs = 0, userUs = 0, systemUs = 0, peakKiB = 0;
    if (failed || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(line.c_str(), "%lld %lld %lld %lld", &wallNs, &userUs, &systemUs, &peakKiB) != 4)
        return times;
    times.wall = double(wallNs) / 1e9;
    times.cpu = double(userUs + systemUs) / 1e6;
    times.peakMiB = double(peakKiB) / 1024;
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
