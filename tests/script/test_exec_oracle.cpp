// Oracle programs: each PascalScript program prints, through `vpscript run`, what Free Pascal
// prints for the same program (with the Print prelude); the same program in C++Script,
// JScript and BasicScript prints the same lines. The expected lines are stored beside the
// programs; when fpc is on the machine the test also compiles the Pascal program and compares.
#include "oracle_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin::test;

namespace {

const char *const kPrograms[] = {"control", "routines", "values"};

} // namespace

TEST(ScriptOracle, EveryLanguagePrintsTheExpectedLines)
{
    const QString dir = dataPath(QStringLiteral("script/oracle"));
    const struct {
        const char *lang;
        const char *ext;
    } languages[] = {{"PascalScript", "pas"}, {"C++Script", "cpp"}, {"JScript", "js"}, {"BasicScript", "bas"}};
    for (const char *name : kPrograms) {
        const QString expected = readFileText(dir + QStringLiteral("/%1.out").arg(QLatin1String(name)));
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

TEST(ScriptOracle, FreePascalAgrees) { expectFreePascalAgrees("prelude.pas", {"control", "routines", "values"}, QStringLiteral("PascalScript")); }
