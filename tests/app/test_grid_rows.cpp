// The parameter rows without the window: listing and reading them from the simulated control
// unit, checking edited values, writing the marked rows, and renaming through the name row.
#include "app/core/configtree.h"
#include "app/core/paramgrid.h"
#include "common/cp1251.h"
#include "grid_fixture.h"
#include "link/tsprintm.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// Each test gets a fresh model, catalogue, link and simulated control unit, and works on the row
// code without a window. A listing call fills the model's rows from the configuration and the
// device, column() turns them into the cells a user would edit, CheckEdits stores and marks
// accepted values, and WriteParameterValues sends the marked rows back. The marks in the rows are
// the state shared between checking and writing, so a test has to list first, then check, then
// write. The renaming test follows another path: it changes names in the model and rebuilds the
// configuration image.
class GridRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillGridModel(*model);
        fillGridDevice(unit.device);
        unit.start(link);
    }

    // The field is passed as a pointer to member, so one helper serves names and values alike. It
    // stops at paramRowCount, which keeps the unused slots out of the comparison, and its result
    // can be edited and handed to CheckEdits as the cells.
    QStringList column(QString sNodeSetting::*field) const
    {
        QStringList out;
        for (int i = 0; i < model->paramRowCount; ++i)
            out << model->paramRows[size_t(i)].*field;
        return out;
    }
    // Takes the address on the bus, while the model's nodes are indexed from 0: address 3 is
    // nodes[2] and the control unit at 127 is nodes[126].
    ParamListing showBlock(int address, bool byBusType = false)
    {
        return ShowBlockParameters(catalogue, *model, link, nullptr, address, byBusType);
    }
    // Indexes the whole array without regard to paramRowCount, so a test can look at slots past
    // the listed rows. The reference shows whatever the latest listing or check put there.
    sNodeSetting &row(int i) { return model->paramRows[size_t(i)]; }

    RecordingMessages messages;
    std::unique_ptr<MainModel> model = std::make_unique<MainModel>();
    DeviceCatalogue catalogue{testCatalogue()};
    TSprintM link;
    // Declared after the link, so it is destroyed first and the link it was started on is still
    // there at that moment.
    SimulatedUnit unit;
};

} // namespace

