// The commands module's start: the application each command needs, the report environment, and
// the command itself (commandsmodule.h).
#include <QGuiApplication>

#include "commandsmodule.h"
#include "commandtable.inc"
#include "common/applicationondemand.h"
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
// object at all: neither fonts nor events nor the locale's files. Working out expressions needs
// the GUI application only once one of them measures text, draws, or prepares: it is made then.
enum class Application { None, Gui, GuiOnDemand, Widgets };

bool argumentGiven(int argc, char **argv, const char *wanted)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

// The application takes the window system's options (-platform, -reverse, ...) out of the
// arguments before the command sees them; made later, it would take them out too late. Only a
// command line that has none of them, nothing starting with a dash but the row count's option,
// may wait for the application.
bool onlyPlainArguments(int argc, char **argv, const char *ownOption)
{
    for (int i = 2; i < argc; ++i)
        if (argv[i][0] == '-' && std::strcmp(argv[i], ownOption) != 0)
            return false;
    return true;
}

// The resolution of a screen the application has yet to make is known ahead only for the plain
// offscreen platform: 96 dots per inch, unless the environment sets another or scales it.
bool plainOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return false;
    for (const char *setting : {"QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_USE_PHYSICAL_DPI"})
        if (!qEnvironmentVariableIsEmpty(setting))
            return false;
    return true;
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
    if (std::strcmp(command, "calc") == 0)
        return onlyPlainArguments(argc, argv, "--rows") && plainOffscreenScreen() ? Application::GuiOnDemand : Application::Gui;
    return Application::Gui;
}

// The application with widgets comes from the window module, which the command needs anyway.
QCoreApplication *makeApplication(Application kind, int &argc, char **argv)
{
    switch (kind) {
    case Application::None:
        return nullptr;
    case Application::Gui:
    case Application::GuiOnDemand:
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
    static int applicationArgc = argc;
    const auto makeOnce = [kind, argv] {
        static QCoreApplication *const application = makeApplication(kind, applicationArgc, argv);
        Q_UNUSED(application);
    };
    if (kind == Application::GuiOnDemand) {
        // Without a screen Qt gives the images, fonts and recordings made meanwhile 100 dots per
        // inch, where the application's screen gives them 96: told its resolution ahead, a bitmap
        // that a script makes before it draws text gets what it would have got after.
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
        tarmin::setApplicationMaker([makeOnce] {
            QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
            makeOnce();
        });
    } else {
        makeOnce();
    }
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
    // Without the application yet the arguments are the plain ones it would have left as they are.
    const QStringList arguments = kind == Application::GuiOnDemand ? toolArguments(argc, argv) : QCoreApplication::arguments().mid(1);
    return runToolMain("tarmin-report", kToolCommands, arguments, helpFooter);
}
