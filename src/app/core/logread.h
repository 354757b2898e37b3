#pragma once
// Reading the event or fault log from the control unit.
#include "app/core/devicelogs.h"

#include <QStringList>

#include <functional>

namespace tarmin {

struct TSprintM;
class LinkProgress;

// The statistics labels: the four header stamps, then the current and all counters. What a
// failed read did not bring stays empty (the labels keep what they showed).
struct LogStatistics {
    QStringList stamps;
    QString current;
    QString all;
};

enum class LogReadResult { Failed, NoRecords, Read };

// Reads a log once the link is connected and free: header, counters, then, when the device
// counts any record, every record into the model (with `progress` as the link's progress).
// Every failed read reports "Ошибка при чтении данных. Сессия завершена." and ends the
// reading; records read before stay. The statistics reach `show` as they arrive. Sets the
// log's "no records" flag; decoding and showing are the caller's.
LogReadResult ReadLogFromDevice(TSprintM &link, LogBook &book, LinkProgress *progress,
                                const std::function<void(const LogStatistics &)> &show);

} // namespace tarmin
