#pragma once
// A figure of /proc/self/status in KiB: "VmRSS" now, "VmHWM" the peak so far; 0 when absent.
#include <QByteArray>
#include <QFile>

namespace tarmin::bench {

inline long ProcStatusKiB(const char *Field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(Field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace tarmin::bench
