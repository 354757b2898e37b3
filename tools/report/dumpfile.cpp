#include "dumpfile.h"

#include "report/base/messagepump.h"
#include "report/output/exportjob.h"

#include "common/savefile.h"

#include <QImageWriter>

using namespace tarmin::report;

bool WriteDumpFile(TqnvPreviewPages &Pages, const QString &FileName, QString &Error, TqnvReport *Report)
{
    tarmin::SaveFile target(FileName);
    if (!target.open(QIODevice::WriteOnly)) {
        Error = target.errorString();
        return false;
    }
    TqnvDumpExportFilter filter;
    filter.Stream = &target;
    TqnvExportContext context;
    context.Report = Report;
    // A headless dump has no window whose messages could wait.
    const ScopedMessagePump quiet([] {});
    if (!ExportPreparedPages(Pages, filter, context)) {
        Error = QStringLiteral("the export failed");
        return false;
    }
    if (!target.commit()) {
        Error = target.errorString();
        return false;
    }
    return true;
}

bool WritePngFile(const QImage &Image, const QString &FileName, QString &Error)
{
    tarmin::SaveFile target(FileName);
    if (!target.open(QIODevice::WriteOnly)) {
        Error = target.errorString();
        return false;
    }
    QImageWriter writer(&target, "png");
    if (!writer.write(Image)) {
        Error = writer.error() == QImageWriter::DeviceError ? target.errorString() : writer.errorString();
        return false;
    }
    if (!target.commit()) {
        Error = target.errorString();
        return false;
    }
    return true;
}
