/*
 * Compiles whole scripts in PascalScript, C++Script, JScript and BasicScript with TvpILParser and
 * compares the XML they turn into, or the error text and place, with expected values. Most tests
 * go through the fixture's compile helper, which normalises line ends, parses, and copies the
 * outcome out of a short-lived parser; tests that need the language name, the uses list or the
 * tree afterwards keep a parser of their own. Syntax errors are reported through the context
 * shared by the parsers of one test, while an unknown language, a missing include or an unreadable
 * file throws. Languages have to be registered before one is selected, and units can come either
 * from a callback or from the include path.
 */
#include "common/exception.h"
#include "front_support.h"
#include "script/vp_grammar.h"
#include "script/vp_ilparser.h"
#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin::script;

namespace {

// Source as a script's Lines hand it over: every line ends with CR LF.
QString asLines(const QString &text)
{
    QString s = text;
    // CR LF is folded to LF first; expanding straight away would turn an existing "\r\n" into
    // "\r\r\n" and shift columns.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // An empty source stays empty, so its errors are still at 1:1. Other text gets a final CR LF,
    // which is why a token missing at the end is reported on the next line: "begin x := 1; end"
    // lacks its '.' at 2:1.
    if (!s.isEmpty() && !s.endsWith(QStringLiteral("\r\n")))
        s += QStringLiteral("\r\n");
    return s;
}

QByteArray saved(const TvpXMLDocument &doc, bool indent)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // The indent mode is a setting of the document itself, hence the cast, and it stays set after
    // the call. Each caller therefore passes the mode it wants and relies on no earlier one.
    const_cast<TvpXMLDocument &>(doc).SetAutoIndent(indent);
    doc.SaveToStream(buf);
    return out;
}

// Holds copies, so a test can look at the outcome after the parser is gone. On a failed compile
// both byte arrays stay empty and only the three error strings carry information.
struct Result {
    bool ok = false;
    QString msg, pos, unit;
    QByteArray flat, indented;
};

class FrontIL : public ::testing::Test {
protected:
    void SetUp() override { vpRegisterBuiltinLanguages(); }

    // Uses a new parser for each call but the fixture's one context, so a test may set OnGetUnit
    // or IncludePath first and then compile. Pass false for lines to hand the source over
    // untouched, without the CR LF that asLines would add.
    Result compile(const QString &lang, const QString &source, bool lines = true)
    {
        TvpILParser parser(context);
        parser.SelectLanguage(lang);
        Result r;
        r.ok = parser.MakeILScript(lines ? asLines(source) : source);
        // The parser leaves its error in the context, so it is copied before another compile on
        // the same context can replace it. The texts are expected to be empty after a success.
        r.msg = context.ErrorMsg;
        r.pos = context.ErrorPos;
        r.unit = context.ErrorUnit;
        if (r.ok) {
            r.flat = saved(*parser.ILScript(), false);
            // Line ends become LF here so that the golden files can be compared byte for byte with
            // LF ends.
            r.indented = saved(*parser.ILScript(), true).replace("\r\n", "\n");
        }
        return r;
    }

    // GoogleTest builds a new fixture for every test, so a callback or include path set here by
    // one test does not reach the next.
    TvpILContext context;
};

// Positions are line:column counted from 1. Statements and designators carry the column where they
// start, but node and number carry the one just past their token: x stands in column 7 and its
// node says 1:8, the 1 stands in column 12 and its number says 1:13. The expr has both ends, as
// pos and pos1.
const QByteArray kExampleIL = "<?xml version=\"1.0\"?>"
                              "<program>"
                              "<compoundstmt pos=\"1:1\">"
                              "<assignstmt pos=\"1:7\">"
                              "<dsgn pos=\"1:7\">"
                              "<node text=\"x\" pos=\"1:8\"/>"
                              "</dsgn>"
                              "<expr pos=\"1:12\" pos1=\"1:13\">"
                              "<number text=\"1\" pos=\"1:13\"/>"
                              "</expr>"
                              "</assignstmt>"
                              "</compoundstmt>"
                              "<types/>"
                              "</program>";

} // namespace

