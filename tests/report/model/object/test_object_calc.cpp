// Expressions: the lookup that needs no compiler, the cache that compiles each text once, the
// error options, the report's script with its functions and events, and the calc command.
#include "object_support.h"

#include "common/datetime.h"
#include "common/formatsettings.h"
#include "common/valuekinds.h"
#include "report/model/valuetext.h"
#include "script/vp_host.h"
#include "support/process.h"
#include "support/testenv.h"

namespace tarmin::test {
namespace {

class CalcTest : public ReportObjectTest {
protected:
    void SetUp() override
    {
        ds = addUserDataSet(report, "qnvUserDataSet1", "FosName\r\nEmpty");
        ds->OnGetValue = [](const QString &f, QVariant &v) {
            if (f == QLatin1String("FosName"))
                v = QStringLiteral("Fos A");
        };
    }
    void prepare(const QString &script = QString())
    {
        if (!script.isNull())
            report.ScriptText()->setText(script);
        ASSERT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();
    }
    int compiled() const { return report.ExpressionCache()->CompiledCount(); }

    TqnvReport report;
    TqnvUserDataSet *ds = nullptr;
};

TEST_F(CalcTest, LookupResolvesNamesWithoutCompiling)
{
    prepare();
    report.SystemValues().PageIndex = 2;
    report.Variables()->SetVariables("Total", "2+3");
    report.Variables()->SetVariables("Note", "line1\r\nline2");
    EXPECT_EQ(report.Calc("qnvUserDataSet1.\"FosName\"").toString(), "Fos A");
    EXPECT_EQ(report.Calc("QNVUSERDATASET1.\"Empty\"").toInt(), 0); // Null becomes 0 with ConvertNulls
    EXPECT_EQ(report.Calc("Page#").toInt(), 3);
    EXPECT_EQ(report.Calc("Note").toString(), "line1\r\nline2");
    EXPECT_EQ(compiled(), 0);
    EXPECT_EQ(report.Calc("Total").toInt(), 5); // the variable's text is an expression
    EXPECT_EQ(compiled(), 1);

    report.EngineOptions()->ConvertNulls = false;
    EXPECT_TRUE(IsNullValue(report.Calc("qnvUserDataSet1.\"Empty\"")));
}

// Only a whole alias."field" text is read as a field; an expression that merely starts like one
// ("ds."f" + x") used to be read as the field `f" + ` and gave an empty value without a word.
// Inside an expression a field is written in angle brackets; the bare form is a compile error.
TEST_F(CalcTest, ExpressionsStartingWithAFieldAreCompiled)
{
    prepare();
    EXPECT_EQ(report.Calc("<qnvUserDataSet1.\"FosName\"> + '!'").toString(), "Fos A!");
    EXPECT_THROW(report.Calc("qnvUserDataSet1.\"FosName\" + '!'"), Exception);
    report.EngineOptions()->IgnoreExprError = true;
    EXPECT_EQ(report.Calc("qnvUserDataSet1.\"FosName\" + '!'").toString(), "qnvUserDataSet1.\"FosName\" + '!'");
    report.EngineOptions()->IgnoreExprError = false;
    const struct {
        const char *name;
        bool field;
    } names[] = {
        {"ds.\"a\" + ds.\"b\"", false}, {".\"a\"", false},      {"ds.\"a b\"", true},  {"ds.\"\"", true},
        {"a.b.\"c\"", true},            {"ds.\"a\"\"", false}, {"ds.\"a", false},     {"ds.\"", false},
        {"ds.a\"", false},              {"ds\"", false},         {".\"", false},        {"\"", false},
        {"", false},                     {"d.\".\"", true},       {"ds..\"x\"", true},
    };
    for (const auto &n : names)
        EXPECT_EQ(TqnvReport::IsDataFieldName(QString::fromUtf8(n.name)), n.field) << n.name;
}

TEST_F(CalcTest, VariablesReferringToThemselvesStopWithAnError)
{
    prepare();
    report.Variables()->SetVariables("Loop", "Loop");
    report.Variables()->SetVariables("A", "B");
    report.Variables()->SetVariables("B", "A");
    report.Variables()->SetVariables("Deep", "Get('Deep') + 1");
    for (const char *name : {"Loop", "A", "Deep"}) {
        try {
            report.Calc(name);
            ADD_FAILURE() << name;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains("refers to itself")) << e.message().toStdString();
        }
    }
}

TEST_F(CalcTest, CacheCompilesEachTextOncePerProcedure)
{
    prepare("procedure A; begin IIF(1 + 1 = 2, 1, 2) end;\r\n"
            "procedure B; begin IIF(1 + 1 = 2, 1, 2) end;\r\n"
            "begin end.");
    EXPECT_EQ(report.Calc("2 * 21").toInt(), 42);
    EXPECT_EQ(report.Calc("2 * 21").toInt(), 42);
    EXPECT_EQ(compiled(), 1);
    report.Script()->CallFunction("A", script::TvpValue::array({{0, -1}}), true);
    report.Script()->CallFunction("A", script::TvpValue::array({{0, -1}}), true);
    report.Script()->CallFunction("B", script::TvpValue::array({{0, -1}}), true);
    EXPECT_EQ(compiled(), 5); // IIF's condition and the branch chosen, once in A and once in B
    prepare();
    EXPECT_EQ(compiled(), 0); // preparing again starts a new cache
}

// Texts that differ only in letter case are different expressions unless the report says
// otherwise; switching drops what was compiled under the other rule.
TEST_F(CalcTest, CaseOfExpressionsCountsByDefault)
{
    prepare();
    EXPECT_TRUE(report.CaseSensitiveExpressions());
    EXPECT_EQ(report.Calc("'abc'").toString(), "abc");
    EXPECT_EQ(report.Calc("'ABC'").toString(), "ABC");
    EXPECT_EQ(report.Calc("UpperCase('x') + 'y'").toString(), "Xy");
    EXPECT_EQ(report.Calc("UpperCase('x') + 'Y'").toString(), "XY");
    EXPECT_EQ(compiled(), 4);

    report.SetCaseSensitiveExpressions(false);
    EXPECT_EQ(report.Calc("'ABC'").toString(), "ABC");
    EXPECT_EQ(report.Calc("'abc'").toString(), "ABC"); // one function for both spellings
    EXPECT_EQ(compiled(), 5);
    prepare();
    EXPECT_FALSE(report.CaseSensitiveExpressions()); // the setting outlives a new preparation
}

// Date and Time are a date and a time of day, which print as the short date and the time.
TEST_F(CalcTest, DateAndTimeAreDatesNotNumbers)
{
    resetFormatSettings();
    prepare();
    report.SystemValues().StartDate = encodeDateTime(2024, 6, 5);
    report.SystemValues().StartTime = encodeDateTime(1899, 12, 30, 3, 25, 55);
    EXPECT_TRUE(isDateVariant(report.Calc("Date")));
    EXPECT_EQ(ValueToText(report.Calc("Date")), "05.06.2024");
    EXPECT_EQ(ValueToText(report.Calc("Time")), "03:25:55");
    auto *memo = new TqnvMemoView;
    memo->create(&report);
    memo->SetText("Printed [Date] at [Time]");
    memo->GetData();
    EXPECT_EQ(memo->Text(), "Printed 05.06.2024 at 03:25:55");
}

TEST_F(CalcTest, ExpressionErrorsFollowTheEngineOptions)
{
    prepare();
    report.SetCurrentObjectName("Memo1");
    try {
        report.Calc("1 +");
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith("Memo1: Error in expression '1 +': ")) << e.message().toStdString();
    }
    EXPECT_EQ(report.Errors().size(), 1);
    EXPECT_EQ(compiled(), 0); // nothing cached for a failed text

