#pragma once
// A report's dialog pages in the tool where the command has no display: named on the error
// stream (they pass with the template's values). With a display the window module shows them
// (windows/reportwindows.h).
#include <QTextStream>

namespace tarmin::report {
class TqnvReport;
}

// The exit status of a command whose report dialog the user cancelled.
constexpr int kDialogCancelledStatus = 3;

// Writes a note for every dialog page that a preparation without windows passes over.
void noteUnshownDialogs(const tarmin::report::TqnvReport &Report, QTextStream &err);
