// tarmin-report: developer commands over the report engine's libraries (XML layer, templates,
// text layout, pictures, preparation). Usage: tarmin-report <command> [arguments...]
#include "commandsmodule.h"
#include "common/heapreserve.h"
#include "common/programmodule.h"
#include "programcommands.inc"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kCommandsModuleFile[] = "libtarmin_report_commands.so";
constexpr char kPicturesModuleFile[] = "libtarmin_report_picture_commands.so";
// `picture info|decode FILE`, the only form that may read a raster picture without the painter.
constexpr int kRasterPictureArgc = 4;
constexpr int kNoModuleStatus = 2;

const char kHelpFooter[] = "How to write a report template (its elements, units, formats, expressions, scripts and the JSON that "
                           "prepare takes): docs/templates.md in the source tree.";

// The row of the command argv[1] names; null for none (the usage text then says so).
const ToolCommand *namedCommand(int argc, char **argv)
{
    if (argc < 2)
        return nullptr;
    for (const ToolCommand *c = kProgramCommands; c->name; ++c)
        if (std::strcmp(c->name, argv[1]) == 0)
            return c;
    return nullptr;
}

// Opens the commands module and runs the command there. When the module cannot be opened the
// process ends with status 2 and a message that names what needed it and where it was looked for.
int runInCommandsModule(int argc, char **argv)
{
    // Shared: the window module, opened later by some commands, takes the engine from it.
    tarmin::ProgramModule module(kCommandsModuleFile, tarmin::ProgramModule::Symbols::Shared);
    const auto start = reinterpret_cast<ReportCommandsMain>(module.symbol(kReportCommandsEntry));
    if (!start) {
        if (module.fileExists())
            std::fprintf(stderr, "tarmin-report: %s needs the commands module, which cannot be loaded from %s: %s\n", argv[1],
                         module.path().constData(), module.error().constData());
        else
            std::fprintf(stderr, "tarmin-report: %s needs the commands module, not found at %s\n", argv[1], module.path().constData());
        return kNoModuleStatus;
    }
    return start(argc, argv, kHelpFooter);
}

// A raster picture is read by the pictures module; one that draws text or vectors by the
// commands module, which reads every picture and so serves as well where the pictures module
// cannot be opened.
int runPictureCommand(int argc, char **argv)
{
    if (argc == kRasterPictureArgc) {
        tarmin::ProgramModule module(kPicturesModuleFile);
        if (const auto start = reinterpret_cast<PictureCommandsMain>(module.symbol(kPictureCommandsEntry))) {
            const int status = start(argc, argv, kHelpFooter);
            if (status != kPictureNeedsCommandsModule)
                return status;
        }
    }
    return runInCommandsModule(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    const ToolCommand *command = namedCommand(argc, argv);
    // A command may build something large; the usage text has no use for the heap's reserve.
    if (command)
        tarmin::reserveHeap(tarmin::kReportToolHeapReserve);
    // A command the program does not run itself is the commands module's (its row has no entry).
    if (command && !command->run)
        return std::strcmp(command->name, "picture") == 0 ? runPictureCommand(argc, argv) : runInCommandsModule(argc, argv);
    // The usage text and the commands the program runs itself read files and write text only:
    // the application object would cost them a tenth of their start (the locale's files, its
    // own set-up) for nothing they use.
    return runToolMain("tarmin-report", kProgramCommands, toolArguments(argc, argv), kHelpFooter);
}