TEST_F(FrontIL, ExampleByteForByte)
{
    const Result r = compile("PascalScript", "begin x := 1; end.", false);
    ASSERT_TRUE(r.ok) << r.pos << " " << r.msg;
    EXPECT_EQ(r.flat, kExampleIL);
    EXPECT_TRUE(r.msg.isEmpty());
    EXPECT_TRUE(r.pos.isEmpty());
}

// A script's file is read as lines ending in CR LF whatever ends them on disk, without its
// byte-order mark; a file that cannot be read as one says why.
TEST_F(FrontIL, ScriptFilesReadAsLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A lone CR ends a line too, so "a\r\nb\rc\n" gives three lines. The byte-order mark is a
    // literal of its own because a hex escape takes as many hex digits as follow, and the "a"
    // would be read as part of it. The last row is not valid UTF-8 and is still expected to load,
    // as two Cyrillic letters.
    const struct {
        const char *bytes;
        const char *text;
    } files[] = {
        {"", ""},
        {"begin\nend.", "begin\r\nend.\r\n"},
        {"\xEF\xBB\xBF" "a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
        {"\xC0\xC1", "\u0410\u0411\r\n"},
    };
    // Each round overwrites the same file. The bytes are taken up to the first NUL, so a row
    // cannot hold a zero byte.
    for (const auto &f : files) {
        const QString path = dir.filePath(QStringLiteral("s.pas"));
        ASSERT_TRUE(tarmin::test::writeFileBytes(path, QByteArray(f.bytes)));
        EXPECT_EQ(vpLoadScriptText(path), QString::fromUtf8(f.text)) << f.bytes;
    }
    // A directory exists but cannot be read as a file, so it has to fail the same way as a missing
    // name. If nothing is thrown, message stays empty and the check below fails, which covers that
    // case as well. Only the start is compared because the reason after it depends on the system.
    for (const QString &unreadable : {dir.filePath(QStringLiteral("missing.pas")), dir.path()}) {
        QString message;
        try {
            vpLoadScriptText(unreadable);
        } catch (const tarmin::Exception &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(unreadable))) << message.toStdString();
    }
}

TEST_F(FrontIL, GoldenFormsOfEveryStatementKind)
{
    const QDir dir(tarmin::test::dataPath("script/il"));
    const QStringList sources = dir.entryList({"*.src"}, QDir::Files, QDir::Name);
    // The exact count keeps the loop from passing on a wrong or empty folder without testing
    // anything. It has to be changed whenever a .src file is added or removed.
    ASSERT_EQ(sources.size(), 12);
    const QHash<QString, QString> languages{
        {"pascal", "PascalScript"}, {"cpp", "C++Script"}, {"js", "JScript"}, {"basic", "BasicScript"}};
    // With this variable set, the run rewrites the .il files from the current output and compares
    // nothing, so the differences have to be read before they are kept.
    const bool update = qEnvironmentVariableIsSet("TARMIN_UPDATE_GOLDEN");
    for (const QString &name : sources) {
        // The part of the file name before the first underscore picks the language; a prefix that
        // is not in the table gives an empty string and stops the test.
        const QString lang = languages.value(name.section(QLatin1Char('_'), 0, 0));
        ASSERT_FALSE(lang.isEmpty()) << name;
        const QString src = vpLoadScriptText(dir.filePath(name));
        const Result r = compile(lang, src);
        ASSERT_TRUE(r.ok) << name << " " << r.pos << ": " << r.msg;
        // The name is copied because replace changes the string in place and the list's entry is
        // const.
        QFile golden(dir.filePath(QString(name).replace(".src", ".il")));
        if (update) {
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
            golden.write(r.indented);
            continue;
        }
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName();
        EXPECT_EQ(r.indented, golden.readAll()) << name;
    }
}

