// The log and clock commands in the main window.
#include "app/core/timestamp.h"
#include "app/forms/datetimeeditor.h"
#include "app/forms/logpages.h"
#include "app/forms/tform1.h"
#include "app/core/catalogue.h"
#include "editor/configimage.h"
#include "support/deviceimages.h"
#include "support/fakes.h"
#include "logs_fixture.h"
#include "common/ui/dialogs.h"
#include "link/tsprintm.h"
#include "sim/device.h"
#include "sim/ptyserver.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::sim;

// Drives the clock and log commands of the main window against a simulated device on a
// pseudo-terminal, and checks the layout of the log pages with data put straight into the model.
// Where a device is used, the link's port and connected flag are set by hand, so no connection
// dialog is needed, and hooks or scripted answers stand in for the other dialogs. Log data goes
// from the device or a file into the model, and the grids are filled from there. A grid has one
// row more than it shows records, and the records start at row 0.
TEST(LogsWindow, ClockCommandOpensTheDialogOnlyWhileConnected)
{
    Device device;
    // Milliseconds come first, low byte first (0x7B = 123), then second 9, minute 5, hour 14, day
    // 20, month 7 and year 23. The label checked at the end shows them as 14:05:09:0123 and July
    // 20, 2023.
    const uint8_t clock[8] = {0x7B, 0, 9, 5, 14, 20, 7, 23};
    device.setMemory(Memory::Clock, QByteArray(reinterpret_cast<const char *>(clock), 8));
    PtyServer server(device);
    ASSERT_TRUE(server.start());

    TForm1 form;
    int shown = 0;
    QString label;
    const DialogHook previous = setDialogHook([&](QDialog &d) {
        auto *clockDialog = qobject_cast<TDateTimeEditor *>(&d);
        if (!clockDialog)
            return int(QDialog::Rejected);
        ++shown;
        EXPECT_EQ(clockDialog->link, &form.link());
        EXPECT_EQ(clockDialog->windowTitle(), "Установка даты и времени");
        // The hook stands in for the modal loop, so the timer's tick is given by hand. The label
        // is copied out while the dialog still exists.
        clockDialog->Timer1Timer();
        label = clockDialog->Label1->text();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(form.actClock->isEnabled());
    form.actClock->trigger(); // not connected: nothing
    EXPECT_EQ(shown, 0);

    form.link().portName = server.portName();
    form.link().baudIndex = 3;
    form.link().connected = 1;
    form.actClock->trigger();
    // The hook captures locals of the test by reference, so the previous one goes back before they
    // leave scope.
    setDialogHook(previous);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(label, "Время: 14:05:09:0123\tДата: Июль, 20 2023");
}

TEST(LogsWindow, LogPagesLiveInTheJournalPage)
{
    TForm1 form;
    TLogPages *pages = form.logPages();
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(form.TabSheet2->isAncestorOf(pages->eventSheet()));
    EXPECT_TRUE(form.TabSheet4->isAncestorOf(pages->faultSheet()));
    // Addresses are compared: the pages have to work on the form's own model, not on a copy of it.
    EXPECT_EQ(&pages->eventLog().model(), &form.model());
    EXPECT_EQ(pages->eventSheet()->grid->columnCount(), 5);
}


TEST(LogsWindow, LogCommandsFromDeviceAndFiles)
{
    QTemporaryDir dir;
    writeLogsCatalogue(dir.filePath("kestrin_devs.xml"));
    const std::vector<uint8_t> image = logsFixtureImage();
    const uint16_t length = logsFixtureLength(image);

    Device device;
    device.setMemory(Memory::Config, QByteArray(reinterpret_cast<const char *>(image.data()), int(image.size())));
    // A logic image of 32 bytes whose checksums match: a read checks them.
    device.setMemory(Memory::Logic, test::sealedLogicImage(QByteArray(), 32));
    QByteArray counters(32, '\0');
    counters[4] = 1;
    device.setMemory(Memory::EventLogCounters, counters);
    device.setMemory(Memory::FaultLogCounters, counters);
    // The state byte 0x21 differs from a 0x31 in that input 0 is not named: high nibble 2 stands
    // for input 1, whose bit in the low nibble is clear. That fits the single row Датчик Б, СТОП.
    device.setMemory(Memory::Events, QByteArray(1, 1) + stampBytes(3) + QByteArray("\x05\x21\0\0", 4));
    device.setMemory(Memory::Faults, QByteArray(1, 1) + stampBytes(4) + QByteArray(1, 5) + QByteArray(5, '\0') +
                                         QByteArray("\x1A\0\0\0", 4));
    PtyServer server(device);
    ASSERT_TRUE(server.start());

    test::RecordingMessages messages;
    test::ScriptedFiles files;
    TForm1 form;
    form.catalogue().setPath(dir.filePath("kestrin_devs.xml"));
    form.link().portName = server.portName();
    form.link().baudIndex = 3;
    form.link().connected = 1;
    TLogPages *pages = form.logPages();

    // No configuration yet: the command loads it first, then the events.
    form.actLoadEvents->trigger();
    ASSERT_TRUE(messages.shown.isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_EQ(form.model().configLength, length);
    EXPECT_EQ(form.PageControl1->currentWidget(), form.LogsPage);
    EXPECT_EQ(form.LogsPages->currentWidget(), form.TabSheet2);
    QTableWidget *events = pages->eventSheet()->grid;
    ASSERT_EQ(events->rowCount(), 2);
    EXPECT_EQ(events->item(0, 3)->text(), "Датчик Б");
    EXPECT_EQ(events->item(0, 4)->text(), "СТОП");

    form.actLoadFaults->trigger();
    EXPECT_EQ(form.LogsPages->currentWidget(), form.TabSheet4);
    QTableWidget *faults = pages->faultSheet()->grid;
    ASSERT_EQ(faults->rowCount(), 2);
    EXPECT_EQ(faults->item(0, 3)->text(), "Блок 5");
    EXPECT_EQ(faults->item(0, 4)->text(), "[0x001A] Датчик Б Line break");

    // Save both logs, forget the model, open them again.
    files.answers << dir.filePath("log.ke5") << dir.filePath("log.kf5");
    // The scripted answers are used in order, so the events have to be saved first to get log.ke5.
    form.actSaveEvents->trigger();
    form.actSaveFaults->trigger();
    EXPECT_EQ(QFileInfo(dir.filePath("log.ke5")).size(), 56818);
    EXPECT_EQ(QFileInfo(dir.filePath("log.kf5")).size(), 42268);
    form.model().resetToCreation();
    form.model().noEvents = 0;
    pages->FillEventGrid();
    // Just the spare row is left, so the rows checked after the two opens must come from the
    // files.
    EXPECT_EQ(events->rowCount(), 1);
    files.answers << dir.filePath("log.ke5") << dir.filePath("log.kf5");
    form.actEventsFromFile->trigger();
    form.actFaultsFromFile->trigger();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join('\n').toStdString();
    // The block names are back after the reset because a log file carries the configuration image
    // along with its records.
    EXPECT_EQ(form.model().nodes[4].name, "Блок 5");
    EXPECT_GT(form.TreeView1->topLevelItemCount(), 0);
    ASSERT_EQ(events->rowCount(), 2);
    EXPECT_EQ(events->item(0, 3)->text(), "Датчик Б");
    ASSERT_EQ(faults->rowCount(), 2);
    EXPECT_EQ(faults->item(0, 4)->text(), "[0x001A] Датчик Б Line break");

    // A file whose image the decoder refuses: its message only, nothing taken.
    QByteArray bad(56818, '\xFF');
    {
        // The inner block closes the file, so its bytes are written out before the command opens
        // it.
        QFile f(dir.filePath("bad.ke5"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
    }
    const auto before = form.model().configImage;
    files.answers << dir.filePath("bad.ke5");
    form.actEventsFromFile->trigger();
    EXPECT_EQ(messages.shown.size(), 1);
    // The file is as long as a saved event log, 56818 bytes, so it is not turned down as
    // unreadable; the refusal comes later, with another message.
    EXPECT_NE(messages.texts().value(0), "Ошибка чтения файла");
    EXPECT_EQ(form.model().configImage, before);
    EXPECT_EQ(events->rowCount(), 2);
}

// In the main window at its fixed size: the statistics keep one line each and the grid its
// rows when a read fills them, and the date and time columns their width when a filter hides
// every row.
TEST(LogsWindow, LogPagesKeepTheirLayoutWhateverTheyShow)
{
    TForm1 form;
    form.show();
    form.PageControl1->setCurrentIndex(1);
    for (TLogSheet *sheet : {form.logPages()->eventSheet(), form.logPages()->faultSheet()}) {
        form.LogsPages->setCurrentWidget(sheet->parentWidget());
        QCoreApplication::processEvents();
        const QRect gridBefore = sheet->grid->geometry();

        LogStatistics stats;
        // These values fill each date and time field with two digits and the milliseconds with
        // three, so the labels get long texts.
        DeviceTimeStamp full;
        full.msec = 999;
        full.second = full.minute = 59;
        full.hour = 23;
        full.day = 28;
        full.month = 12;
        full.year = 99;
        for (const QString &prefix : sheet->book().texts().stampPrefixes)
            stats.stamps << headerStampText(prefix, full);
        stats.current = sheet->book().texts().currentPrefix + QStringLiteral("65535");
        stats.all = sheet->book().texts().allPrefix + QStringLiteral("65535");
        sheet->showStatistics(stats);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->grid->geometry(), gridBefore);
        QList<QLabel *> labels{sheet->currentLabel, sheet->allLabel};
        labels.append(QList<QLabel *>(sheet->stampLabels.begin(), sheet->stampLabels.end()));
        // A label lower than two text lines has not wrapped, and one at least as wide as its size
        // hint is not cut off. The corner is mapped to the form because a label's own coordinates
        // start at the label.
        for (QLabel *l : labels) {
            EXPECT_LT(l->height(), 2 * l->fontMetrics().height()) << l->text().toStdString();
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
            EXPECT_TRUE(form.rect().contains(l->mapTo(&form, l->rect().bottomRight()))) << l->text().toStdString();
        }

        // Some rows, then a day range that shows none.
        MainModel &m = form.model();
        m.nodes[4].canAddress = 5;
        m.nodes[4].inputCount = 1;
        m.nodes[4].inputs[0].name = QStringLiteral("Вход");
        LogBook &book = sheet->book();
        const bool events = sheet == form.logPages()->eventSheet();
        uint8_t *raw = events ? m.rawEvents.data() : m.rawFaults.data();
        raw[0] = 1;
        DeviceTimeStamp when = full;
        when.year = 24;
        when.encode(raw + 1);
        raw[9] = 5;
        // In an event this is the state byte, and 0x10 gives one row for input 0. In a fault it
        // falls among the five bytes between node and code, so the same two writes serve both logs
        // and each gets one row.
        raw[10] = 0x10;
        book.decode();
        if (events)
            m.noEvents = 0;
        else
            m.noFaults = 0;
        sheet->fill();
        QCoreApplication::processEvents();
        ASSERT_EQ(sheet->grid->rowCount(), 2);
        const int dateWidth = sheet->grid->columnWidth(1), timeWidth = sheet->grid->columnWidth(2);
        // The record is dated 28.12.2024, so a range from 1 January 2030 leaves it out once
        // showAll is off, and the grid drops from two rows to the spare one.
        sheet->fromDate->setDate(QDate(2030, 1, 1));
        sheet->showAll->setChecked(false);
        QCoreApplication::processEvents();
        ASSERT_EQ(sheet->grid->rowCount(), 1);
        EXPECT_EQ(sheet->grid->columnWidth(1), dateWidth);
        EXPECT_EQ(sheet->grid->columnWidth(2), timeWidth);
        EXPECT_EQ(sheet->grid->geometry(), gridBefore);
        // And the texts fit in them.
        sheet->showAll->setChecked(true);
        QCoreApplication::processEvents();
        // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, hence the
        // cast. The call is virtual, so the table's own version still runs.
        for (int c : {1, 2})
            EXPECT_GE(sheet->grid->columnWidth(c), static_cast<const QAbstractItemView *>(sheet->grid)->sizeHintForColumn(c)) << c;
    }
}
