// The parameter grid in the main window against the simulated control unit: the tree's node
// fills it, values are edited with their row's editor, checked, marked, written with
// "Сохранить" and read back; the name row's text editor renames blocks and signals.
#include "app/core/mainmodel.h"
#include "app/core/paramgrid.h"
#include "app/forms/seditor.h"
#include "app/forms/tform1.h"
#include "common/cp1251.h"
#include "common/ui/dialogs.h"
#include "grid_fixture.h"
#include "link/tsprintm.h"
#include "support/fakes.h"
#include "support/events.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin;
using namespace tarmin::test;

namespace {

void press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::sendEvent(w, &e);
}

class GridWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
        form->catalogue().setPath(testCatalogue());
        fillGridModel(form->model());
        fillGridDevice(unit.device);
        unit.start(form->link());
        form->rebuildConfigTree();
    }
    void TearDown() override { setDialogHook({}); }

    QTreeWidgetItem *node(const QString &text) const
    {
        const auto found = form->TreeView1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Selects a node as a click does (the click's mouse test aside) and waits for the rows.
    void select(const QString &text)
    {
        QTreeWidgetItem *item = node(text);
        ASSERT_TRUE(item) << text.toStdString();
        form->TreeView1->setCurrentItem(item);
        form->showTreeSelection();
        ASSERT_TRUE(processEventsUntil([this] { return form->StringGrid1->isEnabled(); }));
    }
    QString cell(int row, int column = 1) const
    {
        QTableWidgetItem *i = form->StringGrid1->item(row, column);
        return i ? i->text() : QStringLiteral("<none>");
    }
    bool bold(int row) const { return form->StringGrid1->item(row, 0)->font().bold(); }
    // Types a value into a cell and presses Enter.
    void enter(int row, const QString &text)
    {
        form->StringGrid1->setCurrentCell(row, 1);
        form->StringGrid1->item(row, 1)->setText(text);
        press(form->StringGrid1, Qt::Key_Return);
    }

    RecordingMessages messages;
    SimulatedUnit unit;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(GridWindow, ControlUnitValueChangedSavedAndReadBack)
{
    select(QStringLiteral("[127] Блок управления ТЛМ"));
    TStringGrid *grid = form->StringGrid1;
    ASSERT_EQ(grid->rowCount(), 9);
    EXPECT_EQ(cell(0, 0), QStringLiteral("Имя блока"));
    EXPECT_EQ(cell(4, 0), QStringLiteral("Скорость CAN"));
    EXPECT_EQ(cell(4), QStringLiteral("05"));
    EXPECT_EQ(cell(7), onText());
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("Символьное имя блока устройства"));
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_FALSE(grid->item(2, 1)->flags() & Qt::ItemIsEditable); // read only
    EXPECT_TRUE(grid->item(4, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->item(4, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid->item(4, 0)->background().color(), QColor(0xC0, 0xC0, 0xC0));

    // Moving through the tree with the keys leaves the grid as it is.
    form->TreeView1->setCurrentItem(node(QStringLiteral("[003] Ввод 1")));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->rowCount(), 9);
    form->TreeView1->setCurrentItem(node(QStringLiteral("[127] Блок управления ТЛМ")));

    // A click on a row shows its description.
    grid->setCurrentCell(5, 1);
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("Выдержка времени срабатывания, мс"));

    // Beyond the limits: refused with the program's text, the last good value comes back.
    enter(4, QStringLiteral("8"));
    ASSERT_EQ(messages.texts(), QStringList{QStringLiteral("Введено некорректное значение: допустимо целое число от 0 до 7")});
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(cell(4), QStringLiteral("05"));
    EXPECT_FALSE(bold(4));
    EXPECT_FALSE(form->Button1->isEnabled());

    // Esc puts the row's value back.
    form->StringGrid1->setCurrentCell(5, 1);
    form->StringGrid1->item(5, 1)->setText(QStringLiteral("12"));
    press(grid, Qt::Key_Escape);
    EXPECT_EQ(cell(5), QStringLiteral("4660"));

    enter(4, QStringLiteral("7"));
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(bold(4));
    EXPECT_FALSE(bold(5));
    EXPECT_TRUE(form->Button1->isEnabled());

    // The on/off row is picked from its list.
    grid->setCurrentCell(7, 1);
    grid->editItem(grid->item(7, 1));
    auto *combo = qobject_cast<QComboBox *>(grid->inplaceEditor());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), offText());
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    ASSERT_TRUE(processEventsUntil([this] { return bold(7); }));
    EXPECT_EQ(cell(7), offText());

    unit.device.clearTranscript();
    form->Button1->click();
    ASSERT_TRUE(processEventsUntil([this] { return !form->Button1->isEnabled(); }));
    const QList<sim::Request> writes = unit.device.transcript(sim::RequestKind::WriteSetting);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].address, 1u);
    EXPECT_EQ(uint8_t(writes[0].data[0]), 7);
    EXPECT_EQ(writes[1].address, 4u);
    EXPECT_EQ(uint8_t(writes[1].data[0]), 1); // "ВЫКЛ" of an inverted setting
    EXPECT_FALSE(bold(4));
    EXPECT_FALSE(bold(7));
    EXPECT_EQ(messages.shown.size(), 1);

    select(QStringLiteral("[127] Блок управления ТЛМ"));
    EXPECT_EQ(cell(4), QStringLiteral("07"));
    EXPECT_EQ(cell(7), offText());
}

