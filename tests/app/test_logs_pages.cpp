// The log pages: grids after opening files, order and day filter, and the file commands'
// messages.
#include "app/forms/logpages.h"
#include "common/ui/radiogroup.h"
#include "support/fakes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarmin;

namespace {

// Fills the part that both record kinds share: the used mark in byte 0, the time in bytes 1 to 8
// and the address in byte 9. The caller adds the event flags in byte 10 or the fault code from
// byte 15. The date is a day of March 2024 at 10:00:00, so records differ by day and milliseconds.
void putRecord(uint8_t *r, int ms, int day, int address)
{
    r[0] = 1;
    DeviceTimeStamp s;
    s.msec = uint16_t(ms);
    s.hour = 10;
    s.day = uint8_t(day);
    s.month = 3;
    s.year = 24;
    s.encode(r + 1);
    r[9] = uint8_t(address);
}

struct Pages : ::testing::Test {
    std::unique_ptr<MainModel> m = std::make_unique<MainModel>();
    QWidget eventPage, faultPage;
    QTemporaryDir dir;
    int decodes = 0;
    std::unique_ptr<TLogPages> pages;

    void SetUp() override
    {
        LogHost host;
        host.model = m.get();
        host.decodeConfigImage = [this](MainModel &mm) {
            ++decodes;
            // The image names block "Б" at address 2 with one input and one output.
            mm.nodes[1].canAddress = mm.configImage[0];
            mm.nodes[1].inputCount = 1;
            mm.nodes[1].outputCount = 1;
            mm.nodes[1].name = QStringLiteral("Б");
            mm.nodes[1].inputs[0].name = QStringLiteral("In");
            mm.nodes[1].outputs[0].name = QStringLiteral("Out");
            return true;
        };
        // Fills in a description even for 0x0009 but reports that code as unknown, so the page has
        // to go by the result and not by the text.
        host.findFaultText = [](const QString &code, sDDFError &e) {
            e.Description_short_eng = QStringLiteral("text of ") + code;
            return code != QLatin1String("0x0009");
        };
        pages = std::make_unique<TLogPages>(host, &eventPage, &faultPage);
    }

    // Writes a log file whose image puts the block at address 2; records on 1..3 March.
    QString eventFile()
    {
        QByteArray bytes(kEventFileSize, '\0');
        bytes[0] = 2;
        // Records follow directly after the configuration image.
        auto *raw = reinterpret_cast<uint8_t *>(bytes.data()) + kLogConfigImageSize;
        putRecord(raw + 0 * 13, 0, 3, 2);
        raw[0 * 13 + 10] = 0x31; // input 0 start, input 1 (missing)
        putRecord(raw + 1 * 13, 0, 1, 2);
        raw[1 * 13 + 10] = 0x40; // output 0 stop
        putRecord(raw + 2 * 13, 0, 2, 3);
        raw[2 * 13 + 10] = 0x80; // second address: output 1, missing
        return writeFile("e.ke5", bytes);
    }

    // The file is closed when f goes out of scope, so its content is complete before the caller
    // opens the returned path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Reads a row as text; a cell without an item counts as an empty string.
    static QStringList row(QTableWidget *g, int r)
    {
        QStringList out;
        for (int c = 0; c < g->columnCount(); ++c)
            out << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return out;
    }
};

} // namespace

