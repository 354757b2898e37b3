// Both logs and the clock read from the simulated control unit, failures included.
#include "app/core/catalogue.h"
#include "app/core/configdecode.h"
#include "app/forms/datetimeeditor.h"
#include "app/forms/logpages.h"
#include "link/requests.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "support/fakes.h"
#include "support/testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QDateEdit>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::sim;

namespace {

// Progress receiver that counts step() calls, so that a test can compare the progress shown with
// the number of records read. Positions are ignored.
struct Steps : LinkProgress {
    int maximum = -1, steps = 0;
    void setMaximum(int m) override { maximum = m; }
    void setPosition(int) override {}
    void step() override { ++steps; }
};

// Builds the 8 bytes of a stored time with DeviceTimeStamp::encode: milliseconds first, low byte
// first, then second, minute, hour, day, month and the year less 2000. For example, stamp(123, 9,
// 5, 14, 20, 7, 23) gives 7B 00 09 05 0E 14 07 17.
QByteArray stamp(int ms, int s, int mi, int h, int d, int mo, int y)
{
    uint8_t b[8];
    DeviceTimeStamp t;
    t.msec = uint16_t(ms);
    t.second = uint8_t(s);
    t.minute = uint8_t(mi);
    t.hour = uint8_t(h);
    t.day = uint8_t(d);
    t.month = uint8_t(mo);
    t.year = uint8_t(y);
    t.encode(b);
    return QByteArray(reinterpret_cast<char *>(b), 8);
}

// Builds a 32-byte counter block with the current count in bytes 2 and 3 and the total in bytes 4
// and 5, low byte first. A count of 500 is 0x01F4 and is stored as F4 01.
QByteArray counters(int current, int all)
{
    QByteArray c(32, '\0');
    c[2] = char(current & 0xFF);
    c[3] = char(current >> 8);
    c[4] = char(all & 0xFF);
    c[5] = char(all >> 8);
    return c;
}

// Runs the log pages and the clock dialog over a real link to a simulated device. The order of the
// fields matters: server needs device, and pages comes after the model, link, progress and widgets
// whose addresses it receives, so it is destroyed before them.
struct Bench : ::testing::Test {
    Device device;
    PtyServer server{device};
    TSprintM link;
    Steps steps;
    std::unique_ptr<MainModel> m = std::make_unique<MainModel>();
    QWidget eventPage, faultPage;
    std::unique_ptr<TLogPages> pages;
    int connects = 0, loads = 0, shown = 0;

    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        link.portName = server.portName();
        link.linkType = kLinkUsb;
        link.baudIndex = 3;
        link.timing.replyWaitMs = 300;
        link.connected = 1;

        m->configLength = 100; // a configuration is loaded
        // One event record at address 5 can cover this whole block: its slots 0 and 1 are the two
        // inputs, slots 2 and 3 the two outputs.
        m->nodes[4].canAddress = 5;
        m->nodes[4].inputCount = 2;
        m->nodes[4].outputCount = 2;
        m->nodes[4].name = QStringLiteral("Б5");
        m->nodes[4].inputs[0].name = QStringLiteral("Вход 1");
        m->nodes[4].outputs[1].name = QStringLiteral("Выход 2");

        LogHost host;
        host.model = m.get();
        host.link = &link;
        host.progress = &steps;
        // Reports the state the test has set and opens nothing itself, so clearing link.connected
        // is enough to play a failed connection.
        host.connectOnDemand = [this] {
            ++connects;
            return link.connected != 0;
        };
        // Counts the request but loads nothing. The nodes set above stay in place, which is why a
        // read that follows still finds the block.
        host.loadConfigurationIfNone = [this] { ++loads; };
        // Accepts any code and gives the code back as its description, so a fault text repeats it,
        // as in "[0x001A] 0x001A".
        host.findFaultText = [](const QString &code, sDDFError &e) {
            e.Description_short_eng = code;
            return true;
        };
        host.showSheet = [this](TLogSheet *) { ++shown; };
        pages = std::make_unique<TLogPages>(host, &eventPage, &faultPage);
    }
};