TEST_F(FrontIL, SyntaxErrors)
{
    // Columns can be counted in the source: in "begin x := ; end." the ';' found instead of an
    // expression is character 12. An unterminated string yields no token, so its error is at the
    // opening quote, as in 1:7 for the C++Script row. C++Script takes "If" for a plain name, so
    // "If (a)" is a call and the ';' is missed at x, 1:10. In BasicScript a line end is not
    // skipped, so "For i = 1 To" fails at 1:13, right after To.
    const struct {
        const char *lang;
        const char *source;
        const char *message;
        const char *pos;
    } cases[] = {
        {"PascalScript", "begin x := ; end.", "Expression expected", "1:12"},
        {"PascalScript", "", "'BEGIN' expected", "1:1"},
        {"PascalScript", "begin\n  x := 1;\n", "';' expected", "3:1"},
        {"PascalScript", "begin x := 1; end", "'.' expected", "2:1"},
        {"PascalScript", "begin for i = 1 to 2 do; end.", "':' expected", "1:13"},
        {"PascalScript", "begin for i := 1 up 2 do; end.", "'TO' or 'DOWNTO' expected", "1:18"},
        {"PascalScript", "begin while x y := 1; end.", "'DO' expected", "1:15"},
        {"PascalScript", "begin x := (1 + 2; end.", "')' expected", "1:18"},
        {"PascalScript", "begin try x; end.", "'FINALLY' or 'EXCEPT' expected", "1:14"},
        {"PascalScript", "begin x := <abc; end.", "'>' expected", "2:1"},
        {"PascalScript", "begin end. x", "Statement expected", "1:12"},
        {"PascalScript", "begin x := #70000; end.", "'70000' is not a valid character code", "1:12"},
        {"PascalScript", "const a = 1 b = 2; begin end.", "';' expected", "1:13"},
        {"C++Script", "{ x = 1 }", "';' expected", "1:9"},
        {"C++Script", "{ If (a) x = 1; }", "';' expected", "1:10"},
        {"C++Script", "{ do x = 1; (a); }", "'WHILE' expected", "1:13"},
        {"C++Script", "#define 5 { }", "Identifier expected", "1:9"},
        {"C++Script", "{ x = \"abc }", "Expression expected", "1:7"},
        {"JScript", "x = 1;\n)", "Statement expected", "2:1"},
        {"JScript", "if x) y = 1;", "'(' expected", "1:4"},
        {"JScript", "switch (x) { case 1: y = 1; ", "'}' expected", "2:1"},
        {"BasicScript", "If x Then\ny = 1\n", "'END' expected", "3:1"},
        {"BasicScript", "x = 1 y", "End of line expected", "1:7"},
        {"BasicScript", "For i = 1 To\nNext", "Expression expected", "1:13"},
        {"BasicScript", ")", "End of line expected", "1:1"},
        {"BasicScript", "x = 1\n)\n", "End of line expected", "2:1"},
        {"BasicScript", "Sub P\nEnd Function", "'SUB' expected", "2:5"},
        {"BasicScript", "x = 1 _ y", "End of line expected", "1:7"},
    };
    for (const auto &c : cases) {
        const Result r = compile(c.lang, QString::fromUtf8(c.source));
        EXPECT_FALSE(r.ok) << c.lang << ": " << c.source;
        EXPECT_EQ(r.msg, QString::fromUtf8(c.message)) << c.lang << ": " << c.source;
        EXPECT_EQ(r.pos, QString::fromUtf8(c.pos)) << c.lang << ": " << c.source;
        // The unit is named only for errors inside an included one; an error in the main script
        // leaves it empty.
        EXPECT_TRUE(r.unit.isEmpty());
    }
}

TEST_F(FrontIL, NestingPastTheLimitIsAnError)
{
    // The opening brackets make the parser nest 3000 levels deep. It has to stop with an ordinary
    // error in the context instead of running out of stack; the limit itself lies somewhere
    // between this depth and the 100 accepted below.
    const QString deep = QStringLiteral("begin x := ") + QString(3000, QLatin1Char('(')) + QStringLiteral("1")
                         + QString(3000, QLatin1Char(')')) + QStringLiteral("; end.");
    const Result r = compile("PascalScript", deep);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, QStringLiteral("Program structure nested too deeply"));

    // A reasonable depth still compiles.
    const QString nested = QStringLiteral("begin x := ") + QString(100, QLatin1Char('(')) + QStringLiteral("1")
                           + QString(100, QLatin1Char(')')) + QStringLiteral("; end.");
    EXPECT_TRUE(compile("PascalScript", nested).ok);
}

