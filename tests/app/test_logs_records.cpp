// Time stamps, decoding of event and fault records, display orders, the day filter and the
// log files.
#include "app/core/devicelogs.h"
#include "support/testenv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;

namespace {

// A time in the order in which it is stored, from milliseconds to the year less 2000. Plain int
// fields let a test give impossible values such as month 13.
struct Stamp {
    int ms, s, mi, h, d, mo, y;
};

void putStamp(uint8_t *p, Stamp t)
{
    DeviceTimeStamp st;
    st.msec = uint16_t(t.ms);
    st.second = uint8_t(t.s);
    st.minute = uint8_t(t.mi);
    st.hour = uint8_t(t.h);
    st.day = uint8_t(t.d);
    st.month = uint8_t(t.mo);
    st.year = uint8_t(t.y);
    st.encode(p);
}

// Writes record i in place. In flags, bits 4 to 7 select slots 0 to 3 and bits 0 to 3 hold their
// states: 0x31 means slots 0 and 1 changed, slot 0 on and slot 1 off.
void putEvent(uint8_t *raw, int i, Stamp t, int address, uint8_t flags)
{
    uint8_t *r = raw + i * MainModel::kEventRecordSize;
    r[0] = 1;
    putStamp(r + 1, t);
    r[9] = uint8_t(address);
    r[10] = flags;
}

// Writes record i in place, with the code in bytes 15 and 16, low byte first: 0x0BEE becomes EE
// 0B. The bytes between address and code keep their values.
void putFault(uint8_t *raw, int i, Stamp t, int address, uint16_t code)
{
    uint8_t *r = raw + i * MainModel::kFaultRecordSize;
    r[0] = 1;
    putStamp(r + 1, t);
    r[9] = uint8_t(address);
    r[15] = uint8_t(code & 0xFF);
    r[16] = uint8_t(code >> 8);
}

// Block "Б5" at address 5 (2 inputs, 2 outputs) spanning addresses 5 and 6; the control unit.
std::unique_ptr<MainModel> smallModel()
{
    auto m = std::make_unique<MainModel>();
    NodeArray *nodes = &m->nodes;
    sNode &b = m->nodes[4];
    b.typeCode = 30;
    b.canAddress = 5;
    b.inputCount = 2;
    b.outputCount = 2;
    b.name = QStringLiteral("Б5");
    b.inputs[0].name = QStringLiteral("Вход 1");
    b.inputs[1].name = QStringLiteral("Вход 2");
    b.outputs[0].name = QStringLiteral("Выход 1");
    b.outputs[1].name = QStringLiteral("Выход 2");
    sNode &cu = (*nodes)[kControlUnitIndex];
    cu.typeCode = kControlUnitType;
    cu.canAddress = 127;
    cu.name = controlUnitName();
    bindSignals(*nodes);
    return m;
}

// 20 July 2023, 14:05:09.123. The parts all differ, so two swapped fields would show in the texts.
constexpr Stamp kJuly20{123, 9, 5, 14, 20, 7, 23};

} // namespace

TEST(LogsTimeStamp, CodecAndTexts)
{
    const uint8_t bytes[8] = {0x7B, 0x00, 9, 5, 14, 20, 7, 23};
    const DeviceTimeStamp s = DeviceTimeStamp::decode(bytes);
    EXPECT_EQ(s.msec, 123);
    uint8_t back[8] = {};
    s.encode(back);
    EXPECT_EQ(0, memcmp(bytes, back, 8));
    EXPECT_EQ(clockText(s), QStringLiteral("Время: 14:05:09:0123\tДата: Июль, 20 2023"));
    EXPECT_EQ(headerStampText(QStringLiteral("P: "), s), QStringLiteral("P: 20.07.2023 14:05:09:0123"));
    // An all-zero stamp means that no time was stored, so a header shows words in place of a date.
    EXPECT_EQ(headerStampText(QStringLiteral("Начальная дата архива событий: "), DeviceTimeStamp{}),
              QStringLiteral("Начальная дата архива событий: Нет данных"));

    const uint8_t wide[8] = {0xE8, 0x03, 0, 0, 0, 1, 1, 0}; // 1000 ms: a high byte of its own
    EXPECT_EQ(DeviceTimeStamp::decode(wide).msec, 1000);
    // Months outside 1 to 12 must give an empty name and not index past the table of month names.
    for (int month : {0, 13}) {
        DeviceTimeStamp m = s;
        m.month = uint8_t(month);
        EXPECT_EQ(clockText(m), QStringLiteral("Время: 14:05:09:0123\tДата: , 20 2023")) << month;
    }
}

