// Built-in functions and string lists against Free Pascal: each program prints, through
// `vpscript run`, the lines stored beside it, and what the same program prints when Free
// Pascal compiles it (with a prelude that sets the same format settings).
#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString runVpscript(const QString &file, QString &err)
{
    QProcess p;
    p.start(tarmin::test::binDir() + QStringLiteral("/vpscript"), {QStringLiteral("run"), file});
    p.waitForFinished(60000);
    err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

const char *const kPrograms[] = {"builtins", "stringlist"};

} // namespace

TEST(HostOracle, ProgramsPrintTheExpectedLines)
{
    const QString dir = tarmin::test::dataPath(QStringLiteral("script/oracle"));
    for (const char *name : kPrograms) {
        SCOPED_TRACE(name);
        const QString expected = readAll(dir + QStringLiteral("/%1.out").arg(QLatin1String(name)));
        ASSERT_FALSE(expected.isEmpty());
        QString err;
        EXPECT_EQ(runVpscript(dir + QStringLiteral("/%1.pas").arg(QLatin1String(name)), err).toStdString(), expected.toStdString());
        EXPECT_EQ(err.toStdString(), "");
    }
}

TEST(HostOracle, FreePascalAgrees)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty())
        GTEST_SKIP() << "fpc is not installed";
    const QString dir = tarmin::test::dataPath(QStringLiteral("script/oracle"));
    const QString prelude = readAll(dir + QStringLiteral("/builtins_prelude.pas"));
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const char *name : kPrograms) {
        SCOPED_TRACE(name);
        const QString source = tmp.filePath(QStringLiteral("%1.pas").arg(QLatin1String(name)));
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((prelude + readAll(dir + QStringLiteral("/%1.pas").arg(QLatin1String(name)))).toUtf8());
        f.close();
        QProcess compile;
        compile.setWorkingDirectory(tmp.path());
        compile.start(fpc, {QStringLiteral("-Mobjfpc"), QStringLiteral("-Sh"), QStringLiteral("-o") + tmp.filePath(QLatin1String(name)), source});
        ASSERT_TRUE(compile.waitForFinished(120000));
        ASSERT_EQ(compile.exitCode(), 0) << compile.readAllStandardOutput().toStdString();
        QProcess run;
        run.start(tmp.filePath(QLatin1String(name)));
        ASSERT_TRUE(run.waitForFinished(60000));
        const QString fpcOut = QString::fromUtf8(run.readAllStandardOutput());
        QString err;
        EXPECT_EQ(runVpscript(dir + QStringLiteral("/%1.pas").arg(QLatin1String(name)), err).toStdString(), fpcOut.toStdString());
    }
}
