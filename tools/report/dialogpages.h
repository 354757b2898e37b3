#pragma once
// A report's windows in the tool: its dialog pages, password and inheritance questions and
// progress shown as the program shows them where the command has a display, and the dialog
// pages named on the error stream where it has none (they pass with the template's values).
#include "report/model/reportui.h"

#include <QTextStream>

namespace tarmin::report {
class TqnvReport;
}

// The exit status of a command whose report dialog the user cancelled.
constexpr int kDialogCancelledStatus = 3;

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

// Writes a note for every dialog page that a preparation without windows passes over.
void noteUnshownDialogs(const tarmin::report::TqnvReport &Report, QTextStream &err);
