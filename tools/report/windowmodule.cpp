#include "windowmodule.h"

#include "common/applicationondemand.h"
#include "common/programmodule.h"
#include "common/standardoutput.h"
#include "script/forms/vp_guinames.h"
#include "script/vp_script.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kWindowModuleFile[] = "libtarmin_report_windows.so";
constexpr int kNoModuleStatus = 2;

[[noreturn]] void failToOpen(const tarmin::ProgramModule &module, const char *neededBy)
{
    FlushStandardOutput();
    if (module.fileExists())
        std::fprintf(stderr, "tarmin-report: %s needs the window module, which cannot be loaded from %s: %s\n", neededBy,
                     module.path().constData(), module.error().constData());
    else
        std::fprintf(stderr, "tarmin-report: %s needs the window module, not found at %s\n", neededBy, module.path().constData());
    std::exit(kNoModuleStatus);
}

tarmin::ProgramModule &windowModule()
{
    static tarmin::ProgramModule module(kWindowModuleFile);
    return module;
}

// Brings the dialog and window modules in after the report's own, at the end of the list. Their
// classes find the application they would have found at the start.
void addScriptWindows()
{
    tarmin::ensureApplication();
    const auto entry = reinterpret_cast<void (*)()>(windowModule().symbol(kScriptWindowsEntry));
    if (!entry)
        failToOpen(windowModule(), "a report script's dialogs and windows");
    entry();
}

} // namespace

const ReportWindowModule &reportWindows(const char *neededBy)
{
    static const ReportWindowModule *table = nullptr;
    if (table)
        return *table;
    using Entry = const ReportWindowModule *(*)();
    const auto entry = reinterpret_cast<Entry>(windowModule().symbol(kReportWindowModuleEntry));
    if (!entry)
        failToOpen(windowModule(), neededBy);
    table = entry();
    return *table;
}

void deferScriptWindows()
{
    using namespace tarmin::script;
    // Every module made at once comes before them: the interpreter's and the report's own.
    static const TvpDeferredModules tier{RTTIModuleClasses().size(), kWindowModuleNames, std::size(kWindowModuleNames),
                                         &addScriptWindows, nullptr};
    vpDeferRTTIModules(&tier);
}
