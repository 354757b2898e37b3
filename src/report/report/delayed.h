#pragma once
// Delayed commands: loads (and, from the engine, preparations and shows) that a program or a
// script asks for while a report action runs wait here and run when the action ends. At most
// one command of each kind waits; the newest wins.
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
