#pragma once
// Running the built programs (and other tools) as processes, the way a user's shell would.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace tarmin::test {

struct ProcessResult {
    int code = -1;   // the exit status; -1 when it did not start, crashed or ran out of time
    QByteArray out;  // standard output, as written
    QByteArray err;  // standard error, as written
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
    // Standard output split into its non-empty lines.
    QStringList outLines() const;
};

struct ProcessOptions {
    QString workingDirectory;          // empty: the test's own
    QProcessEnvironment environment;   // empty: the test's own
    int timeoutMs = 300000;            // a watchdog for hangs: a process still running then is killed
    QString standardOutputFile;        // standard output goes there (such as /dev/full) instead
};

// Runs `program` with `args` to its end; `input` is written to its standard input, which is
// then closed.
ProcessResult runProcess(const QString &program, const QStringList &args, const ProcessOptions &options = {},
                         const QByteArray &input = {});
// The path of a built program (bin/), such as "tarmin-tool".
QString builtProgram(const QString &name);
// Runs a built program to its end.
ProcessResult runBuilt(const QString &name, const QStringList &args, const ProcessOptions &options = {});

// A built program left running beside the test, such as a simulator that serves a port and
// names it in its first line of output. One still running when the test ends is killed.
class RunningBuilt {
public:
    explicit RunningBuilt(const QString &name);
    ~RunningBuilt();
    RunningBuilt(const RunningBuilt &) = delete;
    RunningBuilt &operator=(const RunningBuilt &) = delete;

    // Starts it and reads its first line of output; false when it did not start or ended first.
    bool start(const QStringList &args, const ProcessOptions &options = {});
    // That first line, trimmed.
    const QString &firstLine() const { return firstLine_; }
    // Asks it to end (SIGTERM) and waits for it: what it wrote after the first line and its exit
    // status, -1 when it crashed or did not end.
    ProcessResult stop();

private:
    QString program_;
    std::unique_ptr<QProcess> process_;
    QString firstLine_;
};

} // namespace tarmin::test
