/*
 * Decodes the raw event and fault records of the device into model entries, turns them into table
 * rows, and stores or reloads them as log files. The decoders resolve a record's address through
 * the model's nodes, so the configuration has to be decoded before them. LogBook does the
 * ordering, filtering and numbering common to both logs, while EventLog and FaultLog supply the
 * cells that differ. A log file carries the configuration image ahead of the raw records, which
 * lets openLogBook rebuild the nodes first.
 */
#include "app/core/devicelogs.h"

#include "common/bytes.h"
#include "common/datetime.h"
#include "common/formatsettings.h"

#include <QFile>
#include "common/savefile.h"

#include <algorithm>
#include <cmath>

namespace tarmin {

// One record can give up to four entries, one per signal it reports. Empty records, undecodable
// times and addresses outside 1 to 126 are dropped.
void DecodeEventRecords(MainModel &m)
{
    int n = 0;
    for (int i = 0; i < MainModel::kEventRecords; ++i) {
        const uint8_t *r = m.rawEvents.data() + size_t(i) * MainModel::kEventRecordSize;
        if (r[0] == 0)
            continue;
        double time = 0;
        if (!DeviceTimeStamp::decode(r + 1).toDateValue(time))
            continue;
        const int address = r[9];
        if (address < 1 || address > 126)
            continue;
        // A block that spans several addresses owns the free records after its own.
        int b = address - 1;
        // For address 12 with records 11 and 10 free and the block at index 9, b ends at 9 and k
        // is 2, so slot 1 is signal 5, the block's sixth input.
        while (b >= 0 && m.nodes[size_t(b)].canAddress == 0)
            --b;
        if (b < 0)
            continue;
        const sNode &node = m.nodes[size_t(b)];
        const int k = address - 1 - b;
        // The high half says which slots have an event, the low half their states. 0x21 reports
        // slot 1 with state 0. Slots 0 and 1 are inputs, 2 and 3 outputs.
        const uint8_t flags = r[10];
        for (int slot = 0; slot < 4; ++slot) {
            if (!(flags & (0x10 << slot)))
                continue;
            sEventEntry &e = m.eventEntries[size_t(n++)];
            e.time = time;
            e.state = (flags >> slot) & 1;
            const bool input = slot < 2;
            const int signal = 2 * k + (slot & 1);
            // A decoded count never names more slots than a block record has.
            const int have = input ? std::min<int>(node.inputCount, kInputSlots)
                                   : std::min<int>(node.outputCount, kOutputSlots);
            if (signal < have) {
                e.block = uint8_t(b);
                e.signal = uint8_t(signal);
                e.isInput = input ? 1 : 0;
            } else {
                // The event stays in the log with its time and is shown as an unknown block.
                e.block = kNoBlock;
                e.signal = kNoBlock;
                e.isInput = 0;
            }
        }
    }
    m.eventEntryCount = n;
}

// Unlike events, a fault with an unusable address is kept, with kNoBlock. The address must be that
// of a record in use; there is no search back to an earlier block.
void DecodeFaultRecords(MainModel &m)
{
    int n = 0;
    for (int i = 0; i < MainModel::kFaultRecords; ++i) {
        const uint8_t *r = m.rawFaults.data() + size_t(i) * MainModel::kFaultRecordSize;
        if (r[0] == 0)
            continue;
        double time = 0;
        if (!DeviceTimeStamp::decode(r + 1).toDateValue(time))
            continue;
        sFaultEntry &e = m.faultEntries[size_t(n++)];
        e.time = time;
        const int address = r[9];
        e.block = address >= 1 && address <= kNodeCount && m.nodes[size_t(address - 1)].canAddress != 0
                      ? uint8_t(address - 1)
                      : kNoBlock;
        e.code = getLe16(r + 15);
    }
    m.faultEntryCount = n;
}

// Returns entry indices, leaving the times in place. The stable sort keeps the given order for
// equal times: 5, 3, 5 gives 1, 0, 2 ascending and 0, 2, 1 descending. Indices are 16-bit, so at
// most 65536 entries can be told apart.
std::vector<uint16_t> orderByTime(const std::vector<double> &times, LogOrder order)
{
    std::vector<uint16_t> idx(times.size());
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = uint16_t(i);
    if (order == LogOrder::Ascending)
        std::stable_sort(idx.begin(), idx.end(), [&](uint16_t a, uint16_t b) { return times[a] < times[b]; });
    else if (order == LogOrder::Descending)
        std::stable_sort(idx.begin(), idx.end(), [&](uint16_t a, uint16_t b) { return times[a] > times[b]; });
    return idx;
}

// Compares calendar days, so both end days count in full whatever the time.
bool DayFilter::shows(double time) const
{
    if (showAll)
        return true;
    int y, mo, d, h, mi, sec, ms;
    decodeDateTime(time, y, mo, d, h, mi, sec, ms);
    const QDate day(y, mo, d);
    return day >= from && day <= to;
}

QString logDateText(double time)
{
    // The whole part of the value is the day; the fraction dropped here is the time of day.
    return dateTimeToStr(std::trunc(time));
}

QString logTimeText(double time)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(time, y, mo, d, h, mi, s, ms);
    const QChar sep = formatSettings().timeSeparator;
    auto num = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    // The same separator stands before the milliseconds: with a colon, 9:05:07 and 45 ms reads
    // 09:05:07:045.
    return num(h, 2) + sep + num(mi, 2) + sep + num(s, 2) + sep + num(ms, 3);
}

