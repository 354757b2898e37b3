#include "report/output/reporttransport.h"

#include "common/cleanup.h"
#include "report/model/report.h"

#include <QFileInfo>

namespace tarmin::report {

namespace {

bool processOpened(TqnvReport &Report, TqnvCustomIOTransport &Transport, TqnvFilterAccess Access)
{
    if (!Transport.OpenFilter())
        return false;
    QIODevice *stream = Transport.GetStream(Transport.FileName);
    if (!stream)
        return false;
    Report.SetFileName(Transport.FileName);
    bool result = true;
    if (!Transport.DoFilterProcessStream(stream, &Report)) {
        if (Access == faRead) {
            Report.LoadFromStream(*stream);
            result = Report.StreamLoaded();
        } else {
            Report.SaveToStream(*stream, true, false);
        }
    }
    Transport.FreeStream(stream, Transport.FileName);
    return result;
}

} // namespace

bool ProcessIOTransport(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName, TqnvFilterAccess Access)
{
    Transport.FilterAccess = Access;
    if (!FileName.isEmpty())
        Transport.FileName = FileName;
    else if (Transport.FileName.isEmpty())
        Transport.FileName = QFileInfo(Report.FileName()).fileName();
    Transport.Report = &Report;
    // The transport is closed and let go of the report however the reading or writing ends;
    // closing writes what it still holds, which can fail, so it is not a destructor's work.
    return runThenCleanUp([&] { return processOpened(Report, Transport, Access); },
                          [&] {
                              Transport.CloseFilter();
                              Transport.Report = nullptr;
                          });
}

bool LoadFromFilter(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName)
{
    if (Report.IsReportActionRunning()) {
        Report.CommandManager()->AddCommand(std::make_unique<TqnvLoadFromCommand>(&Report, Transport, FileName));
        return false;
    }
    return ProcessIOTransport(Report, Transport, FileName, faRead);
}

bool SaveToFilter(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName)
{
    return ProcessIOTransport(Report, Transport, FileName, faWrite);
}

TqnvLoadFromCommand::TqnvLoadFromCommand(TqnvReport *Report, const TqnvCustomIOTransport &Transport, const QString &FileName)
    : FReport(Report), FTransport(Transport.NewInstance()), FFileName(FileName)
{
    FTransport->AssignFilter(&Transport);
    FTransport->AssignSharedProperties(&Transport);
    FTransport->BasePath = Transport.BasePath;
}

void TqnvLoadFromCommand::Run() { LoadFromFilter(*FReport, *FTransport, FFileName); }

} // namespace tarmin::report
