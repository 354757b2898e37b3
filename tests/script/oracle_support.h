#pragma once
// Running oracle programs: through `vpscript run`, and through Free Pascal with a prelude.
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace tarmin::test {

inline QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What `vpscript run` prints for a file; an empty language lets the file's extension decide.
inline QString runVpscript(const QString &lang, const QString &file, QString *err = nullptr)
{
    QStringList args{QStringLiteral("run")};
    if (!lang.isEmpty())
        args << QStringLiteral("--lang") << lang;
    args << file;
    QProcess p;
    p.start(binDir() + QStringLiteral("/vpscript"), args);
    p.waitForFinished(60000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString freePascal() { return QStandardPaths::findExecutable(QStringLiteral("fpc")); }

// Compiles `prelude` followed by the program with Free Pascal in `tmp` and runs it; returns its
// output, or sets `failure` when it could not be compiled or run.
inline QString runFreePascal(const QTemporaryDir &tmp, const QString &prelude, const QString &programPath,
                             const QString &name, QString *failure)
{
    const QString source = tmp.filePath(name + QStringLiteral(".pas"));
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly)) {
        *failure = QStringLiteral("cannot write ") + source;
        return QString();
    }
    f.write((prelude + readAll(programPath)).toUtf8());
    f.close();
    QProcess compile;
    compile.setWorkingDirectory(tmp.path());
    compile.start(freePascal(), {QStringLiteral("-Mobjfpc"), QStringLiteral("-Sh"), QStringLiteral("-o") + tmp.filePath(name), source});
    if (!compile.waitForFinished(120000) || compile.exitCode() != 0) {
        *failure = QString::fromUtf8(compile.readAllStandardOutput());
        return QString();
    }
    QProcess run;
    run.start(tmp.filePath(name));
    if (!run.waitForFinished(60000)) {
        *failure = QStringLiteral("the compiled program did not finish");
        return QString();
    }
    return QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace tarmin::test