TEST(LogsTimeStamp, PickedTimeIsStoredWithoutMilliseconds)
{
    const DeviceTimeStamp s = DeviceTimeStamp::fromPicked(QTime(8, 30, 15, 999), QDate(2023, 12, 31));
    uint8_t b[8];
    s.encode(b);
    const uint8_t expected[8] = {0, 0, 15, 30, 8, 31, 12, 23};
    EXPECT_EQ(0, memcmp(b, expected, 8));
    // The year is kept in one byte as the distance from 2000. For 2300 that is 300, which wraps to
    // 44.
    EXPECT_EQ(DeviceTimeStamp::fromPicked(QTime(0, 0), QDate(2300, 1, 1)).year, uint8_t(300 - 256));
}

// Decoding takes any bytes as they are, so toDateValue is where an impossible time is rejected.
// The cases pair accepted limits with values just outside them, such as 29 February in 2024 and in
// 2023, or 999 and 1000 ms.
TEST(LogsTimeStamp, ValidDatesOnly)
{
    struct Case {
        Stamp t;
        bool valid;
    } cases[] = {
        {kJuly20, true},           {{0, 0, 0, 0, 29, 2, 24}, true},  {{999, 59, 59, 23, 31, 12, 99}, true},
        {{0, 0, 0, 0, 1, 0, 23}, false},  {{0, 0, 0, 0, 31, 4, 23}, false}, {{0, 0, 0, 0, 29, 2, 23}, false},
        {{1000, 0, 0, 0, 1, 1, 23}, false}, {{0, 60, 0, 0, 1, 1, 23}, false}, {{0, 0, 60, 0, 1, 1, 23}, false},
        {{0, 0, 0, 24, 1, 1, 23}, false},  {{0, 0, 0, 0, 0, 1, 23}, false},  {{0, 0, 0, 0, 1, 13, 23}, false},
    };
    for (const Case &c : cases) {
        uint8_t b[8];
        putStamp(b, c.t);
        double v = 0;
        EXPECT_EQ(DeviceTimeStamp::decode(b).toDateValue(v), c.valid) << c.t.d << "." << c.t.mo << " " << c.t.ms;
    }
    uint8_t b[8];
    putStamp(b, kJuly20);
    double v = 0;
    ASSERT_TRUE(DeviceTimeStamp::decode(b).toDateValue(v));
    EXPECT_EQ(logDateText(v), QStringLiteral("20.07.2023"));
    EXPECT_EQ(logTimeText(v), QStringLiteral("14:05:09:123"));
    // The whole part counts days and the fraction is the time of day; 14:05:09.123 is about 0.587.
    EXPECT_EQ(int(v), 45127); // days since 30.12.1899
}

// A record covers two inputs and two outputs, so a block with more signals uses consecutive
// addresses. At k addresses above the block's own, the slots stand for inputs 2k and 2k + 1 and
// outputs 2k and 2k + 1.
TEST(LogsEvents, SlotsOfTheBlockAtItsOwnAndItsSecondAddress)
{
    auto m = smallModel();
    EventLog log(*m);
    // The low half 5 is binary 0101, so slots 0 and 2 are on and slots 1 and 3 off.
    putEvent(log.raw(), 0, kJuly20, 5, 0xF5); // own address: inputs 0, 1, outputs 0, 1
    putEvent(log.raw(), 1, kJuly20, 6, 0xF5); // second address: inputs 2, 3, outputs 2, 3
    // The high half 2 selects slot 1, the second input. The set state bit belongs to slot 2, which
    // is not selected, and must be ignored.
    putEvent(log.raw(), 2, kJuly20, 5, 0x24); // slot 2 only, its state bit clear
    log.decode();
    ASSERT_EQ(size_t(m->eventEntryCount), 9u);
    const auto rows = log.rows(LogOrder::Device, DayFilter{});
    ASSERT_EQ(rows.size(), 9);
    const QStringList own[4] = {{"Вход 1", "ПУСК"}, {"Вход 2", "СТОП"}, {"Выход 1", "ПУСК"}, {"Выход 2", "СТОП"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].mid(3), own[i]) << i;
        EXPECT_EQ(rows[i][0], QString::number(i + 1));
        EXPECT_EQ(rows[i][1], QStringLiteral("20.07.2023"));
        EXPECT_EQ(rows[i][2], QStringLiteral("14:05:09:123"));
    }
    for (int i = 4; i < 8; ++i) {
        // The block at address 5 is found, but it has no signals 2 and 3. Such entries stay in the
        // list with fallback texts, so a changed configuration does not hide events.
        EXPECT_EQ(m->eventEntries[size_t(i)].block, kNoBlock);
        EXPECT_EQ(rows[i].mid(3), QStringList({"НЕИЗВЕСТНЫЙ БЛОК", "Блок отсутствует в конфигурации ввиду ее изменения"}));
    }
    EXPECT_EQ(rows[8].mid(3), QStringList({"Вход 2", "СТОП"}));
}

