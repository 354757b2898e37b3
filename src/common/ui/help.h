#pragma once
#include <QString>

#include <functional>

class QWidget;

namespace tarmin {

// F1: opens a help file beside the program at a help context with the system's help viewer,
// when both the file and a viewer exist; otherwise nothing happens.
void showHelp(const QString &fileName, int context);

// Makes F1 in `window` (and in the windows it owns) call showHelp(fileName, context).
void installHelpKey(QWidget *window, const QString &fileName, int context);

// Tests replace the viewer; an empty hook restores it. Returns the previous hook.
using HelpHook = std::function<void(const QString &fileName, int context)>;
HelpHook setHelpHook(HelpHook hook);

} // namespace tarmin
