#pragma once
#include <QString>

namespace tarmin {

// The window system's environment, settled before the application object is made: the
// program and the tools share these rules so that they start alike.

// Without XDG_RUNTIME_DIR the window system warns on every start and falls back to a folder
// of its own; a private folder of the user's in the temporary folder is named instead.
void choosePrivateRuntimeFolder();
// True when the environment lets the window system start: it names a display (DISPLAY,
// WAYLAND_DISPLAY) or a platform that needs none (QT_QPA_PLATFORM other than xcb or wayland).
bool windowSystemAvailable();
// What a program that needs a display says without one: what needs it, and how to run it
// under a virtual X server (command: the command line to show after "xvfb-run -a").
QString noDisplayMessage(const QString &what, const QString &command = QString());

} // namespace tarmin
