#pragma once
// Delayed commands: loads, preparations, shows and refreshes that a program or a script asks
// for while a report action runs wait here and run when the action ends. At most one command
// of each kind waits; the newest wins.
#include "report/model/options.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <map>
#include <memory>

namespace tarmin::report {

class TqnvReport;

class TqnvBaseDelayedCommand {
public:
    virtual ~TqnvBaseDelayedCommand() = default;
    // The kind of the command: one of each kind waits.
    virtual QString GetName() const = 0;
    virtual void Run() = 0;
};

class TqnvLoadFromFileCommand : public TqnvBaseDelayedCommand {
public:
    TqnvLoadFromFileCommand(TqnvReport *Report, const QString &FileName, bool ExceptionIfNotFound);
    QString GetName() const override { return QStringLiteral("TqnvLoadFromFileCommand"); }
    void Run() override;

private:
    TqnvReport *FReport;
    QString FFileName;
    bool FExceptionIfNotFound;
};

// Copies the rest of the caller's stream at once, so the caller may free it.
class TqnvLoadFromStreamCommand : public TqnvBaseDelayedCommand {
public:
    TqnvLoadFromStreamCommand(TqnvReport *Report, QIODevice &Stream);
    QString GetName() const override { return QStringLiteral("TqnvLoadFromStreamCommand"); }
    void Run() override;

private:
    TqnvReport *FReport;
    QByteArray FStream;
};

// A preparation-type command brings back, when it runs, the engine options the report had
// when it was queued (the running action may change them meanwhile).
class TqnvBasePrepareReportCommand : public TqnvBaseDelayedCommand {
public:
    TqnvBasePrepareReportCommand(TqnvReport *Report, bool ClearLast);
    void Run() override;

protected:
    TqnvReport *FReport;
    bool FClearLast;
    TqnvEngineOptions FEngineOptions;
};

class TqnvPrepareReportCommand : public TqnvBasePrepareReportCommand {
public:
    using TqnvBasePrepareReportCommand::TqnvBasePrepareReportCommand;
    QString GetName() const override { return QStringLiteral("TqnvPrepareReportCommand"); }
    void Run() override;
};

class TqnvShowReportCommand : public TqnvBasePrepareReportCommand {
public:
    using TqnvBasePrepareReportCommand::TqnvBasePrepareReportCommand;
    QString GetName() const override { return QStringLiteral("TqnvShowReportCommand"); }
    void Run() override;
};

class TqnvRefreshReportCommand : public TqnvBasePrepareReportCommand {
public:
    using TqnvBasePrepareReportCommand::TqnvBasePrepareReportCommand;
    QString GetName() const override { return QStringLiteral("TqnvRefreshReportCommand"); }
    void Run() override;
};

class TqnvDelayedCommandManager {
public:
    // Dropped while RunAll runs; otherwise replaces a waiting command of the same kind.
    void AddCommand(std::unique_ptr<TqnvBaseDelayedCommand> Command);
    // Runs the waiting commands in name order until none is left.
    void RunAll();
    void Clear() { FCommands.clear(); }
    int Count() const { return int(FCommands.size()); }
    bool IsRunning() const { return FIsRunning; }

private:
    std::map<QString, std::unique_ptr<TqnvBaseDelayedCommand>> FCommands;
    bool FIsRunning = false;
};

} // namespace tarmin::report
