// print: a prepared report printed through the print job (in the window module, with the printers).
#include "windowmodule.h"

extern const char cmd_print_help[] =
    "QP3 --pdf OUT|--printer QUEUE [--pages RANGE] [--copies N] [--no-collate] [--odd|--even] [--order-reverse] "
    "[--mode default|split|join|scale] [--sheet PAPER] [--splice MM] [--duplex default|vertical|horizontal|simplex] "
    "[--dialog]: print a prepared report to a PDF file, or to a print queue of the machine (its pages' trays, "
    "paper, duplex and copies reach the queue's job), as the print dialog's choices say (PAPER is a paper number, "
    "9 for A4; --dialog shows the dialog to choose them)";

int cmd_print(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return reportWindows("print").print(args, out, err);
}