TEST_F(Pages, OpeningAnEventLogListsItInDeviceOrderThenByTheChosenOrder)
{
    test::ScriptedFiles files;
    test::RecordingMessages messages;
    TLogSheet *s = pages->eventSheet();
    // The order group has ascending at 0, descending at 1 and device order at 2. Events start in
    // device order, faults in ascending order.
    EXPECT_EQ(s->orderGroup->itemIndex(), 2);
    EXPECT_EQ(pages->faultSheet()->orderGroup->itemIndex(), 0);
    EXPECT_TRUE(s->showAll->isChecked());
    EXPECT_EQ(s->fromDate->date(), QDate::currentDate());

    // Before any log the grid stays as it is.
    s->showAll->setChecked(false);
    EXPECT_EQ(s->grid->rowCount(), 1);
    s->showAll->setChecked(true);

    // The scripted answer takes the place of the user's choice in the file dialog, so it must be
    // queued before the command runs.
    files.answers << eventFile();
    pages->ToolButton13Click();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(decodes, 1);
    EXPECT_EQ(m->noEvents, 0);
    // The first record gives two entries and the others one each; the fifth row is the blank one
    // that ends the grid.
    ASSERT_EQ(s->grid->rowCount(), 5);
    EXPECT_EQ(row(s->grid, 0), QStringList({"1", "03.03.2024", "10:00:00:000", "In", "ПУСК"}));
    EXPECT_EQ(row(s->grid, 1)[3], "НЕИЗВЕСТНЫЙ БЛОК");
    EXPECT_EQ(row(s->grid, 2), QStringList({"3", "01.03.2024", "10:00:00:000", "Out", "СТОП"}));
    EXPECT_EQ(row(s->grid, 3)[4], "Блок отсутствует в конфигурации ввиду ее изменения");
    EXPECT_EQ(row(s->grid, 4), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(s->grid->horizontalHeaderItem(3)->text(), "События");

    s->orderGroup->click(0);
    ASSERT_EQ(s->grid->rowCount(), 5);
    EXPECT_EQ(row(s->grid, 0)[1], "01.03.2024");
    EXPECT_EQ(row(s->grid, 1)[1], "02.03.2024");
    EXPECT_EQ(row(s->grid, 2)[3], "In"); // equal times keep their device order
    EXPECT_EQ(row(s->grid, 3)[3], "НЕИЗВЕСТНЫЙ БЛОК");

    s->fromDate->setDate(QDate(2024, 3, 2));
    s->toDate->setDate(QDate(2024, 3, 3));
    EXPECT_EQ(s->grid->rowCount(), 5); // "Отображать все" still checked
    s->showAll->setChecked(false);
    ASSERT_EQ(s->grid->rowCount(), 4);
    // Numbers are positions in the whole sorted list. The entry of 1 March is hidden but still
    // counted, so the first visible row is number 2.
    EXPECT_EQ(row(s->grid, 0)[0], "2");
    EXPECT_EQ(row(s->grid, 2)[0], "4");
    // The range now starts after its end on 3 March. No entry matches, and the blank row remains.
    s->fromDate->setDate(QDate(2024, 3, 4));
    EXPECT_EQ(s->grid->rowCount(), 1);
    EXPECT_EQ(row(s->grid, 0), QStringList({"", "", "", "", ""}));
}

TEST_F(Pages, FileFailuresAreReportedAndChangeNothing)
{
    test::ScriptedFiles files;
    test::RecordingMessages messages;
    files.answers << eventFile();
    pages->ToolButton13Click();
    ASSERT_EQ(pages->eventSheet()->grid->rowCount(), 5);
    const auto before = m->rawEvents;

    // One byte less than a full log file is enough for a refusal.
    files.answers << writeFile("short.ke5", QByteArray(kEventFileSize - 1, '\x01'));
    pages->ToolButton13Click();
    files.answers << dir.path(); // a folder cannot be saved over
    pages->ToolButton14Click();
    files.answers << QString(); // cancelled: no message
    pages->ToolButton17Click();
    EXPECT_EQ(messages.texts(), QStringList({"Ошибка чтения файла", "Ошибка при сохранении файла"}));
    EXPECT_EQ(messages.shown[0].caption, "Ошибка");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(m->rawEvents, before);
    EXPECT_EQ(pages->eventSheet()->grid->rowCount(), 5);
    // Still the count from the first, good file: the size is checked before the image is decoded.
    EXPECT_EQ(decodes, 1);
}

TEST_F(Pages, FaultLogFileRoundTripAndTexts)
{
    test::ScriptedFiles files;
    test::RecordingMessages messages;
    QByteArray bytes(kFaultFileSize, '\0');
    bytes[0] = 2;
    auto *raw = reinterpret_cast<uint8_t *>(bytes.data()) + kLogConfigImageSize;
    // The older record is placed second, so the ascending order of the fault page has to swap the
    // two.
    putRecord(raw, 5, 2, 2);
    raw[15] = 0x1A;
    // No block has address 9, and the host does not know code 0x0009, so this record needs both
    // fallback texts.
    putRecord(raw + 19, 7, 1, 9);
    raw[19 + 15] = 0x09;
    files.answers << writeFile("f.kf5", bytes);
    pages->ToolButton16Click();
    TLogSheet *s = pages->faultSheet();
    ASSERT_EQ(s->grid->rowCount(), 3);
    EXPECT_EQ(row(s->grid, 0), QStringList({"1", "01.03.2024", "10:00:00:007", "НЕИЗВЕСТНЫЙ УЗЕЛ",
                                            "[0x0009] Неизвестная ошибка"}));
    EXPECT_EQ(row(s->grid, 1), QStringList({"2", "02.03.2024", "10:00:00:005", "Б", "[0x001A] text of 0x001A"}));

    const QString saved = dir.filePath("saved");
    files.answers << saved;
    pages->ToolButton17Click();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Saving writes back the image and the raw records in device order; sorting the grid must not
    // change them.
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(chooserFilter(faultLogTexts().fileFilter), "Файл журнала неисправностей TARMIN (*.kf5)");
}

TEST_F(Pages, FullEventLogFillsTheGrid)
{
    for (int i = 0; i < MainModel::kEventRecords; ++i) {
        uint8_t *r = m->rawEvents.data() + i * MainModel::kEventRecordSize;
        putRecord(r, i % 1000, 1 + i % 28, 2);
        // Selects all four slots. With two inputs and two outputs each record gives four entries,
        // so 1850 records make 7400.
        r[10] = 0xF0;
    }
    m->nodes[1].canAddress = 2;
    m->nodes[1].inputCount = 2;
    m->nodes[1].outputCount = 2;
    pages->eventLog().decode();
    // The log was put into the model directly, so the flag that opening a file would clear is
    // cleared here. While it is set, the grid ignores a change of order.
    m->noEvents = 0;
    pages->eventSheet()->orderGroup->click(1);
    QTableWidget *g = pages->eventSheet()->grid;
    ASSERT_EQ(g->rowCount(), MainModel::kEventEntryCount + 1);
    EXPECT_EQ(g->item(MainModel::kEventEntryCount - 1, 0)->text(), "7400");
    // The days run from 1 to 28, so descending order starts with 28 March.
    EXPECT_EQ(g->item(0, 1)->text(), "28.03.2024");
}
