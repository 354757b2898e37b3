// tarmin-report: developer commands over the report engine's libraries (XML layer, templates,
// text layout, pictures, preparation). Usage: tarmin-report <command> [arguments...]
#include <QApplication>

#include "commandtable.inc"
#include "report/report/reportinit.h"

int main(int argc, char **argv)
{
    // Fonts and pictures need the GUI application, the preview its widgets; tests run it with
    // the offscreen platform.
    QApplication app(argc, argv);
    // The report object's init brings up the layers below it (core, views) in order.
    tarmin::report::InitReportObject();
    const int rc = runToolMain("tarmin-report", kToolCommands);
    tarmin::report::DoneReportObject();
    return rc;
}
