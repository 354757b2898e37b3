// config-report: the configuration report of a block model (in the window module, with the
// configurator's own code).
#include "pagecache.h"
#include "windowmodule.h"

extern const char cmd_config_report_help[] =
    "--model JSON|--export XML --pdf OUT [--dump OUT] [--model-out JSON] " PAGE_CACHE_OPTIONS_HELP
    ": the configuration report of a block model (JSON, or a design-system export read by the program's importer) as a "
    "PDF, prepared as the program's report window prepares it; --dump writes the dump of its pages, --model-out the "
    "model as JSON";

int cmd_config_report(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return reportWindows("config-report").configReport(args, out, err);
}