// Collects the label texts in a fixed order, the two counters and then the header stamps, so that
// one comparison covers the whole statistics area.
QStringList texts(const TLogSheet *s)
{
    QStringList t{s->currentLabel->text(), s->allLabel->text()};
    for (QLabel *l : s->stampLabels)
        t << l->text();
    return t;
}

} // namespace

TEST_F(Bench, EventLogFromTheDevice)
{
    test::RecordingMessages messages;
    // The header holds four 8-byte stamps: archive start, current start, archive end, current end.
    // Only the second is filled here, at byte 8, and the zero ones must be shown as "Нет данных".
    QByteArray header = QByteArray(8, '\0') + stamp(123, 9, 5, 14, 20, 7, 23) + QByteArray(16, '\0');
    device.setMemory(Memory::EventLogHeader, header);
    device.setMemory(Memory::EventLogCounters, counters(2, 2));
    QByteArray events(kEventRawSize, '\0');
    // A 13-byte event record is a used mark, 8 bytes of time, the address, the flags and two more
    // bytes. The high half of the flags selects slots and the low half gives their states: 0x31
    // selects slots 0 and 1 with slot 0 on, which makes two entries. The explicit length 4 keeps
    // the zero bytes of the literal.
    events.replace(0, 13, QByteArray(1, 1) + stamp(0, 0, 0, 8, 1, 7, 23) + QByteArray("\x05\x31\0\0", 4));
    // 0x80 selects slot 3 with its state bit clear, so the second output is reported as stopped.
    events.replace(13, 13, QByteArray(1, 1) + stamp(0, 0, 0, 9, 1, 7, 23) + QByteArray("\x05\x80\0\0", 4));
    device.setMemory(Memory::Events, events);

    pages->ToolButton4Click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(shown, 1);
    // The whole record area is read, one request and one progress step for each record, although
    // the counters name just two events.
    EXPECT_EQ(steps.steps, kEventRecords);
    EXPECT_EQ(device.transcript(RequestKind::ReadEventRecord).size(), kEventRecords);
    EXPECT_EQ(texts(pages->eventSheet()),
              QStringList({"Текущих событий: 0002", "Всего событий: 0002",
                           "Начальная дата архива событий: Нет данных",
                           "Начальная дата текущих событий: 20.07.2023 14:05:09:0123",
                           "Конечная дата архивных событий: Нет данных", "Конечная дата текущих событий: Нет данных"}));
    QTableWidget *g = pages->eventSheet()->grid;
    // Two entries from the first record, one from the second, and the blank row that ends the
    // grid.
    ASSERT_EQ(g->rowCount(), 4);
    EXPECT_EQ(g->item(0, 3)->text(), "Вход 1");
    EXPECT_EQ(g->item(0, 4)->text(), "ПУСК");
    EXPECT_EQ(g->item(2, 3)->text(), "Выход 2");
    EXPECT_EQ(g->item(2, 4)->text(), "СТОП");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(m->rawEvents.data()), kEventRawSize), events);

    // A failure in the middle: the message, the records read so far, the grid as it was.
    QByteArray later = events;
    // Adds a third record at byte 26, which is 2 * 13. Its flags 0x10 select slot 0 as stopped and
    // add one entry.
    later[26] = 1;
    later.replace(27, 8, stamp(0, 0, 0, 10, 1, 7, 23));
    later[35] = 5;
    later[36] = char(0x10);
    device.setMemory(Memory::Events, later);
    // The last two bytes of the pattern are the record number, low byte first: E8 03 is 0x03E8, or
    // 1000. Records 0 to 999 are therefore delivered before the link falls silent.
    device.addFault(*Fault::parse(QStringLiteral("silence@=7F06E803"))); // record 1000
    pages->ToolButton4Click();
    EXPECT_EQ(messages.texts(), QStringList({"Ошибка при чтении данных. Сессия завершена."}));
    EXPECT_EQ(g->rowCount(), 4);
    // The new record is already in the model while the grid still shows the previous read: records
    // are stored as they arrive, but the grid is rebuilt after a complete read.
    EXPECT_EQ(m->rawEvents[26], 1);
    EXPECT_EQ(shown, 1);
    device.clearFaults();
    messages.shown.clear();

    // Without a configuration the command loads one first.
    m->configLength = 0;
    pages->ToolButton4Click();
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(g->rowCount(), 5); // now with the third record

    // A device without events leaves the grid and the records as they are.
    device.setMemory(Memory::EventLogCounters, counters(0, 0));
    // Clearing the transcript limits the check below to the requests of the next command.
    device.clearTranscript();
    pages->ToolButton4Click();
    EXPECT_EQ(m->noEvents, 1);
    EXPECT_EQ(g->rowCount(), 5);
    EXPECT_TRUE(device.transcript(RequestKind::ReadEventRecord).isEmpty());
    // The counter labels are refreshed even though no record is requested.
    EXPECT_EQ(pages->eventSheet()->allLabel->text(), "Всего событий: 0000");
}

