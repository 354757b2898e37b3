/*
 * Drives the main window, its dialogs and its file choosers without a user and checks what they
 * show and change. The tests build the real forms, then click buttons, trigger actions or send key
 * events. Message boxes, help requests and dialogs are caught by recorders and hooks, so no test
 * waits for a person. The hooks are installed through free functions and outlive a form, so a test
 * that sets one puts the previous one back before its own locals go.
 */
#include "app/core/devicesession.h"
#include "app/core/mainmodel.h"
#include "app/forms/lamp.h"
#include "app/forms/tform1.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"
#include "link/forms/tform2.h"
#include "link/forms/tpassworddlg.h"
#include "link/tsprintm.h"
#include "support/fakes.h"
#include "support/events.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QSplitter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarmin;

namespace {


// Presses F1 in a window: runs the window's F1 shortcut.
void pressF1(QWidget *window)
{
    // Emitting the signal directly works without an active, focused window, which a real key press
    // would need. The search is recursive, so it also reaches shortcuts inside child dialogs that
    // exist at the time.
    for (QShortcut *s : window->findChildren<QShortcut *>())
        if (s->key() == QKeySequence(Qt::Key_F1))
            emit s->activated();
}

// Sends one key press per character with key code 0, so the widget has just the event's text to go
// by. sendEvent delivers at once: the text has been handled when this returns.
void typeInto(QWidget *w, const QString &text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
    }
}

} // namespace

TEST(MainWindow, StartUpState)
{
    TForm1 form;
    // The window has to be shown and its events processed before the checks: layout settles the
    // sizes and positions then, and every child of a hidden window would report itself as not
    // visible.
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Конфигуратор TARMIN"));
    // Fixed size: the client area below the menu is 793 x 753.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.width(), 793);
    EXPECT_EQ(form.height() - form.menuBar()->sizeHint().height(), 753);

    EXPECT_EQ(form.TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(form.StringGrid1->rowCount(), 0);
    EXPECT_EQ(form.StringGrid1->columnCount(), 2);
    EXPECT_EQ(form.StringGrid1->columnWidth(0), 120);
    EXPECT_FALSE(form.StringGrid1->currentIndex().isValid());
    EXPECT_TRUE(form.RichEdit1->isReadOnly());
    EXPECT_FALSE(form.Button1->isEnabled());
    EXPECT_EQ(form.Shape5->color(), 0xFFFFFFu);
    for (Lamp *l : {form.Shape1, form.Shape2, form.Shape3, form.Shape4})
        EXPECT_EQ(l->color(), 0xFFFFFFu);
    EXPECT_FALSE(form.ToolButton21->isVisible());
    EXPECT_FALSE(form.ToolButton21->isEnabled());
    EXPECT_FALSE(form.ToolButton5->isChecked());
    EXPECT_EQ(form.ProgressBar1->value(), 0);

    EXPECT_EQ(form.PageControl1->count(), 2);
    EXPECT_EQ(form.PageControl1->tabText(0), QStringLiteral("Данные устройства и управление"));
    EXPECT_EQ(form.PageControl1->tabText(1), QStringLiteral("Журналы"));

    // Tool buttons, their size and hints, left to right.
    const QList<QPair<QToolButton *, QString>> hints = {
        {form.ToolButton8, QStringLiteral("Открыть проект")},
        {form.ToolButton7, QStringLiteral("Сохраниь проект")},
        {form.ToolButton2, QStringLiteral("Импорт конфигурации")},
        {form.ToolButton1, QStringLiteral("Загрузить конфигурацию")},
        {form.ToolButton3, QStringLiteral("Записать конфигурацию")},
        {form.ToolButton4, QStringLiteral("Загрузить журнал событий")},
        {form.ToolButton13, QStringLiteral("Загрузить журнал событий из файла")},
        {form.ToolButton14, QStringLiteral("Сохранить журнал событий в файл")},
        {form.ToolButton6, QStringLiteral("Загрузить журнал неисправностей")},
        {form.ToolButton16, QStringLiteral("Загрузить журнал неисправностей из файла")},
        {form.ToolButton17, QStringLiteral("Сохранить журнал неисправностей в файл")},
        {form.ToolButton5, QStringLiteral("Настройка соединения")},
        {form.ToolButton19, QStringLiteral("Адреса CAN")},
    };
    // Starts below zero so that a first button at x = 0 still counts as further right.
    int previousX = -1;
    for (const auto &[button, hint] : hints) {
        EXPECT_EQ(button->toolTip(), hint);
        EXPECT_EQ(button->size(), QSize(37, 33)) << hint.toStdString();
        // A button's position is relative to its parent, so the parent's x is added to make
        // buttons in different parents comparable. Strictly greater also rules out two buttons at
        // the same x.
        EXPECT_GT(button->pos().x() + button->parentWidget()->pos().x(), previousX) << hint.toStdString();
        previousX = button->pos().x() + button->parentWidget()->pos().x();
    }
    // Only the commands whose handlers exist are offered.
    EXPECT_TRUE(form.actConnection->isEnabled());
    EXPECT_TRUE(form.Button6->isEnabled());
    for (QAction *a : {form.actLoadConfig, form.actOpenProject, form.actSaveProject, form.actWriteConfig, form.actImport,
                       form.actCanReport})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(form.Button2->isEnabled());
    // A page button follows its command.
    form.actEditConfig->setEnabled(false);
    EXPECT_FALSE(form.Button2->isEnabled());

    // Menus.
    QStringList menus;
    for (QAction *a : form.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Файл"), QStringLiteral("Устройство"), QStringLiteral("Журналы"),
                                  QStringLiteral("Справка")}));

    // The model as creation leaves it; the poll is off and the command-line timer on.
    EXPECT_EQ(form.model().noDeviceData, 1);
    EXPECT_EQ(form.model().noEvents, 1);
    EXPECT_EQ(form.model().importDataFlag, 0);
    EXPECT_EQ(form.model().failedPollCount, 0);
    EXPECT_EQ(form.link().connected, 0);
    EXPECT_FALSE(form.session().polling());
    EXPECT_EQ(form.session().timer1().interval(), 1500);
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_EQ(form.Timer2->interval(), 500);
}

