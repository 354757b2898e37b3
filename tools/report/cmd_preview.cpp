// preview: a template prepared over user data sets in the preview window (in the window module).
#include "pagecache.h"
#include "windowmodule.h"

extern const char cmd_preview_help[] = "TEMPLATE --data JSON " PAGE_CACHE_OPTIONS_HELP
                                       ": prepare a report over user data sets filled from a JSON object of named row lists "
                                       "and show it in the preview window";

int cmd_preview(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return reportWindows("preview").preview(args, out, err);
}
