// Oracle programs: each PascalScript program prints, through `vpscript run`, what Free Pascal
// prints for the same program (with the Print prelude); the same program in C++Script,
// JScript and BasicScript prints the same lines. The expected lines are stored beside the
// programs; when fpc is on the machine the test also compiles the Pascal program and compares.
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QString runVpscript(const QString &lang, const QString &file, QString *err = nullptr)
{
    QProcess p;
    p.start(tarmin::test::binDir() + QStringLiteral("/vpscript"), {QStringLiteral("run"), QStringLiteral("--lang"), lang, file});
    p.waitForFinished(60000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

const char *const kPrograms[] = {"control", "routines", "values"};

} // namespace

TEST(ScriptOracle, EveryLanguagePrintsTheExpectedLines)
{
    const QString dir = tarmin::test::dataPath(QStringLiteral("script/oracle"));
    const struct {
        const char *lang;
        const char *ext;
    } languages[] = {{"PascalScript", "pas"}, {"C++Script", "cpp"}, {"JScript", "js"}, {"BasicScript", "bas"}};
    for (const char *name : kPrograms) {
        const QString expected = readAll(dir + QStringLiteral("/%1.out").arg(QLatin1String(name)));
        ASSERT_FALSE(expected.isEmpty()) << name;
        for (const auto &l : languages) {
            SCOPED_TRACE(std::string(name) + "." + l.ext);
            QString err;
            const QString out = runVpscript(QLatin1String(l.lang), dir + QStringLiteral("/%1.%2").arg(QLatin1String(name), QLatin1String(l.ext)), &err);
            EXPECT_EQ(err.toStdString(), "");
            EXPECT_EQ(out.toStdString(), expected.toStdString());
        }
    }
}

TEST(ScriptOracle, FreePascalAgrees)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty())
        GTEST_SKIP() << "fpc is not installed";
    const QString dir = tarmin::test::dataPath(QStringLiteral("script/oracle"));
    const QString prelude = readAll(dir + QStringLiteral("/prelude.pas"));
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
        EXPECT_EQ(fpcOut.toStdString(), readAll(dir + QStringLiteral("/%1.out").arg(QLatin1String(name))).toStdString());
        EXPECT_EQ(runVpscript(QStringLiteral("PascalScript"), dir + QStringLiteral("/%1.pas").arg(QLatin1String(name))).toStdString(),
                  fpcOut.toStdString());
    }
}
