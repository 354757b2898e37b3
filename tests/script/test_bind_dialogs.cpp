// Script dialogs answered by the test's fakes: the message service, the dialog hook and the
// file chooser.
#include "bind_support.h"
#include "support/fakes.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// Installs a dialog hook for its lifetime.
struct Hook {
    // setDialogHook hands back the hook that was set before, and keeping it lets hooks nest: an
    // inner Hook leaves the outer one in force when it goes.
    explicit Hook(DialogHook h) : previous(setDialogHook(std::move(h))) {}
    // ASSERT macros return from the test body early, so the restore sits in the destructor. It
    // also stops a hook from outliving the locals its lambda captured by reference.
    ~Hook() { setDialogHook(previous); }
    DialogHook previous;
};

// MessageDlg has two routes here. Button sets that MsgButtons can express go to the message
// service, while Abort, Retry and Ignore come up as a QMessageBox that reaches the dialog hook.
TEST(BindDialogs, MessageDlgAnswersAsModalResults)
{
    tarmin::test::RecordingMessages messages;
    // Taken in order: No answers the first question and Cancel the second.
    messages.answers = {MsgResult::No, MsgResult::Cancel};
    Hook hook([](QDialog &d) {
        auto *box = qobject_cast<QMessageBox *>(&d);
        if (box)
            box->button(QMessageBox::Retry)->click();
        // The script prints 4 although this returns 0, so the pressed button decides the answer
        // and not the hook's return value.
        return 0;
    });
    auto r = runBound(QStringLiteral(R"(begin
  Print(MessageDlg('Proceed?', mtConfirmation, [mbYes, mbNo], 0));
  Print(MessageDlg('Save?', mtWarning, mbOK + mbCancel, 0));
  Print(MessageDlg('Disk', mtError, [mbAbort, mbRetry, mbIgnore], 0));
end.
)"));
    ASSERT_EQ(r->error, QString());
    // The numbers are the modal results of the three answers: No is 7, Cancel is 2 and Retry is 4.
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("4")}));
    // Two and not three, because the Abort, Retry and Ignore question went to the hook instead of
    // the service.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Proceed?"));
    EXPECT_EQ(messages.shown[1].buttons, MsgButtons::OkCancel);
}