TEST_F(FrontIL, AcceptedForms)
{
    // Each row pins one construct by a fragment and leaves the rest of the output free. In 'a' +
    // #65'b' the code 65 is "A" and joins the quoted piece touching it, giving the single string
    // 'Ab'. A host expression in angle brackets becomes a call of Get with its text as a string
    // argument, placed at the closing '>' in column 27.
    const struct {
        const char *lang;
        const char *source;
        const char *contains; // a piece of the flat IL
    } cases[] = {
        // the failing identifier that ends a constant list is marked as the list's normal end
        {"PascalScript", "const a = 1; b = 2; begin end.", "<const pos=\"1:14\"><ident text=\"b\""},
        {"PascalScript", "BEGIN X := 1 END.", "<node text=\"X\""},
        {"PascalScript", "begin x := 'a' + #65'b'; end.", "<string text=\"'Ab'\""},
        {"PascalScript", "begin z := <Sales.\"Amount\">; end.",
         "<dsgn pos=\"1:27\"><node text=\"Get\" pos=\"1:27\"/><expr pos=\"1:27\"><string text=\"'Sales.&#34;Amount&#34;'\" pos=\"1:27\"/></expr></dsgn>"},
        {"PascalScript", "begin if a <> b then ; end.", "<op text=\"&#60;&#62;\""},
        {"C++Script", "{ If(a); }", "<callstmt pos=\"1:3\"><dsgn pos=\"1:3\"><node text=\"If\""},
        {"C++Script", "{ do x++; while (a); }", "<inverse text=\"\" pos=\"1:19\"/>"},
        {"C++Script", "{ for (; a;) ; }", "<compoundstmt pos=\"1:8\"><empty pos=\"1:8\"/></compoundstmt>"},
        {"JScript", "", "<program><compoundstmt pos=\"1:1\"/><types/></program>"},
        {"JScript", "x = 1 // no semicolon\ny = 2", "<node text=\"y\""},
        {"BasicScript", "", "<program><types><decimal"},
        {"BasicScript", "' only a comment\n\n", "<program><compoundstmt pos=\"2:1\"/><types>"},
        {"BasicScript", "remainder = 1\nREM note\nrem note", "<node text=\"remainder\""},
        {"BasicScript", "_total = 1", "<node text=\"_total\""},
        {"BasicScript", "x = 1 + _\n  2", "<number text=\"2\" pos=\"2:4\"/>"},
        {"BasicScript", "Sub P\nEnd Sub", "<exit pos=\"2:5\"/>"},
        {"BasicScript", "Do\nLoop While a", "<inverse text=\"\""},
    };
    for (const auto &c : cases) {
        const Result r = compile(c.lang, QString::fromUtf8(c.source));
        // Stops at the first refused source, since flat is empty then and the search below would
        // only add a second, misleading failure.
        ASSERT_TRUE(r.ok) << c.lang << ": " << c.source << " -> " << r.pos << ": " << r.msg;
        EXPECT_TRUE(r.flat.contains(c.contains)) << c.lang << ": " << c.source << "\n" << r.flat.toStdString();
    }
}

// Names and strings longer than a usual line of the form keep their whole text, escaped.
TEST_F(FrontIL, LongTokensKeepTheirWholeText)
{
    const QString name(200, QLatin1Char('n'));
    // PascalScript strings are delimited by single quotes, so the double quote can stand in the
    // value as it is.
    const QString value = QString(150, QLatin1Char('x')) + QStringLiteral("\"<>&") + QString(150, QLatin1Char('y'));
    const Result r = compile("PascalScript", QStringLiteral("begin %1 := '%2'; end.").arg(name, value));
    ASSERT_TRUE(r.ok) << r.pos << ": " << r.msg;
    // The pattern runs on past the closing quote of the attribute into pos, so a name cut short or
    // followed by anything else would not match.
    EXPECT_TRUE(r.flat.contains(QStringLiteral("<node text=\"%1\" pos=\"1:").arg(name).toUtf8()));
    const QString escaped = QString(150, QLatin1Char('x')) + QStringLiteral("&#34;&#60;&#62;&") + QString(150, QLatin1Char('y'));
    EXPECT_TRUE(r.flat.contains(QStringLiteral("<string text=\"'%1'\" pos=\"1:").arg(escaped).toUtf8())) << r.flat.toStdString();
}