// Contrast with the missing signals above: these records are dropped entirely and do not appear as
// unknown blocks. Each one fails for a different reason, so a count of 0 shows that all the
// conditions work.
TEST(LogsEvents, RecordsThatGiveNoEntry)
{
    auto m = smallModel();
    EventLog log(*m);
    putEvent(log.raw(), 0, kJuly20, 127, 0xF0);          // the control unit
    putEvent(log.raw(), 1, kJuly20, 0, 0xF0);            // address 0
    putEvent(log.raw(), 2, kJuly20, 3, 0xF0);            // no block at or below
    putEvent(log.raw(), 3, {0, 0, 0, 0, 31, 6, 23}, 5, 0xF0); // 31 June
    putEvent(log.raw(), 4, kJuly20, 5, 0x00);            // no slot flag
    putEvent(log.raw(), 5, kJuly20, 5, 0x10);
    // The record is otherwise valid; clearing its first byte alone must be enough to skip it.
    log.raw()[5 * MainModel::kEventRecordSize] = 0;                 // empty slot
    log.decode();
    EXPECT_EQ(m->eventEntryCount, 0);
}

// Counts of 200 claim more signals than a node has room for. The lookup must respect the table
// sizes as well as the counts, or it would read past the arrays.
TEST(LogsEvents, HostileCountsNeverReachPastTheSignalTables)
{
    auto m = smallModel();
    m->nodes[4].inputCount = 200;
    m->nodes[4].outputCount = 200;
    EventLog log(*m);
    putEvent(log.raw(), 0, kJuly20, 9, 0xF0); // k = 4: inputs 8, 9 and outputs 8, 9
    putEvent(log.raw(), 1, kJuly20, 20, 0xF0); // k = 15: outputs 30, 31
    log.decode();
    ASSERT_EQ(size_t(m->eventEntryCount), 8u);
    // Entries 0 to 3 come from the first record in slot order, so entry 2 is output 8. It lies
    // inside the output table, while input 8 is already past the input table.
    EXPECT_EQ(m->eventEntries[2].block, 4);    // output 8 exists
    EXPECT_EQ(m->eventEntries[0].block, kNoBlock); // input 8 does not
    EXPECT_EQ(m->eventEntries[6].block, kNoBlock);
    // Building the texts looks the signals up again, so it is run here too on the entries without
    // a block.
    const auto rows = log.rows(LogOrder::Device, DayFilter{});
    EXPECT_EQ(rows.size(), 8);
}

// orderByTime returns positions in the input and leaves the times where they are. Equal times keep
// their device order in both directions, so descending is not ascending reversed: the two 3s stay
// as 0, 4.
TEST(LogsOrder, StableInBothDirectionsAndDeviceOrder)
{
    const std::vector<double> times{3, 1, 2, 1, 3};
    EXPECT_EQ(orderByTime(times, LogOrder::Ascending), (std::vector<uint16_t>{1, 3, 2, 0, 4}));
    EXPECT_EQ(orderByTime(times, LogOrder::Descending), (std::vector<uint16_t>{0, 4, 2, 1, 3}));
    EXPECT_EQ(orderByTime(times, LogOrder::Device), (std::vector<uint16_t>{0, 1, 2, 3, 4}));
}

