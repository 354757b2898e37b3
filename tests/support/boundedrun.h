#pragma once
// Runs one of the built programs on a hostile input and measures what it cost: the peak memory
// of the child. A reader of files from outside must stay small, whatever the file holds; a
// reader that loops is caught by the process watchdog.
#include "support/process.h"

#include <QFile>
#include <QTemporaryDir>

namespace tarmin::test {

constexpr qint64 kHostileMemoryLimitKb = 200 * 1024;

struct BoundedRun : ProcessResult {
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
    static_cast<ProcessResult &>(r) = runProcess(QStringLiteral("/usr/bin/time"),
                                                 QStringList{"-f", "%M", "-o", peakFile, builtProgram(name)} + args);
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
