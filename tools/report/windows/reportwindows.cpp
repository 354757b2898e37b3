/*
 * Connects the report code to windows on screen, either at once or only when a question comes up.
 * The three classes work by lifetime: a constructor registers a callback or a ui with the report
 * code, and the destructor undoes that.
 */
#include "windows/reportwindows.h"

#include "common/ui/dialogs.h"
#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/reportrunner.h"
#include "report/ui/forms/dialogrunner.h"
#include "report/ui/forms/reportforms.h"

using namespace tarmin::report;

void installReportWindows()
{
    // The boxes of the report's errors go through the program's message service.
    tarmin::installDesktopMessages();
    // Dialog pages are shown by ShownDialogs, which notes a cancelled one.
    InstallReportQuestionForms();
}

ShownDialogs::ShownDialogs()
{
    CurrentReportRunner().RunDialog = [this](TqnvDialogPage &Page) {
        installReportWindows();
        const int result = RunDialogPage(Page);
        if (result == kModalCancel)
            cancelled_ = true;
        return result;
    };
}

ShownDialogs::~ShownDialogs() { UninstallDialogRunner(); }

WindowsWhenAsked::WindowsWhenAsked() { SetReportUi(this); }

WindowsWhenAsked::~WindowsWhenAsked()
{
    if (&CurrentReportUi() == this)
        SetReportUi(nullptr);
}

bool WindowsWhenAsked::AskPassword(QString &Entered)
{
    // This relies on the install replacing this object as the current ui; otherwise the call below
    // would come back here without end.
    installReportWindows();
    return CurrentReportUi().AskPassword(Entered);
}

int WindowsWhenAsked::AskInheritanceConflict()
{
    installReportWindows();
    return CurrentReportUi().AskInheritanceConflict();
}

PasswordWindow::PasswordWindow()
{
    // Installed before this object registers itself, so that this object is the ui left in place.
    installReportWindows();
    SetReportUi(this);
}

PasswordWindow::~PasswordWindow()
{
    if (&CurrentReportUi() == this)
        installReportWindows();
}

bool PasswordWindow::AskPassword(QString &Entered)
{
    const bool given = TqnvFormsReportUi::AskPassword(Entered);
    cancelled_ = !given;
    return given;
}