TEST(LogsOrder, FilterCountsHiddenEntriesAndTakesWholeDays)
{
    auto m = smallModel();
    EventLog log(*m);
    // Ten records on 1.07 to 10.07; 3, 7 and 8 July at the day's first and last moments.
    for (int d = 1; d <= 10; ++d) {
        const bool edge = d == 3 || d == 7 || d == 8;
        // Flags 0x10 select one slot, so each record gives one entry and row numbers can be read
        // as record numbers in ascending order.
        putEvent(log.raw(), d - 1, edge ? Stamp{999, 59, 59, 23, d, 7, 23} : Stamp{0, 0, 0, 12, d, 7, 23}, 5, 0x10);
    }
    log.decode();
    DayFilter f;
    f.showAll = false;
    f.from = QDate(2023, 7, 7);
    // The record of 8 July is at 23:59:59.999 and must still be included: the end date covers its
    // whole day.
    f.to = QDate(2023, 7, 8);
    auto rows = log.rows(LogOrder::Ascending, f);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0], "7");
    EXPECT_EQ(rows[1][0], "8");
    f.from = f.to = QDate(2023, 7, 3);
    rows = log.rows(LogOrder::Descending, f);
    ASSERT_EQ(rows.size(), 1);
    // In descending order 10 July is number 1, so 3 July is number 8. The seven hidden entries
    // before it are counted.
    EXPECT_EQ(rows[0][0], "8");
    // A range that starts after its end matches nothing; the dates are not swapped.
    f.from = QDate(2023, 7, 9);
    f.to = QDate(2023, 7, 2);
    EXPECT_TRUE(log.rows(LogOrder::Ascending, f).isEmpty());
    // The same reversed range has no effect while everything is shown.
    f.showAll = true;
    EXPECT_EQ(log.rows(LogOrder::Ascending, f).size(), 10);
}

TEST(LogsEvents, FullLogGivesEveryEntry)
{
    auto m = smallModel();
    EventLog log(*m);
    for (int i = 0; i < MainModel::kEventRecords; ++i)
        putEvent(log.raw(), i, {i % 1000, i % 60, (i / 60) % 60, 10, 1 + i % 28, 1 + i % 12, 24}, 5, 0xFA);
    log.decode();
    EXPECT_EQ(int(size_t(m->eventEntryCount)), MainModel::kEventEntryCount);
    const auto rows = log.rows(LogOrder::Ascending, DayFilter{});
    ASSERT_EQ(rows.size(), MainModel::kEventEntryCount);
    // The last row carries the number 7400, so no entry was lost between decoding and sorting.
    EXPECT_EQ(rows.last()[0], QString::number(MainModel::kEventEntryCount));
    // rows() leaves the sorted positions in the model's eventOrder, which is checked here pair by
    // pair. Equal times are allowed because the four entries of one record share a time.
    for (int i = 1; i < rows.size(); ++i)
        ASSERT_LE(m->eventEntries[m->eventOrder[size_t(i - 1)]].time, m->eventEntries[m->eventOrder[size_t(i)]].time);
}

