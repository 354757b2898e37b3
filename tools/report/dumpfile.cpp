#include "dumpfile.h"

#include "report/base/messagepump.h"
#include "report/output/exportjob.h"

#include "common/savefile.h"
#include "common/standardoutput.h"

#include <QImageWriter>

using namespace tarmin::report;

namespace {

bool writeDump(TqnvPreviewPages &Pages, QIODevice &Target, QString &Error, TqnvReport *Report)
{
    TqnvDumpExportFilter filter;
    filter.Stream = &Target;
    TqnvExportContext context;
    context.Report = Report;
    // A headless dump has no window whose messages could wait.
    const ScopedMessagePump quiet([] {});
    if (!ExportPreparedPages(Pages, filter, context)) {
        Error = QStringLiteral("the export failed");
        return false;
    }
    return true;
}

} // namespace

bool WriteDumpFile(TqnvPreviewPages &Pages, const QString &FileName, QString &Error, TqnvReport *Report)
{
    if (FileName == QLatin1String("-")) {
        StandardOutput standardOutput;
        if (!writeDump(Pages, standardOutput, Error, Report))
            return false;
        if (standardOutput.failure() != 0) {
            Error = QString::fromLocal8Bit(std::strerror(standardOutput.failure()));
            return false;
        }
        return true;
    }
    tarmin::SaveFile target(FileName);
    if (!target.open(QIODevice::WriteOnly)) {
        Error = target.errorString();
        return false;
    }
    if (!writeDump(Pages, target, Error, Report))
        return false;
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
