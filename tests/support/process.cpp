/*
 * Runs programs through QProcess with time limits on the waits, so that a hung program is killed
 * instead of hanging the test. runProcess takes a program from start to end in one call, while
 * RunningBuilt keeps one alive between start and stop. Both set their options before the start and
 * collect the result through finish.
 */
#include "support/process.h"

#include "support/testenv.h"

#include <QDir>
#include <QProcess>

namespace tarmin::test {

// Blank lines vanish, so an index here is not a line number: "a\n\nb\n" gives just a and b.
QStringList ProcessResult::outLines() const { return outText().split(u'\n', Qt::SkipEmptyParts); }

namespace {

constexpr int kStartMs = 10000;
constexpr int kKillMs = 5000;

void applyOptions(QProcess &p, const ProcessOptions &options)
{
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty())
        p.setProcessEnvironment(options.environment);
    // With a file set, the pipe stays empty: finish returns no out, and RunningBuilt::start gets
    // no first line.
    if (!options.standardOutputFile.isEmpty())
        p.setStandardOutputFile(options.standardOutputFile);
}

// Waits for its end within the watchdog, or kills it; the result either way.
ProcessResult finish(QProcess &p, int timeoutMs)
{
    ProcessResult r;
    // waitForFinished returns false for a process that has already ended, so without the state
    // check a quick program would count as hung.
    const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(timeoutMs);
    if (!ended) {
        // A hung program must not outlive the test that started it.
        p.kill();
        p.waitForFinished(kKillMs);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        // Killed and crashed programs keep the -1, but their output so far is still returned.
        r.code = p.exitCode();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

ProcessResult runProcess(const QString &program, const QStringList &args, const ProcessOptions &options,
                         const QByteArray &input)
{
    QProcess p;
    applyOptions(p, options);
    p.start(program, args);
    if (!p.waitForStarted(kStartMs))
        return {};
    if (!input.isEmpty())
        p.write(input);
    // Closed even without input, or a program that reads to the end of its input would wait until
    // the watchdog.
    p.closeWriteChannel();
    return finish(p, options.timeoutMs);
}

QString builtProgram(const QString &name) { return QDir(binDir()).filePath(name); }

ProcessResult runBuilt(const QString &name, const QStringList &args, const ProcessOptions &options)
{
    return runProcess(builtProgram(name), args, options);
}

RunningBuilt::RunningBuilt(const QString &name) : program_(builtProgram(name)), process_(std::make_unique<QProcess>()) {}

RunningBuilt::~RunningBuilt()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kKillMs);
    }
}

bool RunningBuilt::start(const QStringList &args, const ProcessOptions &options)
{
    applyOptions(*process_, options);
    process_->start(program_, args);
    if (!process_->waitForStarted(kStartMs))
        return false;
    // A line can arrive in pieces; the limit holds for each wait, not for their sum.
    while (!process_->canReadLine())
        if (!process_->waitForReadyRead(options.timeoutMs))
            return false;
    firstLine_ = QString::fromLocal8Bit(process_->readLine()).trimmed();
    return true;
}

ProcessResult RunningBuilt::stop()
{
    // A program that does not handle SIGTERM dies of it, which counts as a crash and gives -1.
    // After 10 seconds finish kills it.
    process_->terminate();
    return finish(*process_, kKillMs * 2);
}

} // namespace tarmin::test
