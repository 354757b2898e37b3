#pragma once
// Runs one of the built programs on a hostile input and measures what it took: the wall time
// and the peak memory of the child. A reader of files from outside must answer at once and stay
// small, whatever the file holds.
#include "support/process.h"

#include <QElapsedTimer>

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

struct BoundedRun : ProcessResult {
    qint64 ms = 0;
    // The largest peak of any child this process has waited for so far: every run is checked
    // against the limit, so a larger value can only be this run's.
    qint64 peakKb = 0;
};

inline BoundedRun runBounded(const QString &name, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    BoundedRun r;
    static_cast<ProcessResult &>(r) = runBuilt(name, args);
    r.ms = timer.elapsed();
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    r.peakKb = usage.ru_maxrss;
    return r;
}

} // namespace tarmin::test
