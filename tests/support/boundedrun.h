#pragma once
// Runs one of the built programs on a hostile input and measures what it took: the wall time
// and the peak memory of the child. A reader of files from outside must answer at once and stay
// small, whatever the file holds.
#include "support/process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace tarmin::test {

#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kHostileTimeLimitMs = 10000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kHostileTimeLimitMs = 10000;
#else
constexpr qint64 kHostileTimeLimitMs = 2000;
#endif
#else
constexpr qint64 kHostileTimeLimitMs = 2000;
#endif
constexpr qint64 kHostileMemoryLimitKb = 200 * 1024;

struct BoundedRun : ProcessResult {
    qint64 ms = 0;
    qint64 peakKb = 0; // this child's own peak
};

// The child's own peak. Linux carries the size of the process that forked (or spawned) a
// child into the child's peak, so a large test process would seem to hand its size to every
// program it runs; GNU time, small itself, forks the program and reports that program's peak.
inline BoundedRun runBounded(const QString &name, const QStringList &args)
{
    BoundedRun r;
    QTemporaryDir dir;
    const QString peakFile = dir.filePath(QStringLiteral("peak"));
    QElapsedTimer timer;
    timer.start();
    static_cast<ProcessResult &>(r) = runProcess(QStringLiteral("/usr/bin/time"),
                                                 QStringList{"-f", "%M", "-o", peakFile, builtProgram(name)} + args);
    r.ms = timer.elapsed();
    QFile file(peakFile);
    if (file.open(QIODevice::ReadOnly)) {
        // A program that failed or was killed has a line of its own before the figure.
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        r.peakKb = lines.last().trimmed().toLongLong();
        if (lines.first().startsWith("Command terminated by signal"))
            r.code = -1;
    }
    return r;
}

} // namespace tarmin::test
