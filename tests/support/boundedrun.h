#pragma once
// Runs one of the programs on a hostile input and measures what it took: the wall time and the
// peak memory of the child. A reader of files from outside must answer at once and stay small,
// whatever the file holds.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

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

struct BoundedRun {
    int code = -1; // -1 when it crashed or did not end within the wait
    QString out;
    QString err;
    qint64 ms = 0;
    // The largest peak of any child this process has waited for so far: every run is checked
    // against the limit, so a larger value can only be this run's.
    qint64 peakKb = 0;
};

inline BoundedRun runBounded(const QString &program, const QStringList &args, int waitMs = 60000)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(program, args);
    BoundedRun r;
    const bool ended = p.waitForFinished(waitMs);
    r.ms = timer.elapsed();
    if (!ended) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.code = p.exitCode();
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    r.peakKb = usage.ru_maxrss;
    return r;
}

} // namespace tarmin::test
