#pragma once
// Running the built programs (and other tools) as processes, the way a user's shell would.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
    int timeoutMs = 60000;             // a process still running then is killed
};

// Runs `program` with `args` to its end; `input` is written to its standard input, which is
// then closed.
ProcessResult runProcess(const QString &program, const QStringList &args, const ProcessOptions &options = {},
                         const QByteArray &input = {});
// The path of a built program (bin/), such as "tarmin-tool".
QString builtProgram(const QString &name);
// Runs a built program to its end.
ProcessResult runBuilt(const QString &name, const QStringList &args, const ProcessOptions &options = {});

} // namespace tarmin::test
