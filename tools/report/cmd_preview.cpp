// preview: a template prepared over user data sets in the preview window (in the window module).
#include "pagecache.h"
#include "windowmodule.h"

extern const char cmd_preview_help[]; // commandhelp.cpp

int cmd_preview(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return reportWindows("preview").preview(args, out, err);
}