TEST_F(Bench, FaultLogFailingInTheMiddleKeepsWhatWasRead)
{
    test::RecordingMessages messages;
    device.setMemory(Memory::FaultLogCounters, counters(500, 500));
    QByteArray faults(kFaultRawSize, '\0');
    // A fault record takes 19 bytes: the used mark, 8 bytes of time, the address, five zero bytes
    // and four bytes that start with the code, low byte first. Here the address is 5 and the code
    // 0x001A.
    for (int i = 0; i < kFaultRecords; ++i)
        faults.replace(i * 19, 19, QByteArray(1, 1) + stamp(0, 0, 0, 1, 1, 1, 24) + QByteArray(1, 5) +
                                       QByteArray(5, '\0') + QByteArray("\x1A\0\0\0", 4));
    device.setMemory(Memory::Faults, faults);
    // 0xEE marks bytes that no read has touched, which shows below exactly where the transfer
    // stopped.
    m->rawFaults.fill(0xEE);
    // C8 00 is record 200, low byte first. A refused request must end the command with the same
    // message as a silent one.
    device.addFault(*Fault::parse(QStringLiteral("refuse@=7F09C800")));

    pages->ToolButton6Click();
    EXPECT_EQ(messages.texts(), QStringList({"Ошибка при чтении данных. Сессия завершена."}));
    EXPECT_EQ(messages.shown[0].caption, "Ошибка");
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(m->rawFaults.data()), 200 * 19), faults.left(200 * 19));
    EXPECT_EQ(m->rawFaults[200 * 19], 0xEE);
    // The total is shown although the command failed, because the counters are read before the
    // records.
    EXPECT_EQ(pages->faultSheet()->allLabel->text(), "Событий всего: 0500");
    EXPECT_EQ(pages->faultSheet()->grid->rowCount(), 1);

    device.clearFaults();
    pages->ToolButton6Click();
    // Still the one message from the failed attempt: the repeated read adds none.
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(pages->faultSheet()->grid->rowCount(), kFaultRecords + 1);
    EXPECT_EQ(pages->faultSheet()->grid->item(0, 4)->text(), "[0x001A] 0x001A");

    // A failed header read ends at once.
    device.addFault(*Fault::parse(QStringLiteral("silence@=FF000008")));
    device.clearTranscript();
    pages->ToolButton6Click();
    EXPECT_EQ(messages.shown.size(), 2);
    // The header is read before the counters, so a failure there leaves the counters unrequested.
    EXPECT_TRUE(device.transcript(RequestKind::ReadFaultLogCounters).isEmpty());

    // Not connected: the command ends after connect on demand.
    link.connected = 0;
    // Earlier commands in this test may have raised the count, so it is compared with its value
    // just before the click.
    const int before = connects;
    device.clearTranscript();
    pages->ToolButton6Click();
    EXPECT_EQ(connects, before + 1);
    EXPECT_TRUE(device.transcript().isEmpty());
}