    report.EngineOptions()->IgnoreExprError = true;
    EXPECT_EQ(report.Calc("1 +").toString(), "1 +");
    report.EngineOptions()->IgnoreExprError = false;
    report.EngineOptions()->IgnoreDevByZero = true;
    EXPECT_NO_THROW(report.Calc("1 / 0"));
}

// A data set of the report answers to its user name and to its component name, in any case;
// the first one that answers is the one found.
TEST_F(CalcTest, DataSetsAreFoundByUserNameOrName)
{
    TqnvUserDataSet *plain = addUserDataSet(report, "dsPlain", "F");
    TqnvUserDataSet *named = addUserDataSet(report, "dsNamed", "F");
    named->SetUserName("Users");
    TqnvUserDataSet *shadow = addUserDataSet(report, "dsShadow", "F");
    shadow->SetUserName("dsPlain");
    const struct {
        const char *name;
        TqnvDataSet *found;
    } cases[] = {
        {"dsPlain", plain}, {"DSPLAIN", plain}, {"users", named}, {"dsNamed", named},
        {"dsShadow", shadow}, {"User", nullptr}, {"", nullptr}, {"dsNamed ", nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(report.DataSets()->FindDataSet(QString::fromUtf8(c.name)), c.found) << c.name;
        const TqnvDataSetItem *item = report.DataSets()->Find(QString::fromUtf8(c.name));
        EXPECT_EQ(item ? item->DataSet() : nullptr, c.found) << c.name;
    }
}

// The current object's name is the one it has when it is set, set again and again as a band
// sets it, after a rename, after a name set by hand and after no object.
TEST_F(CalcTest, CurrentObjectNameIsTheNameAtTheTimeItWasSet)
{
    prepare();
    auto *a = new TqnvMemoView;
    a->create(&report);
    a->SetName("MemoA");
    auto *b = new TqnvMemoView;
    b->create(&report);
    b->SetName("MemoB");
    struct Step {
        std::function<void()> act;
        const char *name;
    };
    const Step steps[] = {
        {[&] { report.SetCurrentObject(a); }, "MemoA"},
        {[&] { report.SetCurrentObject(a); }, "MemoA"},
        {[&] { a->SetName("Renamed"); }, "MemoA"},
        {[&] { report.SetCurrentObject(a); }, "Renamed"},
        {[&] { report.SetCurrentObjectName("ByHand"); }, "ByHand"},
        {[&] { report.SetCurrentObject(a); }, "Renamed"},
        {[&] { report.SetCurrentObject(b); }, "MemoB"},
        {[&] { report.SetCurrentObject(nullptr); }, ""},
        {[&] { report.SetCurrentObject(nullptr); }, ""},
        {[&] { report.SetCurrentObject(b); }, "MemoB"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        EXPECT_EQ(report.CurrentObjectName(), QLatin1String(steps[i].name)) << "step " << i;
    }
    try {
        report.Calc("1 +");
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith("MemoB (TqnvMemoView): ")) << e.message().toStdString();
    }
}

TEST_F(CalcTest, OtherLanguagesAndUnknownOnes)
{
    const std::pair<const char *, const char *> languages[] = {{"C++Script", "{}"}, {"JScript", ""}, {"BasicScript", ""}};
    for (const auto &[lang, empty] : languages) {
        report.SetScriptLanguage(lang);
        report.ScriptText()->setText(empty);
        ASSERT_TRUE(report.PrepareScript()) << lang << report.Errors().join("\n").toStdString();
        EXPECT_EQ(report.Calc("2 + 3").toInt(), 5) << lang;
    }
    report.SetScriptLanguage("Cobol");
    report.ExpressionCache()->ScriptLanguage = "Cobol";
    EXPECT_THROW(report.Calc("3 + 4"), Exception); // never evaluated
}

TEST_F(CalcTest, ScriptCompileErrorsAreCollected)
{
    report.ScriptText()->setText("begin x := ; end.");
    EXPECT_FALSE(report.PrepareScript());
    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_TRUE(report.Errors()[0].startsWith("Script error at ")) << report.Errors()[0].toStdString();
}

TEST_F(CalcTest, ScriptFunctionsAndEvents)
{
    report.Variables()->SetVariables("Counter", 1);
    prepare("var Seen: String;\r\n"
            "procedure OnThing(Sender: TObject); begin Seen := Get('qnvUserDataSet1.\"FosName\"') end;\r\n"
            "procedure Change(var A: Variant); begin A := A + 1; Set('Counter', 5) end;\r\n"
            "function Missing: Variant; begin Result := Get('NoSuchName') end;\r\n"
            "begin end.");
    report.DoNotifyEvent(ds, "OnThing"); // outside a preparation: not run
    EXPECT_EQ(script::vpToVariant(report.Script()->GetVariables("Seen")).toString(), "");
    report.DoNotifyEvent(ds, "OnThing", true);
    EXPECT_EQ(script::vpToVariant(report.Script()->GetVariables("Seen")).toString(), "Fos A");

    QVariantList params{41};
    report.DoParamEvent("Change", params, true);
    EXPECT_EQ(params[0].toInt(), 42);
    EXPECT_EQ(report.Variables()->Variables("Counter").toInt(), 5);

    // Print events: the program's first, then the object's script procedure, while preparing.
    QStringList order;
    report.OnBeforePrint = [&](TqnvReportComponent *o) { order << "program " + o->name(); };
    report.SetPreparing(true);
    ds->SetOnBeforePrint("OnThing");
    report.Script()->SetVariables("Seen", script::TvpValue(QString()));
    report.DoBeforePrint(ds);
    report.SetPreparing(false);
    EXPECT_EQ(order, QStringList{"program qnvUserDataSet1"});
    EXPECT_EQ(script::vpToVariant(report.Script()->GetVariables("Seen")).toString(), "Fos A");

    report.Script()->CallFunction("Missing", script::TvpValue::array({{0, -1}}), true);
    EXPECT_TRUE(report.Errors().contains("Unknown variable or datafield: NoSuchName"));
}

// Self and Value are found once and then set without a search: what the report sets must be what
// the script sees, also after the script was compiled again, assigned them itself, or the
// report was loaded again.
TEST_F(CalcTest, SelfAndValueReachTheScriptAcrossRecompilesAndReloads)
{
    const QString text = "procedure Forget; begin Self := nil; Value := 'gone' end; begin end.";
    const auto seenSelf = [&] { return int32_t(report.Script()->GetVariables("Self").rawInt()); };
    const auto seenValue = [&] { return script::vpToVariant(report.Script()->GetVariables("Value")).toString(); };
    const struct {
        const char *step;
        std::function<void()> change;
    } steps[] = {
        {"first compile", [&] { prepare(text); }},
        {"compiled again", [&] { prepare(text); }},
        {"other script", [&] { prepare("var Extra: Integer; procedure Forget; begin Self := nil; Value := 'gone' end; begin end."); }},
        {"loaded again", [&] {
             loadReport(report, reportXml("", ""));
             ds = addUserDataSet(report, "qnvUserDataSet1", "FosName");
             prepare(text);
         }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        report.SetCurrentObject(ds);
        report.SetValue(QStringLiteral("set"));
        EXPECT_EQ(seenSelf(), ds->handle());
        EXPECT_EQ(report.Self(), ds);
        EXPECT_EQ(seenValue(), "set");
        EXPECT_EQ(report.Calc("Value").toString(), "set");
        report.Script()->CallFunction("Forget", script::TvpValue::array({{0, -1}}), true);
        EXPECT_EQ(report.Self(), nullptr);
        EXPECT_EQ(report.Value().toString(), "gone");
        report.SetCurrentObject(ds);
        EXPECT_EQ(seenSelf(), ds->handle());
    }
}

TEST_F(CalcTest, ProgramFunctionsReachTheUserFunctionEvent)
{
    report.AddFunction("function Double(X: Integer): Integer");
    report.OnUserFunction = [](const QString &name, const QVariantList &args) { return name == "DOUBLE" ? QVariant(args.value(0).toInt() * 2) : QVariant(); };
    prepare("function Twice(X: Integer): Integer; begin Result := Double(X) end; begin end.");
    EXPECT_EQ(report.Calc("Twice(21)").toInt(), 42);
}

TEST_F(CalcTest, ReloadedTemplateTurnsScriptReferencesIntoErrors)
{
    prepare("function Count: Integer; begin Result := qnvUserDataSet1.RangeEndCount end; begin end.");
    ds->SetRangeEndCount(4);
    EXPECT_EQ(report.Calc("Count").toInt(), 4);
    loadReport(report, reportXml("", "")); // the data set is freed; the script is not prepared again
    EXPECT_THROW(report.Script()->CallFunction("Count", script::TvpValue::array({{0, -1}}), true), Exception);
}

TEST_F(CalcTest, OlderGenerationHookAnswersFirstWhenAssigned)
{
    prepare();
    ASSERT_TRUE(QV2Events());
    QV2Events()->OnGetValue = [](const QString &name) { return name == "Page#" ? QVariant(99) : QVariant(); };
    EXPECT_EQ(report.Calc("Page#").toInt(), 99);
    EXPECT_EQ(report.Calc("qnvUserDataSet1.\"FosName\"").toString(), "Fos A"); // unanswered names go on as usual
    QV2Events()->OnGetValue = nullptr;
    EXPECT_EQ(report.Calc("Page#").toInt(), 1);
}

TEST(CalcCommand, PrintsValuesAndTheCompileCount)
{
    const ProcessResult r =
        runBuilt("tarmin-report", {"calc", dataPath("report/object/calc.qv3"), "--rows", "3", "qnvUserDataSet1.\"FosName\"", "Page#", "2+3"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "FosName1\n1\n5\ncompiled: 1\n");
}

// Preparing clears the expression cache, and with it the code of the expression that asked:
// asked for from an expression, the preparation waits until the expression is done, then runs.
TEST(CalcCommand, PreparingFromAnExpressionRunsWhenTheExpressionIsDone)
{
    const ProcessResult r = runBuilt("tarmin-report", {"calc", dataPath("report/object/calc-on-demand/report.qv3"), "Report.PrepareReport",
                                                       "PreviewPages.Count"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The template's six stretched rows fill three pages.
    EXPECT_EQ(r.out.split('\n').value(1), "3") << r.out.toStdString();
}

// calc makes the window system's application only when an expression first needs it. Each
// expression below reaches it by another way (the report's own text measure, a canvas font set
// in points, text drawn on a bitmap made before, the palette's system colours, a recorded
// metafile drawn back, the script's windows) and must give what it gives with the application
// made at the start: a window system option on the command line ("-platform offscreen", what
// the tests run with anyway) makes it at the start.
TEST(CalcCommand, ExpressionsThatNeedTheWindowSystemGiveWhatTheyGiveWithItFromTheStart)
{
    const QString report = dataPath("report/object/calc-on-demand/report.qv3");
    const struct {
        const char *expression;
        const char *value;
    } cases[] = {
        {"Serif.CalcHeight", "121"},
        {"Serif.CalcWidth + Bold.CalcWidth", "854"},
        {"CanvasText", "77 x 15"},
        {"InkedPixels", "87"},
        {"SystemColour", "15724527"},
        {"MetafileInk", "67 x 19, 420"},
        {"StrToInt(CanvasText)", nullptr},    // fails once the text is measured
        {"InputBox('a', 'b', 'c')", nullptr}, // the script's windows, which cannot show here
    };
    for (const auto &c : cases) {
        const QString expression = QString::fromUtf8(c.expression);
        const ProcessResult onDemand = runBuilt("tarmin-report", {"calc", report, expression});
        const ProcessResult atStart = runBuilt("tarmin-report", {"calc", "-platform", "offscreen", report, expression});
        EXPECT_EQ(onDemand.code, c.value ? 0 : 1) << c.expression << ": " << onDemand.err.toStdString();
        EXPECT_EQ(onDemand.out, (c.value ? QByteArray(c.value) + "\n" : QByteArray()) + "compiled: 1\n") << c.expression;
        EXPECT_EQ(onDemand.out, atStart.out) << c.expression;
        EXPECT_EQ(onDemand.err, atStart.err) << c.expression;
        EXPECT_EQ(onDemand.code, atStart.code) << c.expression;
    }
}

} // namespace
} // namespace tarmin::test
