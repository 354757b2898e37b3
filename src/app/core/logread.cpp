#include "app/core/logread.h"

#include "common/messages.h"
#include "link/requests.h"

namespace tarmin {

static_assert(kEventRecords == MainModel::kEventRecords && kEventRecordSize == MainModel::kEventRecordSize);
static_assert(kFaultRecords == MainModel::kFaultRecords && kFaultRecordSize == MainModel::kFaultRecordSize);

LogReadResult ReadLogFromDevice(TSprintM &link, LogBook &book, LinkProgress *progress,
                                const std::function<void(const LogStatistics &)> &show)
{
    const bool events = book.kind() == LogBook::Kind::Events;
    auto fail = [] {
        showError(QStringLiteral("Ошибка при чтении данных. Сессия завершена."));
        return LogReadResult::Failed;
    };
    LogStatistics stats;
    uint8_t header[kFrameDataSize] = {};
    if ((events ? ReadEventLogHeader(link, header) : ReadFaultLogHeader(link, header)) != 1)
        return fail();
    stats.stamps = book.stampTexts(header, kFrameDataSize);
    if (show)
        show(stats);

    uint8_t counters[kFrameDataSize] = {};
    if ((events ? ReadEventLogCounters(link, counters) : ReadFaultLogCounters(link, counters)) != 1)
        return fail();
    const LogCounters c = LogCounters::decode(counters, kFrameDataSize);
    stats.current = book.currentText(c);
    stats.all = book.allText(c);
    if (show)
        show(stats);

    link.progress = progress;
    if (c.all == 0) {
        book.noRecords() = 1;
        return LogReadResult::NoRecords;
    }
    book.noRecords() = 0;
    if ((events ? ReadEventRecords(link, book.raw()) : ReadFaultRecords(link, book.raw())) != 1)
        return fail();
    return LogReadResult::Read;
}

} // namespace tarmin