TEST_F(Bench, ClockDialogShowsAndSetsTheDeviceTime)
{
    test::RecordingMessages messages;
    device.setMemory(Memory::Clock, stamp(123, 9, 5, 14, 20, 7, 23));
    TDateTimeEditor d;
    EXPECT_EQ(d.Label1->text(), "Пожалуйста, подождите.....");
    EXPECT_TRUE(d.Timer1->isActive());
    // The timer handler is called directly, so the test does not depend on when the timer fires.
    d.Timer1Timer(); // no link yet
    EXPECT_EQ(device.requestCount(), 0);
    d.link = &link;
    // The link carries one request at a time. A tick that finds it busy must send nothing and
    // leave the text for a later tick.
    link.busy = 1;
    d.Timer1Timer(); // held by another request: skipped
    link.busy = 0;
    EXPECT_EQ(device.requestCount(), 0);
    d.Timer1Timer();
    EXPECT_EQ(d.Label1->text(), "Время: 14:05:09:0123\tДата: Июль, 20 2023");

    // Silences the clock request. The dialog has to keep the last good time and must not fall back
    // to the waiting text.
    device.addFault(*Fault::parse(QStringLiteral("silence@=FF000005")));
    d.Timer1Timer(); // a failed read keeps the text
    EXPECT_EQ(d.Label1->text(), "Время: 14:05:09:0123\tДата: Июль, 20 2023");
    device.clearFaults();

    d.DateTimePicker1->setTime(QTime(8, 30, 15));
    d.DateTimePicker2->setDate(QDate(2023, 12, 31));
    d.Button1Click();
    EXPECT_TRUE(messages.shown.isEmpty());
    // The stored bytes are two zero bytes of milliseconds, then 15 s, 30 min, 8 h, day 31, month
    // 12 and year 23. The length 8 is needed because the literal begins with zero bytes.
    EXPECT_EQ(device.memory(Memory::Clock).left(8), QByteArray("\0\0\x0F\x1E\x08\x1F\x0C\x17", 8));

    device.addFault(*Fault::parse(QStringLiteral("refuse@=7F08")));
    d.Button1Click();
    EXPECT_EQ(messages.texts(), QStringList({"Ошибка при записи"}));
}

