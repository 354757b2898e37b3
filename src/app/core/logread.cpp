/*
 * Runs one log read as a fixed sequence over the link: header, counters, then the records. The
 * book's kind picks the event or fault request at each step, and a result other than 1 ends the
 * sequence with the error message. Statistics are handed out twice as they fill up, and the record
 * bytes go straight into the book's own store.
 */
#include "app/core/logread.h"

#include "common/messages.h"
#include "link/requests.h"

namespace tarmin {
namespace {

// All records of the book from the device. The book's store and the request's buffer have the
// same size by construction; the check keeps a mismatch from becoming a write past the store.
int readRecords(TSprintM &link, LogBook &book)
{
    if (book.kind() == LogBook::Kind::Events) {
        // The 2 returned on a size mismatch only has to differ from 1, the one value the caller
        // takes as success.
        if (size_t(book.rawSize()) != EventRecordsBuffer::extent)
            return 2;
        return ReadEventRecords(link, EventRecordsBuffer(book.raw(), EventRecordsBuffer::extent));
    }
    if (size_t(book.rawSize()) != FaultRecordsBuffer::extent)
        return 2;
    return ReadFaultRecords(link, FaultRecordsBuffer(book.raw(), FaultRecordsBuffer::extent));
}

} // namespace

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
    // At this first call only the stamps are filled; `current` and `all` are still empty.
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
    // Cleared before the records are read, so the flag is 0 even when that read fails.
    book.noRecords() = 0;
    if (readRecords(link, book) != 1)
        return fail();
    return LogReadResult::Read;
}

} // namespace tarmin