TEST(MainWindow, CommandLineTimerRunsOnceAndDoesNothingWithoutArgument)
{
    test::RecordingMessages messages;
    TForm1 form;
    // 800 ms outlasts the timer's 500 ms interval, so it has fired by now. A repeating timer would
    // still be active afterwards.
    test::processEventsFor(800);
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(form.model().configLength, 0);
    EXPECT_FALSE(form.programEnded());
}

TEST(MainWindow, F1OpensHelpAtTheWindowsContext)
{
    QList<QPair<QString, int>> asked;
    // The hook holds a reference to the local list, so it must be replaced before that list is
    // destroyed.
    HelpHook previous = setHelpHook([&](const QString &file, int context) { asked.append({file, context}); });
    {
        // The dialogs are stack objects with the form as parent, so they must be declared after
        // it. They are then destroyed first and detach themselves; in the other order the form
        // would delete them and they would be destroyed twice. F1 is pressed in the form before
        // the dialogs exist, since the recursive search would otherwise run their shortcuts as
        // well.
        TForm1 form;
        pressF1(&form);
        TForm2 connection(&form);
        pressF1(&connection);
        TPasswordDlg password(&form);
        pressF1(&password);
    }
    setHelpHook(previous);
    const QString chm = QStringLiteral("TARMIN_Configurator.chm");
    // Comparing the whole list also proves that each press asked for help exactly once.
    EXPECT_EQ(asked, (QList<QPair<QString, int>>{{chm, 6}, {chm, 13}, {chm, 13}}));
}

