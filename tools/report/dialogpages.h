#pragma once
// A report's dialog pages in the tool: shown as windows where the command has a display, and
// named on the error stream where it has none (they pass with the template's values).
#include <QTextStream>

namespace tarmin::report {
class TqnvReport;
}

// The exit status of a command whose report dialog the user cancelled.
constexpr int kDialogCancelledStatus = 3;

// Shows the dialog pages as windows while it lives and remembers whether one was cancelled.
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

// Writes a note for every dialog page that a preparation without windows passes over.
void noteUnshownDialogs(const tarmin::report::TqnvReport &Report, QTextStream &err);
