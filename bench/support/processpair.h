#pragma once
// Rows of the speed table whose two sides are whole processes timed alike: each iteration starts
// our side and the peer in turn, and the row reports the medians of both sides' seconds and of
// the pairs' ratios, so that a change of the machine's speed during the run moves both sides of
// a pair together. The table (bench/table.py) reads a <Row>/pair case's counters ours_s, peer_s,
// ratio, cpu_ratio, goal (a ratio) and each side's own resident peak; where valgrind is installed,
// ours_instructions and peer_instructions count one run of each side, a figure that the machine's
// load does not move.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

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

// A file of the bytes in a folder the process keeps to its end, for the command lines of rows.
inline QString writeTempFile(const QString &name, const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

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
// child, which a loaded machine moves less than the wall. The run counts as failed unless the
// process ends with `status` (0 for work done; a usage error's own, for a row that times one).
inline ProcessTimes processTimes(const QStringList &command, int status = 0)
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
    int ended = 0;
    while (!failed && waitpid(pid, &ended, 0) < 0)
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
    if (failed || !WIFEXITED(ended) || WEXITSTATUS(ended) != status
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
// state, when a side fails (ours ends with another status than `oursStatus`, the peer with
// another than 0).
inline bool timePairs(benchmark::State &state, const QStringList &ours, const QStringList &peer, PairTimes &times, int oursStatus = 0)
{
    if (peer.isEmpty() || peer.first().isEmpty()) {
        state.SkipWithError("peer not installed");
        return false;
    }
    for (auto _ : state) {
        // The side that goes first alternates, so that neither always runs on a cache the
        // other has just warmed or cooled.
        const bool oursFirst = times.ours.size() % 2 == 0;
        const ProcessTimes first = oursFirst ? processTimes(ours, oursStatus) : processTimes(peer);
        const ProcessTimes second = oursFirst ? processTimes(peer) : processTimes(ours, oursStatus);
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
inline void setPairCounters(benchmark::State &state, const PairTimes &times, double goal)
{
    state.counters["ours_s"] = median(times.ours);
    state.counters["peer_s"] = median(times.peer);
    state.counters["ratio"] = median(times.ratios);
    state.counters["cpu_ratio"] = median(times.cpuRatios);
    state.counters["ours_peak_MiB"] = median(times.oursPeak);
    state.counters["peer_peak_MiB"] = median(times.peerPeak);
    if (goal > 0)
        state.counters["goal"] = goal;
}

// The instructions one run of the command executes, as valgrind counts them without simulating
// the caches; 0 where valgrind is not installed or the run does not end with `status`.
inline double instructionCount(const QStringList &command, int status = 0)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    QTemporaryDir dir;
    if (valgrind.isEmpty() || command.isEmpty() || !dir.isValid())
        return 0;
    const QString log = dir.filePath(QStringLiteral("valgrind.log"));
    QProcess run;
    run.setStandardInputFile(QProcess::nullDevice());
    run.setStandardOutputFile(QProcess::nullDevice());
    run.setStandardErrorFile(QProcess::nullDevice());
    run.start(valgrind, QStringList{QStringLiteral("--tool=cachegrind"), QStringLiteral("--cache-sim=no"),
                                    QStringLiteral("--cachegrind-out-file=/dev/null"), QStringLiteral("--log-file=") + log} +
                            command);
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != status)
        return 0;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // "==pid== I   refs:      1,777,445,980"
    for (const QByteArray &line : file.readAll().split('\n'))
        if (const qsizetype at = line.indexOf("I   refs:"); at >= 0)
            return line.mid(at + 9).trimmed().replace(',', "").toDouble();
    return 0;
}

// Counts one run of each side's instructions into the row's counters; `goal`, where given, is
// the ratio the instructions must stay within too.
inline void setInstructionCounters(benchmark::State &state, const QStringList &ours, const QStringList &peer, double goal = 0,
                                   int oursStatus = 0)
{
    const double o = instructionCount(ours, oursStatus), p = instructionCount(peer);
    if (o <= 0 || p <= 0)
        return;
    state.counters["ours_instructions"] = o;
    state.counters["peer_instructions"] = p;
    if (goal > 0)
        state.counters["instructions_goal"] = goal;
}

} // namespace tarmin::bench
