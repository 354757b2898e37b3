#include "report/ui/forms/reportforms.h"

#include "common/ui/dialogs.h"
#include "report/base/resources.h"
#include "report/ui/forms/dialogforms.h"
#include "report/ui/forms/dialogrunner.h"
#include "script/forms/vp_iformsrtti.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

namespace tarmin::report {

TqnvFormsReportUi::~TqnvFormsReportUi() { delete FProgress.data(); }

void TqnvFormsReportUi::ShowErrors(const QString &Message) { ErrorMessageBox(Message); }

bool TqnvFormsReportUi::AskPassword(QString &Entered)
{
    TqnvPasswordForm form(QApplication::activeWindow());
    if (execDialog(form) != QDialog::Accepted)
        return false;
    Entered = form.PasswordE->text();
    return true;
}

int TqnvFormsReportUi::AskInheritanceConflict()
{
    TqnvInheritErrorForm form(QApplication::activeWindow());
    if (execDialog(form) != QDialog::Accepted)
        return 0;
    return form.DeleteRB->isChecked() ? 1 : 2;
}

void TqnvFormsReportUi::ProgressStart(const QString &Caption)
{
    if (!FProgress)
        FProgress = new TqnvProgress();
    FProgress->Execute(0, Caption, true, false);
}

void TqnvFormsReportUi::Progress(int Done)
{
    if (FProgress)
        FProgress->SetPosition(Done);
}

void TqnvFormsReportUi::ProgressStop()
{
    if (FProgress) {
        // deleteLater waits for the event loop, which a program busy after printing may not
        // reach for a while: the window must not stay on screen until then.
        FProgress->hide();
        FProgress->deleteLater();
    }
    FProgress = nullptr;
}

void TqnvFormsReportUi::ProgressMessage(const QString &Text)
{
    if (FProgress)
        FProgress->SetMessage(Text);
}

bool TqnvFormsReportUi::ProgressCancelled() { return FProgress && FProgress->Terminated(); }

void InstallReportQuestionForms()
{
    static TqnvFormsReportUi ui;
    SetReportUi(&ui);
}

void InstallReportForms()
{
    InstallReportQuestionForms();
    InstallDialogRunner();
    // The report's scripts put their own dialogs and forms before the user as well.
    script::vpRegisterFormsBindings();
}

} // namespace tarmin::report
