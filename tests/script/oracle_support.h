#pragma once
// Running oracle programs through `vpscript run`; Free Pascal's side is support/freepascal.h.
#include "support/files.h"
#include "support/freepascal.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace tarmin::test {

// What `vpscript run` prints for a file; an empty language lets the file's extension decide.
inline QString runVpscript(const QString &lang, const QString &file, QString *err = nullptr)
{
    QStringList args{QStringLiteral("run")};
    if (!lang.isEmpty())
        args << QStringLiteral("--lang") << lang;
    args << file;
    const ProcessResult r = runBuilt(QStringLiteral("vpscript"), args);
    if (err)
        *err = r.errText();
    return r.outText();
}

// Each program of tests/data/script/oracle, compiled by Free Pascal after the prelude file,
// prints its .out file, and `vpscript run` (in `lang`; empty: by the extension) prints the
// same without an error.
inline void expectFreePascalAgrees(const char *preludeFile, std::initializer_list<const char *> programs, const QString &lang)
{
    ASSERT_FALSE(freePascal().isEmpty()) << "fpc is not installed (scripts/deps.sh installs it)";
    const QString dir = dataPath(QStringLiteral("script/oracle"));
    const QString prelude = readFileText(dir + QLatin1Char('/') + QLatin1String(preludeFile));
    ASSERT_FALSE(prelude.isEmpty()) << preludeFile;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const char *name : programs) {
        SCOPED_TRACE(name);
        const QString program = dir + QStringLiteral("/%1.pas").arg(QLatin1String(name));
        QString failure;
        const QString fpcOut = runFreePascal(tmp, prelude, program, QLatin1String(name), &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(fpcOut.toStdString(), readFileText(dir + QStringLiteral("/%1.out").arg(QLatin1String(name))).toStdString());
        QString err;
        EXPECT_EQ(runVpscript(lang, program, &err).toStdString(), fpcOut.toStdString());
        EXPECT_EQ(err.toStdString(), "");
    }
}

} // namespace tarmin::test
