// The module set-up dialog, the logic download and the About box, driven through the main
// window's commands as the engineer uses them.
#include "drive_fixture.h"
#include "support/files.h"
#include "support/golden.h"
#include "app/core/logicdownload.h"
#include "app/forms/taboutbox.h"
#include "app/forms/taddunitconf.h"
#include "app/forms/tform1.h"
#include "app/forms/tform5.h"
#include "common/inifile.h"
#include "common/ui/help.h"
#include "common/ui/radiogroup.h"
#include "link/tsprintm.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "support/fakes.h"
#include "support/testenv.h"
#include "support/events.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarmin;

namespace {

// Runs `answer` on the modal dialog of type T once it is shown, then closes it.
template <class T>
void whenModal(std::function<void(T &)> answer, bool *seen)
{
    // The call that opens a modal dialog blocks until it closes, so the answer has to come from a
    // timer started beforehand.
    auto *timer = new QTimer(qApp); // the application frees it if no dialog ever shows
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, seen] {
        // Null both when no modal widget is up and when it is of another type; the timer then
        // simply tries again.
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Stopped before the answer runs, because an answer may process events itself and the
        // timer would then fire into the same dialog again.
        timer->stop();
        timer->deleteLater();
        *seen = true;
        answer(*d);
        // Ends the modal loop, so the command that opened the dialog returns. An answer that has
        // already closed it loses nothing.
        d->close();
    });
    timer->start();
}

// Program and documents folders of a test's own.
struct Folders {
    QTemporaryDir root;
    // Member initialisers run before the constructor body, so the old values are saved before they
    // are replaced. Objects that read these folders must be created after this one.
    QByteArray oldProgram = qgetenv("TARMIN_PROGRAM_DIR"), oldDocuments = qgetenv("TARMIN_DOCUMENTS_DIR");
    Folders()
    {
        QDir(root.path()).mkpath("prog");
        QDir(root.path()).mkpath("docs");
        qputenv("TARMIN_PROGRAM_DIR", root.filePath("prog").toLocal8Bit());
        qputenv("TARMIN_DOCUMENTS_DIR", root.filePath("docs").toLocal8Bit());
    }
    ~Folders()
    {
        qputenv("TARMIN_PROGRAM_DIR", oldProgram);
        qputenv("TARMIN_DOCUMENTS_DIR", oldDocuments);
    }
};

} // namespace

TEST(DriveAbout, BuildNumberFromTheProjectVersionAndABeepPerOpening)
{
    // The project's version as the build states it.
    const QString cmake = test::readFileText(test::dataDir() + "/../../CMakeLists.txt");
    // Captures the digits and dots after VERSION. The loop below pads them to four parts, so 1.2
    // would become 1.2.0.0.
    const QRegularExpressionMatch m = QRegularExpression(R"(project\(\s*tarmin\s+VERSION\s+([0-9.]+))").match(cmake);
    ASSERT_TRUE(m.hasMatch());
    QStringList parts = m.captured(1).split(u'.');
    while (parts.size() < 4)
        parts << "0";

    int beeps = 0;
    // The setter returns the beeper it replaces, which is put back at the end because it is shared
    // by all boxes.
    auto previous = TAboutBox::setBeeper([&] { ++beeps; });
    TForm1 form;
    // Two openings from one main window show that the beep belongs to the opening and not to the
    // window.
    for (int opening = 1; opening <= 2; ++opening) {
        bool seen = false;
        whenModal<TAboutBox>(
            [&](TAboutBox &box) {
                EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
                EXPECT_EQ(box.ProductName->text(), QStringLiteral("Конфигуратор TARMIN"));
                EXPECT_EQ(box.Version->text(), QStringLiteral("Build ") + parts.join(u'.'));
                EXPECT_TRUE(box.OKButton->isDefault());
                box.OKButton->click();
                EXPECT_EQ(box.result(), QDialog::Accepted);
            },
            &seen);
        form.actAbout->trigger();
        // Without this check a dialog that never appeared would pass, since the expectations sit
        // inside the callback.
        EXPECT_TRUE(seen);
        EXPECT_EQ(beeps, opening);
    }
    TAboutBox::setBeeper(previous);
}

