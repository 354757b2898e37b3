#include "display.h"

#include <QtGlobal>

namespace {
bool headless = false;
}

void chooseOffscreenWithoutDisplay()
{
    // An explicit platform (tests choose offscreen) is the caller's to keep.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        headless = true;
    }
}

bool displayAvailableFor(const char *what, QTextStream &err)
{
    if (!headless)
        return true;
    err << what << " needs a display (DISPLAY or WAYLAND_DISPLAY); run it under one, e.g. xvfb-run -a\n";
    return false;
}