TEST_F(GridWindow, AFailedWriteIsReportedAndStaysMarked)
{
    select(QStringLiteral("[ВХОД01] Ввод 1 вход 1"));
    ASSERT_EQ(form->StringGrid1->rowCount(), 3);
    EXPECT_EQ(cell(1), QStringLiteral("09"));
    enter(1, QStringLiteral("3"));
    ASSERT_TRUE(form->Button1->isEnabled());
    unit.device.addFault(*sim::Fault::parse(QStringLiteral("refuse@1+")));
    form->Button1->click();
    ASSERT_TRUE(processEventsUntil([this] { return !messages.shown.isEmpty(); }));
    EXPECT_EQ(messages.texts(), QStringList{writeErrorText()});
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(bold(1));
    EXPECT_TRUE(form->Button1->isEnabled());

    // Once the device takes it, the mark goes.
    unit.device.clearFaults();
    form->Button1->click();
    ASSERT_TRUE(processEventsUntil([this] { return !form->Button1->isEnabled(); }));
    EXPECT_FALSE(bold(1));
    EXPECT_EQ(unit.device.nodeObject(3, 8448, 1)[0], char(3));
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(GridWindow, LeavingTheGridChecksTheEdits)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    select(QStringLiteral("[127] Блок управления ТЛМ"));
    TStringGrid *grid = form->StringGrid1;
    grid->setCurrentCell(5, 1);
    grid->setFocus();
    ASSERT_TRUE(processEventsUntil([grid] { return grid->hasFocus(); }));
    grid->item(5, 1)->setText(QStringLiteral("1500"));
    form->RichEdit1->setFocus();
    ASSERT_TRUE(processEventsUntil([this] { return bold(5); }));
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_EQ(form->model().paramRows[5].value, QStringLiteral("1500"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(GridWindow, GroupHeadingShowsItsDescription)
{
    select(QStringLiteral("[127] Блок управления ТЛМ"));
    form->TreeView1->setCurrentItem(node(QStringLiteral("Конфигурация")));
    form->showTreeSelection();
    EXPECT_EQ(form->RichEdit1->toPlainText(), QStringLiteral("Блоки, описанные в файле конфигурации"));
    EXPECT_EQ(form->StringGrid1->rowCount(), 1);
    EXPECT_FALSE(form->StringGrid1->isEnabled());
    EXPECT_EQ(form->model().paramRowCount, 0);
}

TEST_F(GridWindow, ANewTreeClearsTheRowsOfTheOldOne)
{
    // A changed row left in the grid after an import or an opened file would be written to the
    // block that the new tree's current node names, not to the one it was read from.
    select(QStringLiteral("[127] Блок управления ТЛМ"));
    enter(5, QStringLiteral("1500"));
    ASSERT_TRUE(form->Button1->isEnabled());
    form->rebuildConfigTree();
    EXPECT_EQ(form->StringGrid1->rowCount(), 1);
    EXPECT_FALSE(form->StringGrid1->isEnabled());
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_EQ(form->model().paramRowCount, 0);
    for (const sNodeSetting &row : form->model().paramRows)
        EXPECT_EQ(row.modified, 0);
}

TEST_F(GridWindow, RenamingThroughTheTextEditor)
{
    // The real dialog, run modally and answered once it is up.
    QString shownText;
    auto answer = [&shownText](const QString &text, bool ok) {
        QTimer::singleShot(0, [&shownText, text, ok] {
            processEventsUntil([] { return qobject_cast<TStringEditor *>(QApplication::activeModalWidget()) != nullptr; });
            auto *editor = qobject_cast<TStringEditor *>(QApplication::activeModalWidget());
            ASSERT_TRUE(editor);
            shownText = editor->RichEdit1->toPlainText();
            editor->RichEdit1->setPlainText(text);
            (ok ? editor->Button1 : editor->Button2)->click();
        });
    };
    auto pressEllipsis = [this](int row) {
        form->StringGrid1->setCurrentCell(row, 1);
        form->StringGrid1->editItem(form->StringGrid1->item(row, 1));
        auto *edit = qobject_cast<TMyInplaceEditList *>(form->StringGrid1->inplaceEditor());
        ASSERT_TRUE(edit);
        EXPECT_TRUE(edit->isReadOnly());
        edit->button()->trigger();
    };
    MainModel &m = form->model();
    m.listing << QStringLiteral("NODE,2,Ввод 1");
    m.logicImage[3] = 0x77;

    select(QStringLiteral("[ВХОД01] Ввод 1 вход 1"));
    answer(QStringLiteral("Дуга секции 1"), true);
    pressEllipsis(0);
    EXPECT_EQ(shownText, QStringLiteral("Ввод 1 вход 1"));
    EXPECT_TRUE(node(QStringLiteral("[ВХОД01] Дуга секции 1")));
    EXPECT_EQ(cell(0), QStringLiteral("Дуга секции 1"));
    EXPECT_EQ(m.nodes[2].inputs[0].name, QStringLiteral("Дуга секции 1"));
    EXPECT_FALSE(bold(0));
    EXPECT_FALSE(form->Button1->isEnabled()); // the name reaches the device with the configuration
    const QByteArray image(reinterpret_cast<const char *>(m.configImage.data()), m.configLength);
    EXPECT_TRUE(image.contains(toCp1251(QStringLiteral("Дуга секции 1"))));
    EXPECT_TRUE(m.listing.isEmpty());
    EXPECT_EQ(m.logicImage[3], 0x77);

    // The block itself; then "Отмена" changes nothing.
    select(QStringLiteral("[003] Ввод 1"));
    answer(QStringLiteral("Ввод секции 1"), true);
    pressEllipsis(0);
    EXPECT_TRUE(node(QStringLiteral("[003] Ввод секции 1")));
    EXPECT_EQ(m.nodes[2].name, QStringLiteral("Ввод секции 1"));
    answer(QStringLiteral("Другое"), false);
    pressEllipsis(0);
    EXPECT_EQ(cell(0), QStringLiteral("Ввод секции 1"));
    EXPECT_EQ(m.nodes[2].name, QStringLiteral("Ввод секции 1"));

    // The address row's ellipsis does nothing.
    int dialogs = 0;
    setDialogHook([&dialogs](QDialog &) { ++dialogs; return int(QDialog::Rejected); });
    pressEllipsis(1);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(cell(1), QStringLiteral("003"));

    // The control unit: only the tree node and the row change.
    setDialogHook([](QDialog &d) {
        auto &e = dynamic_cast<TStringEditor &>(d);
        e.editText = QStringLiteral("Шкаф 1");
        return int(QDialog::Accepted);
    });
    select(QStringLiteral("[127] Блок управления ТЛМ"));
    pressEllipsis(0);
    EXPECT_TRUE(node(QStringLiteral("Шкаф 1")));
    EXPECT_EQ(cell(0), QStringLiteral("Шкаф 1"));
    EXPECT_EQ(m.nodes[126].name, controlUnitName());
    form->rebuildConfigTree();
    EXPECT_TRUE(node(QStringLiteral("[127] Блок управления ТЛМ")));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(TextEditor, KeysAndLength)
{
    TStringEditor editor;
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Редактор текста"));
    editor.editText = QStringLiteral("Имя");
    editor.RichEdit1->setPlainText(QStringLiteral("old"));
    editor.LoadEditText();
    EXPECT_EQ(editor.RichEdit1->toPlainText(), QStringLiteral("Имя"));
    editor.show();

    QShortcut *hotKey = nullptr;
    for (QShortcut *s : editor.findChildren<QShortcut *>())
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_Return))
            hotKey = s;
    ASSERT_TRUE(hotKey);
    EXPECT_EQ(hotKey->context(), Qt::WindowShortcut);

    // Ctrl+Enter takes no empty text.
    editor.RichEdit1->clear();
    emit hotKey->activated();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.result(), 0);

    // Enter in the box is a new line; the whole text is taken.
    editor.RichEdit1->setPlainText(QStringLiteral("a"));
    editor.RichEdit1->moveCursor(QTextCursor::End);
    press(editor.RichEdit1, Qt::Key_Return);
    editor.RichEdit1->insertPlainText(QStringLiteral("b"));
    EXPECT_TRUE(editor.isVisible());
    emit hotKey->activated();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.editText, QStringLiteral("a\nb"));

    // At most 250 characters.
    editor.RichEdit1->setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(editor.RichEdit1->toPlainText().size(), TStringEditor::kMaxLength);
    // Typing into a full box changes nothing, wherever the cursor is.
    editor.RichEdit1->setPlainText(QString(249, QLatin1Char('b')));
    editor.RichEdit1->moveCursor(QTextCursor::Start);
    editor.RichEdit1->insertPlainText(QStringLiteral("ab"));
    EXPECT_EQ(editor.RichEdit1->toPlainText(), QLatin1Char('a') + QString(249, QLatin1Char('b')));
    editor.RichEdit1->insertPlainText(QStringLiteral("c"));
    EXPECT_EQ(editor.RichEdit1->toPlainText().size(), TStringEditor::kMaxLength);
    EXPECT_TRUE(editor.RichEdit1->toPlainText().startsWith(QStringLiteral("ab")));

    // Esc in the box cancels; Enter on the form takes the text, even an empty one.
    editor.show();
    press(editor.RichEdit1, Qt::Key_Escape);
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    editor.show();
    editor.RichEdit1->clear();
    editor.editText = QStringLiteral("stale");
    press(&editor, Qt::Key_Return);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.editText, QString());
}

// The name cell takes no typing (its text is changed through "..."), and does not look as if it
// did: opened by a double click, its editor is read only, with nothing selected to type over,
// an arrow for a pointer and the background of a field that is read only.
TEST_F(GridWindow, TheNameCellLooksAsReadOnlyAsItIs)
{
    form->show();
    QApplication::setActiveWindow(form.get());
    select(QStringLiteral("[ВХОД01] Ввод 1 вход 1"));
    TStringGrid *grid = form->StringGrid1;
    grid->setCurrentCell(0, 1);
    QWidget *viewport = grid->viewport();
    const QPointF at = grid->visualItemRect(grid->item(0, 1)).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, viewport->mapToGlobal(at), Qt::LeftButton, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
    ASSERT_TRUE(processEventsUntil([grid] { return grid->inplaceEditor() && grid->inplaceEditor()->hasFocus(); }));
    auto *edit = qobject_cast<TMyInplaceEditList *>(grid->inplaceEditor());
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isReadOnly()); // a read-only line draws no text cursor
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Window));
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit, &typed);
    EXPECT_EQ(edit->text(), QStringLiteral("Ввод 1 вход 1"));
    EXPECT_EQ(form->model().paramRows[0].value, QStringLiteral("Ввод 1 вход 1"));
}
