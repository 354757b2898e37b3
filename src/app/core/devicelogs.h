#pragma once
// The control unit's event and fault logs: raw records as the device sends them and the log
// files store them, their decoding into dated entries, the display orders and the day filter,
// and the texts of the grid rows. Both logs behave alike apart from their record layout and
// their texts; LogBook holds what they share.
#include "app/core/timestamp.h"
#include "app/model/nodes.h"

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

// A log file: the configuration image followed by the raw records in device order.
constexpr int kLogConfigImageSize = 32768;

constexpr int kEventLogRecordSize = 13;
constexpr int kEventLogRecords = 1850;
constexpr int kEventRawSize = kEventLogRecordSize * kEventLogRecords; // 24050
constexpr int kMaxEventEntries = 4 * kEventLogRecords;                // 7400
constexpr int kEventFileSize = kLogConfigImageSize + kEventRawSize;   // 56818

constexpr int kFaultLogRecordSize = 19;
constexpr int kFaultLogRecords = 500;
constexpr int kFaultRawSize = kFaultLogRecordSize * kFaultLogRecords; // 9500
constexpr int kFaultFileSize = kLogConfigImageSize + kFaultRawSize;   // 42268

constexpr uint8_t kNoBlock = 0xFF;

struct sEventEntry {
    double time = 0;        // date value
    uint8_t block = 0;      // record index of the block, or kNoBlock
    uint8_t signal = 0;     // 0-based slot, or kNoBlock
    uint8_t isInput = 0;    // 1 input, 0 output or unknown
    uint8_t state = 0;      // 1 start, 0 stop
};

struct sFaultEntry {
    double time = 0;
    uint8_t block = 0;      // record index of the block, or kNoBlock
    uint16_t code = 0;
};

// Records in device order become entries; records without a valid time, outside the decoded
// addresses or without a block give none.
std::vector<sEventEntry> DecodeEventRecords(const QByteArray &rawEvents, const NodeArray &nodes);
std::vector<sFaultEntry> DecodeFaultRecords(const QByteArray &rawFaults, const NodeArray &nodes);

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
    static LogCounters decode(const QByteArray &data);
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

// The raw records of one log with their entries, display order and "no records" flag, as the
// main window holds them.
class LogBook {
public:
    virtual ~LogBook() = default;

    const LogTexts &texts() const { return texts_; }
    int recordSize() const { return recordSize_; }
    int recordCount() const { return recordCount_; }
    int rawSize() const { return recordSize_ * recordCount_; }
    int fileSize() const { return kLogConfigImageSize + rawSize(); }

    // The raw records, rawSize() bytes (all zero at first).
    QByteArray &raw() { return raw_; }
    const QByteArray &raw() const { return raw_; }
    // 1 when the device reported no records at all: the grid is then left as it is.
    uint8_t noRecords = 0;

    virtual void decode(const NodeArray &nodes) = 0;
    virtual int entryCount() const = 0;
    virtual double entryTime(int i) const = 0;
    // Columns 3 and 4 of an entry.
    virtual QStringList entryCells(int i, const NodeArray &nodes) = 0;

    // The display order last used by rows().
    const std::vector<uint16_t> &order() const { return order_; }
    // Orders the entries and returns the rows of those the filter shows. Column 0 is the
    // entry's position in the ordered list, hidden entries counted.
    QList<LogRow> rows(const NodeArray &nodes, LogOrder order, const DayFilter &filter);

    enum class Kind { Events, Faults };
    virtual Kind kind() const = 0;

    // Statistics label texts.
    QStringList stampTexts(const QByteArray &header) const;
    QString currentText(const LogCounters &c) const;
    QString allText(const LogCounters &c) const;

protected:
    LogBook(const LogTexts &texts, int recordSize, int recordCount);
    virtual void beginRows() {}

private:
    const LogTexts &texts_;
    int recordSize_;
    int recordCount_;
    QByteArray raw_;
    std::vector<uint16_t> order_;
};

class EventLog final : public LogBook {
public:
    EventLog();
    void decode(const NodeArray &nodes) override;
    int entryCount() const override { return int(entries.size()); }
    double entryTime(int i) const override { return entries[size_t(i)].time; }
    QStringList entryCells(int i, const NodeArray &nodes) override;
    Kind kind() const override { return Kind::Events; }

    std::vector<sEventEntry> entries;
};

class FaultLog final : public LogBook {
public:
    explicit FaultLog(FaultTextLookup lookup = {});
    void setLookup(FaultTextLookup lookup) { lookup_ = std::move(lookup); }
    void decode(const NodeArray &nodes) override;
    int entryCount() const override { return int(entries.size()); }
    double entryTime(int i) const override { return entries[size_t(i)].time; }
    QStringList entryCells(int i, const NodeArray &nodes) override;
    Kind kind() const override { return Kind::Faults; }

    std::vector<sFaultEntry> entries;

protected:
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

// Log files: the configuration image followed by the raw records. A file is taken only when
// it holds at least the full size; the caller's data is untouched otherwise.
bool parseLogFile(const QByteArray &bytes, int rawSize, QByteArray &configImage, QByteArray &raw);
bool readLogFile(const QString &path, int rawSize, QByteArray &configImage, QByteArray &raw);
// Writes through a save file, so that a failure leaves an existing file whole. The image is
// written as kLogConfigImageSize bytes (padded with zeros or cut), the records as they are.
bool writeLogFile(const QString &path, const QByteArray &configImage, const QByteArray &raw);

} // namespace tarmin