// Both counters are little-endian words. With fewer than six bytes they keep their defaults.
LogCounters LogCounters::decode(const uint8_t *d, int size)
{
    LogCounters c;
    if (size >= 6) {
        c.current = getLe16(d + 2);
        c.all = getLe16(d + 4);
    }
    return c;
}

const LogTexts &eventLogTexts()
{
    static const LogTexts t{
        {QStringLiteral("Номер события"), QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("События"),
         QStringLiteral("Описание события")},
        {QStringLiteral("Начальная дата архива событий: "), QStringLiteral("Начальная дата текущих событий: "),
         QStringLiteral("Конечная дата архивных событий: "), QStringLiteral("Конечная дата текущих событий: ")},
        QStringLiteral("Текущих событий: "),
        QStringLiteral("Всего событий: "),
        QStringLiteral("Файл журнала событий TARMIN|*.ke5"),
        LogOrder::Device,
    };
    return t;
}

const LogTexts &faultLogTexts()
{
    static const LogTexts t{
        {QStringLiteral("Номер события"), QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral("Блок"),
         QStringLiteral("Описание ошибки")},
        {QStringLiteral("Начальная дата архивных событий: "), QStringLiteral("Начальная дата текущих событий: "),
         QStringLiteral("Конечная дата архивных событий: "), QStringLiteral("Конечная дата текущих событий: ")},
        QStringLiteral("Текущих событий: "),
        QStringLiteral("Событий всего: "),
        QStringLiteral("Файл журнала неисправностей TARMIN|*.kf5"),
        LogOrder::Ascending,
    };
    return t;
}

// Sorts first and filters afterwards. orderStore receives the order of the whole log, including
// entries the filter hides.
QList<LogRow> LogBook::rows(LogOrder order, const DayFilter &filter)
{
    beginRows();
    const int n = entryCount();
    std::vector<double> times(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        times[size_t(i)] = entryTime(i);
    const std::vector<uint16_t> ordered = orderByTime(times, order);
    std::copy(ordered.begin(), ordered.end(), orderStore());
    QList<LogRow> out;
    for (int p = 0; p < n; ++p) {
        const int e = ordered[size_t(p)];
        const double t = times[size_t(e)];
        if (!filter.shows(t))
            continue;
        // The number is the position in the full order, so filtering leaves gaps: if the first two
        // entries are hidden, the list starts at 3.
        LogRow row{QString::number(p + 1), logDateText(t), logTimeText(t)};
        row << entryCells(e);
        out.append(row);
    }
    return out;
}

QStringList LogBook::stampTexts(const uint8_t *header, int size) const
{
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        uint8_t bytes[kTimeStampSize] = {};
        // Four stamps lie back to back. Bytes past the end of a short header stay 0.
        for (int j = 0; j < kTimeStampSize; ++j)
            if (i * kTimeStampSize + j < size)
                bytes[j] = header[i * kTimeStampSize + j];
        out << headerStampText(texts_.stampPrefixes[size_t(i)], DeviceTimeStamp::decode(bytes));
    }
    return out;
}

QString LogBook::currentText(const LogCounters &c) const
{
    // Four digits is a minimum width: 37 shows as 0037, 12345 in full.
    return texts_.currentPrefix + QStringLiteral("%1").arg(c.current, 4, 10, QLatin1Char('0'));
}

QString LogBook::allText(const LogCounters &c) const
{
    return texts_.allPrefix + QStringLiteral("%1").arg(c.all, 4, 10, QLatin1Char('0'));
}