TEST(DriveModuleSetupDialog, ReadsAndRewritesABlockAndFollowsItsDrive)
{
    Folders folders;
    const QString drive = folders.root.filePath("drive");
    QDir().mkpath(drive);
    for (const char *f : {"param.tl6", "logic.tl6", "versions.tl6"})
        QFile::copy(test::dataPath(QStringLiteral("drive/l6/") + f), drive + '/' + f);
    // Written before the main window is created, so the drive path is already in the configuration
    // when the dialog opens.
    ASSERT_TRUE(IniFile(folders.root.filePath("prog/config.dat")).writeString("MainParams", "DevFilesPath", drive + '/'));
    // The factory hands ownership away and keeps only this plain pointer, so it may be used only
    // while the dialog is open.
    FakeVolumeWatcher *watcher = nullptr;
    auto previous = setVolumeWatcherFactory([&] {
        auto w = std::make_unique<FakeVolumeWatcher>();
        watcher = w.get();
        return w;
    });

    TForm1 form;
    bool seen = false;
    whenModal<TAddUnitConf>(
        [&](TAddUnitConf &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройка модулей"));
            EXPECT_EQ(d.StaticText3->text(), QStringLiteral("Тип блока: Нет данных"));
            EXPECT_EQ(d.ButtonedEdit1->text(), QDir::toNativeSeparators(folders.root.filePath("docs/Kestrin/Temp")));
            // Until this click the dialog shows no data, although the files are already there.
            d.Button1->click();
            EXPECT_EQ(d.StaticText3->text(), QStringLiteral("Тип блока: ТРЕМН-3-Л"));
            EXPECT_EQ(d.StaticText4->text(), QStringLiteral("Адрес блока: 5"));
            EXPECT_EQ(d.StaticText7->text(), QStringLiteral("Дата ПО: 12.03.2024"));
            EXPECT_TRUE(d.CheckBox1->isChecked());
            EXPECT_TRUE(d.CheckBox1->isEnabled());
            EXPECT_EQ(d.modelButtons[8]->text(), QStringLiteral("ТРЕМН-3"));

            d.UpDown1->setValue(17);
            // The new address reaches the file with this click. The result is compared byte for
            // byte with the same expected file as in the codec test, checksums included.
            d.Button15->click();
            EXPECT_EQ(d.StaticText4->text(), QStringLiteral("Адрес блока: 17"));
            EXPECT_TRUE(test::matchesGoldenBytes(test::readFileBytes(drive + "/param.tl6"), "drive/expected/param_l6_addr17.tl6"));

            d.modelButtons[0]->click(); // ТКМН-1 on a ТРЕМН block: nothing
            EXPECT_EQ(d.StaticText3->text(), QStringLiteral("Тип блока: ТРЕМН-3-Л"));
            d.CheckBox1->setChecked(false);
            d.modelButtons[10]->click(); // ТРЕМН-5, no longer compatible
            EXPECT_EQ(d.StaticText3->text(), QStringLiteral("Тип блока: ТРЕМН-5-Л"));
            EXPECT_FALSE(d.CheckBox1->isChecked());

            ASSERT_NE(watcher, nullptr);
            // Renaming the folder plays the part of pulling the drive. It must come before the
            // notice, because the dialog looks at the path when told of the change.
            ASSERT_TRUE(QDir(folders.root.path()).rename("drive", "away"));
            watcher->remove();
            EXPECT_EQ(d.StaticText3->text(), QStringLiteral("Тип блока: Нет данных"));
            EXPECT_FALSE(d.CheckBox1->isEnabled());
            ASSERT_TRUE(QDir(folders.root.path()).rename("away", "drive"));
            watcher->arrive();
            // The model was read from the folder again, which shows that the earlier click had
            // reached the file.
            EXPECT_EQ(d.StaticText3->text(), QStringLiteral("Тип блока: ТРЕМН-5-Л"));
        },
        &seen);
    form.actModules->trigger();
    EXPECT_TRUE(seen);
    // Restored only after the command has returned, when the dialog is closed.
    setVolumeWatcherFactory(previous);
}

TEST(DriveModuleSetupDialog, HelpKeyOpensItsHelpContext)
{
    Folders folders;
    auto previous = setVolumeWatcherFactory([] { return std::make_unique<FakeVolumeWatcher>(); });
    QString file;
    int context = -1;
    HelpHook oldHelp = setHelpHook([&](const QString &f, int c) { file = f, context = c; });
    {
        TAddUnitConf dialog;
        // The shortcut's signal is emitted directly, because a real key press would need a shown
        // and active window.
        for (QShortcut *s : dialog.findChildren<QShortcut *>())
            if (s->key() == QKeySequence(Qt::Key_F1))
                emit s->activated();
    }
    setHelpHook(oldHelp);
    setVolumeWatcherFactory(previous);
    EXPECT_EQ(file, QStringLiteral("TARMIN_Configurator.chm"));
    EXPECT_EQ(context, 18);
}

