#pragma once
#include <QTextStream>

// The tool does its file work without a display (Qt's offscreen platform, chosen at start when
// the environment names no display); the commands that open windows ask first.
void chooseOffscreenWithoutDisplay();
// False, with a message on err, when the tool runs without a display.
bool displayAvailableFor(const char *what, QTextStream &err);
// Whether windows could be shown and answered, judged before the application exists: a
// display, and a platform other than the offscreen ones.
bool windowsCanShow(int argc, char **argv);
// Whether this command's windows can be shown and answered now: its application has widgets,
// on a display, not the offscreen platform.
bool displayAvailable();
