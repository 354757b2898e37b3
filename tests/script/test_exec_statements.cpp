#include "exec_support.h"

#include <gtest/gtest.h>

using namespace tarmin::script;
using namespace tarmin::script::test;

TEST(ScriptStatements, Smoke)
{
    const ScriptRun r = runScript(QStringLiteral("PascalScript"), QStringLiteral(
        "var i, s: Integer;\n"
        "begin\n"
        "  s := 0;\n"
        "  for i := 1 to 10 do s := s + i;\n"
        "  Print(s);\n"
        "end."));
    EXPECT_TRUE(r.compiled) << r.error.toStdString();
    EXPECT_EQ(r.out.join(QLatin1Char('|')).toStdString(), "55");
}