// Every set of buttons MessageDlg can be given, through the program's own message boxes: the box
// shows those buttons, and the one the user presses comes back as its modal result.
TEST(BindDialogs, MessageBoxButtonSetsAnswerAsTheirButtons)
{
    // The earlier service is taken out before the desktop one goes in, so that the end of the test
    // can put the same one back.
    MessageService *previous = setMessageService(nullptr);
    installDesktopMessages();
    struct Case {
        // Pascal source for the buttons argument, either a set in brackets or a sum of two
        // predefined sets.
        const char *set;
        QMessageBox::StandardButtons shown;
        // Must be one of the buttons in shown, since QMessageBox::button() gives null for a button
        // the box lacks.
        QMessageBox::StandardButton pressed;
        int result;
    };
    using B = QMessageBox;
    // Some sets appear twice with another button pressed, which shows that the answer follows the
    // press and not the set: [mbYes, mbNo] gives 6 for Yes and 7 for No.
    const Case cases[] = {
        {"[mbOK]", B::Ok, B::Ok, 1},
        {"[mbOK, mbCancel]", B::Ok | B::Cancel, B::Ok, 1},
        {"mbOK + mbCancel", B::Ok | B::Cancel, B::Cancel, 2},
        {"[mbYes, mbNo]", B::Yes | B::No, B::Yes, 6},
        {"[mbYes, mbNo]", B::Yes | B::No, B::No, 7},
        {"[mbYes, mbNo, mbCancel]", B::Yes | B::No | B::Cancel, B::No, 7},
        {"[mbYes, mbNo, mbCancel]", B::Yes | B::No | B::Cancel, B::Cancel, 2},
        {"[mbAbort, mbRetry, mbIgnore]", B::Abort | B::Retry | B::Ignore, B::Ignore, 5},
        {"[mbYes, mbNo, mbNoToAll, mbYesToAll]", B::Yes | B::No | B::NoToAll | B::YesToAll, B::YesToAll, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        // Declared anew for each case and before the hook that refers to it. If no box came up,
        // the set would stay empty and the comparison below would fail.
        QMessageBox::StandardButtons shown;
        QString caption;
        Hook hook([&](QDialog &d) {
            auto *box = qobject_cast<QMessageBox *>(&d);
            if (!box)
                return 0;
            // Buttons and title are read while the box is still open, before the click ends it.
            shown = box->standardButtons();
            caption = box->windowTitle();
            box->button(c.pressed)->click();
            // click() works synchronously, so the box already holds its result here.
            return box->result();
        });
        // The set is pasted in as source text, so the first case runs MessageDlg('Proceed?',
        // mtConfirmation, [mbOK], 0).
        auto r = runBound(QStringLiteral("begin Print(MessageDlg('Proceed?', mtConfirmation, %1, 0)); end.").arg(QLatin1String(c.set)));
        ASSERT_EQ(r->error, QString());
        EXPECT_EQ(r->out, QStringList{QString::number(c.result)});
        EXPECT_EQ(shown, c.shown);
        // The title comes from the dialog type mtConfirmation; the script passes no caption.
        EXPECT_EQ(caption, QStringLiteral("Confirm"));
    }
    setMessageService(previous);
}

// Where no one can answer (no display), a message that only informs is written out and the
// script goes on; whatever waits for an answer ends the script with an error that names it,
// unless the answer was given beforehand. No window is made to wait in.
TEST(BindDialogs, WithoutADisplayNothingIsAnsweredForTheUser)
{
    // Reaching this hook is itself the failure. Returning 0 lets the script run on, so the case's
    // other checks still report.
    Hook hook([](QDialog &d) {
        ADD_FAILURE() << "a dialog was shown: " << d.metaObject()->className();
        return 0;
    });
    struct Case {
        const char *source;
        const char *out;   // what the script printed, lines joined by |
        const char *error; // empty: none
    };
    // Each source becomes the body of a program that declares S, D and F, which is why the cases
    // use them undeclared. In the second case Print(2) must not run, so the expected output is
    // empty.
    const Case cases[] = {
        {"ShowMessage('Prepared'); Print(MessageDlg('Done', mtInformation, [mbOK], 0));", "1", ""},
        {"Print(MessageDlg('Proceed?', mtConfirmation, [mbYes, mbNo], 0)); Print(2);", "",
         "cannot ask the user: MessageDlg \"Proceed?\" needs a display to be answered"},
        {"Print(MessageDlg('Disk', mtError, [mbAbort, mbRetry, mbIgnore], 0));", "", "MessageDlg \"Disk\" needs a display"},
        {"Print(InputBox('Feeder', 'Name:', 'F1'));", "", "InputBox \"Feeder\" needs a display"},
        {"S := 'kept'; try InputQuery('Feeder', 'Name:', S); except Print(S); end;", "kept", ""},
        {"D := TOpenDialog.Create(nil); try Print(D.Execute); finally D.Free; end;", "", "TOpenDialog.Execute needs a display"},
        {"D := TColorDialog.Create(nil); try Print(D.Execute); finally D.Free; end;", "", "TColorDialog.Execute needs a display"},
        {"F := TForm.Create(nil); F.Caption := 'Totals'; try Print(F.ShowModal); finally F.Free; end;", "",
         "TForm.ShowModal \"Totals\" needs a display"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // Made anew for each case, so refusals() below speaks of this script alone. It is not
        // handed to runBound: being alive is enough for it to take effect.
        const HeadlessMessages headless;
        auto r = runBound(QStringLiteral("var S: string; D: TCommonDialog; F: TForm; begin %1 end.").arg(QLatin1String(c.source)));
        EXPECT_EQ(r->out.join(QLatin1Char('|')), QLatin1String(c.out));
        // An expected error of "" is contained in any text, so this check alone would pass for an
        // unwanted error. The next one compares emptiness to catch that.
        EXPECT_TRUE(r->error.contains(QLatin1String(c.error))) << r->error.toStdString();
        EXPECT_EQ(r->error.isEmpty(), !*c.error) << r->error.toStdString();
        // The InputQuery case catches its exception, so the script ends without an error and
        // prints 'kept', yet the refusal is still recorded. ShowMessage with the plain OK message
        // is the case that leaves no refusal.
        EXPECT_EQ(headless.refusals().isEmpty(), !*c.error && !QLatin1String(c.source).contains(QLatin1String("InputQuery")));
    }

    // Answers given beforehand are taken in turn; once they are used up, the next question is
    // refused like any other.
    const HeadlessMessages answered({MsgResult::No, MsgResult::Cancel});
    auto r = runBound(QStringLiteral(R"(begin
  Print(MessageDlg('Proceed?', mtConfirmation, [mbYes, mbNo], 0));
  Print(MessageDlg('Save?', mtWarning, [mbYes, mbNo, mbCancel], 0));
  Print(MessageDlg('Again?', mtConfirmation, [mbYes, mbNo], 0));
end.
)"));
    // Two answers serve three questions: No prints 7, Cancel prints 2, and the third Print is cut
    // short by the error.
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("7"), QStringLiteral("2")}));
    EXPECT_TRUE(r->error.contains(QStringLiteral("MessageDlg \"Again?\" needs a display"))) << r->error.toStdString();
}