// Each record pairs an address with a code to reach one form of the text. A signal name is added
// when the node is known, the fault type is InSignal and the number belongs to one of its inputs.
TEST(LogsFaults, TextsOfTheCatalogue)
{
    auto m = smallModel();
    FaultLog log(*m, [](const QString &code, sDDFError &e) {
        if (code == QLatin1String("0x001A")) {
            // The number counts from 1, so 2 means inputs[1], and "Вход 2" is put before the
            // description.
            e.num = 2;
            e.type = QStringLiteral("InSignal");
            e.Description_short_eng = QStringLiteral("Wire break");
            return true;
        }
        if (code == QLatin1String("0xABCD")) {
            // Block "Б5" has no input 9. The text then leaves out the signal name and keeps the
            // description.
            e.num = 9;
            e.type = QStringLiteral("InSignal");
            e.Description_short_eng = QStringLiteral("Odd input");
            return true;
        }
        if (code == QLatin1String("0x0100")) {
            e.num = 1;
            e.type = QStringLiteral("Block");
            e.Description_short_eng = QStringLiteral("Power");
            return true;
        }
        // For a code the catalogue lacks, the row still shows the code, followed by the words for
        // an unknown error.
        return false;
    });
    putFault(log.raw(), 0, kJuly20, 5, 0x001A);
    putFault(log.raw(), 1, kJuly20, 0, 0x001A);
    // Faults must match a block's own address. Address 6 belongs to "Б5" for events but gives an
    // unknown node here.
    putFault(log.raw(), 2, kJuly20, 6, 0x001A);   // a free record
    putFault(log.raw(), 3, kJuly20, 127, 0x0100); // the control unit
    putFault(log.raw(), 4, kJuly20, 5, 0x0BEE);
    putFault(log.raw(), 5, kJuly20, 5, 0xABCD);   // an input number no block has
    putFault(log.raw(), 6, kJuly20, 200, 0x0100);
    putFault(log.raw(), 7, {0, 0, 0, 0, 30, 2, 23}, 5, 0x0100); // 30 February
    log.decode();
    const auto rows = log.rows(LogOrder::Device, DayFilter{});
    // Eight records give seven rows: an impossible date drops a record, while an unknown address,
    // even 0, does not.
    ASSERT_EQ(rows.size(), 7);
    const QStringList expected[7] = {
        {"Б5", "[0x001A] Вход 2 Wire break"},
        {"НЕИЗВЕСТНЫЙ УЗЕЛ", "[0x001A] Wire break"},
        {"НЕИЗВЕСТНЫЙ УЗЕЛ", "[0x001A] Wire break"},
        {"Блок управления ТЛМ", "[0x0100] Power"},
        {"Б5", "[0x0BEE] Неизвестная ошибка"},
        {"Б5", "[0xABCD] Odd input"},
        {"НЕИЗВЕСТНЫЙ УЗЕЛ", "[0x0100] Power"},
    };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(rows[i].mid(3), expected[i]) << i;
}

TEST(LogsFiles, SaveThenOpenIsByteIdenticalAndShortFilesAreRefused)
{
    QTemporaryDir dir;
    QByteArray image(kLogConfigImageSize, '\0');
    // The image and the records get different byte patterns, so a wrong offset or swapped parts
    // would break the comparison.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    struct Kind {
        int rawSize;
        int fileSize;
        // The sizes are written out to pin the file format: the image takes 32768 bytes, followed
        // by 1850 * 13 = 24050 bytes of events or 500 * 19 = 9500 bytes of faults.
        QString name;
    } kinds[] = {{kEventRawSize, 56818, "a.ke5"}, {kFaultRawSize, 42268, "a.kf5"}};
    for (const Kind &k : kinds) {
        QByteArray raw(k.rawSize, '\0');
        for (int i = 0; i < raw.size(); ++i)
            raw[i] = char(i * 13 + 1);
        const QString path = dir.filePath(k.name);
        ASSERT_TRUE(writeLogFile(path, image, raw));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        ASSERT_EQ(bytes.size(), k.fileSize);
        EXPECT_EQ(bytes, image + raw);

        QByteArray img2, raw2;
        ASSERT_TRUE(readLogFile(path, k.rawSize, img2, raw2));
        EXPECT_EQ(img2, image);
        EXPECT_EQ(raw2, raw);

        // Save what was opened: the same bytes again.
        const QString again = dir.filePath("again-" + k.name);
        ASSERT_TRUE(writeLogFile(again, img2, raw2));
        QFile g(again);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        EXPECT_EQ(g.readAll(), bytes);

        // The lengths cover an empty file, a cut image, an image without records and a file one
        // byte short. Each must be refused before either output is written.
        for (int size : {0, 100, kLogConfigImageSize, k.fileSize - 1}) {
            QByteArray keepImage("old"), keepRaw("raw");
            EXPECT_FALSE(parseLogFile(bytes.left(size), k.rawSize, keepImage, keepRaw)) << size;
            EXPECT_EQ(keepImage, "old");
            EXPECT_EQ(keepRaw, "raw");
        }
        QByteArray a, b;
        EXPECT_FALSE(readLogFile(dir.filePath("missing"), k.rawSize, a, b));
    }
    EXPECT_FALSE(writeLogFile(dir.path(), image, QByteArray(10, 'x'))); // a folder is no file
}

