// The commands module's start: the application each command needs, the report environment, and
// the command itself (commandsmodule.h).
#include <QGuiApplication>

#include "commandsmodule.h"
#include "commandtable.inc"
#include "common/displayenv.h"
#include "display.h"
#include "picturetool.h"
#include "report/base/environment.h"
#include "report/engine/engine.h"
#include "report/output/outputinit.h"
#include "report/model/reportinit.h"
#include "report/pictures/formats/pictureformats.h"
#include "script/vp_igraphicsrtti.h"
#include "script/vp_isysrtti.h"
#include "windowmodule.h"

#include <cstring>
#include <optional>

namespace {

// What a command needs of the application object. Making the one with widgets costs a command
// that never shows a window the widget layer's start, and a raster picture needs no application
// object at all: neither fonts nor events nor the locale's files.
enum class Application { None, Gui, Widgets };

bool argumentGiven(int argc, char **argv, const char *wanted)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

// Windows open for the preview and the print dialog, and for a preparation that may ask its
// dialog pages or the password where there is a display to answer them on. A raster picture
// is read without fonts or the report's set-up, which cost more than decoding a small one.
Application applicationFor(int argc, char **argv)
{
    const char *command = argv[1];
    if (std::strcmp(command, "picture") == 0)
        return pictureNeedsGui(toolArguments(argc, argv).mid(1)) ? Application::Gui : Application::None;
    if (std::strcmp(command, "preview") == 0)
        return Application::Widgets;
    if (std::strcmp(command, "print") == 0)
        return argumentGiven(argc, argv, "--dialog") ? Application::Widgets : Application::Gui;
    if (std::strcmp(command, "prepare") == 0)
        return windowsCanShow(argc, argv) || testAnswersGiven() ? Application::Widgets : Application::Gui;
    if (std::strcmp(command, "config-report") == 0)
        return windowsCanShow(argc, argv) ? Application::Widgets : Application::Gui;
    return Application::Gui;
}

// The application with widgets comes from the window module, which the command needs anyway.
QCoreApplication *makeApplication(Application kind, int &argc, char **argv)
{
    switch (kind) {
    case Application::None:
        return nullptr;
    case Application::Gui:
        return new QGuiApplication(argc, argv);
    case Application::Widgets:
        break;
    }
    return reportWindows(argv[1]).makeApplication(argc, argv);
}

} // namespace

extern "C" Q_DECL_EXPORT int tarminReportCommandsMain(int argc, char **argv, const char *helpFooter)
{
    // The interpreter the program carries knows no graphics; report scripts name them.
    tarmin::script::RTTIModuleClasses().push_back(&tarmin::script::vp_igraphicsrtti::TFunctions::Make);
    // Fonts and pictures need the GUI application, the preview its widgets; tests run it with
    // the offscreen platform, and so does the tool itself where there is no display.
    chooseOffscreenWithoutDisplay();
    // The picture formats that the check of a picture's kind registers serve a raster picture's
    // command as well: registered and taken down a second time they cost it a fifth of its own work.
    std::optional<tarmin::report::PictureFormatsScope> pictureFormats;
    if (std::strcmp(argv[1], "picture") == 0)
        pictureFormats.emplace();
    const Application kind = applicationFor(argc, argv);
    if (kind == Application::None)
        return runToolMain("tarmin-report", kToolCommands, toolArguments(argc, argv), helpFooter);
    // A vector picture registers them again once its application is there.
    pictureFormats.reset();
    // The tool's error output stays free of the window system's warning about its runtime folder.
    tarmin::choosePrivateRuntimeFolder();
    // The application lives to the end of the process: the window system's font database, torn
    // down, loads the font configuration only to free it when the command never drew text, which
    // cost a command that reads a template twice its floor.
    static QCoreApplication *const application = makeApplication(kind, argc, argv);
    Q_UNUSED(application);
    // The tool's one report environment; the report object's init brings up the layers below
    // it (core, views) in order, and the environment takes everything down at the end.
    tarmin::report::ReportEnvironment env;
    tarmin::report::InitReportObject();
    deferScriptWindows();
    // Report scripts name the engine, the prepared pages and the outline, as in the program.
    tarmin::report::InstallPreparer();
    // Reports print and export through the print job.
    tarmin::report::InstallPrinting();
    if (kind == Application::Widgets)
        reportWindows("the print dialog").installPrintWindows();
    return runToolMain("tarmin-report", kToolCommands, QCoreApplication::arguments().mid(1), helpFooter);
}