QStringList EventLog::entryCells(int i)
{
    const sEventEntry &e = m_.eventEntries[size_t(i)];
    // Checks block and signal before they index the nodes, since the names are looked up when the
    // row is built, not when the record was decoded.
    const bool known = e.block < kNodeCount && (e.isInput ? e.signal < kInputSlots : e.signal < kOutputSlots);
    if (e.block == kNoBlock || e.signal == kNoBlock || !known)
        return {QStringLiteral("НЕИЗВЕСТНЫЙ БЛОК"), QStringLiteral("Блок отсутствует в конфигурации ввиду ее изменения")};
    const sNode &node = m_.nodes[e.block];
    const QString name = e.isInput ? node.inputs[e.signal].name : node.outputs[e.signal].name;
    return {name, e.state == 1 ? QStringLiteral("ПУСК") : QStringLiteral("СТОП")};
}

QStringList FaultLog::entryCells(int i)
{
    const sFaultEntry &e = m_.faultEntries[size_t(i)];
    const bool known = e.block < kNodeCount;
    const QString blockText = known ? m_.nodes[e.block].name : QStringLiteral("НЕИЗВЕСТНЫЙ УЗЕЛ");
    const QString code = QStringLiteral("0x") + QStringLiteral("%1").arg(e.code, 4, 16, QLatin1Char('0')).toUpper();
    // Each code is looked up once and then kept, including codes that were not found. The
    // formatted text, such as 0x01A2, is the lookup key.
    auto it = found_.find(e.code);
    if (it == found_.end()) {
        Found f;
        f.ok = lookup_ && lookup_(code, f.entry);
        it = found_.insert(e.code, f);
    }
    if (!it->ok)
        return {blockText, u'[' + code + QStringLiteral("] Неизвестная ошибка")};
    QString text = u'[' + code + QStringLiteral("] ");
    // Only inputs 1..8 exist on a block; another number names none.
    const sDDFError &f = it->entry;
    // The catalogue counts inputs from 1, the slots from 0.
    if (known && f.type == QLatin1String("InSignal") && f.num >= 1 && f.num <= kInputSlots)
        text += m_.nodes[e.block].inputs[size_t(f.num - 1)].name + u' ';
    text += f.Description_short_eng;
    return {blockText, text};
}

// The image has a fixed size, so the records start at a known offset. Bytes after them are
// ignored.
bool parseLogFile(const QByteArray &bytes, int rawSize, QByteArray &configImage, QByteArray &raw)
{
    if (rawSize < 0 || bytes.size() < qsizetype(kLogConfigImageSize) + rawSize)
        return false;
    configImage = bytes.left(kLogConfigImageSize);
    raw = bytes.mid(kLogConfigImageSize, rawSize);
    return true;
}

bool readLogFile(const QString &path, int rawSize, QByteArray &configImage, QByteArray &raw)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Reads no more than is needed, so a longer file is accepted and a shorter one refused.
    const qint64 need = qint64(kLogConfigImageSize) + rawSize;
    const QByteArray bytes = f.read(need);
    if (bytes.size() != need)
        return false;
    return parseLogFile(bytes, rawSize, configImage, raw);
}

bool writeLogFile(const QString &path, const QByteArray &configImage, const QByteArray &raw)
{
    // Cut or padded with zeros to the fixed size, because reading finds the records by that
    // offset.
    QByteArray image = configImage.left(kLogConfigImageSize);
    if (image.size() < kLogConfigImageSize)
        image.append(QByteArray(kLogConfigImageSize - image.size(), '\0'));
    SaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(image) != image.size() || f.write(raw) != raw.size())
        return false;
    return f.commit();
}

bool saveLogBook(const QString &path, LogBook &book)
{
    const MainModel &m = book.model();
    return writeLogFile(path, QByteArray(reinterpret_cast<const char *>(m.configImage.data()), kLogConfigImageSize),
                        QByteArray(reinterpret_cast<const char *>(book.raw()), book.rawSize()));
}

// The image goes into the model before decodeConfiguration runs, since that works on the model. On
// refusal just the image is put back, so the callback must leave the rest unchanged when it
// returns false.
LogOpenResult openLogBook(const QString &path, LogBook &book,
                          const std::function<bool(MainModel &)> &decodeConfiguration)
{
    QByteArray image, raw;
    if (!readLogFile(path, book.rawSize(), image, raw))
        return LogOpenResult::Unreadable;
    MainModel &m = book.model();
    const auto previous = m.configImage;
    std::copy(image.begin(), image.end(), m.configImage.begin());
    if (decodeConfiguration && !decodeConfiguration(m)) {
        m.configImage = previous;
        return LogOpenResult::ImageRefused;
    }
    std::copy(raw.begin(), raw.end(), book.raw());
    // Runs after the nodes are rebuilt, so the entries refer to the configuration stored in the
    // file.
    book.decode();
    // An empty log leaves the flag as it was.
    if (book.entryCount() > 0)
        book.noRecords() = 0;
    return LogOpenResult::Opened;
}

} // namespace tarmin
