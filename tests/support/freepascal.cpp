/*
 * Joins a prelude and a stored Pascal source, compiles the result in a temporary folder and
 * returns what the binary prints; a step that fails sets the failure text instead.
 */
#include "support/freepascal.h"

#include "support/files.h"
#include "support/process.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace tarmin::test {

QString freePascal() { return QStandardPaths::findExecutable(QStringLiteral("fpc")); }

// On success `failure` is left untouched, so test it rather than the output, which may rightly be
// empty.
QString runFreePascal(const QTemporaryDir &tmp, const QString &prelude, const QString &programPath, const QString &name,
                      QString *failure)
{
    const QString source = tmp.filePath(name + QStringLiteral(".pas"));
    if (!writeFileBytes(source, (prelude + readFileText(programPath)).toUtf8())) {
        *failure = QStringLiteral("cannot write ") + source;
        return QString();
    }
    ProcessOptions inTmp;
    inTmp.workingDirectory = tmp.path();
    inTmp.timeoutMs = 120000;
    const ProcessResult compiled = runProcess(
        freePascal(), {QStringLiteral("-Mobjfpc"), QStringLiteral("-Sh"), QStringLiteral("-o") + tmp.filePath(name), source},
        inTmp);
    if (compiled.code != 0) {
        *failure = compiled.outText();
        return QString();
    }
    const ProcessResult ran = runProcess(tmp.filePath(name), {});
    // A positive exit code is no failure here: the output is still returned for comparison.
    if (ran.code < 0) {
        *failure = QStringLiteral("the compiled program did not finish");
        return QString();
    }
    return ran.outText();
}

} // namespace tarmin::test
