// The window module of tarmin-report: what the program opens the first time a command shows a
// window, prints or builds the configuration report (windowmodule.h).
#include "windowmodule.h"
#include "windows/reportwindows.h"

#include "common/ui/dialogs.h"
#include "report/output/printers/machineprinters.h"
#include "script/forms/vp_iformsrtti.h"
#include "report/ui/preview/preview.h"
#include "report/ui/print/printdialog.h"

#include <QApplication>

using namespace tarmin::report;

int runPreview(const QStringList &args, QTextStream &out, QTextStream &err);
int runPrint(const QStringList &args, QTextStream &out, QTextStream &err);
int runConfigReport(const QStringList &args, QTextStream &out, QTextStream &err);

namespace {

QCoreApplication *makeApplication(int &argc, char **argv) { return new QApplication(argc, argv); }

void installPrintWindows()
{
    InstallPrintDialog();
    TqnvPreview::SetPrintHandler([](TqnvPreview &Preview) {
        if (Preview.PreviewPages())
            PrintFromPreview(&Preview, Preview.Report(), *Preview.PreviewPages(), Preview.PageNo());
    });
}

// The dialog pages in windows, and the password or the inheritance question when the report
// asks; the messages its script shows come up as boxes from the start.
class ShownQuestions final : public ReportQuestions {
public:
    ShownQuestions() { tarmin::installDesktopMessages(); }
    bool Cancelled() const override { return dialogs_.Cancelled(); }

private:
    ShownDialogs dialogs_;
    WindowsWhenAsked questions_;
};

ReportQuestions *showReportQuestions() { return new ShownQuestions; }

const ReportWindowModule kModule{&makeApplication, &installPrintWindows, &showReportQuestions,
                                 &runPreview,      &runPrint,            &runConfigReport};

} // namespace

extern "C" __attribute__((visibility("default"))) const ReportWindowModule *tarminReportWindowModule()
{
    InstallMachinePrinters();
    return &kModule;
}

// Opening the module for the scripts installs no printers: a preparation goes on with the
// printers it started with.
extern "C" __attribute__((visibility("default"))) void tarminReportScriptWindows() { tarmin::script::vpRegisterFormsBindings(); }
