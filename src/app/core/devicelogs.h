#pragma once
// The control unit's event and fault logs: raw records as the device sends them and the log
// files store them, their decoding into dated entries, the display orders and the day filter,
// and the texts of the grid rows. The records, entries, orders and flags are the main
// window's (MainModel); EventLog and FaultLog work on them and share what both logs do alike.
#include "app/core/mainmodel.h"
#include "app/core/timestamp.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarmin {

struct TSprintM;
class LinkProgress;

// A log file: the configuration image followed by the raw records in device order.
constexpr int kLogConfigImageSize = MainModel::kConfigImageSize;
constexpr int kEventRawSize = MainModel::kEventRecords * MainModel::kEventRecordSize; // 24050
constexpr int kEventFileSize = kLogConfigImageSize + kEventRawSize;                   // 56818
constexpr int kFaultRawSize = MainModel::kFaultRecords * MainModel::kFaultRecordSize; // 9500
constexpr int kFaultFileSize = kLogConfigImageSize + kFaultRawSize;                   // 42268

constexpr uint8_t kNoBlock = 0xFF;

// rawEvents -> eventEntries, eventEntryCount. Records without a valid time, outside the
// decoded addresses or without a block give no entry.
void DecodeEventRecords(MainModel &m);
// rawFaults -> faultEntries, faultEntryCount.
void DecodeFaultRecords(MainModel &m);

// The items of "Порядок вывода событий".
enum class LogOrder { Ascending = 0, Descending = 1, Device = 2 };

// Display order of entries with the given times. Equal times keep their device order in both
// sorted orders.
std::vector<uint16_t> orderByTime(const std::vector<double> &times, LogOrder order);

// "Отображать все", or the entries whose calendar day lies in [from, to].
struct DayFilter {
    bool showAll = true;
    QDate from;
    QDate to;
    bool shows(double time) const;
};

// The log's date and time columns.
QString logDateText(double time);
QString logTimeText(double time);

// The two counters of a log: current at offset 2, all at offset 4 (16-bit, low byte first).
struct LogCounters {
    int current = 0;
    int all = 0;
    static LogCounters decode(const uint8_t *data, int size);
};

using FaultTextLookup = std::function<bool(const QString &codeText, sDDFError &entry)>;

// What differs between the two logs apart from the records.
struct LogTexts {
    QStringList gridHeader;
    std::array<QString, 4> stampPrefixes; // header stamps at offsets 0, 8, 16, 24
    QString currentPrefix;
    QString allPrefix;
    QString fileFilter;
    LogOrder initialOrder = LogOrder::Device;
};

const LogTexts &eventLogTexts();
const LogTexts &faultLogTexts();

// One grid row: the five cells.
using LogRow = QStringList;

// One of the main window's two logs.
class LogBook {
public:
    enum class Kind { Events, Faults };

    virtual ~LogBook() = default;
    LogBook(const LogBook &) = delete;
    LogBook &operator=(const LogBook &) = delete;

    virtual Kind kind() const = 0;
    const LogTexts &texts() const { return texts_; }
    MainModel &model() { return m_; }

    // The raw records (rawSize() bytes) and the "no records" flag of the model.
    virtual uint8_t *raw() = 0;
    virtual int rawSize() const = 0;
    int fileSize() const { return kLogConfigImageSize + rawSize(); }
    virtual uint8_t &noRecords() = 0;

    virtual void decode() = 0;
    virtual int entryCount() const = 0;
    virtual double entryTime(int i) const = 0;
    // Columns 3 and 4 of an entry.
    virtual QStringList entryCells(int i) = 0;

    // Orders the entries (into the model's display order) and returns the rows of those the
    // filter shows. Column 0 is the entry's position in the ordered list, hidden entries
    // counted.
    QList<LogRow> rows(LogOrder order, const DayFilter &filter);

    // Statistics label texts.
    QStringList stampTexts(const uint8_t *header, int size) const;
    QString currentText(const LogCounters &c) const;
    QString allText(const LogCounters &c) const;

protected:
    LogBook(MainModel &m, const LogTexts &texts) : m_(m), texts_(texts) {}
    virtual uint16_t *orderStore() = 0;
    virtual void beginRows() {}

    MainModel &m_;

private:
    const LogTexts &texts_;
};

class EventLog final : public LogBook {
public:
    explicit EventLog(MainModel &m) : LogBook(m, eventLogTexts()) {}
    Kind kind() const override { return Kind::Events; }
    uint8_t *raw() override { return m_.rawEvents.data(); }
    int rawSize() const override { return kEventRawSize; }
    uint8_t &noRecords() override { return m_.noEvents; }
    void decode() override { DecodeEventRecords(m_); }
    int entryCount() const override { return m_.eventEntryCount; }
    double entryTime(int i) const override { return m_.eventEntries[size_t(i)].time; }
    QStringList entryCells(int i) override;

protected:
    uint16_t *orderStore() override { return m_.eventOrder.data(); }
};

class FaultLog final : public LogBook {
public:
    explicit FaultLog(MainModel &m, FaultTextLookup lookup = {}) : LogBook(m, faultLogTexts()), lookup_(std::move(lookup)) {}
    void setLookup(FaultTextLookup lookup) { lookup_ = std::move(lookup); }
    Kind kind() const override { return Kind::Faults; }
    uint8_t *raw() override { return m_.rawFaults.data(); }
    int rawSize() const override { return kFaultRawSize; }
    uint8_t &noRecords() override { return m_.noFaults; }
    void decode() override { DecodeFaultRecords(m_); }
    int entryCount() const override { return m_.faultEntryCount; }
    double entryTime(int i) const override { return m_.faultEntries[size_t(i)].time; }
    QStringList entryCells(int i) override;

protected:
    uint16_t *orderStore() override { return m_.faultOrder.data(); }
    void beginRows() override { found_.clear(); }

private:
    struct Found {
        bool ok = false;
        sDDFError entry;
    };
    FaultTextLookup lookup_;
    // Lookups of one fill, by code: the catalogue is read once per code, not once per row.
    QHash<uint16_t, Found> found_;
};

// Log files. A file is taken only when it holds the full size (image and records); the
// caller's data is untouched otherwise.
bool parseLogFile(const QByteArray &bytes, int rawSize, QByteArray &configImage, QByteArray &raw);
bool readLogFile(const QString &path, int rawSize, QByteArray &configImage, QByteArray &raw);
// Writes the model's configuration image and the log's records through a save file, so that
// a failure leaves an existing file whole.
bool writeLogFile(const QString &path, const QByteArray &configImage, const QByteArray &raw);
bool saveLogBook(const QString &path, LogBook &book);
// Opens a log file into the model: the configuration image, decoded by `decodeConfiguration`
// into the block model (true when it rebuilt the model), then the records and their entries;
// an entry clears the "no records" flag. A file that cannot be read whole changes nothing; an
// image the decoder refuses (it reports why) leaves the image and the records as they were.
enum class LogOpenResult { Opened, Unreadable, ImageRefused };
LogOpenResult openLogBook(const QString &path, LogBook &book,
                          const std::function<bool(MainModel &)> &decodeConfiguration);

} // namespace tarmin
