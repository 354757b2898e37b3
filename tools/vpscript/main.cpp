// vpscript: developer tool around the script interpreter. `vpscript COMMAND ARGS...`; the
// commands are the cmd_*.cpp files of this folder.
#include "common/classinfo.h"
#include "common/displayenv.h"
#include "common/exception.h"
#include "common/heapreserve.h"
#include "common/programmodule.h"
#include "common/standardoutput.h"
#include "script/forms/vp_guinames.h"
#include "script/vp_grammar.h"
#include "script/vp_host.h"
#include "script/vp_librarynames.h"
#include "script/vp_script.h"

#include <QStringList>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define VPSCRIPT_COMMAND(name)                        \
    int vpscript_##name(const QStringList &args); \
    extern const char vpscript_##name##_usage[];
#include "vpscript_commands.inc"
#undef VPSCRIPT_COMMAND

namespace {

// The application is made the first time a script reaches for windows, dialogs, fonts or
// pictures: making it costs a fifth of the run of a small script that never does. It takes the
// process's arguments as they came, and lives to the end of the process.
int gArgc = 0;
char **gArgv = nullptr;

// The dialogs, graphics and windows live in a module beside the program, loaded the first time
// a script names one of theirs or needs the window system: linking them (and with them the
// window system's libraries) took half the start of a script that never does.
constexpr char kWindowModule[] = "libvpscript_windows.so";
// Every script gets the built-in names at once; the ini files and the class library come when a
// script names one of theirs (registering them took a quarter of the start of a small script),
// the graphics after them and the dialogs and windows last, all three from the module.
constexpr size_t kLibraryModules = 1;
constexpr size_t kGraphicsModules = 3;
constexpr size_t kWindowModules = 4;
int32_t gApplicationHandle = 0;

tarmin::ProgramModule &windowModule()
{
    static tarmin::ProgramModule module(kWindowModule);
    return module;
}

[[noreturn]] void failToLoad()
{
    FlushStandardOutput();
    std::fprintf(stderr, "vpscript: cannot load %s: %s\n", windowModule().path().constData(), windowModule().error().constData());
    std::exit(2);
}

void *windowSymbol(const char *name)
{
    void *symbol = windowModule().symbol(name);
    if (!symbol)
        failToLoad();
    return symbol;
}

// The window system's settings are made with its module rather than at the start: the runtime
// folder and the C library's locale serve only the window system and the messages of the
// loader, and reading the locale's files and checking the folder took a tenth of the start of
// a script that never opens a window. Nothing headless reads the C library's locale: numbers
// are written and read by the program's own code.
void settleWindowSystem()
{
    // The tool's error output stays free of the window system's warning about its runtime folder.
    tarmin::choosePrivateRuntimeFolder();
    // As the application would set it; set before the module, whose loader's errors it words.
    std::setlocale(LC_ALL, "");
}

void loadWindowModules()
{
    if (windowModule().isLoaded())
        return;
    settleWindowSystem();
    if (!windowModule().load())
        failToLoad();
    reinterpret_cast<void (*)(int32_t)>(windowSymbol("vpscriptAddWindowModules"))(gApplicationHandle);
}

// The application object has its handle from the first script on, as when the modules were linked.
void keepApplicationHandle()
{
    if (!gApplicationHandle && !windowModule().isLoaded())
        gApplicationHandle = tarmin::reserveHandle();
}

const tarmin::script::TvpDeferredModules kDeferredTiers[] = {
    {kLibraryModules, tarmin::script::kLibraryModuleNames, std::size(tarmin::script::kLibraryModuleNames), nullptr, nullptr},
    {kGraphicsModules, tarmin::script::kGraphicsModuleNames, std::size(tarmin::script::kGraphicsModuleNames), &loadWindowModules,
     nullptr},
    // Made with the graphics, which load the module.
    {kWindowModules, tarmin::script::kWindowModuleNames, std::size(tarmin::script::kWindowModuleNames), nullptr, &keepApplicationHandle},
};

void makeApplication()
{
    loadWindowModules();
    reinterpret_cast<void (*)(int *, char **)>(windowSymbol("vpscriptMakeApplication"))(&gArgc, gArgv);
}

QStringList arguments(int argc, char **argv)
{
    QStringList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// Room for the compiled form of a script of some ten thousand lines without a heap fault per page.
constexpr std::size_t kHeapReserve = 64 << 20;
// What the interpreter and its class library take before a small script runs (about 0.7 MiB),
// mapped at the start in one go.
constexpr std::size_t kHeapPrefault = 1 << 20;

struct Command {
    const char *name;
    int (*run)(const QStringList &args);
    const char *usage;
};

const Command commands[] = {
#define VPSCRIPT_COMMAND(name) {#name, vpscript_##name, vpscript_##name##_usage},
#include "vpscript_commands.inc"
#undef VPSCRIPT_COMMAND
};

int usage()
{
    std::fputs("usage: vpscript COMMAND ARGS...\n", stderr);
    for (const Command &c : commands)
        std::fprintf(stderr, "  vpscript %s %s\n", c.name, c.usage);
    return 2;
}

int runCommand(QStringList args)
{
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const Command &c : commands) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            return c.run(args);
        } catch (const tarmin::Exception &e) {
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            return 2;
        }
    }
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    tarmin::reserveHeap(kHeapReserve, kHeapPrefault);
    // Scripts may open windows; without a display they are drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    gArgc = argc;
    gArgv = argv;
    tarmin::script::vpSetGuiHook(&makeApplication);
    tarmin::script::vpRegisterBuiltinLanguages();
    tarmin::script::vpDeferRTTIModules(kDeferredTiers, std::size(kDeferredTiers));
    // The application, once made, is left to the end of the process: tearing it down would load
    // the font configuration only to free it again, two fifths of a short run.
    const int code = EndStandardOutput("vpscript", runCommand(arguments(argc, argv)));
    std::fflush(stderr);
    std::exit(code);
}