// Runs the dialog in its real modal loop, where its own timer must fetch the time without any
// direct call to the handler.
TEST_F(Bench, ClockDialogPollsWhileShown)
{
    device.setMemory(Memory::Clock, stamp(1, 2, 3, 4, 5, 6, 24));
    TDateTimeEditor d;
    d.link = &link;
    QString seen;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The probe also fires when no dialog is active yet; the cast then gives null and the tick
        // does nothing. It waits for a text with the time before it presses the button.
        auto *w = qobject_cast<TDateTimeEditor *>(QApplication::activeModalWidget());
        if (w && w->Label1->text().startsWith(QStringLiteral("Время"))) {
            seen = w->Label1->text();
            w->Button2->click();
        }
    });
    probe.start();
    // Ends a dialog that never shows a time. The result is then Rejected and the test fails
    // instead of hanging.
    QTimer::singleShot(5000, &d, [&] { d.reject(); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_EQ(seen, "Время: 04:03:02:0001\tДата: Июнь, 05 2024");
    EXPECT_FALSE(d.Timer1->isActive());
}

TEST_F(Bench, ClockDialogKeepsItsSizeAndPlaceWhateverTimeItShows)
{
    QWidget owner;
    owner.resize(793, 753);
    owner.show();
    TDateTimeEditor d(&owner);
    d.link = &link;
    d.show();
    QCoreApplication::processEvents();
    // The geometry with the waiting text is the reference: a longer time text must neither resize
    // nor move the dialog.
    const QRect waiting = d.geometry();
    // Every month name, the longest included; a day, hour and year of two wide digits.
    for (int month = 1; month <= 12; ++month) {
        device.setMemory(Memory::Clock, stamp(999, 58, 48, 23, 28, month, 88));
        d.Timer1Timer();
        // Lets a pending layout change take effect, since a resize could otherwise go unnoticed by
        // the checks below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.Label1->text().startsWith(QStringLiteral("Время: 23:48:58:0999")));
        EXPECT_EQ(d.geometry(), waiting) << month;
        // A fixed dialog size could also come from cutting the text off, so the label must be at
        // least as wide as its text needs.
        EXPECT_GE(d.Label1->width(), d.Label1->sizeHint().width()) << month;
    }
}

// The demonstration installation that scripts/run.sh --simulator serves: both logs read from it
// show records of its own blocks, and its clock runs from the time it was given.
TEST_F(Bench, DemonstrationUnitHasLogsAndARunningClock)
{
    test::RecordingMessages messages;
    const QString demo = test::dataPath(QStringLiteral("mainwindow/demo-"));
    QString error;
    for (Memory mem : {Memory::Config, Memory::Events, Memory::EventLogHeader, Memory::EventLogCounters, Memory::Faults,
                       Memory::FaultLogHeader, Memory::FaultLogCounters, Memory::Clock})
        ASSERT_TRUE(device.loadMemory(mem, demo + memoryName(mem) + QStringLiteral(".bin"), &error)) << error.toStdString();
    device.setClockRunning(true);
    const QByteArray image = device.memory(Memory::Config);
    // The copy takes the whole device image and has no bound of its own, so the model's image must
    // be at least as large.
    std::copy(image.begin(), image.end(), reinterpret_cast<char *>(m->configImage.data()));
    DeviceCatalogue catalogue(test::dataPath(QStringLiteral("catalogue/kestrin_devs.xml")));
    // The blocks have to exist before the logs are read, because the entries take their block and
    // signal names from them.
    ASSERT_EQ(BuildDeviceModel(*m, catalogue, nullptr), 1);

    pages->ToolButton4Click();
    pages->ToolButton6Click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('\n').toStdString();
    auto column = [](const QTableWidget *g, int c) {
        QStringList out;
        // Stops one row early to leave out the blank row that ends the grid.
        for (int r = 0; r + 1 < g->rowCount(); ++r)
            out << g->item(r, c)->text();
        return out;
    };
    const QStringList events = column(pages->eventSheet()->grid, 3);
    EXPECT_GE(events.size(), 10);
    for (const char *signal : {"ВОД ячейка 1", "Отключение ввода", "Положение выключателя", "Сигнализация", "НЕИЗВЕСТНЫЙ БЛОК"})
        EXPECT_TRUE(events.contains(QString::fromUtf8(signal))) << signal;
    // The count has four digits, so the prefix "00" means fewer than 100 events.
    EXPECT_TRUE(pages->eventSheet()->allLabel->text().startsWith(QStringLiteral("Всего событий: 00")));
    const QStringList faults = column(pages->faultSheet()->grid, 4);
    EXPECT_GE(faults.size(), 3);
    EXPECT_FALSE(column(pages->faultSheet()->grid, 3).contains(QString()));

    auto readClock = [&] {
        uint8_t data[kFrameDataSize] = {};
        EXPECT_EQ(ReadClock(link, data), 1);
        const DeviceTimeStamp s = DeviceTimeStamp::decode(data);
        return QDateTime(QDate(2000 + s.year, s.month, s.day), QTime(s.hour, s.minute, s.second, s.msec));
    };
    // The device's clock runs with the test's own: never ahead of it by more than the clock's
    // resolution, whatever the load of the machine.
    constexpr qint64 kClockSlackMs = 1000;
    QElapsedTimer ours;
    // Started before the first clock read, so the elapsed time covers both reads and is an upper
    // limit for the time between them.
    ours.start();
    const QDateTime first = readClock();
    ASSERT_TRUE(first.isValid());
    QThread::msleep(300);
    const QDateTime second = readClock();
    // The pause is 300 ms; the lower limit leaves 50 ms for the time the requests themselves take.
    EXPECT_GE(first.msecsTo(second), 250);
    EXPECT_LE(first.msecsTo(second), ours.elapsed() + kClockSlackMs);

    // A set clock runs on from the time set.
    uint8_t set[kFrameDataSize] = {};
    const QDateTime setTo(QDate(2025, 12, 31), QTime(23, 59, 59));
    DeviceTimeStamp::fromPicked(setTo.time(), setTo.date()).encode(set);
    ours.restart();
    ASSERT_EQ(WriteClock(link, set), 1);
    // 1.1 seconds after 23:59:59 carries the clock through midnight, so day, month and year must
    // all roll over, to 1 January 2026.
    QThread::msleep(1100);
    const QDateTime after = readClock();
    EXPECT_GE(after, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_LE(setTo.msecsTo(after), ours.elapsed() + kClockSlackMs);
}
