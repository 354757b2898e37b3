// The report's binding module as scripts see it, in two languages.
#include "object_support.h"

#include "report/views/fill.h"
#include "script/vp_host.h"

namespace tarmin::test {
namespace {

// Runs scripts and expressions against a live report and compares what they return. SetUp adds a
// four-record data set whose values are the field name followed by the record number. Then run()
// sets the language, prepares the script and only afterwards evaluates the expression, because the
// expression may call what the script declares.
class BindingTest : public ReportObjectTest {
protected:
    void SetUp() override
    {
        ds = addUserDataSet(report, "qnvUserDataSet1", "FosName");
        ds->SetRangeEnd(reCount);
        ds->SetRangeEndCount(4);
        ds->OnGetValue = [this](const QString &f, QVariant &v) { v = f + QString::number(ds->RecNo()); };
    }
    QVariant run(const QString &language, const QString &script, const QString &expression)
    {
        report.SetScriptLanguage(language);
        report.ScriptText()->setText(script);
        EXPECT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();
        return report.Calc(expression);
    }

    TqnvReport report;
    TqnvUserDataSet *ds = nullptr;
};

TEST_F(BindingTest, PascalScriptReachesConstantsEnumerationsAndDataSets)
{
    const QVariant v = run("PascalScript",
                           "function Probe: String;\r\n"
                           "begin\r\n"
                           "  qnvUserDataSet1.First; qnvUserDataSet1.Next;\r\n"
                           "  Result := IntToStr(qnvUserDataSet1.RecNo) + ' ' + qnvUserDataSet1.Value['FosName'] + ' ' +\r\n"
                           "    IntToStr(qnvUserDataSet1.RecordCount) + ' ' + IntToStr(reCount) + ' ' + FloatToStr(qv1cm) + ' ' +\r\n"
                           "    IntToStr(crZoom) + ' ' + BoolToStr(qnvUserDataSet1.HasField('fosname'))\r\n"
                           "end;\r\n"
                           "begin end.",
                           "Probe");
    // Next after First lands on record 1, counted from zero, hence FosName1. True prints as -1,
    // and 'fosname' finds FosName because the field lookup ignores case.
    EXPECT_EQ(v.toString(), "1 FosName1 4 2 37,7953 151 -1");
}

TEST_F(BindingTest, JScriptReachesTheReportAndItsVariables)
{
    report.Variables()->SetVariables("Greeting", "'hello'");
    const QVariant v = run("JScript", "", "Report.GetDataset(\"qnvUserDataSet1\").DisplayText[\"FosName\"] + Report.Variables[\"Greeting\"]");
    // Nothing has moved the data set, so it reads record 0. The variable keeps its quotes: its
    // text is returned, not evaluated.
    EXPECT_EQ(v.toString(), "FosName0'hello'");
}

TEST_F(BindingTest, FillCastsCheckTheClass)
{
    // The empty program is there to have a script prepared, to which Fill can then be added.
    run("PascalScript", "begin end.", "1");
    TqnvGradientFill fill;
    report.Script()->AddObject("Fill", &fill);
    EXPECT_EQ(report.Calc("Fill.AsGradientFill = Fill").toBool(), true);
    EXPECT_THROW(report.Calc("Fill.AsBrushFill"), Exception);
}

} // namespace
} // namespace tarmin::test