TEST_F(FrontIL, LanguageLine)
{
    TvpILParser parser(context);
    parser.SelectLanguage("C++Script");
    // The first line overrides the language selected above. The parser's own rules have to change
    // with it, which the case and line-end settings checked next show: C++Script tells "If" from
    // "if", BasicScript does not.
    ASSERT_TRUE(parser.MakeILScript(asLines("#language BasicScript\nDim x As Decimal\nIf x Then y = 1")))
        << context.ErrorPos << " " << context.ErrorMsg;
    EXPECT_EQ(parser.LangName(), QStringLiteral("BasicScript"));
    EXPECT_FALSE(parser.Parser().CaseSensitive());
    EXPECT_FALSE(parser.Parser().SkipEOL());
    // Positions still count the language line.
    TvpXMLItem *root = parser.ILScript()->Root();
    // The x of "Dim x" is character 5 of the second line; had the language line been cut off
    // before parsing, this would be 1:5.
    EXPECT_EQ(root->GetItems(0)->GetItems(0)->GetProp("pos"), QStringLiteral("2:5"));
    EXPECT_EQ(root->GetItems(root->Count() - 1)->Name(), QStringLiteral("types"));
    EXPECT_EQ(root->GetItems(root->Count() - 1)->GetItems(0)->Name(), QStringLiteral("decimal"));

    TvpILParser other(context);
    other.SelectLanguage("C++Script");
    // "#Language" is accepted with a capital even though C++Script, selected here, is
    // case-sensitive. The upper-case BEGIN and END then compile only under the Pascal rules.
    EXPECT_TRUE(other.MakeILScript(asLines("#Language PascalScript\nBEGIN x := 1 END.")));
    // Here the language line is the whole text and has no line end after it; an empty JScript
    // program is valid.
    EXPECT_TRUE(other.MakeILScript(QStringLiteral("#language JScript")));

    TvpILParser bad(context);
    bad.SelectLanguage("PascalScript");
    // An unknown language throws instead of returning false with an error in the context, so
    // callers need to handle both.
    EXPECT_THROW(bad.MakeILScript(asLines("#language Klingon\nbegin end.")), tarmin::Exception);
}

TEST_F(FrontIL, UnitsAreIncludedOnceInReverseOrder)
{
    QHash<QString, QString> units{
        {"one", "uses 'two', 'Main';\nbegin a := 1; end."},
        {"two", "begin b := 2; end."},
        {"bad", "begin b := ; end."},
        {"pas", "#language PascalScript\nbegin b := 2; end."},
    };
    QStringList asked;
    // The callback holds references to locals of this test, while the context belongs to the
    // fixture and outlives them, so nothing may compile on it after the body ends. The log in
    // asked shows which units were requested and in what order.
    context.OnGetUnit = [&](const QString &name, QString &text) {
        asked << name;
        text = asLines(units.value(name));
    };
    {
        TvpILParser parser(context);
        // Listing the main program beforehand marks it as already included, so the 'Main' in unit
        // one is not requested through the callback.
        parser.SetUsesList({"Main"});
        parser.SelectLanguage("PascalScript");
        ASSERT_TRUE(parser.MakeILScript(asLines("uses 'one', 'two';\nbegin end.")))
            << context.ErrorPos << " " << context.ErrorMsg;
        // The clause names one, then two, and is worked through from its end: two is loaded first,
        // so it is already on the list when one asks for it.
        EXPECT_EQ(asked, QStringList({"two", "one"}));
        EXPECT_EQ(parser.UsesList(), QStringList({"Main", "two", "one"}));
        const TvpXMLItem *root = parser.ILScript()->Root();
        ASSERT_EQ(root->Count(), 4); // uses two, uses one, compoundstmt, types
        EXPECT_EQ(root->GetItems(0)->Name(), QStringLiteral("uses"));
        EXPECT_EQ(root->GetItems(0)->GetProp("unit"), QStringLiteral("two"));
        EXPECT_EQ(root->GetItems(1)->GetProp("unit"), QStringLiteral("one"));
        // `one` names `two` and the main program again: neither is included a second time.
        const TvpXMLItem *oneProgram = root->GetItems(1)->GetItems(0);
        EXPECT_EQ(oneProgram->Name(), QStringLiteral("program"));
        // A uses item would come before the compoundstmt, as it does under the root; finding the
        // compoundstmt first shows that nothing was included here.
        ASSERT_EQ(oneProgram->Count(), 2);
        EXPECT_EQ(oneProgram->GetItems(0)->Name(), QStringLiteral("compoundstmt"));
        EXPECT_TRUE(context.ErrorUnit.isEmpty());
    }
    {
        asked.clear();
        TvpILParser parser(context);
        parser.SelectLanguage("PascalScript");
        ASSERT_TRUE(parser.MakeILScript(asLines("uses 'two', 'TWO';\nbegin end.")));
        // Unit names are compared without regard to case. The last entry is taken first, so 'TWO'
        // is requested and 'two' then counts as a repeat.
        EXPECT_EQ(asked, QStringList({"TWO"}));
        EXPECT_EQ(parser.ILScript()->Root()->Count(), 3);
    }
    // The other languages' clauses; the unit picks its own language with its first line.
    for (const auto &[lang, source] : {std::pair{"C++Script", "#include \"pas\"\n{ }"},
                                       std::pair{"JScript", "import \"pas\";"},
                                       std::pair{"BasicScript", "Imports \"pas\""}}) {
        TvpILParser parser(context);
        parser.SelectLanguage(lang);
        ASSERT_TRUE(parser.MakeILScript(asLines(source))) << lang << " " << context.ErrorPos << " " << context.ErrorMsg;
        QByteArray flat = saved(*parser.ILScript(), false);
        EXPECT_TRUE(flat.contains("<uses unit=\"pas\"><program><compoundstmt pos=\"2:1\"><assignstmt pos=\"2:7\">")) << flat.toStdString();
    }
    {
        TvpILParser parser(context);
        parser.SelectLanguage("PascalScript");
        EXPECT_FALSE(parser.MakeILScript(asLines("uses 'bad';\nbegin end.")));
        EXPECT_EQ(context.ErrorMsg, QStringLiteral("Expression expected"));
        // This place is in the unit, at the ';' of "begin b := ; end.", and not in the main
        // script, so the position means little without ErrorUnit.
        EXPECT_EQ(context.ErrorPos, QStringLiteral("1:12"));
        EXPECT_EQ(context.ErrorUnit, QStringLiteral("bad"));
    }
}

