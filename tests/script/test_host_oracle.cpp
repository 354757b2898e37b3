// Built-in functions and string lists against Free Pascal: each program prints, through
// `vpscript run`, the lines stored beside it, and what the same program prints when Free
// Pascal compiles it (with a prelude that sets the same format settings).
#include "oracle_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin::test;

namespace {

const char *const kPrograms[] = {"builtins", "stringlist"};

} // namespace

TEST(HostOracle, ProgramsPrintTheExpectedLines)
{
    const QString dir = dataPath(QStringLiteral("script/oracle"));
    for (const char *name : kPrograms) {
        SCOPED_TRACE(name);
        const QString expected = readFileText(dir + QStringLiteral("/%1.out").arg(QLatin1String(name)));
        ASSERT_FALSE(expected.isEmpty());
        QString err;
        EXPECT_EQ(runVpscript(QString(), dir + QStringLiteral("/%1.pas").arg(QLatin1String(name)), &err).toStdString(), expected.toStdString());
        EXPECT_EQ(err.toStdString(), "");
    }
}

TEST(HostOracle, FreePascalAgrees) { expectFreePascalAgrees("builtins_prelude.pas", {"builtins", "stringlist"}, QString()); }
