// Moving a block to another CAN address: the checks and messages, the dialog, and the editor's
// double click that opens it.
#include "editor/forms/tnodeid.h"
#include "editor/forms/tqeltaimt.h"
#include "editor/nodemove.h"

#include "app/core/mainmodel.h"
#include "common/ui/dialogs.h"
#include "common/ui/radiogroup.h"
#include "editor_support.h"
#include "import_support.h"
#include "support/fakes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace tarmin::test {
namespace {

// ВОД-1 (two addresses) at 1 with a ВОД input, Р-3 at 3, Выходы (ten addresses) at 25.
std::unique_ptr<NodeArray> sampleNodes()
{
    auto nodes = std::make_unique<NodeArray>();
    placeBlock(*nodes, 1, 18, QStringLiteral("ВОД-1")).orderNumber = 1;
    addInput(*nodes, 1, 0, 2, 4, QStringLiteral("FOS_1"));
    placeBlock(*nodes, 3, 3, QStringLiteral("Р-3"));
    placeBlock(*nodes, 25, 23, QStringLiteral("Выходы"));
    return nodes;
}

TEST(EditorNodeMove, ChecksAndMessages)
{
    const QString bad = QStringLiteral("Не соответствубщий адрес блока");
    struct Case {
        int selected;
        const char *entered;
        NodeMoveResult::Outcome outcome;
        const char *message;
    } cases[] = {
        {3, "3", NodeMoveResult::Overlap, "Новй адрес перекрывается с Р-3 по адресу 3"},
        {2, "1", NodeMoveResult::Overlap, "Новй адрес перекрывается с ВОД-1 по адресу 1"},
        {3, "26", NodeMoveResult::Overlap, "Новй адрес перекрывается с Выходы по адресу 26"},
        {3, "025", NodeMoveResult::Overlap, "Новй адрес перекрывается с Выходы по адресу 025"},
        // The further address of a two-address block would land on another block.
        {1, "24", NodeMoveResult::Overlap, "Новй адрес перекрывается с Выходы по адресу 24"},
        {3, "0", NodeMoveResult::BadAddress, nullptr},
        {3, "126", NodeMoveResult::BadAddress, nullptr},
        {3, "", NodeMoveResult::BadAddress, nullptr},
        // A two-address block would run past address 125.
        {1, "125", NodeMoveResult::BadAddress, nullptr},
        {4, "10", NodeMoveResult::NoBlock, nullptr},
        {4, "1", NodeMoveResult::NoBlock, nullptr},
        {3, "125", NodeMoveResult::Moved, nullptr},
        {1, "2", NodeMoveResult::Overlap, "Новй адрес перекрывается с ВОД-1 по адресу 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " -> " + c.entered);
        auto nodes = sampleNodes();
        const NodeArray before = *nodes;
        const NodeMoveResult r = moveNodeAddress(*nodes, c.selected, QString::fromUtf8(c.entered));
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.outcome == NodeMoveResult::BadAddress) {
            EXPECT_EQ(r.message, bad);
        } else if (c.message) {
            EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        }
        if (c.outcome != NodeMoveResult::Moved) {
            for (int j = 0; j < kNodeCount; ++j) {
                EXPECT_EQ((*nodes)[size_t(j)].typeCode, before[size_t(j)].typeCode) << j;
                EXPECT_EQ((*nodes)[size_t(j)].name, before[size_t(j)].name) << j;
            }
        }
    }
}

TEST(EditorNodeMove, WholeRecordMovesAndTheOldOneIsFree)
{
    auto nodes = sampleNodes();
    // A further address of the two-address block selects the block.
    const NodeMoveResult r = moveNodeAddress(*nodes, 2, QStringLiteral("10"));
    ASSERT_EQ(r.outcome, NodeMoveResult::Moved);
    const sNode &moved = (*nodes)[9];
    EXPECT_EQ(moved.typeCode, 18);
    EXPECT_EQ(moved.canAddress, 10);
    EXPECT_EQ(moved.name, QStringLiteral("ВОД-1"));
    EXPECT_EQ(moved.orderNumber, 1);
    EXPECT_EQ(moved.occupied, 1);
    EXPECT_EQ(moved.inputs[0].orderNumber, 4);
    EXPECT_EQ(moved.inputs[0].identifier, QStringLiteral("FOS_1"));
    EXPECT_EQ(moved.inputs[0].node, 9);
    EXPECT_EQ(moved.outputs[0].node, 9);
    const sNode &old = (*nodes)[0];
    EXPECT_EQ(old.typeCode, 0);
    EXPECT_EQ(old.occupied, 0);
    EXPECT_EQ(old.canAddress, 0);
    EXPECT_EQ(old.inputs[0].recordKind, 0);
    // The address table now finds it at 10 and 11 and nothing at 1.
    const AddressTable t = buildAddressTable(*nodes);
    EXPECT_EQ(t[0], kFreeAddress);
    EXPECT_EQ(t[9], 10);
    EXPECT_EQ(t[10], 10);
    EXPECT_EQ(t[11], kFreeAddress);
}

TEST(EditorNodeMove, DialogProposesTheAddressAndStaysOpenOnErrors)
{
    RecordingMessages messages;
    auto nodes = sampleNodes();
    TNodeID dialog(*nodes, 3);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Установка CAN адреса"));
    EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.Edit1->maxLength(), 3);

