#pragma once
// A report's windows in the tool: its dialog pages, password and inheritance questions and
// progress shown as the program shows them where the command has a display.
#include "dialogpages.h"
#include "report/model/reportui.h"
#include "report/ui/forms/reportforms.h"

// The report's own windows (password, inheritance conflict, progress, error boxes; dialog
// pages through ShownDialogs), for a command that shows windows. Only such commands call it,
// when they need them: the window system is not every command's to start.
void installReportWindows();

// Shows the dialog pages as windows while it lives (the report's windows come up with the
// first one) and remembers whether one was cancelled.
class ShownDialogs {
public:
    ShownDialogs();
    ~ShownDialogs();
    ShownDialogs(const ShownDialogs &) = delete;
    ShownDialogs &operator=(const ShownDialogs &) = delete;
    bool Cancelled() const { return cancelled_; }

private:
    bool cancelled_ = false;
};

// For a command with a display that shows windows only when the report asks: the password or
// the inheritance question brings the report's windows up, a template that asks nothing
// starts none. Until then errors stay the command's to print and no progress is shown.
class WindowsWhenAsked final : public tarmin::report::ReportUi {
public:
    WindowsWhenAsked();
    ~WindowsWhenAsked() override;
    WindowsWhenAsked(const WindowsWhenAsked &) = delete;
    WindowsWhenAsked &operator=(const WindowsWhenAsked &) = delete;

    void ShowErrors(const QString &) override {}
    bool AskPassword(QString &Entered) override;
    int AskInheritanceConflict() override;
    void ProgressStart(const QString &) override {}
    void Progress(int) override {}
    void ProgressStop() override {}
};

// The report's windows while a template loads, noting whether the user cancelled its password
// window: the report lists that as it lists a wrong password ("Invalid password"), and the
// command says which it was. The report's windows stay when it goes.
class PasswordWindow final : public tarmin::report::TqnvFormsReportUi {
public:
    PasswordWindow();
    ~PasswordWindow() override;
    PasswordWindow(const PasswordWindow &) = delete;
    PasswordWindow &operator=(const PasswordWindow &) = delete;

    bool AskPassword(QString &Entered) override;
    bool Cancelled() const { return cancelled_; }

private:
    bool cancelled_ = false;
};
