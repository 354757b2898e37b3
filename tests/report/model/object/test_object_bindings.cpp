// The report's binding module as scripts see it, in two languages.
#include "object_support.h"

#include "report/pictures/graphicformats.h"
#include "report/model/fill.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "script/vp_helpers.h"
#include "script/vp_host.h"

namespace tarmin::test {
namespace {

// Runs small scripts and expressions inside a report and compares what they return with the state
// on the C++ side. The fixture gives the report a user data set of four rows whose values spell
// out the field and the row number, so a result shows which row was read. Most of the tests go
// through one helper that sets the language and the script text, prepares the script and then
// evaluates an expression against it. Others look up classes and functions in the script engine
// directly.
class BindingTest : public ReportObjectTest {
protected:
    void SetUp() override
    {
        ds = addUserDataSet(report, "qnvUserDataSet1", "FosName");
        // With reCount the range ends after the number of rows set on the next line, which is the
        // RecordCount of 4 that scripts read.
        ds->SetRangeEnd(reCount);
        ds->SetRangeEndCount(4);
        // Row 1 of FosName reads as "FosName1".
        ds->OnGetValue = [this](const QString &f, QVariant &v) { v = f + QString::number(ds->RecNo()); };
    }
    QVariant run(const QString &language, const QString &script, const QString &expression)
    {
        report.SetScriptLanguage(language);
        report.ScriptText()->setText(script);
        // A failed preparation is reported with the report's errors but does not stop the helper,
        // so the expression is still evaluated.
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
    // The parts follow the order in Probe: First and Next lead to row 1, reCount is 2, the float
    // is written with a decimal comma, and True comes out as -1. HasField finds the field although
    // its case differs.
    EXPECT_EQ(v.toString(), "1 FosName1 4 2 37,7953 151 -1");
}

TEST_F(BindingTest, JScriptReachesTheReportAndItsVariables)
{
    report.Variables()->SetVariables("Greeting", "'hello'");
    const QVariant v = run("JScript", "", "Report.GetDataset(\"qnvUserDataSet1\").DisplayText[\"FosName\"] + Report.Variables[\"Greeting\"]");
    // The data set has not been moved, so row 0 is read. The variable gives its stored text with
    // the quotes still on it, not the evaluated string.
    EXPECT_EQ(v.toString(), "FosName0'hello'");
}

// The module's functions in their categories, the aggregates with their single-band forms
// beside the full ones: a script without the report's own aggregates sees them all.
TEST_F(BindingTest, FunctionsAreDeclaredInTheirCategories)
{
    script::TvpScript plain;
    plain.AddRTTI();
    QStringList declared;
    for (int i = 0; i < plain.Count(); ++i) {
        const QString name = plain.GetItemName(i).toUpper();
        // The cast gives null for items that are not methods, and the check below skips them.
        auto *method = dynamic_cast<script::TvpMethodHelper *>(plain.GetItem(i));
        if (method && QStringList({"SUM", "AVG", "MIN", "MAX", "COUNT", "IIF", "YEAROF"}).contains(name))
            declared << method->FCategory + ": " + method->FSyntax;
    }
    // Sorted so that the comparison does not depend on the order of registration.
    declared.sort();
    EXPECT_EQ(declared, QStringList({"ctAggregate: function AVG(Band: TqnvComponent): Variant",
                                     "ctAggregate: function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "ctAggregate: function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "ctAggregate: function MAX(Band: TqnvComponent): Variant",
                                     "ctAggregate: function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "ctAggregate: function MIN(Band: TqnvComponent): Variant",
                                     "ctAggregate: function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "ctAggregate: function SUM(Band: TqnvComponent): Variant",
                                     "ctAggregate: function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant",
                                     "ctDate: function YearOf(Date: TDateTime): Integer",
                                     "ctOther: function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"}));
}

TEST_F(BindingTest, FillCastsCheckTheClass)
{
    // Called only to prepare a script that the object can be added to; the result of the
    // expression is not used.
    run("PascalScript", "begin end.", "1");
    TqnvGradientFill fill;
    report.Script()->AddObject("Fill", &fill);
    // The cast to the object's own class gives back the same object, while the cast to another
    // fill class raises.
    EXPECT_EQ(report.Calc("Fill.AsGradientFill = Fill").toBool(), true);
    EXPECT_THROW(report.Calc("Fill.AsBrushFill"), Exception);
}

TEST_F(BindingTest, RegisteredPictureFormatsNameTheirClasses)
{
    initPNGGraphics();
    initJPEGGraphics();
    {
        // Created after the formats are registered, and the inner block destroys it before they
        // are taken away again.
        TqnvReport withFormats;
        EXPECT_TRUE(withFormats.Script()->FindClass("TPngImage"));
        EXPECT_TRUE(withFormats.Script()->FindClass("TJPEGImage"));
        EXPECT_FALSE(withFormats.Script()->FindClass("TIcon")); // not registered here
    }
    doneJPEGGraphics();
    donePNGGraphics();
}

// Members that reach the report's tree: child lists, a memo's lines written back into its
// text, free-standing wide strings, the style sheet and arrays.
TEST_F(BindingTest, ScriptsReachTreesLinesStylesAndArrays)
{
    TqnvMemoView *memo = addPageWithMemo(report, "first");
    const QVariant v = run("PascalScript",
                           "function Probe: String;\r\n"
                           "var w: TWideStrings; a: TqnvArray;\r\n"
                           "begin\r\n"
                           "  Memo1.Lines.Add('second');\r\n"
                           "  w := TWideStrings.Create; w.Add('x'); w.Add('y'); w[1] := 'z';\r\n"
                           "  Report.Styles.Add.Name := 'Big';\r\n"
                           "  a := TqnvArray.Create; a['k'] := 5;\r\n"
                           "  Result := IntToStr(Page1.Objects.Count) + ' ' + IntToStr(Report.AllObjects.Count) + ' ' +\r\n"
                           "    IntToStr(Memo1.Lines.Count) + ' ' + w.Text + IntToStr(w.IndexOf('z')) + ' ' +\r\n"
                           "    Report.Styles.Find('big').Name + ' ' + IntToStr(a['k']) + ' ' + Memo1.Page.Name;\r\n"
                           "  w.Free; a.Free\r\n"
                           "end;\r\n"
                           "begin end.",
                           "Probe");
    // The page holds 1 object; the page, the memo and the data set make 3 in all. The memo has 2
    // lines after Add, "z" is at index 1 of the free-standing list, and the style is found
    // although its case differs.
    EXPECT_EQ(v.toString(), "1 3 2 x\r\nz\r\n1 Big 5 Page1") << report.Errors().join("|").toStdString();
    EXPECT_EQ(memo->Text(), "first\r\nsecond");
    EXPECT_EQ(report.Calc("Report.Objects.Count").toInt(), 2); // the page and the data set
    // Filled from C++ and counted by the script, which shows that both see the same list.
    report.DrillState() << "Group1" << "Group2";
    EXPECT_EQ(report.Calc("Report.DrillState.Count").toInt(), 2);
    for (const char *cls : {"TqnvMasterData", "TqnvDMPPage", "TqnvDigitalSignatureView", "TqnvHyperlink", "TqnvDialogControl"})
        EXPECT_TRUE(report.Script()->FindClass(cls)) << cls;

    // AnsiText goes through the font's character set: Greek keeps omega; the system's own set
    // (Cyrillic) puts its substitute in place of it; Greek cannot hold Cyrillic at all.
    const struct {
        int charset;
        // The text given to the memo, and below it what AnsiText must read back; both are UTF-8
        // literals, hence fromUtf8 in the loop.
        const char *write;
        const char *read;
    } ansi[] = {{161, "Ωmega", "Ωmega"}, {204, "Ωmega", "?mega"}, {204, "Жук", "Жук"}};
    for (const auto &a : ansi) {
        memo->Font()->SetCharset(a.charset);
        memo->SetText(QString::fromUtf8(a.write));
        EXPECT_EQ(report.Calc("Memo1.AnsiText").toString(), QString::fromUtf8(a.read)) << a.charset << " " << a.write;
    }
    memo->Font()->SetCharset(161);
    report.ScriptText()->setText("begin Memo1.AnsiText := 'Жук' end.");
    ASSERT_TRUE(report.PrepareScript());
    // The assignment stands in the script's main block, so the block has to be executed; there is
    // no function for Calc to call.
    report.Script()->Execute();
    EXPECT_EQ(memo->Text(), "") << "Greek cannot hold Cyrillic";
    // Puts back the two lines that Grab counts below.
    memo->SetText(QStringLiteral("first\r\nsecond"));

    // Lines kept by a script after their memo is gone answer with an error, never a dangling view.
    report.ScriptText()->setText("var l: TWideStrings;\r\n"
                                 "function Grab: Integer; begin l := Memo1.Lines; Result := l.Count end;\r\n"
                                 "function Cnt: Integer; begin Result := l.Count end;\r\n"
                                 "begin end.");
    // Prepared once for both calls, because Grab leaves the lines in the global l and Cnt reads
    // them from there after the memo is deleted.
    ASSERT_TRUE(report.PrepareScript());
    EXPECT_EQ(report.Calc("Grab").toInt(), 2);
    delete memo;
    // Caught by hand instead of with EXPECT_THROW so that the message can be checked as well;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        report.Calc("Cnt");
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains("no longer exists")) << e.message().toStdString();
    }
}

} // namespace
} // namespace tarmin::test