TEST(MainWindow, PasswordDialogTakesUpToFourDigits)
{
    struct Case {
        const char *typed;
        QDialog::DialogCode result;
        uint32_t key;
    } cases[] = {
        {"1234", QDialog::Accepted, 1234},
        {"98765", QDialog::Accepted, 9876}, // the fifth digit is refused
        {"12a3", QDialog::Accepted, 123},   // only digits are taken
        {"", QDialog::Accepted, 0},         // an empty password is the key 0
        {"55", QDialog::Rejected, 77},      // cancelled: the key stays as it was
    };
    for (const Case &c : cases) {
        // 77 is a value no accepted case yields, so a key that was left alone can be told from one
        // that was written.
        uint32_t key = 77;
        TPasswordDlg dlg;
        dlg.keyTarget = &key;
        typeInto(dlg.Password, QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
        // The dialog is never run: click() fires its handler at once, so the result and the key
        // can be read straight after.
        if (c.result == QDialog::Accepted)
            dlg.OKBtn->click();
        else
            dlg.CancelBtn->click();
        EXPECT_EQ(dlg.result(), c.result) << c.typed;
        EXPECT_EQ(key, c.key) << c.typed;
    }
}

TEST(MainWindow, AFailingCommandIsShownAndTheWindowGoesOn)
{
    test::RecordingMessages messages;
    TForm1 form;
    // The exception must not leave whenLinkFree; its text becomes the error message. No events are
    // processed in between, so the command has to run within the call.
    form.whenLinkFree([] { throw std::runtime_error("Файл не найден"); });
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Файл не найден"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    // A second command that runs at once shows that the failure did not leave the link marked as
    // busy.
    bool ran = false;
    form.whenLinkFree([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// The project and log file dialogs start in the documents folder, then where a file was last
// chosen, and list their files with Russian kinds, sizes and dates in columns wide enough.
TEST(MainWindow, FileDialogsStartInTheDocumentsFolderThenInTheFolderLastUsed)
{
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Документы"));
    const QString projects = documents + QStringLiteral("/Проекты");
    ASSERT_TRUE(QDir().mkpath(projects + QStringLiteral("/Архив")));
    QFile old(projects + QStringLiteral("/old.kv5"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 3000 bytes is 2.93 KiB, which the list rounds to the "3 КБ" expected below.
    old.write(QByteArray(3000, 'x'));
    old.close();
    // Set before the chooser and the form are built, and removed at the end so that later tests do
    // not inherit it.
    qputenv("TARMIN_DOCUMENTS_DIR", documents.toUtf8());
    const std::unique_ptr<FileChooser> desktop = newDesktopFileChooser();
    // Only a raw pointer is handed over, so the local owner must live until the previous chooser
    // is back.
    FileChooser *const previousChooser = setFileChooser(desktop.get());

    TForm1 form;
    QStringList starts;
    // One answer per dialog, in the order the actions are triggered. The second names the project
    // that the first has just saved.
    QStringList answers{projects + QStringLiteral("/new.kv5"), projects + QStringLiteral("/new.kv5"),
                        projects + QStringLiteral("/events.ke5")};
    QStringList kinds, sizes, dates;
    bool columnsWhole = true;
    const DialogHook previousHook = setDialogHook([&](QDialog &d) {
        auto *files = qobject_cast<QFileDialog *>(&d);
        // Any other dialog, or one more than there are answers, is rejected so the test cannot
        // hang.
        if (!files || answers.isEmpty())
            return int(QDialog::Rejected);
        // Taken before a file is selected, because selecting one may change the dialog's folder.
        starts << files->directory().absolutePath();
        // The list fills in the background; the open dialog's folder has three entries.
        files->show();
        QTreeView *list = files->findChild<QTreeView *>();
        const bool open = files->acceptMode() == QFileDialog::AcceptOpen;
        // The three entries are the Архив folder, old.kv5 and the new.kv5 saved by the first
        // dialog. A save dialog waits for one row: its first folder holds nothing but Проекты.
        test::processEventsUntil([&] { return !list || list->model()->rowCount(list->rootIndex()) >= (open ? 3 : 1); });
        test::processEventsFor(50);
        // Rows are gathered from the open dialog alone, so each list ends up with three values.
        for (int r = 0; open && list && r < list->model()->rowCount(list->rootIndex()); ++r) {
            auto cell = [&](int c) { return list->model()->index(r, c, list->rootIndex()).data().toString(); };
            sizes << cell(1);
            kinds << cell(2);
            dates << cell(3);
        }
        // Columns 1 to 3 must fit both their widest cell and their header. The cast is needed
        // because QTreeView makes sizeHintForColumn protected while its base class keeps it
        // public; the virtual call still reaches the tree's version.
        for (int c = 1; list && c <= 3; ++c)
            columnsWhole = columnsWhole &&
                           list->header()->sectionSize(c) >= static_cast<QAbstractItemView *>(list)->sizeHintForColumn(c) &&
                           list->header()->sectionSize(c) >= list->header()->sectionSizeHint(c);
        // The places stay whole even where the dialog's remembered state narrows them.
        if (auto *split = files->findChild<QSplitter *>())
            split->setSizes({10, 1000});
        // Gives the dialog time to react to the squeezed splitter before the sidebar is measured.
        test::processEventsFor(20);
        if (auto *places = files->findChild<QListView *>(QStringLiteral("sidebar")))
            columnsWhole = columnsWhole && places->viewport()->width() >= places->sizeHintForColumn(0);
        files->hide();
        files->selectFile(answers.takeFirst());
        return int(QDialog::Accepted);
    });
    // Saving comes first: it creates new.kv5, which the open dialog then counts and opens, and it
    // makes Проекты the last used folder for both later dialogs.
    form.actSaveProject->trigger();
    form.actOpenProject->trigger();
    form.actSaveEvents->trigger();
    setDialogHook(previousHook);
    setFileChooser(previousChooser);
    qunsetenv("TARMIN_DOCUMENTS_DIR");

    EXPECT_EQ(starts, QStringList({documents, projects, projects}));
    EXPECT_TRUE(QFile::exists(projects + QStringLiteral("/new.kv5")));
    EXPECT_TRUE(QFile::exists(projects + QStringLiteral("/events.ke5")));
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"Папка", "Файл KV5", "Файл KV5"}));
    sizes.sort();
    // Sorted as text, so the folder's empty size comes first and "160 КБ" precedes "3 КБ".
    EXPECT_EQ(sizes, QStringList({"", "160 КБ", "3 КБ"}));
    for (const QString &date : dates)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch())
            << date.toStdString();
    EXPECT_TRUE(columnsWhole);
}
