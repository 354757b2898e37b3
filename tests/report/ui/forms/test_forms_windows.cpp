// The engine's windows driven as a user would: a timer finds the modal window and answers it.
#include "common/inifile.h"
#include "report/model/coreinit.h"
#include "report/base/resources.h"
#include "report/ui/forms/baseform.h"
#include "report/ui/forms/dialogforms.h"
#include "report/ui/forms/progress.h"
#include "report/ui/forms/reportforms.h"
#include "forms_support.h"
#include "support/fakes.h"

#include <QApplication>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override { InitReportCore(); }
};


// AskPassword does not return until its window closes, so each answer is armed before the call it
// belongs to. The three ways out are Enter, Escape and the Cancel button.
TEST_F(FormsTest, PasswordWindowAcceptsWithEnterAndRefusesWithEscape)
{
    TqnvFormsReportUi ui;
    answerModal<TqnvPasswordForm>([](TqnvPasswordForm *f) {
        EXPECT_EQ(f->PasswordE->echoMode(), QLineEdit::Password);
        type(f->PasswordE, QStringLiteral("s3cret"));
        // The typed characters never show.
        EXPECT_EQ(f->PasswordE->displayText(), QStringLiteral("******"));
        EXPECT_EQ(f->PasswordL->text(), QStringLiteral("Enter the password:"));
        // No text in the pack: the window's own caption, not the number.
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Password"));
        EXPECT_EQ(f->OkB->text(), QStringLiteral("OK"));
        EXPECT_EQ(f->CancelB->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(f->size(), QSize(252, 92));
        key(f->PasswordE, Qt::Key_Return);
    });
    QString entered;
    EXPECT_TRUE(ui.AskPassword(entered));
    EXPECT_EQ(entered, QStringLiteral("s3cret"));

    answerModal<TqnvPasswordForm>([](TqnvPasswordForm *f) {
        type(f->PasswordE, QStringLiteral("guess"));
        key(f->PasswordE, Qt::Key_Escape);
    });
    // Emptied first, so that the check below shows the refused "guess" was not handed out.
    entered.clear();
    EXPECT_FALSE(ui.AskPassword(entered));
    EXPECT_EQ(entered, QString());

    answerModal<TqnvPasswordForm>([](TqnvPasswordForm *f) { f->CancelB->click(); });
    EXPECT_FALSE(ui.AskPassword(entered));
}

// A speed button's glyph: the main button while enabled, its greyed copy while disabled, the
// olive around both left transparent.
TEST_F(FormsTest, GlyphShowsTheButtonAndItsGreyedCopy)
{
    // Two cells of 16 by 16 stand side by side, so button 1 begins at x = 16.
    QImage strip(32, 16, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QImage blue(14, 14, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    {
        QPainter p(&strip);
        // The blue square covers x 17 to 30 and y 1 to 14, which leaves a white edge one pixel
        // wide around it in the cell.
        p.drawImage(17, 1, blue); // button 1, inside a white cell
    }
    GlobalResources().SetButtonImages(strip, true);
    // The glyph holds two pictures of 16 columns: the normal one on the left and the greyed one on
    // the right. Pixel (21, 5) is thus the grey counterpart of (5, 5), since 21 = 16 + 5.
    const QImage glyph = GlobalResources().GlyphBitmap(1);
    ASSERT_EQ(glyph.size(), QSize(32, 16));
    EXPECT_EQ(glyph.pixel(0, 0), kGlyphTransparent) << "the row above the drawn buttons";
    EXPECT_EQ(glyph.pixelColor(5, 5), QColor(Qt::blue));
    const QColor grey = glyph.pixelColor(21, 5);
    EXPECT_EQ(grey.red(), grey.green()) << "the greyed copy";
    EXPECT_EQ(grey.green(), grey.blue());
    // Button 7 would need columns 112 to 127 of a strip only 32 wide.
    EXPECT_EQ(GlobalResources().GlyphBitmap(7).pixel(5, 5), kGlyphTransparent) << "a button the list lacks draws nothing";

    QPushButton button;
    SetGlyph(button, 1);
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    // Both states are asked for separately, because the disabled picture must be the glyph's own
    // greyed half and not a grey that Qt works out from the normal icon.
    const QImage normal = button.icon().pixmap(16, 16, QIcon::Normal).toImage();
    const QImage disabled = button.icon().pixmap(16, 16, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(disabled.pixelColor(5, 5), grey);
    // The colour that marks transparency in the glyph has become real alpha in the icon.
    EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0) << "olive is transparent";
}

TEST_F(FormsTest, WindowTextsComeFromTheStringTableWhenItHasThem)
{
    // The table is filled before the windows are made, since their texts are checked straight
    // after construction.
    GlobalResources().Add(QStringLiteral("5001"), QStringLiteral("Passwort:"));
    GlobalResources().Add(QStringLiteral("6002"), QStringLiteral("Löschen"));
    TqnvPasswordForm password;
    EXPECT_EQ(password.PasswordL->text(), QStringLiteral("Passwort:"));
    TqnvInheritErrorForm conflict;
    EXPECT_EQ(conflict.DeleteRB->text(), QStringLiteral("Löschen"));
    // No entry was added for this button, so it keeps the window's built-in text while its
    // neighbour is translated.
    EXPECT_EQ(conflict.RenameRB->text(), QStringLiteral("Rename duplicates"));
    EXPECT_EQ(conflict.windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(conflict.MessageL->text(), QStringLiteral("Base and inherited reports have duplicate objects. What should we do?"));
    // The table is shared by the whole process. Setting each entry to its own number keeps the
    // German words from staying behind for other tests.
    GlobalResources().Add(QStringLiteral("5001"), QStringLiteral("5001"));
    GlobalResources().Add(QStringLiteral("6002"), QStringLiteral("6002"));
}

// The answers are 1 for delete, 2 for rename and 0 for cancel. Delete is chosen when the window
// opens, so OK alone gives 1.
TEST_F(FormsTest, ConflictWindowAnswersDeleteRenameOrCancel)
{
    TqnvFormsReportUi ui;
    answerModal<TqnvInheritErrorForm>([](TqnvInheritErrorForm *f) {
        EXPECT_TRUE(f->DeleteRB->isChecked());
        EXPECT_FALSE(f->RenameRB->isChecked());
        f->OkB->click();
    });
    EXPECT_EQ(ui.AskInheritanceConflict(), 1);
    answerModal<TqnvInheritErrorForm>([](TqnvInheritErrorForm *f) {
        f->RenameRB->click();
        f->OkB->click();
    });
    EXPECT_EQ(ui.AskInheritanceConflict(), 2);
    answerModal<TqnvInheritErrorForm>([](TqnvInheritErrorForm *f) { f->CancelB->click(); });
    EXPECT_EQ(ui.AskInheritanceConflict(), 0);
}

TEST_F(FormsTest, ProgressWindowShowsTextBarAndCancel)
{
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    // The progress window disables the window that is active when it is made, so the owner must
    // really be active before the next line.
    ASSERT_EQ(QApplication::activeWindow(), &owner);
    TqnvProgress progress;
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(progress.CancelB->text(), QStringLiteral("Cancel"));

    // With both flags true the bar and the Cancel button show; with both false, further down, they
    // are hidden and the message moves from y = 15 to y = 35.
    progress.Execute(3, QStringLiteral("Printing page 1"), true, true);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.CancelB->isVisible());
    EXPECT_TRUE(progress.Bar->isVisible());
    EXPECT_EQ(progress.LMessage->text(), QStringLiteral("Printing page 1"));
    EXPECT_EQ(progress.LMessage->y(), 15);
    // Five ticks against an end of 3 give 1, 2, 3, 3, 3.
    for (int i = 0; i < 5; ++i)
        progress.Tick();
    // Ticks stop at the bar's end.
    EXPECT_EQ(progress.Position(), 3);
    progress.Reset();
    EXPECT_EQ(progress.Bar->value(), 0);

    progress.Execute(0, QStringLiteral("Preparing page 2"), false, false);
    EXPECT_FALSE(progress.Bar->isVisible());
    EXPECT_FALSE(progress.CancelB->isVisible());
    EXPECT_EQ(progress.LMessage->y(), 35);

    progress.Execute(10, QStringLiteral("Exporting"), true, true);
    EXPECT_FALSE(progress.Terminated());
    // Cancel marks the run as terminated, hides the window and enables the owner again, all while
    // the progress object is still alive.
    progress.CancelB->click();
    EXPECT_TRUE(progress.Terminated());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(FormsTest, ReportUiProgressAndErrors)
{
    // Stands in for the message windows, so that ShowErrors leaves a record here instead of
    // waiting for a user.
    test::RecordingMessages messages;
    TqnvFormsReportUi ui;
    ui.ProgressStart(QStringLiteral("Loading file..."));
    ASSERT_NE(ui.ProgressWindow(), nullptr);
    EXPECT_TRUE(ui.ProgressWindow()->isVisible());
    EXPECT_EQ(ui.ProgressWindow()->Message(), QStringLiteral("Loading file..."));
    ui.Progress(1);
    ui.ProgressMessage(QStringLiteral("Printing page 1"));
    EXPECT_EQ(ui.ProgressWindow()->Message(), QStringLiteral("Printing page 1"));
    EXPECT_FALSE(ui.ProgressCancelled());
    ui.ProgressWindow()->SetTerminated(true); // the window's Cancel
    EXPECT_TRUE(ui.ProgressCancelled());
    // A QPointer turns null when its widget is destroyed, so it can tell a window that is only
    // hidden from one already deleted.
    const QPointer<QWidget> window = ui.ProgressWindow();
    ui.ProgressStop();
    EXPECT_EQ(ui.ProgressWindow(), nullptr);
    // Gone from the screen at once, before the event loop deletes it.
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    // The cancelled state ends with the window: it was true just before the stop and is false
    // after it.
    EXPECT_FALSE(ui.ProgressCancelled());
    ui.ShowErrors(QStringLiteral("The following error(s) have occured:\nbad"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error"));
}

// Records the density changes it handles.
class DensityForm : public TqnvBaseForm {
public:
    // Called from this constructor because virtual calls made inside the base's constructor would
    // not reach the overrides below.
    DensityForm() { AfterConstruction(); }
    void UpdateResouces() override { ++resources; }
    // The base applies the density first, and only then is it recorded, so the list shows the
    // order in which changes were handled.
    void UpdateFormPPI(int NewPPI) override
    {
        TqnvBaseForm::UpdateFormPPI(NewPPI);
        seen << NewPPI;
        // A change that arrives while this one is handled waits for its end.
        if (NewPPI == 144 && nested)
            ChangePPI(std::exchange(nested, 0));
    }
    int resources = 0;
    // The density to ask for while 144 is being handled, or 0 for none. It is cleared as it is
    // used, so the request is made once.
    int nested = 0;
    QList<int> seen;
};

TEST_F(FormsTest, BaseFormAppliesDensityChangesAfterShowAndOneAtATime)
{
    DensityForm form;
    EXPECT_EQ(form.resources, 1);
    EXPECT_EQ(form.CurrentFormPPI(), 96);
    // Before the form is shown the change is only remembered: the density stays at 96, and show()
    // then brings it to 120 and loads the resources a second time.
    form.ChangePPI(120);
    EXPECT_EQ(form.CurrentFormPPI(), 96);
    form.show();
    EXPECT_EQ(form.CurrentFormPPI(), 120);
    EXPECT_EQ(form.seen, (QList<int>{96, 120}));
    EXPECT_EQ(form.resources, 2);
    // ChangePPI(144) records 144 and asks for 192 from inside the handler. That request is taken
    // up when the handler ends, so both are done when the outer call returns.
    form.nested = 192;
    form.ChangePPI(144);
    EXPECT_EQ(form.seen, (QList<int>{96, 120, 144, 192}));
    EXPECT_EQ(form.CurrentFormPPI(), 192);
    EXPECT_FALSE(form.IsPPIChanging());
    // Asking for the density already in force does nothing, so the list stays at four entries.
    form.ChangePPI(192);
    EXPECT_EQ(form.seen.size(), 4);
    // The density of the images is global and is put back to 96 for the tests that follow.
    GlobalResources().SetImagesPPI(96);
}

TEST_F(FormsTest, DialogFormClosesOnlyWhenItsPageAgrees)
{
    // Declared before the form, and so destroyed after it, because the form keeps a pointer to its
    // page.
    TqnvDialogPage page;
    TqnvDialogForm form(&page);
    EXPECT_EQ(form.DialogPage(), &page);
    // A page without a caption gives a title of one space, not an empty one.
    EXPECT_EQ(form.windowTitle(), QStringLiteral(" "));
    form.show();
    // Neither close() nor Escape gets the window off the screen until the handler set below
    // answers true.
    form.close();
    EXPECT_TRUE(form.isVisible());
    key(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.OnCloseQuery = [] { return true; };
    form.close();
    EXPECT_FALSE(form.isVisible());
    form.SetCaption(QStringLiteral("Parameters"));
    form.SetClientSize(QSize(300, 200));
    EXPECT_EQ(form.ClientSize(), QSize(300, 200));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Parameters"));
}

} // namespace

namespace {

// A window whose store is its parent's, as the engine's tool windows ask their host.
class StoreForm : public TqnvBaseForm {
public:
    // The file name is stored before AfterConstruction runs, so a request for the store made from
    // there would already find it.
    explicit StoreForm(const QString &file) : file_(file) { AfterConstruction(); }
    // Each call opens the file anew and the caller owns the result. Null means there is no store,
    // which is the answer when the default one is asked for.
    std::unique_ptr<CustomIniFile> GetPreferencesStorage(bool Default) override
    {
        return Default ? nullptr : std::make_unique<IniFile>(file_);
    }

private:
    QString file_;
};

// Q_OBJECT gives the class a meta-object name of its own; without it the base's name would be
// reported. Since the class is declared in a source file, the generated moc file has to be
// included at the end.
class PrefForm : public TqnvBaseForm {
    Q_OBJECT
public:
    explicit PrefForm(QWidget *parent) : TqnvBaseForm(parent) { AfterConstruction(); }

protected:
    // One bit for each kind of preference; this form keeps its position and its size.
    unsigned KeptPreferenceTypes() const override { return PreferenceBit(qvPtFormPos) | PreferenceBit(qvPtFormSize); }
};

TEST_F(FormsTest, BaseFormKeepsPositionAndSizeInItsParentsStore)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        // The inner scope ends this writer before the form opens the same file.
        IniFile ini(file);
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Left"), 40));
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Top"), 30));
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Width"), 300));
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Height"), 200));
    }
    StoreForm host(file);
    // Made after its parent and so destroyed before it, which keeps the parent from deleting a
    // form that lives on the stack.
    PrefForm form(&host);
    EXPECT_EQ(form.PreferenceSection(), QStringLiteral("Form5.PrefForm"));
    // Showing the form applies the stored bounds: Left 40, Top 30, Width 300, Height 200.
    form.show();
    EXPECT_EQ(form.geometry(), QRect(40, 30, 300, 200));
    form.setGeometry(50, 60, 320, 240);
    form.close();
    // Closing the form wrote the new bounds, and a newly opened file object reads them back.
    IniFile ini(file);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Left"), 0), 50);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Height"), 0), 240);
    // The fallback is true, so false can only come from a value that was really written.
    EXPECT_FALSE(ini.readBool(QStringLiteral("Form5.PrefForm"), QStringLiteral("Maximized"), true));

    // Bounds off every monitor are not taken.
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Left"), 50000));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("Form5.PrefForm"), QStringLiteral("Top"), 50000));
    PrefForm again(&host);
    again.show();
    // The exact place is left open; it only has to be far from the stored 50000.
    EXPECT_LT(again.geometry().left(), 5000);
    EXPECT_LT(again.geometry().top(), 5000);

    // Without types or without a store nothing is read or written.
    TqnvPasswordForm lonely;
    // This window has no parent to ask for a store, so even an explicit save of its position
    // leaves no section in the file.
    lonely.ProcessPreferences(qvPaSave, PreferenceBit(qvPtFormPos));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Form5.TqnvPasswordForm")));
}

} // namespace

#include "test_forms_windows.moc"
