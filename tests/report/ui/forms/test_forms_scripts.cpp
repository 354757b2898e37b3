// A report's script in the program: with the report's windows installed as the program installs
// them, the script names the dialog functions, controls and forms, and the windows they open
// come up and are answered by the user, whose answers reach the prepared pages.
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "forms_support.h"
#include "report/engine/engine.h"
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/ui/forms/dialogrunner.h"
#include "report/ui/forms/reportforms.h"

#include <QBuffer>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// Each window's answer goes into a memo's text, which is how the test can read it from the printed
// page. OnClose takes the handler's name as a string. Closed is filled by FormClose while the form
// closes, so it is already set when ShowModal returns and the text is put together.
const char kScript[] = R"(var
  F: TForm;
  B: TButton;
  Closed: string;
procedure FormClose(Sender: TObject; var Action: TCloseAction);
begin
  Closed := 'closed';
end;
begin
  Answer.Text := IntToStr(MessageDlg('Print the totals?', mtConfirmation, [mbYes, mbNo], 0));
  Feeder.Text := InputBox('Feeder', 'Name of the feeder:', 'F1');
  F := TForm.Create(nil);
  F.Caption := 'Totals';
  F.OnClose := 'FormClose';
  B := TButton.Create(F);
  B.Parent := F;
  B.Caption := 'OK';
  B.ModalResult := mrOk;
  Modal.Text := IntToStr(F.ShowModal) + ' ' + Closed;
  F.Free;
end.)";

QString reportXml()
{
    QString script = QString::fromUtf8(kScript);
    // The ampersand must go first: done later, it would turn an already made "&lt;" into
    // "&amp;lt;". Line breaks become character references because an XML parser reads raw ones
    // inside an attribute as spaces, which would put the script on one line.
    script.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;")).replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('\n'), QStringLiteral("&#13;&#10;"));
    // The starting texts "not asked" and "not shown" would stay on the page if the script never
    // reached the matching window.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript" ScriptText.Text="%1">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvReportTitle Name="Title" Height="60">
      <TqnvMemoView Name="Answer" Width="300" Height="20" Text="not asked"/>
      <TqnvMemoView Name="Feeder" Top="20" Width="300" Height="20" Text="not asked"/>
      <TqnvMemoView Name="Modal" Top="40" Width="300" Height="20" Text="not shown"/>
    </TqnvReportTitle>
  </TqnvReportPage>
</TqnvReport>)")
        .arg(script);
}

// The texts of the memos on the prepared pages, by name.
QMap<QString, QString> memoTexts(TqnvPreviewPages &pages)
{
    QString text;
    QTextStream out(&text);
    DumpPreparedPages(pages, out);
    out.flush();
    QMap<QString, QString> memos;
    // The name is the field after the second space and the text is what stands between the first
    // two quotes, so a quote inside a memo's text would cut it short. For a repeated name the last
    // line wins.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("TqnvMemoView")))
            memos.insert(line.section(QLatin1Char(' '), 2, 2), line.section(QLatin1Char('"'), 1, 1));
    return memos;
}

} // namespace

TEST(ReportScriptWindows, TheScriptsDialogsAndFormsComeUpAndTheirAnswersArePrinted)
{
    InitReportObject();
    InstallPreparer();
    InstallReportForms();
    MessageService *previousMessages = setMessageService(nullptr);
    installDesktopMessages();

    // The user answers each window as it comes: No to the question, a name in the input box,
    // OK on the form.
    QStringList seen;
    // The script's windows block PrepareReport, but their own event loops still deliver this
    // timer, so the answers come from inside that call.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        // A window may still be up at the next tick, so one whose title was answered last is left
        // alone. Two windows in a row therefore need different titles, or the second would wait
        // forever.
        if (!w || (!seen.isEmpty() && seen.last() == w->windowTitle()))
            return;
        seen << w->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            box->button(QMessageBox::No)->click();
        } else if (auto *input = qobject_cast<QInputDialog *>(w)) {
            input->setTextValue(QStringLiteral("Ввод 7"));
            input->accept();
        } else {
            for (QPushButton *b : w->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("OK"))
                    b->click();
        }
    });
    user.start(10);

    TqnvReport report;
    // The buffer reads this array in place, so the array has to outlive the loading.
    QByteArray bytes = reportXml().toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    report.LoadFromStream(buffer);
    ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
    EXPECT_TRUE(report.PrepareReport()) << report.Errors().join("\n").toStdString();
    user.stop();

    // The titles stand in the order of the script's calls, once for each window.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Confirm"), QStringLiteral("Feeder"), QStringLiteral("Totals")}));
    const QMap<QString, QString> memos = memoTexts(*report.PreviewPages());
    // No comes back as 7, and the form's OK as 1 followed by the word its close handler stored.
    EXPECT_EQ(memos.value(QStringLiteral("Answer")), QStringLiteral("7"));
    EXPECT_EQ(memos.value(QStringLiteral("Feeder")), QStringLiteral("Ввод 7"));
    EXPECT_EQ(memos.value(QStringLiteral("Modal")), QStringLiteral("1 closed"));

    // The message service saved at the start goes back, so tests run later in the same process
    // find it as it was.
    setMessageService(previousMessages);
    UninstallDialogRunner();
    SetReportUi(nullptr);
    UninstallPreparer();
}
