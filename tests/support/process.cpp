#include "support/process.h"

#include "support/testenv.h"

#include <QDir>
#include <QProcess>

namespace tarmin::test {

QStringList ProcessResult::outLines() const { return outText().split(u'\n', Qt::SkipEmptyParts); }

ProcessResult runProcess(const QString &program, const QStringList &args, const ProcessOptions &options,
                         const QByteArray &input)
{
    ProcessResult r;
    QProcess p;
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty())
        p.setProcessEnvironment(options.environment);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return r;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(options.timeoutMs)) {
        // A hung program must not outlive the test that started it.
        p.kill();
        p.waitForFinished(5000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.code = p.exitCode();
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString builtProgram(const QString &name) { return QDir(binDir()).filePath(name); }

ProcessResult runBuilt(const QString &name, const QStringList &args, const ProcessOptions &options)
{
    return runProcess(builtProgram(name), args, options);
}

} // namespace tarmin::test
