#include "display.h"

#include <QtGlobal>

#include <cstring>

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

bool windowsCanShow(int argc, char **argv)
{
    // The application takes a platform named on the command line over the environment's.
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0)
            platform = argv[i + 1];
    // Windows on the offscreen platform (which tests choose) could never be answered.
    return !headless && !platform.startsWith("offscreen") && !platform.startsWith("minimal");
}

bool displayAvailableFor(const char *what, QTextStream &err)
{
    if (!headless)
        return true;
    err << what << " needs a display (DISPLAY or WAYLAND_DISPLAY); run it under one, e.g. xvfb-run -a\n";
    return false;
}