TEST(LogsStatistics, HeaderAndCounterTexts)
{
    auto m = smallModel();
    EventLog events(*m);
    FaultLog faults(*m);
    uint8_t header[32] = {};
    // Byte 8 is the second of four stamps, the start of the current events, so the other three
    // texts must say that there is no data.
    putStamp(header + 8, {5, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(events.stampTexts(header, 32),
              QStringList({"Начальная дата архива событий: Нет данных",
                           "Начальная дата текущих событий: 04.05.2006 03:02:01:0005",
                           "Конечная дата архивных событий: Нет данных", "Конечная дата текущих событий: Нет данных"}));
    // The two logs share the header layout but word their labels differently.
    EXPECT_EQ(faults.stampTexts(header, 32)[0], QStringLiteral("Начальная дата архивных событий: Нет данных"));
    // The counts are stored low byte first: 39 07 is 0x0739, or 1849.
    const uint8_t counters[32] = {0, 0, 0x39, 0x07, 0x3A, 0x07}; // 1849, 1850
    const LogCounters c = LogCounters::decode(counters, 32);
    EXPECT_EQ(events.currentText(c), QStringLiteral("Текущих событий: 1849"));
    EXPECT_EQ(events.allText(c), QStringLiteral("Всего событий: 1850"));
    EXPECT_EQ(faults.allText(LogCounters{3, 7}), QStringLiteral("Событий всего: 0007"));
}

TEST(LogsFiles, OpeningTakesImageModelAndRecordsTogether)
{
    QTemporaryDir dir;
    auto m = smallModel();
    m->configImage.fill(0x5A);
    putEvent(m->rawEvents.data(), 0, kJuly20, 5, 0x10);
    putFault(m->rawFaults.data(), 0, kJuly20, 5, 1);
    EventLog events(*m);
    FaultLog faults(*m);
    ASSERT_TRUE(saveLogBook(dir.filePath("e.ke5"), events));
    ASSERT_TRUE(saveLogBook(dir.filePath("f.kf5"), faults));

    auto fresh = smallModel();
    EventLog e2(*fresh);
    FaultLog f2(*fresh);
    int decodes = 0;
    auto decodeImage = [&](MainModel &mm) {
        ++decodes;
        // The decoder works on the model, so the image from the file must already be there when it
        // is called.
        EXPECT_EQ(mm.configImage[100], 0x5A);
        return true;
    };
    // A new model is marked as having no events; opening an event log has to clear that mark.
    ASSERT_EQ(fresh->noEvents, 1);
    ASSERT_EQ(openLogBook(dir.filePath("e.ke5"), e2, decodeImage), LogOpenResult::Opened);
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(fresh->eventEntryCount, 1);
    EXPECT_EQ(fresh->noEvents, 0);
    EXPECT_EQ(fresh->rawEvents, m->rawEvents);
    ASSERT_EQ(openLogBook(dir.filePath("f.kf5"), f2, decodeImage), LogOpenResult::Opened);
    EXPECT_EQ(fresh->faultEntryCount, 1);

    // A short file or a file of the other log's size changes nothing.
    QFile::copy(dir.filePath("f.kf5"), dir.filePath("short.ke5"));
    // Replaces the opened data with marker values, so that any write by the failed attempts below
    // would show.
    fresh->configImage.fill(1);
    fresh->rawEvents.fill(2);
    EXPECT_EQ(openLogBook(dir.filePath("short.ke5"), e2, decodeImage), LogOpenResult::Unreadable);
    // Two calls from the two good files and none from this one: a file of the wrong size must not
    // reach the decoder.
    EXPECT_EQ(decodes, 2);
    EXPECT_EQ(fresh->configImage[0], 1);
    EXPECT_EQ(fresh->rawEvents[0], 2);

    // An image the decoder refuses leaves image and records as they were.
    EXPECT_EQ(openLogBook(dir.filePath("e.ke5"), e2, [](MainModel &) { return false; }),
              LogOpenResult::ImageRefused);
    // The image is in the model while the decoder runs, so a refusal means that the earlier image
    // has to be put back. The records are stored after the decoder has accepted.
    EXPECT_EQ(fresh->configImage[100], 1);
    EXPECT_EQ(fresh->rawEvents[0], 2);
}
