#include "windowmodule.h"

#include "common/programmodule.h"
#include "common/standardoutput.h"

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

} // namespace

const ReportWindowModule &reportWindows(const char *neededBy)
{
    static tarmin::ProgramModule module(kWindowModuleFile);
    static const ReportWindowModule *table = nullptr;
    if (table)
        return *table;
    using Entry = const ReportWindowModule *(*)();
    const auto entry = reinterpret_cast<Entry>(module.symbol(kReportWindowModuleEntry));
    if (!entry)
        failToOpen(module, neededBy);
    table = entry();
    return *table;
}
