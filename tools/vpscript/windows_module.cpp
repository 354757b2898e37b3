// The module of dialogs, graphics and windows that vpscript loads the first time a script
// reaches for one of their names or for the window system: a script that never does runs
// without loading the window system's libraries. Everything else it uses comes from vpscript.
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "script/forms/vp_iformsrtti.h"
#include "script/vp_igraphicsrtti.h"

#include <QApplication>

using namespace tarmin::script;

namespace {

// Whether the application has a display to put dialogs on: vpscript starts on the offscreen
// platform where the environment names none, and a dialog there could never be answered.
bool onDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

// Brings the modules into the list after the class library, in the order of a program that
// links them; the application object takes the handle kept for it when the first script left
// the modules out (0: none was kept).
extern "C" __attribute__((visibility("default"))) void vpscriptAddWindowModules(int32_t applicationHandle)
{
    RTTIModuleClasses().push_back(&vp_igraphicsrtti::TFunctions::Make);
    vpRegisterFormsBindings();
    TvpApplication::instance()->takeHandle(applicationHandle);
}

// A script's messages and dialogs come up as the program's do; without a display a message
// that only informs goes to the error stream and a question is an error, never answered for
// the user. Both live as long as the process, like the application.
extern "C" __attribute__((visibility("default"))) void vpscriptMakeApplication(int *argc, char **argv)
{
    new QApplication(*argc, argv);
    if (onDisplay())
        tarmin::installDesktopMessages();
    else
        new tarmin::HeadlessMessages;
}
