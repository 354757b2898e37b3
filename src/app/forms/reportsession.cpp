#include "app/forms/reportsession.h"

#include "report/ui/forms/reportforms.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/output/outputinit.h"
#include "report/output/printers/machineprinters.h"
#include "report/engine/engine.h"
#include "report/ui/preview/previewform.h"
#include "report/ui/print/printdialog.h"
#include "report/model/reportinit.h"

namespace tarmin {

ReportEngineSession::ReportEngineSession()
{
    report::InitReportObject();
    report::initPictureFormats();
    report::InstallReportForms();
    report::InstallPreparer();
    report::InstallPreview();
    report::InstallMachinePrinters();
    report::InstallPrinting();
    report::InstallPrintDialog();
}

} // namespace tarmin
