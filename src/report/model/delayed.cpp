/*
 * Keeps a report call with its arguments as an object and replays it on the report later. The
 * constructors copy the file name, the rest of the stream or the engine options, and Run gives
 * them back to the report. The manager files commands under GetName and empties itself in RunAll.
 * Commands hold a plain pointer to the report, which must outlive them.
 */
#include "report/model/delayed.h"

#include "report/model/report.h"

#include <QBuffer>

namespace tarmin::report {

namespace {
constexpr qint64 kCopyBlock = 1 << 20;
}

TqnvLoadFromFileCommand::TqnvLoadFromFileCommand(TqnvReport *Report, const QString &FileName, bool ExceptionIfNotFound)
    : FReport(Report), FFileName(FileName), FExceptionIfNotFound(ExceptionIfNotFound)
{
}

void TqnvLoadFromFileCommand::Run() { FReport->LoadFromFile(FFileName, FExceptionIfNotFound); }

TqnvLoadFromStreamCommand::TqnvLoadFromStreamCommand(TqnvReport *Report, QIODevice &Stream) : FReport(Report)
{
    // An empty block ends the copy, both at the end of the data and when a read fails.
    for (;;) {
        const QByteArray block = Stream.read(kCopyBlock);
        if (block.isEmpty())
            break;
        FStream += block;
    }
}

void TqnvLoadFromStreamCommand::Run()
{
    QBuffer buf(&FStream);
    buf.open(QIODevice::ReadOnly);
    FReport->LoadFromStream(buf);
}

TqnvBasePrepareReportCommand::TqnvBasePrepareReportCommand(TqnvReport *Report, bool ClearLast)
    : FReport(Report), FClearLast(ClearLast)
{
    FEngineOptions.assign(Report->EngineOptions());
    FEngineOptions.AssignThreadProps(Report->EngineOptions());
}

void TqnvBasePrepareReportCommand::Run()
{
    FReport->EngineOptions()->assign(&FEngineOptions);
    FReport->EngineOptions()->AssignThreadProps(&FEngineOptions);
}

void TqnvPrepareReportCommand::Run()
{
    TqnvBasePrepareReportCommand::Run();
    FReport->PrepareReport(FClearLast);
}

void TqnvShowReportCommand::Run()
{
    TqnvBasePrepareReportCommand::Run();
    FReport->ShowReport(FClearLast);
}

void TqnvRefreshReportCommand::Run()
{
    TqnvBasePrepareReportCommand::Run();
    FReport->RefreshActivePreviewedReport();
}

void TqnvDelayedCommandManager::AddCommand(std::unique_ptr<TqnvBaseDelayedCommand> Command)
{
    if (FIsRunning || !Command)
        return;
    const QString name = Command->GetName();
    FCommands[name] = std::move(Command);
}

void TqnvDelayedCommandManager::RunAll()
{
    if (FIsRunning)
        return;
    FIsRunning = true;
    // Clears the flag also when a command throws; commands not yet run then stay in the map for
    // the next RunAll.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FIsRunning};
    while (!FCommands.empty()) {
        auto first = FCommands.begin();
        // The command is moved out and its entry erased before Run, so a Clear from inside it
        // cannot destroy the object that is running.
        std::unique_ptr<TqnvBaseDelayedCommand> command = std::move(first->second);
        FCommands.erase(first);
        command->Run();
    }
}

} // namespace tarmin::report
