// tarmin-report: developer commands over the report engine's libraries (XML layer, templates,
// text layout, pictures, preparation). Usage: tarmin-report <command> [arguments...]
#include <QApplication>

#include "app/report/configreport.h"
#include "commandtable.inc"
#include "common/heapreserve.h"
#include "display.h"
#include "report/base/environment.h"
#include "report/engine/engine.h"
#include "report/output/outputinit.h"
#include "report/ui/preview/preview.h"
#include "report/ui/print/printdialog.h"
#include "report/model/reportinit.h"

int main(int argc, char **argv)
{
    tarmin::reserveHeap(tarmin::kReportToolHeapReserve);
    // Fonts and pictures need the GUI application, the preview its widgets; tests run it with
    // the offscreen platform, and so does the tool itself where there is no display.
    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    // The tool's one report environment; the report object's init brings up the layers below
    // it (core, views) in order, and the environment takes everything down at the end.
    tarmin::report::ReportEnvironment env;
    tarmin::report::InitReportObject();
    // Report scripts name the engine, the prepared pages and the outline, as in the program.
    tarmin::report::InstallPreparer();
    // Reports print and export through the print job, which shows the print dialog; the
    // preview's Print button prints its pages the same way.
    tarmin::report::InstallPrinting();
    tarmin::report::InstallPrintDialog();
    tarmin::report::TqnvPreview::SetPrintHandler([](tarmin::report::TqnvPreview &Preview) {
        if (Preview.PreviewPages())
            tarmin::report::PrintFromPreview(&Preview, Preview.Report(), *Preview.PreviewPages(), Preview.PageNo());
    });
    return runToolMain("tarmin-report", kToolCommands);
}
