#include "app/forms/reportsession.h"

#include "report/forms/reportforms.h"
#include "report/graphics/pictures/pictureformats.h"
#include "report/output/outputinit.h"
#include "report/prepare/engine.h"
#include "report/preview/previewform.h"
#include "report/printui/printdialog.h"
#include "report/report/reportinit.h"

namespace tarmin {

ReportEngineSession::ReportEngineSession()
{
    report::InitReportObject();
    report::initPictureFormats();
    report::InstallReportForms();
    report::InstallPreparer();
    report::InstallPreview();
    report::InstallPrinting();
    report::InstallPrintDialog();
}

ReportEngineSession::~ReportEngineSession()
{
    report::UninstallPrinting();
    report::UninstallPreview();
    report::UninstallPreparer();
    report::donePictureFormats();
    report::DoneReportObject();
}

} // namespace tarmin
