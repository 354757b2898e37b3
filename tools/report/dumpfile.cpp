/*
 * Writes prepared pages to files or standard output and hands back the reason for a failure in
 * Error. One helper drives the dump export into whatever device it is given, and both entry points
 * use it. A single dump is written and committed by itself. A run with several outputs fills each
 * file in turn, keeps them all uncommitted, sends a dump meant for standard output, and only then
 * commits the files together.
 */
#include "dumpfile.h"

#include "app/report/configreport.h"
#include "common/exception.h"
#include "report/base/messagepump.h"
#include "report/engine/previewpages.h"
#include "report/output/exportjob.h"

#include "common/savefile.h"
#include "common/standardoutput.h"

#include <memory>
#include <vector>

using namespace tarmin::report;

namespace {

// The export tells only success or failure, so Error gets a general text here; Report may be null,
// as both entry points default it.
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

// The dump on standard output; false, with the reason in Error, when it cannot be written.
bool writeStandardDump(TqnvPreviewPages &Pages, QString &Error, TqnvReport *Report)
{
    StandardOutput standardOutput;
    if (!writeDump(Pages, standardOutput, Error, Report))
        return false;
    // A dump that the export calls complete may still have failed in the device, so the errno
    // value the device kept is checked as well.
    if (standardOutput.failure() != 0) {
        Error = QString::fromLocal8Bit(std::strerror(standardOutput.failure()));
        return false;
    }
    return true;
}

bool isStandardOutput(const QString &FileName) { return FileName == QLatin1String("-"); }

} // namespace

bool WriteDumpFile(TqnvPreviewPages &Pages, const QString &FileName, QString &Error, TqnvReport *Report)
{
    if (isStandardOutput(FileName))
        return writeStandardDump(Pages, Error, Report);
    tarmin::SaveFile target(FileName);
    if (!target.open(QIODevice::WriteOnly)) {
        Error = target.errorString();
        return false;
    }
    // Returning before commit() leaves an existing target as it was.
    if (!writeDump(Pages, target, Error, Report))
        return false;
    if (!target.commit()) {
        Error = target.errorString();
        return false;
    }
    return true;
}

bool WriteRunOutputs(TqnvPreviewPages &Pages, const RunOutputs &Outputs, QString &Error, TqnvReport *Report)
{
    // Owns every opened file until the common commit; pointers to the files stay valid while the
    // vector grows, because each file is allocated separately.
    std::vector<std::unique_ptr<tarmin::SaveFile>> saves;
    const auto open = [&](const QString &FileName) -> tarmin::SaveFile * {
        auto save = std::make_unique<tarmin::SaveFile>(FileName);
        if (!save->open(QIODevice::WriteOnly)) {
            Error = QStringLiteral("cannot write %1: %2").arg(FileName, save->errorString());
            return nullptr;
        }
        saves.push_back(std::move(save));
        return saves.back().get();
    };
    // Each written whole beside its target first; the first that fails leaves every target.
    tarmin::SaveFile *save = nullptr;
    // An empty name is not "-", so an unset dump is skipped both here and at the standard output
    // step.
    if (!Outputs.dump.isEmpty() && !isStandardOutput(Outputs.dump)) {
        if (!(save = open(Outputs.dump)))
            return false;
        if (!writeDump(Pages, *save, Error, Report)) {
            Error = QStringLiteral("cannot write %1: %2").arg(Outputs.dump, Error);
            return false;
        }
    }
    if (!Outputs.qp3.isEmpty()) {
        if (!(save = open(Outputs.qp3)))
            return false;
        try {
            // SaveToStream reports trouble by throwing, which is turned into the false and Error
            // that the other steps give.
            Pages.SaveToStream(*save);
        } catch (const tarmin::Exception &e) {
            Error = QStringLiteral("cannot write %1: %2").arg(Outputs.qp3, e.message());
            return false;
        }
    }
    if (!Outputs.pdf.isEmpty()) {
        if (!(save = open(Outputs.pdf)) || !tarmin::DrawPreparedPagesPdf(Pages, *save, Error))
            return false;
    }
    // Standard output is no file to replace: it has the dump once the files are whole.
    if (isStandardOutput(Outputs.dump) && !writeStandardDump(Pages, Error, Report)) {
        Error = QStringLiteral("cannot write the dump to standard output: %1").arg(Error);
        return false;
    }
    std::vector<tarmin::SaveFile *> all;
    for (const auto &s : saves)
        all.push_back(s.get());
    return tarmin::CommitTogether(all, Error);
}
