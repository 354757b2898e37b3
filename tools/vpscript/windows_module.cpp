// The module of dialogs, graphics and windows that vpscript loads the first time a script
// reaches for one of their names or for the window system: a script that never does runs
// without loading the window system's libraries. Everything else it uses comes from vpscript.
#include "script/forms/vp_iformsrtti.h"
#include "script/vp_igraphicsrtti.h"

#include <QApplication>

using namespace tarmin::script;

// Brings the modules into the list after the class library, in the order of a program that
// links them; the application object takes the handle kept for it when the first script left
// the modules out (0: none was kept).
extern "C" __attribute__((visibility("default"))) void vpscriptAddWindowModules(int32_t applicationHandle)
{
    RTTIModuleClasses().push_back(&vp_igraphicsrtti::TFunctions::Make);
    vpRegisterFormsBindings();
    TvpApplication::instance()->takeHandle(applicationHandle);
}

extern "C" __attribute__((visibility("default"))) void vpscriptMakeApplication(int *argc, char **argv)
{
    new QApplication(*argc, argv);
}
