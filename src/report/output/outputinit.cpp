/*
 * Connects the report runner to the print and export jobs. InstallPrinting registers an undo
 * function under one step name, then sets the printer choice, the template transports and the
 * runner's two slots. When a slot is called, contextFor builds the job's context, with hooks that
 * hold the report's preview still.
 */
#include "report/output/outputinit.h"

#include "report/ui/host/previewbase.h"
#include "report/output/exportjob.h"
#include "report/output/printjob.h"
#include "report/output/reporttransport.h"
#include "report/model/printerchoice.h"
#include "report/model/report.h"
#include "report/model/reportrunner.h"

namespace tarmin::report {

namespace {

// The report's preview stays still while its pages print or export.
template <class Context>
Context contextFor(TqnvReport &Report)
{
    Context context;
    context.Report = &Report;
    if (auto *preview = dynamic_cast<TqnvCustomPreview *>(Report.Preview())) {
        // The hooks hold a plain pointer to the preview, so the preview must outlive the job that
        // gets this context.
        context.LockPreview = [preview] {
            preview->Lock();
            preview->RefreshReport();
        };
        context.UnlockPreview = [preview] { preview->Unlock(); };
    }
    return context;
}

constexpr const char *kStep = "printing";

} // namespace

void InstallPrinting()
{
    ReportEnvironment &env = ReportEnvironment::current();
    // The undo function clears everything set below, so a slot added there needs its reset here.
    // When the step has already begun, nothing is set a second time.
    const bool begun = env.beginStep(kStep, [&env] {
        ReportRunner &runner = env.reportRunner();
        runner.Print = nullptr;
        runner.Export = nullptr;
        UninstallTemplateTransports(runner);
        env.setPrinterChoice(nullptr);
    });
    if (!begun)
        return;
    InstallPrinterChoice(env);
    ReportRunner &runner = env.reportRunner();
    InstallTemplateTransports(runner);
    runner.Print = [](TqnvReport &Report, TqnvPreviewPages &Pages) {
        Report.SelectPrinter();
        return PrintPreparedPages(Pages, *Report.PrintOptions(), contextFor<TqnvPrintContext>(Report));
    };
    runner.Export = [](TqnvReport &Report, TqnvPreviewPages &Pages, TqnvCustomExportFilter &Filter) {
        TqnvExportContext context = contextFor<TqnvExportContext>(Report);
        context.HasPreview = Report.Preview() != nullptr;
        return ExportPreparedPages(Pages, Filter, context);
    };
}

void UninstallPrinting() { ReportEnvironment::current().undoStep(kStep); }

} // namespace tarmin::report
