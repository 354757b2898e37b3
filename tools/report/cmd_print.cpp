// print: a prepared report printed through the print job (in the window module, with the printers).
#include "windowmodule.h"

extern const char cmd_print_help[]; // commandhelp.cpp

int cmd_print(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return reportWindows("print").print(args, out, err);
}
