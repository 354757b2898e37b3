// tarmin-report: developer commands over the report engine's libraries (XML layer, templates,
// text layout, pictures, preparation). Usage: tarmin-report <command> [arguments...]
#include <QGuiApplication>

#include "commandtable.inc"
#include "report/core/coreinit.h"
#include "report/views/viewsinit.h"

int main(int argc, char **argv)
{
    // Fonts and pictures need the GUI application; tests run it with the offscreen platform.
    QGuiApplication app(argc, argv);
    tarmin::report::InitReportCore();
    tarmin::report::InitReportViews();
    const int rc = runToolMain("tarmin-report", kToolCommands);
    tarmin::report::DoneReportViews();
    tarmin::report::DoneReportCore();
    return rc;
}
