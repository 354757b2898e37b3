#pragma once
// Report templates read from and written to a transport: the transport is opened for the
// file, handed the report and closed again whatever happens. Loads asked for while a report
// action runs wait as delayed commands, with a transport of their own.
#include "report/output/transport.h"
#include "report/model/delayed.h"
#include "report/model/reportrunner.h"

#include <memory>

namespace tarmin::report {

// FileName empty: the transport's own name or, without one, the report's file name without
// its folder. True when the stream was read into the report (or written).
bool ProcessIOTransport(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName, TqnvFilterAccess Access);
// False, and queued, while a report action runs.
bool LoadFromFilter(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName);
bool SaveToFilter(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName);

// A report's LoadFromFile and SaveToFile through a file transport on the file's folder, and
// templates through the registered compressor and crypter.
void InstallTemplateTransports(ReportRunner &Runner);
void UninstallTemplateTransports(ReportRunner &Runner);

// Keeps a transport of the given one's class with its settings, so the caller may free its own.
class TqnvLoadFromCommand : public TqnvBaseDelayedCommand {
public:
    TqnvLoadFromCommand(TqnvReport *Report, const TqnvCustomIOTransport &Transport, const QString &FileName);
    QString GetName() const override { return QStringLiteral("TqnvLoadFromCommand"); }
    void Run() override;

private:
    TqnvReport *FReport;
    std::unique_ptr<TqnvCustomIOTransport> FTransport;
    QString FFileName;
};

} // namespace tarmin::report