// InputBox returns the text itself, while InputQuery returns whether the user accepted and passes
// the text through its var parameter.
TEST(BindDialogs, InputBoxAndInputQuery)
{
    // Counts the dialogs, both to give each its own text and to pick the one that is cancelled.
    int calls = 0;
    Hook hook([&calls](QDialog &d) {
        auto *input = qobject_cast<QInputDialog *>(&d);
        if (!input)
            return 0;
        ++calls;
        // The text is set in the cancelled dialog too, so the missing "typed 2" in the output
        // proves that a cancelled InputQuery leaves its variable alone.
        input->setTextValue(QStringLiteral("typed %1").arg(calls));
        // The second dialog is cancelled.
        return calls == 2 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    auto r = runBound(QStringLiteral(R"(var S: string;
begin
  Print(InputBox('Caption', 'Prompt', 'default'));
  S := 'kept';
  Print(InputQuery('Caption', 'Prompt', S));
  Print(S);
  Print(InputQuery('Caption', 'Prompt', S));
  Print(S);
end.
)"));
    ASSERT_EQ(r->error, QString());
    // Dialog 1 is accepted and gives "typed 1". Dialog 2 is rejected, so it prints false and S is
    // still "kept". Dialog 3 is accepted, so it prints true and S becomes "typed 3".
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("typed 1"), TvpValue(false).toString(), QStringLiteral("kept"),
                                   TvpValue(true).toString(), QStringLiteral("typed 3")}));
}

// The open dialog is answered by the scripted file chooser and the colour dialog by the hook.
TEST(BindDialogs, CommonDialogs)
{
    tarmin::test::ScriptedFiles files;
    // The second answer is a null string, which stands for a cancelled chooser and makes the
    // second Execute false.
    files.answers = {QStringLiteral("/tmp/chosen.txt"), QString()};
    Hook hook([](QDialog &d) {
        if (auto *c = qobject_cast<QColorDialog *>(&d)) {
            c->setCurrentColor(QColor(0x11, 0x22, 0x33));
            return int(QDialog::Accepted);
        }
        // A file dialog that came here instead of going to the chooser would be rejected, and the
        // first Execute would then print false.
        return int(QDialog::Rejected);
    });
    auto r = runBound(QStringLiteral(R"(var O: TOpenDialog; C: TColorDialog;
begin
  O := TOpenDialog.Create(nil);
  O.Filter := 'Text files (*.txt)|*.txt|All files|*.*';
  Print(O.Execute);
  Print(O.FileName);
  Print(O.Files.Count);
  Print(O.Execute);
  Print(O.FileName);
  C := TColorDialog.Create(nil);
  Print(C.Execute);
  Print(C.Color);
  O.Free;
  C.Free;
end.
)"));
    ASSERT_EQ(r->error, QString());
    // The cancelled second Execute keeps the file name of the first. Script colours hold red in
    // the lowest byte, so red 0x11, green 0x22 and blue 0x33 read back as 0x332211.
    EXPECT_EQ(r->out, (QStringList{TvpValue(true).toString(), QStringLiteral("/tmp/chosen.txt"), QStringLiteral("1"),
                                   TvpValue(false).toString(), QStringLiteral("/tmp/chosen.txt"), TvpValue(true).toString(),
                                   QString::number(0x332211)}));
}

} // namespace

namespace {

// The hook accepts the font dialog with a chosen font and rejects the two printer dialogs, so both
// outcomes of Execute are covered.
TEST(BindDialogs, FontAndPrinterDialogs)
{
    QStringList seen;
    Hook hook([&seen](QDialog &d) {
        // Noting the class names shows which Qt dialog stands behind each script class, and in
        // what order they were opened.
        seen << QString::fromLatin1(d.metaObject()->className());
        if (auto *f = qobject_cast<QFontDialog *>(&d)) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPointSize(14);
            font.setBold(true);
            f->setCurrentFont(font);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    auto r = runBound(QStringLiteral(R"(var F: TFontDialog; P: TPrintDialog; S: TPrinterSetupDialog;
begin
  F := TFontDialog.Create(nil);
  Print(F.Execute);
  Print(F.Font.Name);
  Print(F.Font.Size);
  Print(F.Font.Style);
  Print(fsBold in F.Font.Style);
  Print(fsItalic in F.Font.Style);
  P := TPrintDialog.Create(nil);
  P.Options := [poPageNums];
  Print(P.Execute);
  S := TPrinterSetupDialog.Create(nil);
  Print(S.Execute);
  F.Free;
  P.Free;
  S.Free;
end.
)"));
    ASSERT_EQ(r->error, QString());
    const QString t = TvpValue(true).toString(), f = TvpValue(false).toString();
    // The style set prints as its bits: fsBold alone is bit 0, hence 1. The following true and
    // false answer the two "in" tests, and the last two are the rejected print and setup dialogs.
    EXPECT_EQ(r->out, (QStringList{t, QStringLiteral("DejaVu Sans"), QStringLiteral("14"), QStringLiteral("1"), t, f, f, f}));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("QFontDialog"), QStringLiteral("QPrintDialog"), QStringLiteral("QPageSetupDialog")}));
}

} // namespace
