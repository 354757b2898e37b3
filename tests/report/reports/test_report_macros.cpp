// IIF and the aggregates receive their arguments as written: only the branch chosen is worked
// out, an aggregate inside a larger expression is found by its text, and a call with the wrong
// number of arguments is refused when the expression is compiled.
#include "report/model/object/object_support.h"
#include "script/vp_host.h"

namespace tarmin::test {
namespace {

class MacroFunctions : public ReportObjectTest {
protected:
    void SetUp() override
    {
        ds = addUserDataSet(report, "ds", "X\r\nY");
        ds->OnGetValue = [this](const QString &f, QVariant &v) { v = f == QLatin1String("X") ? x : y; };
    }
    void prepare(const QString &script = QStringLiteral("begin end."))
    {
        report.ScriptText()->setText(script);
        ASSERT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();
    }

    TqnvReport report;
    TqnvUserDataSet *ds = nullptr;
    QVariant x = 0, y = 6;
};

TEST_F(MacroFunctions, IifWorksOutOnlyTheBranchChosen)
{
    // The condition and branches are worked out as expressions of their own: the script's
    // global variables are seen there.
    prepare("var Divisor: Extended;\r\n"
            "function Ratio: Variant; begin Result := IIF(Divisor = 0, -1, 6 / Divisor) end;\r\n"
            "begin end.");
    const script::TvpValue none = script::TvpValue::array({{0, -1}});
    EXPECT_EQ(script::vpToVariant(report.Script()->CallFunction("Ratio", none, true)).toInt(), -1);
    report.Script()->SetVariables("Divisor", script::TvpValue(4.0));
    EXPECT_EQ(script::vpToVariant(report.Script()->CallFunction("Ratio", none, true)).toDouble(), 1.5);
    EXPECT_EQ(report.Calc("IIF(1 = 2, 1/0, 5)").toInt(), 5);
    EXPECT_EQ(report.Calc("IIF(1 = 1, 'yes', 1/0)").toString(), "yes");
    EXPECT_EQ(report.Calc("IIF(<ds.\"X\"> = 0, 0, <ds.\"Y\"> / <ds.\"X\">)").toDouble(), 0);
    x = 4;
    EXPECT_EQ(report.Calc("IIF(<ds.\"X\"> = 0, 0, <ds.\"Y\"> / <ds.\"X\">)").toDouble(), 1.5);
    EXPECT_EQ(report.Calc("IIF(<ds.\"X\"> > 1, 'big', 'small') + '!'").toString(), "big!");
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
}

// The branch chosen failing is the expression failing: reported once, under the memo's name.
TEST_F(MacroFunctions, FailureInTheBranchChosenIsReportedOnce)
{
    prepare();
    report.SetCurrentObjectName("Memo1");
    EXPECT_THROW(report.Calc("IIF(1 = 1, 1/0, 5)"), Exception);
    EXPECT_THROW(report.Calc("IIF(1 = 1, 1/0, 5)"), Exception);
    ASSERT_EQ(report.Errors().size(), 1) << report.Errors().join("\n").toStdString();
    EXPECT_TRUE(report.Errors()[0].startsWith("Memo1: ")) << report.Errors()[0].toStdString();
}

TEST_F(MacroFunctions, WrongArgumentCountIsACompileError)
{
    prepare();
    report.SetCurrentObjectName("Memo1");
    for (const char *text : {"IIF(1 = 1, 2)", "IIF(1 = 1, 2, 3, 4)", "SUM()", "COUNT(1, 2, 3)", "SUM(1, 2, 3, 4) + 1"}) {
        report.ClearErrors();
        EXPECT_THROW(report.Calc(text), Exception) << text;
        ASSERT_EQ(report.Errors().size(), 1) << text;
        EXPECT_TRUE(report.Errors()[0].startsWith("Memo1: ")) << report.Errors()[0].toStdString();
    }
    // A script calling them so does not compile either.
    report.ScriptText()->setText("begin IIF(1 = 1) end.");
    EXPECT_FALSE(report.PrepareScript());
}

} // namespace
} // namespace tarmin::test
