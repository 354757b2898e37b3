#include "dumpfile.h"

#include "report/base/messagepump.h"
#include "report/output/exportjob.h"

#include <QSaveFile>

using namespace tarmin::report;

bool WriteDumpFile(TqnvPreviewPages &Pages, const QString &FileName, TqnvReport *Report)
{
    QSaveFile target(FileName);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    TqnvDumpExportFilter filter;
    filter.Stream = &target;
    TqnvExportContext context;
    context.Report = Report;
    // A headless dump has no window whose messages could wait.
    const ScopedMessagePump quiet([] {});
    return ExportPreparedPages(Pages, filter, context) && target.commit();
}
