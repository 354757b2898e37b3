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
    explicit Hook(DialogHook h) : previous(setDialogHook(std::move(h))) {}
    ~Hook() { setDialogHook(previous); }
    DialogHook previous;
};

TEST(BindDialogs, MessageDlgAnswersAsModalResults)
{
    tarmin::test::RecordingMessages messages;
    messages.answers = {MsgResult::No, MsgResult::Cancel};
    Hook hook([](QDialog &d) {
        auto *box = qobject_cast<QMessageBox *>(&d);
        if (box)
            box->button(QMessageBox::Retry)->click();
        return 0;
    });
    auto r = runBound(QStringLiteral(R"(begin
  Print(MessageDlg('Proceed?', mtConfirmation, [mbYes, mbNo], 0));
  Print(MessageDlg('Save?', mtWarning, mbOK + mbCancel, 0));
  Print(MessageDlg('Disk', mtError, [mbAbort, mbRetry, mbIgnore], 0));
end.
)"));
    ASSERT_EQ(r->error, QString());
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("4")}));
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Proceed?"));
    EXPECT_EQ(messages.shown[1].buttons, MsgButtons::OkCancel);
}

TEST(BindDialogs, InputBoxAndInputQuery)
{
    int calls = 0;
    Hook hook([&calls](QDialog &d) {
        auto *input = qobject_cast<QInputDialog *>(&d);
        if (!input)
            return 0;
        ++calls;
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
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("typed 1"), TvpValue(false).toString(), QStringLiteral("kept"),
                                   TvpValue(true).toString(), QStringLiteral("typed 3")}));
}

TEST(BindDialogs, CommonDialogs)
{
    tarmin::test::ScriptedFiles files;
    files.answers = {QStringLiteral("/tmp/chosen.txt"), QString()};
    Hook hook([](QDialog &d) {
        if (auto *c = qobject_cast<QColorDialog *>(&d)) {
            c->setCurrentColor(QColor(0x11, 0x22, 0x33));
            return int(QDialog::Accepted);
        }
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
    EXPECT_EQ(r->out, (QStringList{TvpValue(true).toString(), QStringLiteral("/tmp/chosen.txt"), QStringLiteral("1"),
                                   TvpValue(false).toString(), QStringLiteral("/tmp/chosen.txt"), TvpValue(true).toString(),
                                   QString::number(0x332211)}));
}

} // namespace

namespace {

TEST(BindDialogs, FontAndPrinterDialogs)
{
    QStringList seen;
    Hook hook([&seen](QDialog &d) {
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
    EXPECT_EQ(r->out, (QStringList{t, QStringLiteral("DejaVu Sans"), QStringLiteral("14"), QStringLiteral("1"), t, f, f, f}));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("QFontDialog"), QStringLiteral("QPrintDialog"), QStringLiteral("QPageSetupDialog")}));
}

} // namespace
