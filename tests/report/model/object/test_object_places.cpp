// Where messages point: the line of a template's object, the line of the file that holds a
// line of the report's script, the routine a script line belongs to in each language, and the
// report's errors placed by them.
#include "object_support.h"
#include "report/model/templateplaces.h"

namespace tarmin::test {
namespace {

class PlacesTest : public ReportObjectTest {
protected:
    QTemporaryDir dir;
};

TEST_F(PlacesTest, LinesOfObjectsAndOfTheScriptsLines)
{
    // The script's breaks written as references stay on their line of the file; one written as
    // it is moves on to the next line; the start tag runs over several lines.
    const QString file = writeFile(dir, "t.qv3",
                                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                   "<TqnvReport Version=\"2023.1.3\" ReportOptions.Name=\"a > b, ScriptText.Text\"\n"
                                   "  ScriptText.Text=\"begin&#13;&#10;  x := 1;\n"
                                   "  y := 2;&#10;end.\">\n"
                                   "  <TqnvReportPage Name=\"Page1\">\n"
                                   "    <TqnvMemoView\n"
                                   "      Name=\"Memo1\" Text=\"a\"/>\n"
                                   "  </TqnvReportPage>\n"
                                   "</TqnvReport>\n");
    const TqnvTemplatePlaces places(file);
    EXPECT_EQ(places.LineOf("Page1"), 5);
    EXPECT_EQ(places.LineOf("Memo1"), 6); // where the element begins
    EXPECT_EQ(places.LineOf("NoSuch"), 0);
    EXPECT_EQ(places.ScriptLine(1), 3);
    EXPECT_EQ(places.ScriptLine(2), 3);
    EXPECT_EQ(places.ScriptLine(3), 4); // after the break written as it is
    EXPECT_EQ(places.ScriptLine(4), 4);
    EXPECT_EQ(places.ScriptLine(5), 0);
    EXPECT_EQ(places.ScriptLine(0), 0);

    // A file that is not there, or not a template, has no places.
    EXPECT_EQ(TqnvTemplatePlaces(dir.filePath("none.qv3")).LineOf("Memo1"), 0);
    EXPECT_EQ(TqnvTemplatePlaces(writeFile(dir, "bad.qv3", "<TqnvReport><a")).ScriptLine(1), 0);
}

TEST(ScriptRoutines, TheRoutineHoldingALineInEachLanguage)
{
    const struct {
        const char *language;
        const char *text;
        // The routine of each line, from 1; "-" for none.
        std::vector<const char *> routines;
    } cases[] = {
        {"PascalScript",
         "procedure A(Sender: TqnvComponent);\n"
         "var s: String; { begin in a comment }\n"
         "begin\n"
         "  s := 'end';\n"
         "  if 1 = 1 then begin s := '' end;\n"
         "end;\n"
         "function B: Integer;\n"
         "begin\n"
         "  case 1 of 1: Result := 1; end;\n"
         "end;\n"
         "begin\n"
         "end.",
         {"A", "A", "A", "A", "A", "A", "B", "B", "B", "B", "-", "-"}},
        {"C++Script",
         "void A(TqnvComponent Sender)\n"
         "{\n"
         "  if (1) { x = \"}\"; }\n"
         "}\n"
         "int B();\n"
         "{\n"
         "  A(0);\n"
         "}",
         {"A", "A", "A", "A", "B", "-", "-", "-"}},
        {"JScript",
         "function A(Sender)\n"
         "{\n"
         "  var f = function (x) { return x; }; // function C() {\n"
         "}\n"
         "A(1);",
         {"A", "A", "A", "A", "-"}},
        {"BasicScript",
         "sub A(Sender)\n"
         "  ' end sub in a comment\n"
         "  exit sub\n"
         "end sub\n"
         "function B\n"
         "  return \"end function\"\n"
         "end function\n"
         "A(0)",
         {"A", "A", "A", "A", "B", "B", "B", "-"}},
    };
    for (const auto &c : cases) {
        const QStringList lines = QString::fromUtf8(c.text).split(QLatin1Char('\n'));
        for (size_t i = 0; i < c.routines.size(); ++i) {
            const QString expected = QLatin1String(c.routines[i]) == QLatin1String("-") ? QString() : QLatin1String(c.routines[i]);
            EXPECT_EQ(ScriptRoutineAt(lines, QLatin1String(c.language), int(i) + 1), expected) << c.language << " line " << i + 1;
        }
    }
}

// The report's own errors point at the template: an expression's object, a compile error's
// script line and routine, and a run-time error's statement with the object whose event ran.
TEST_F(PlacesTest, ReportErrorsNameTheTemplatesLines)
{
    RecordingUi ui;
    const QString file = writeFile(dir, "r.qv3",
                                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                   "<TqnvReport Version=\"2023.1.3\" ScriptText.Text=\"procedure Fail(Sender: TqnvComponent);&#13;&#10;"
                                   "begin&#13;&#10;  Fail2.Text := IntToStr(StrToInt('x'));&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\">\n"
                                   "  <TqnvReportPage Name=\"Page1\">\n"
                                   "    <TqnvMemoView Name=\"Fail2\" Text=\"a\"/>\n"
                                   "  </TqnvReportPage>\n"
                                   "</TqnvReport>\n");
    TqnvReport report;
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.LoadFromFile(file));
    EXPECT_EQ(report.ObjectPlace("Fail2"), "line 4: Fail2 (TqnvMemoView)");
    EXPECT_EQ(report.ObjectPlace("Nothing"), "Nothing");
    ASSERT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();

    report.SetCurrentObjectName("Fail2");
    try {
        report.Calc("Page1.\"Left\" + 1");
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith("line 4: Fail2 (TqnvMemoView): Error in expression 'Page1.\"Left\" + 1': "))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith("; inside a calculation write a field between angle brackets: <Page1.\"Left\">"))
            << e.message().toStdString();
    }

    try {
        report.DoNotifyEvent(report.FindObject("Fail2"), "Fail", true);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "line 2: Script error at 3:3 in Fail, run for Fail2 (line 4): \"x\" is an invalid integer");
    }

    report.ScriptText()->setText("procedure A;\r\nbegin\r\n  Nope := 1;\r\nend;\r\nbegin\r\nend.");
    report.ClearErrors();
    EXPECT_FALSE(report.PrepareScript());
    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_TRUE(report.Errors()[0].startsWith("line 2: Script error at 3:")) << report.Errors()[0].toStdString();
    EXPECT_TRUE(report.Errors()[0].contains(" in A: ")) << report.Errors()[0].toStdString();
}

} // namespace
} // namespace tarmin::test