TEST_F(GridRows, ControlUnitRowsReadFromItsSettings)
{
    ASSERT_EQ(showBlock(127), ParamListing::Shown);
    EXPECT_EQ(column(&sNodeSetting::name),
              (QStringList{QStringLiteral("Имя блока"), QStringLiteral("CAN адрес"), QStringLiteral("Тип блока"),
                           QStringLiteral("CAN связь"), QStringLiteral("Скорость CAN"), QStringLiteral("Выдержка времени"),
                           QStringLiteral("Звуковой сигнал"), QStringLiteral("Контроль по току"),
                           QStringLiteral("Версия ПО")}));
    // Numbers from the device come padded with zeros: two digits for the speed, four for the delay
    // and the version. CheckRowEdit compares text, so the padding matters when cells are compared
    // with values.
    EXPECT_EQ(column(&sNodeSetting::value),
              (QStringList{controlUnitName(), QStringLiteral("127"), QStringLiteral("Блок управления ТЛМ"),
                           QStringLiteral("Подключен"), QStringLiteral("05"), QStringLiteral("4660"), onText(),
                           onText(), QStringLiteral("0258")}));
    // Editors: the name and address rows get the ellipsis, on/off rows the pick list.
    const std::vector<int32_t> kinds(model->rowKinds.begin(), model->rowKinds.begin() + 9);
    // Kind 0 says nothing about editing: row 4 has it and can be edited, row 2 has it and cannot.
    EXPECT_EQ(kinds, (std::vector<int32_t>{2, 2, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(model->pickLists[6], QStringLiteral("ВКЛ,ВЫКЛ"));
    const std::vector<bool> editable{true, true, false, false, true, true, true, true, false};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(isEditableRow(*model, i), editable[size_t(i)]) << i;
    EXPECT_FALSE(isEditableRow(*model, 9));
    // The rows past those listed are empty again.
    EXPECT_EQ(row(9).name, QStringLiteral("ПУСТО"));
    // One read for each of rows 4 to 8. Name, address, type and connection state cost no setting
    // read.
    EXPECT_EQ(unit.device.transcript(sim::RequestKind::ReadSetting).size(), 5);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(GridRows, BlockAndSignalRowsReadFromTheBlock)
{
    ASSERT_EQ(showBlock(3), ParamListing::Shown);
    EXPECT_EQ(column(&sNodeSetting::value),
              (QStringList{QStringLiteral("Ввод 1"), QStringLiteral("003"), QStringLiteral("Блок ВОД 2 входа / 1 выход"),
                           QStringLiteral("Подключен"), QStringLiteral("0021"), QStringLiteral("03"),
                           QStringLiteral("ВОД-2")}));
    // The three reads belong to rows 4 to 6. The requests carry the bus address 3, not the model
    // index 2, and the last one asks for 16 bytes because its row holds text.
    const QList<sim::Request> reads = unit.device.transcript(sim::RequestKind::ReadNodeObject);
    ASSERT_EQ(reads.size(), 3);
    EXPECT_EQ(reads[2].node, 3);
    EXPECT_EQ(reads[2].index, 8194);
    EXPECT_EQ(reads[2].length, 16);

    // The flag after the address chooses between inputs (false) and outputs (true). The slot
    // counts from 0, so slot 0 is the signal shown to the user as number 1.
    ASSERT_EQ(ShowSignalParameters(catalogue, *model, link, nullptr, 3, false, 0), ParamListing::Shown);
    EXPECT_EQ(column(&sNodeSetting::name), (QStringList{QStringLiteral("Имя сигнала"), QStringLiteral("Порог срабатывания"),
                                                         QStringLiteral("Инверсия входа")}));
    EXPECT_EQ(column(&sNodeSetting::value), (QStringList{QStringLiteral("Ввод 1 вход 1"), QStringLiteral("09"), offText()}));
    ASSERT_EQ(ShowSignalParameters(catalogue, *model, link, nullptr, 3, true, 0), ParamListing::Shown);
    EXPECT_EQ(column(&sNodeSetting::value), (QStringList{QStringLiteral("Ввод 1 выход 1"), offText()})); // inverted

    // The block at 4 does not answer on the bus; the block at 20 is of no known type.
    ASSERT_EQ(showBlock(4), ParamListing::Shown);
    // mid(3) skips name, address and type and starts at the connection state. A block that is off
    // the bus still gets its full list of rows, with a placeholder in those that need the device.
    EXPECT_EQ(column(&sNodeSetting::value).mid(3),
              (QStringList{QStringLiteral("Отключен"), noDataText(), noDataText(), noDataText()}));
    EXPECT_FALSE(isEditableRow(*model, 5));
    ASSERT_EQ(showBlock(20), ParamListing::Shown);
    // What remains without a known type is name, address, type and connection state; the rows
    // after these depend on the type's description.
    EXPECT_EQ(model->paramRowCount, 4);
    EXPECT_EQ(row(2).value, QStringLiteral("Неопределенный (0x63)"));
    // Looked up by its bus type, the name row shows the type too.
    ASSERT_EQ(showBlock(20, true), ParamListing::Shown);
    EXPECT_EQ(row(0).value, QStringLiteral("Неопределеный (0x63)"));

    // Nothing at an empty address.
    EXPECT_EQ(showBlock(50), ParamListing::NotShown);
    // The listing before this one left four rows. An address with nothing to show has to drop
    // them, or the old block's rows would stand under the new selection.
    EXPECT_EQ(model->paramRowCount, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(GridRows, FailedReadsAndNoDeviceData)
{
    // The fault hits the read of row 5. Rows 4 and 6 on either side still get their values, so one
    // failed read does not end the listing.
    unit.device.addFault(*sim::Fault::parse(QStringLiteral("refuse@2")));
    ASSERT_EQ(showBlock(127), ParamListing::Shown);
    EXPECT_EQ(row(4).value, QStringLiteral("05"));
    EXPECT_EQ(row(5).value, accessErrorText());
    // A failed read and missing data are different states: this row stays open, while a row
    // showing the "no data" text is shut.
    EXPECT_TRUE(isEditableRow(*model, 5)); // a value can still be given
    EXPECT_EQ(row(6).value, onText());

    // After an import nothing is read: rows that need the device have no data and stay shut.
    unit.device.clearTranscript();
    model->noDeviceData = 1;
    ASSERT_EQ(showBlock(3), ParamListing::Shown);
    EXPECT_EQ(column(&sNodeSetting::value),
              (QStringList{QStringLiteral("Ввод 1"), QStringLiteral("003"), QStringLiteral("Блок ВОД 2 входа / 1 выход"),
                           QStringLiteral("Подключен"), noDataText(), noDataText(), noDataText()}));
    EXPECT_TRUE(isEditableRow(*model, 0));
    EXPECT_FALSE(isEditableRow(*model, 5));
    // The transcript is taken without a kind filter, so it proves that no request of any sort went
    // out, not just no object read.
    EXPECT_TRUE(unit.device.transcript().isEmpty());

    // Not connected: every read fails at once.
    model->noDeviceData = 0;
    // The simulated unit keeps running; clearing the flag alone is enough to make the reads fail.
    link.connected = 0;
    ASSERT_EQ(showBlock(127), ParamListing::Shown);
    EXPECT_EQ(row(4).value, accessErrorText());
}

TEST_F(GridRows, NoCatalogueNoRows)
{
    DeviceCatalogue missing(QStringLiteral("/nonexistent/kestrin_devs.xml"));
    EXPECT_EQ(ShowBlockParameters(missing, *model, link, nullptr, 3, false), ParamListing::NoCatalogue);
    EXPECT_EQ(model->paramRowCount, 0);
    // A missing catalogue is reported to the user, unlike an address with nothing at it, which
    // gives NotShown without a message.
    EXPECT_FALSE(messages.shown.isEmpty());
    // Emptied so that the text checked below can come from the second call alone: the message is
    // repeated on another attempt.
    messages.shown.clear();
    EXPECT_EQ(ShowSignalParameters(missing, *model, link, nullptr, 3, false, 0), ParamListing::NoCatalogue);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Не найден файл описания аппаратуры")});
    EXPECT_EQ(model->paramRowCount, 0);
}

TEST(GridEdits, ValuesAreCheckedAgainstTypeAndLimits)
{
    struct Case {
        const char *type, *min, *max, *old, *typed;
        EditCheck result;
        const char *value; // the row's value afterwards
    };
    // The comparison with the old value is by text and comes before the limits. With limits 1 to
    // 15 and old value "00", typing "00" is Unchanged, but "0", the same number, is Refused. An
    // accepted text is stored as typed: "7" is not padded, and "$0F" is taken as 15, just within
    // the limit of 15, and kept in hexadecimal.
    const Case cases[] = {
        {"UNSIGNED8", "0", "15", "05", "16", EditCheck::Refused, "05"},
        {"UNSIGNED8", "0", "15", "05", "7", EditCheck::Changed, "7"},
        {"UNSIGNED8", "0", "15", "05", "05", EditCheck::Unchanged, "05"},
        // The device's own value outside the limits stays as it is until the user changes it.
        {"UNSIGNED8", "1", "15", "00", "00", EditCheck::Unchanged, "00"},
        {"UNSIGNED8", "1", "15", "00", "0", EditCheck::Refused, "00"},
        {"UNSIGNED8", "0", "15", "05", "-1", EditCheck::Refused, "05"},
        {"UNSIGNED8", "0", "15", "05", "abc", EditCheck::Refused, "05"},
        {"UNSIGNED8", "0", "15", "05", "", EditCheck::Refused, "05"},
        {"UNSIGNED8", "1", "15", "05", "0", EditCheck::Refused, "05"},
        {"UNSIGNED8", "0", "15", "05", "$0F", EditCheck::Changed, "$0F"},
        // Beyond the type's range is refused like beyond the limits.
        {"UNSIGNED8", "0", "1000", "05", "300", EditCheck::Refused, "05"},
        {"UNSIGNED8", "0", "1000", "05", "255", EditCheck::Changed, "255"},
        {"UNSIGNED16", "0", "100000", "0001", "65536", EditCheck::Refused, "0001"},
        {"UNSIGNED16", "0", "100000", "0001", "65535", EditCheck::Changed, "65535"},
        // A limit that is no number does not bound; the type still does.
        {"UNSIGNED8", "", "x", "05", "200", EditCheck::Changed, "200"},
        {"UNSIGNED8", "", "x", "05", "256", EditCheck::Refused, "05"},
        {"ONOFF", "0", "1", "ВКЛ", "ВЫКЛ", EditCheck::Changed, "ВЫКЛ"},
        {"ONOFFINV", "0", "1", "ВЫКЛ", "ВКЛ", EditCheck::Changed, "ВКЛ"},
        {"ONOFF", "0", "1", "ВКЛ", "ВКЛ", EditCheck::Unchanged, "ВКЛ"},
        {"ONOFF", "0", "1", "Ошибка при доступе к данным", "ВКЛ", EditCheck::Unchanged, "Ошибка при доступе к данным"},
        {"STRING", "0", "0", "a", "b", EditCheck::Unchanged, "a"},
    };
    for (const Case &c : cases) {
        sNodeSetting row;
        row.valueType = QString::fromUtf8(c.type);
        row.minValue = QString::fromUtf8(c.min);
        row.maxValue = QString::fromUtf8(c.max);
        row.value = QString::fromUtf8(c.old);
        // The row is changed in place. A refusal leaves its value alone, and so does a STRING row,
        // whatever the cell says.
        const EditCheck r = CheckRowEdit(row, QString::fromUtf8(c.typed));
        EXPECT_EQ(r, c.result) << c.type << " " << c.typed;
        EXPECT_EQ(row.value, QString::fromUtf8(c.value)) << c.type << " " << c.typed;
        // The mark is what makes a row go to the device, so neither a refused nor an unchanged
        // edit may set it.
        EXPECT_EQ(row.modified, c.result == EditCheck::Changed ? 1 : 0) << c.type << " " << c.typed;
    }
}

// A refusal says what the row takes: the type's range, narrowed by the limits that are numbers.
TEST(GridEdits, ARefusalNamesTheAllowedRange)
{
    // The range is the overlap of type and limits: UNSIGNED8 with 1 to 1000 gives 1 to 255, and
    // UNSIGNED16 with -5 to 70000 gives 0 to 65535. Limits of 20 to 10 leave no number at all, so
    // that case has a text of its own.
    const struct {
        const char *type, *min, *max, *allowed;
    } cases[] = {
        {"UNSIGNED8", "0", "15", ": допустимо целое число от 0 до 15"},
        {"UNSIGNED8", "1", "1000", ": допустимо целое число от 1 до 255"},
        {"UNSIGNED16", "", "x", ": допустимо целое число от 0 до 65535"},
        {"UNSIGNED16", "-5", "70000", ": допустимо целое число от 0 до 65535"},
        {"UNSIGNED8", "20", "10", ": пределы значения в описании аппаратуры не допускают ни одного числа"},
    };
    for (const auto &c : cases) {
        sNodeSetting row;
        row.valueType = QString::fromUtf8(c.type);
        row.minValue = QString::fromUtf8(c.min);
        row.maxValue = QString::fromUtf8(c.max);
        // The row's value is not set here: the text follows from type and limits alone.
        EXPECT_EQ(refusedNumberText(row), badValueText() + QString::fromUtf8(c.allowed)) << c.type << " " << c.min << " " << c.max;
    }
}

TEST_F(GridRows, CheckingStopsAtTheFirstRefusedRow)
{
    ASSERT_EQ(showBlock(127), ParamListing::Shown);
    // Starting from the shown values means that untouched cells compare as Unchanged.
    QStringList cells = column(&sNodeSetting::value);
    cells[4] = QStringLiteral("6");
    cells[5] = QStringLiteral("10000"); // above 9999
    cells[6] = offText();
    // Rows are checked from the top and accepted ones are stored at once, with no rollback. Row 4
    // is therefore already changed and marked when row 5 is refused, and the result reports both a
    // refused row and a change.
    const EditCheckResult r = CheckEdits(*model, cells);
    EXPECT_EQ(r.refusedRow, 5);
    EXPECT_TRUE(r.anyChanged);
    EXPECT_EQ(row(4).modified, 1);
    EXPECT_EQ(row(5).value, QStringLiteral("4660"));
    EXPECT_EQ(row(6).modified, 0); // not reached
    // Read-only rows are never taken, whatever their cells say.
    cells[5] = QStringLiteral("4660");
    cells[8] = QStringLiteral("1");
    // -1 stands for no refusal. This second pass gets past row 5 and so takes the edit in row 6
    // that the first one did not reach.
    EXPECT_EQ(CheckEdits(*model, cells).refusedRow, -1);
    EXPECT_EQ(row(8).value, QStringLiteral("0258"));
    EXPECT_EQ(row(6).modified, 1);
}

TEST_F(GridRows, MarkedRowsAreWrittenWithTheirBytes)
{
    ASSERT_EQ(showBlock(127), ParamListing::Shown);
    QStringList cells = column(&sNodeSetting::value);
    cells[5] = QStringLiteral("513"); // 0x0201
    cells[7] = offText();             // inverted: "ВЫКЛ" is 1
    // Edited last but written first: the writes follow the order of the rows, not the order of the
    // edits.
    cells[4] = QStringLiteral("7");
    ASSERT_EQ(CheckEdits(*model, cells).refusedRow, -1);
    unit.device.clearTranscript();
    // No block address is given, because the rows of the control unit are its own settings and
    // need none.
    const WriteResult w = WriteParameterValues(*model, link, std::nullopt);
    EXPECT_EQ(w.written, 3);
    EXPECT_EQ(w.failed, 0);
    const QList<sim::Request> writes = unit.device.transcript(sim::RequestKind::WriteSetting);
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[0].address, 1u);
    EXPECT_EQ(writes[0].data.left(2), QByteArray("\x07\x00", 2));
    EXPECT_EQ(writes[1].address, 2u);
    // The low byte goes first: 513 is 0x0201 and is sent as 01 02.
    EXPECT_EQ(writes[1].data.left(2), QByteArray("\x01\x02", 2));
    EXPECT_EQ(writes[2].address, 4u);
    // One data field for the pass: the 8-bit row leaves byte 1 as the row before set it.
    EXPECT_EQ(writes[2].data.left(2), QByteArray("\x01\x02", 2));
    // Runs over every slot, not just the nine listed rows, so no stray mark can be left for a
    // later write.
    for (int i = 0; i < kParamRows; ++i)
        EXPECT_EQ(row(i).modified, 0) << i;

    // Read back: the device holds the new values.
    ASSERT_EQ(showBlock(127), ParamListing::Shown);
    // Typed as "7", the value comes back as "07", since listing formats the number anew.
    EXPECT_EQ(row(4).value, QStringLiteral("07"));
    EXPECT_EQ(row(5).value, QStringLiteral("0513"));
    EXPECT_EQ(row(7).value, offText());
}

TEST_F(GridRows, BlockObjectsGoToTheSelectedBlock)
{
    ASSERT_EQ(ShowSignalParameters(catalogue, *model, link, nullptr, 3, false, 0), ParamListing::Shown);
    QStringList cells = column(&sNodeSetting::value);
    cells[1] = QStringLiteral("12");
    cells[2] = onText();
    ASSERT_EQ(CheckEdits(*model, cells).refusedRow, -1);

    // The control unit and group headings are nowhere to write block objects to.
    sTreeEntry cu;
    cu.kind = TreeControlUnit;
    // The model index of the control unit, whose address is 127.
    cu.node = 126;
    EXPECT_FALSE(writeTargetAddress(*model, cu));
    WriteResult w = WriteParameterValues(*model, link, writeTargetAddress(*model, cu));
    // Without a target address both marked rows count as failed and keep their marks, which is why
    // the next write can send them without another check.
    EXPECT_EQ(w.failed, 2);
    EXPECT_EQ(row(1).modified, 1);

    sTreeEntry input;
    input.kind = TreeInput;
    // The tree entry holds the model index, so writeTargetAddress has to turn 2 into bus address
    // 3. An input resolves to the address of the block it sits on.
    input.node = 2;
    input.slot = 0;
    unit.device.clearTranscript();
    w = WriteParameterValues(*model, link, writeTargetAddress(*model, input));
    EXPECT_EQ(w.written, 2);
    const QList<sim::Request> writes = unit.device.transcript(sim::RequestKind::WriteNodeObject);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].node, 3);
    // 8448 is 0x2100. Both rows share this object and differ in the subindex: 1 for the threshold,
    // 2 for the inversion.
    EXPECT_EQ(writes[0].index, 8448);
    EXPECT_EQ(writes[0].subindex, 1);
    EXPECT_EQ(writes[0].length, 1);
    EXPECT_EQ(uint8_t(writes[0].data[0]), 12);
    EXPECT_EQ(writes[1].subindex, 2);
    // This row is not inverted, so "ВКЛ" is sent as 1; in an inverted row it is "ВЫКЛ" that is
    // sent as 1.
    EXPECT_EQ(uint8_t(writes[1].data[0]), 1);
    EXPECT_EQ(unit.device.nodeObject(3, 8448, 1)[0], char(12));
}

TEST_F(GridRows, ARefusedWriteKeepsTheMark)
{
    ASSERT_EQ(showBlock(127), ParamListing::Shown);
    QStringList cells = column(&sNodeSetting::value);
    cells[4] = QStringLiteral("2");
    cells[6] = offText();
    ASSERT_EQ(CheckEdits(*model, cells).refusedRow, -1);
    unit.device.addFault(*sim::Fault::parse(QStringLiteral("refuse@1")));
    // Row 4 is refused and row 6 after it is still written: a failure does not end the pass.
    WriteResult w = WriteParameterValues(*model, link, std::nullopt);
    EXPECT_EQ(w.written, 1);
    EXPECT_EQ(w.failed, 1);
    EXPECT_EQ(row(4).modified, 1);
    EXPECT_EQ(row(6).modified, 0);
    // Not connected: nothing is written and nothing loses its mark.
    link.connected = 0;
    w = WriteParameterValues(*model, link, std::nullopt);
    // The count covers marked rows alone. Row 6 lost its mark in the first pass and is not tried
    // again.
    EXPECT_EQ(w.failed, 1);
    EXPECT_EQ(row(4).modified, 1);
    link.connected = 1;
    // The refusal was spent in the first pass, so the same row now goes through without clearing
    // the fault.
    w = WriteParameterValues(*model, link, std::nullopt);
    EXPECT_EQ(w.written, 1);
    EXPECT_EQ(row(4).modified, 0);
}

TEST_F(GridRows, RenamingChangesTheModelAndTheImage)
{
    // A marker in the logic image, to show at the end that rebuilding the names leaves that image
    // alone.
    model->logicImage[7] = 0x5A;
    model->logicLength = 64;
    model->listing << QStringLiteral("NODE,2,Ввод 1");
    // QByteArray copies the bytes here, so this stays the old image while the model's is
    // rewritten.
    const QByteArray before(reinterpret_cast<const char *>(model->configImage.data()), model->configLength);
    auto image = [this] {
        return QByteArray(reinterpret_cast<const char *>(model->configImage.data()), model->configLength);
    };
    struct Case {
        int kind, node, slot;
        QString name, nodeText;
        RenameResult result;
    };
    // The cases run one after another on the same model, so later ones see the earlier names. The
    // node text is built from the indexes: node 2 gives [003], slot 0 gives 01. Slot -1 goes with
    // entries that are a whole block.
    const Case cases[] = {
        {TreeConfigured, 2, -1, QStringLiteral("Ввод секции"), QStringLiteral("[003] Ввод секции"), RenameResult::Renamed},
        {TreeInput, 3, 0, QStringLiteral("Дуга"), QStringLiteral("[ВХОД01] Дуга"), RenameResult::Renamed},
        {TreeOutput, 2, 0, QStringLiteral("Отключить"), QStringLiteral("[ВЫХОД01] Отключить"), RenameResult::Renamed},
        {TreeControlUnit, 126, -1, QStringLiteral("Шкаф"), QStringLiteral("Шкаф"), RenameResult::TextOnly},
        {TreeConflict, 2, -1, QStringLiteral("Другой"), QStringLiteral("Другой"), RenameResult::TextOnly},
    };
    for (const Case &c : cases) {
        sTreeEntry e;
        e.kind = c.kind;
        e.node = c.node;
        e.slot = c.slot;
        QString text;
        EXPECT_EQ(RenameTreeEntry(*model, e, c.name, text), c.result) << c.name.toStdString();
        EXPECT_EQ(text, c.nodeText);
        // The first case empties the listing, which describes the old names; the later ones show
        // that it stays empty.
        EXPECT_TRUE(model->listing.isEmpty());
    }
    // The conflict case names the same node 2 and runs later, so this also proves that TextOnly
    // does not touch the model.
    EXPECT_EQ(model->nodes[2].name, QStringLiteral("Ввод секции"));
    EXPECT_EQ(model->nodes[3].inputs[0].name, QStringLiteral("Дуга"));
    EXPECT_EQ(model->nodes[2].outputs[0].name, QStringLiteral("Отключить"));
    EXPECT_EQ(model->nodes[126].name, controlUnitName());
    const QByteArray after = image();
    // The image holds names in CP1251, so the search text has to be converted before comparing
    // bytes.
    for (const char *n : {"Ввод секции", "Дуга", "Отключить"})
        EXPECT_TRUE(after.contains(toCp1251(QString::fromUtf8(n)))) << n;
    // The replaced name must be gone, which shows that the image is built anew rather than
    // appended to.
    EXPECT_FALSE(after.contains(toCp1251(QStringLiteral("Ввод 2 вход 1"))));
    // The image starts with its own length, low byte first, and it has to agree with configLength.
    EXPECT_EQ(uint8_t(after[0]) | uint8_t(after[1]) << 8, model->configLength);
    EXPECT_NE(after, before);
    EXPECT_EQ(model->logicImage[7], 0x5A);
    EXPECT_EQ(model->logicLength, 64);

    // A name the image cannot hold leaves everything as it was: fill the image until the
    // block's present name just fits and a long one does not.
    const QString huge(250, QChar(u'Ж'));
    // Builds into a scratch buffer, so trying a size does not disturb the image in the model.
    auto fits = [this] {
        auto img = std::make_unique<std::array<uint8_t, kConfigImageSize>>();
        uint16_t length = 0;
        return BuildNamesImage(model->nodes, img->data(), length);
    };
    // Puts the name into the model for one trial and restores the old one before returning, so the
    // caller sees no change.
    auto withName = [this, &fits](const QString &name) {
        const QString old = model->nodes[2].name;
        model->nodes[2].name = name;
        const bool ok = fits();
        model->nodes[2].name = old;
        return ok;
    };
    // The same name is used for the block and two inputs, so one more letter in it makes the image
    // three letters longer.
    auto addBlock = [this](int a, const QString &name) {
        sNode &b = model->nodes[size_t(a - 1)];
        b.typeCode = 1;
        b.canAddress = uint8_t(a);
        b.occupied = 1;
        b.name = name;
        b.inputs[0].recordKind = 2;
        b.inputs[0].name = name;
        b.inputs[1].recordKind = 2;
        b.inputs[1].name = name;
    };
    int a = 30;
    // Coarse filling with names of full length. The block that no longer fits stays in the model
    // on purpose: the next loop overwrites it at the same address with shorter names.
    for (; a < 126; ++a) {
        addBlock(a, huge);
        if (!fits())
            break;
    }
    // Makes sure the loop ended because the image was full and not because it ran out of
    // addresses.
    ASSERT_LT(a, 126);
    // Fine filling in steps of three letters. The present name of node 2 has 11 letters, so the
    // huge one needs 239 more. Room shrinks slowly enough to stop at a point where the present
    // name still fits and the huge one does not.
    for (int k = 0; k <= 250; ++k) {
        addBlock(a, huge.left(k));
        if (!fits()) {
            model->nodes[size_t(a - 1)].clear();
            break;
        }
        if (!withName(huge))
            break;
    }
    ASSERT_TRUE(withName(model->nodes[2].name));
    ASSERT_FALSE(withName(huge));
    // addBlock changed the nodes but not the image. Without this rebuild the comparison below
    // would be made against an image that does not match the model.
    ASSERT_TRUE(BuildNamesImage(model->nodes, model->configImage.data(), model->configLength));
    const QByteArray full = image();
    sTreeEntry e;
    e.kind = TreeConfigured;
    e.node = 2;
    // Filled beforehand so that an empty text afterwards proves the call cleared it.
    QString text = QStringLiteral("x");
    model->listing << QStringLiteral("kept");
    EXPECT_EQ(RenameTreeEntry(*model, e, huge, text), RenameResult::DoesNotFit);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(model->nodes[2].name, QStringLiteral("Ввод секции"));
    // The failed attempt must leave no partly written image behind, so the whole of it is
    // compared, not just its length.
    EXPECT_EQ(image(), full);
    EXPECT_EQ(model->listing.size(), 1);
}