TEST_F(FrontIL, UnitsFromTheIncludePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile unit(dir.filePath("lib.js"));
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.write("var shared = 1;\n");
    // Closing writes out buffered data; the parser opens the file by name and could otherwise find
    // it empty.
    unit.close();
    // No callback is set in this test, so the unit has to be found in these folders. The first
    // does not exist and must be passed over without an error.
    context.IncludePath = {QDir::tempPath() + "/no-such-folder", dir.path()};
    const Result r = compile("JScript", "import \"lib.js\"\nx = shared;");
    ASSERT_TRUE(r.ok) << r.pos << " " << r.msg;
    EXPECT_TRUE(r.flat.contains("<uses unit=\"lib.js\"><program><compoundstmt pos=\"1:1\"><var pos=\"1:5\">"));

    // A unit found in none of the folders throws, unlike a syntax error, which would come back in
    // Result.
    EXPECT_THROW(compile("JScript", "import \"missing.js\""), tarmin::Exception);
}

TEST_F(FrontIL, ToolPrintsTheIntermediateForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the source to a file, runs the built tool on it and returns its exit code, handing
    // back both output streams so that a failed run can be told from a successful one by each of
    // the three.
    auto run = [&](const QByteArray &source, QByteArray &out, QByteArray &err) {
        const QString file = dir.filePath("s.pas");
        EXPECT_TRUE(tarmin::test::writeFileBytes(file, source));
        const tarmin::test::ProcessResult r = tarmin::test::runBuilt("vpscript", {"il", "--lang", "PascalScript", file});
        out = r.out;
        err = r.err;
        return r.code;
    };
    QByteArray out, err;
    EXPECT_EQ(run("begin x := 1; end.", out, err), 0) << err.toStdString();
    out.replace("\r\n", "");
    // Line ends and spaces are dropped so that indentation does not count. This also removes the
    // spaces between attributes, so the expected text gets the same treatment, on a copy because
    // replace works in place.
    out.replace(" ", "");
    EXPECT_EQ(out, QByteArray(kExampleIL).replace(" ", ""));

    EXPECT_NE(run("begin x := ; end.", out, err), 0);
    EXPECT_EQ(err, QByteArray("1:12: Expression expected\n"));
    EXPECT_TRUE(out.isEmpty());
}