    // OK on the proposed address names the block itself.
    dialog.Button1Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Новй адрес перекрывается с Р-3 по адресу 3"));
    EXPECT_EQ(dialog.result(), 0);

    dialog.Edit1->setText(QStringLiteral("0"));
    dialog.Button1Click();
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Не соответствубщий адрес блока"));
    EXPECT_EQ(dialog.result(), 0);

    // Enter in the field is OK.
    dialog.Edit1->setText(QStringLiteral("7"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.Edit1, &enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ((*nodes)[6].name, QStringLiteral("Р-3"));
    EXPECT_EQ(messages.shown.size(), 2);
}

TEST(EditorNodeMove, DialogOnAFreeRowCancels)
{
    RecordingMessages messages;
    auto nodes = sampleNodes();
    TNodeID dialog(*nodes, 50);
    dialog.Edit1->setText(QStringLiteral("3"));
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(messages.shown.isEmpty());

    // Escape cancels without a move.
    TNodeID other(*nodes, 3);
    other.Edit1->setText(QStringLiteral("9"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(other.Edit1, &escape);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_EQ((*nodes)[2].name, QStringLiteral("Р-3"));
}

// Answers the CAN address dialog with an address and its OK.
struct AnswerNodeDialog {
    QString address;
    int opened = 0;
    int selected = 0;
    DialogHook previous;
    explicit AnswerNodeDialog(const QString &a) : address(a)
    {
        previous = setDialogHook([this](QDialog &d) {
            auto *n = qobject_cast<TNodeID *>(&d);
            if (!n)
                return int(QDialog::Rejected);
            ++opened;
            selected = n->selectedAddress;
            n->Edit1->setText(address);
            n->Button1Click();
            return n->result();
        });
    }
    ~AnswerNodeDialog() { setDialogHook(previous); }
};

TEST(EditorNodeMove, DoubleClickOnAFurtherAddressMovesTheBlockAndRebuildsBothImages)
{
    RecordingMessages messages;
    ImportSession s;
    ASSERT_TRUE(s.run(dataPath("import/editor_sample.xml")));
    ImportEditorDocument doc(s);
    TQELTAImt form(doc);
    form.RadioGroup1->click(1); // every address

    // Row 26: the second address of the ten-address block at 25.
    ASSERT_EQ(form.StringGrid1->item(25, 1)->text(), QStringLiteral("*23"));
    form.StringGrid1->setCurrentCell(25, 0);
    AnswerNodeDialog answer(QStringLiteral("60"));
    form.StringGrid1DblClick();
    ASSERT_EQ(answer.opened, 1);
    EXPECT_EQ(answer.selected, 26);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'\n').toStdString();
    EXPECT_TRUE(doc.blocksMoved());

    // The grids show the block at 60 and row 25 free; the mode stayed "Показать все".
    ASSERT_EQ(form.StringGrid1->rowCount(), 125);
    EXPECT_EQ(form.StringGrid1->item(24, 0)->text(), QStringLiteral("25"));
    EXPECT_TRUE(form.StringGrid1->item(24, 1)->text().isEmpty());
    EXPECT_EQ(form.StringGrid1->item(59, 2)->text(), QStringLiteral("Выходы-1"));
    EXPECT_EQ(form.StringGrid1->item(60, 2)->text(), QStringLiteral("*Выходы-1"));
    EXPECT_EQ(form.StringGrid5->item(0, 1)->text(), QStringLiteral("60"));

    // Both images were rebuilt from the moved records at once.
    const auto decoded = decodeImage(s.configImage());
    EXPECT_EQ((*decoded)[59].name, QStringLiteral("Выходы-1"));
    EXPECT_EQ((*decoded)[24].typeCode, 0);
    EXPECT_TRUE(s.listing().contains(QStringLiteral("NODE,59,Выходы-1")));
    EXPECT_TRUE(form.Memo1->toPlainText().contains(QStringLiteral("NODE,59,Выходы-1")));

    // Cancel does not undo the move in the records the editor was given.
    form.Button3Click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(s.nodes()[59].name, QStringLiteral("Выходы-1"));
}

TEST(EditorNodeMove, RefusedMoveLeavesGridsAndRecords)
{
    RecordingMessages messages;
    ImportSession s;
    ASSERT_TRUE(s.run(dataPath("import/editor_sample.xml")));
    ImportEditorDocument doc(s);
    TQELTAImt form(doc);
    form.StringGrid1->setCurrentCell(1, 0); // ВОД-2 at 3
    // The hook's OK shows the overlap message and leaves the dialog open; the hook then
    // closes it as the user's "Отмена" would.
    const DialogHook previous = setDialogHook([](QDialog &d) {
        auto *n = qobject_cast<TNodeID *>(&d);
        n->Edit1->setText(QStringLiteral("37"));
        n->Button1Click();
        const int r = n->result();
        n->Button2Click();
        return r == 0 ? n->result() : r;
    });
    form.StringGrid1DblClick();
    setDialogHook(previous);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Новй адрес перекрывается с ШУ-1 по адресу 37")});
    EXPECT_FALSE(doc.blocksMoved());
    EXPECT_EQ(s.nodes()[2].name, QStringLiteral("ВОД-2"));
    EXPECT_EQ(form.StringGrid1->item(1, 0)->text(), QStringLiteral("3"));
}

TEST(EditorNodeMove, EditModeMovesTheMainWindowsRecords)
{
    RecordingMessages messages;
    auto model = std::make_unique<MainModel>();
    {
        ImportSession s;
        ASSERT_TRUE(s.run(dataPath("import/editor_sample.xml")));
        s.commit(ImportTarget::of(*model));
    }
    const int32_t logicLength = model->logicLength;
    ModelEditorDocument doc(ImportTarget::of(*model));
    TQELTAImt form(doc);
    form.StringGrid1->setCurrentCell(0, 0); // ВОД-1 at 1
    AnswerNodeDialog answer(QStringLiteral("100"));
    form.StringGrid1DblClick();
    form.Button3Click();
    EXPECT_TRUE(doc.blocksMoved());
    EXPECT_EQ(model->nodes[99].name, QStringLiteral("ВОД-1"));
    EXPECT_EQ(model->nodes[0].typeCode, 0);
    // The configuration image follows the records; the logic image was rebuilt with the moved
    // inputs' operands (the ВОД input read by ШУ-1 moved from record 0 to 99).
    const auto decoded = decodeImage(model->configImage.data());
    EXPECT_EQ((*decoded)[99].name, QStringLiteral("ВОД-1"));
    EXPECT_EQ(model->logicLength, logicLength);
    EXPECT_TRUE(model->listing.contains(QStringLiteral("AND FOS_1,0x00C6,198")));
}

} // namespace
} // namespace tarmin::test