TEST(DriveModuleSetupDialog, NoTemporaryFolderNoDialog)
{
    Folders folders;
    // The temporary folder is docs/Kestrin/Temp; with a plain file named Kestrin in the way it
    // cannot be created.
    QFile blocker(folders.root.filePath("docs/Kestrin"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder must go
    blocker.close();
    test::RecordingMessages messages;
    int dialogs = 0;
    // Counts any dialog and rejects it at once, so a failing test reports a count instead of
    // waiting for a user.
    DialogHook old = setDialogHook([&](QDialog &) { return ++dialogs, int(QDialog::Rejected); });
    TForm1 form;
    form.actModules->trigger();
    setDialogHook(old);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(messages.texts(), QStringList{"Cannot create temp directory."});
}

TEST(DriveLogicDialog, LoadsAFileAndWritesTheChosenBlock)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first.tmd"), second = dir.filePath("second.tmd");
    QFile f1(first), f2(second);
    ASSERT_TRUE(f1.open(QIODevice::WriteOnly) && f2.open(QIODevice::WriteOnly));
    // A NODE line gives the address and name of a block, and the lines after it its values. B gets
    // 20 values of two bytes each, 40 bytes in all.
    f1.write("NODE   12 A\r\n1\r\nNODE   40 B\r\n");
    for (int i = 0; i < 20; ++i)
        f1.write(QByteArray::number(i * 1000) + "\r\n");
    f1.close();
    f2.write("NODE   41 C\r\n5\r\n");
    f2.close();

    sim::Device device;
    sim::PtyServer server(device);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    test::RecordingMessages messages;
    test::ScriptedFiles files;
    // Handed out one per click of Button1, in this order; the empty string stands for a cancelled
    // file dialog.
    files.answers = {dir.filePath("missing.tmd"), first, QString(), second};

    TForm1 form;
    form.link().portName = server.portName();
    form.link().timing.replyWaitMs = 200;
    form.link().connected = 1;
    bool seen = false;
    whenModal<TForm5>(
        [&](TForm5 &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Запись логики"));
            EXPECT_EQ(d.RadioGroup1->itemIndex(), 0);
            d.Button1->click(); // a file that is not there
            EXPECT_EQ(messages.texts(), QStringList{"Файл не найден"});
            EXPECT_EQ(d.ListBox1->count(), 0);
            d.Button2->click(); // nothing loaded: nothing to write
            EXPECT_EQ(device.requestCount(), 0);

            d.Button1->click();
            ASSERT_EQ(d.ListBox1->count(), 2);
            EXPECT_EQ(d.ListBox1->item(0)->text(), QStringLiteral("A [12]"));
            EXPECT_EQ(d.ListBox1->item(1)->text(), QStringLiteral("B [40]"));
            d.ListBox1->setCurrentRow(1);
            d.RadioGroup1->click(1);
            // While another request holds the link, the write waits for it without blocking.
            form.link().busy = 1;
            // The click returns while the link is still busy and nothing has been sent, so the
            // wait must run on events.
            d.Button2->click();
            EXPECT_EQ(device.requestCount(), 0);
            // Fires only while events are processed by the next line, which then lets the pending
            // write start.
            QTimer::singleShot(60, [&] { form.link().busy = 0; });
            // Waits for two messages because the missing file has already produced the first.
            test::processEventsUntil([&] { return messages.shown.size() >= 2; });
            EXPECT_EQ(messages.texts().last(), QStringLiteral("Данные записаны"));
            // The 40 bytes of B make three pieces of 16, 16 and 8 bytes.
            EXPECT_EQ(d.CGauge1->maximum(), 3);
            EXPECT_EQ(d.CGauge1->value(), 3);
            EXPECT_EQ(d.CGauge2->value(), 3);
            // 0x5004 is the third piece and starts at byte 32, which is value 16. That is 16000,
            // or 0x3E80, stored low byte first as 80 3E; 17000, 18000 and 19000 follow.
            EXPECT_EQ(device.nodeObject(40, 0x5004, 15).left(8), QByteArray("\x80\x3E\x68\x42\x50\x46\x38\x4A", 8));

            d.Button1->click(); // cancelled: the list is empty
            EXPECT_EQ(d.ListBox1->count(), 0);
            d.Button1->click(); // another file replaces the table
            // One unit, not three: the loaded table is replaced and not extended. Its single value
            // fills bytes 0 and 1, so byte 2 must be zero.
            ASSERT_EQ(d.units().size(), 1u);
            EXPECT_EQ(d.units()[0].unitData[2], 0);
        },
        &seen);
    form.actLogicDownload->trigger();
    EXPECT_TRUE(seen);
}
