// config-report: the configuration report of a block model (in the window module, with the
// configurator's own code).
#include "pagecache.h"
#include "windowmodule.h"

extern const char cmd_config_report_help[]; // commandhelp.cpp

int cmd_config_report(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return reportWindows("config-report").configReport(args, out, err);
}
