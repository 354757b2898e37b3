/*
 * Tests the grammar-driven front end of the script languages. A language is an XML document
 * registered under a name; TvpGrammar turns it into a table of rules, and TvpILParser, once
 * SelectLanguage has chosen one, matches source text against it. A successful MakeILScript leaves
 * its result in ILScript(), and a failed one leaves a message and position in the TvpILContext.
 * The registry of languages is shared by all the tests, so a test that replaces a built-in
 * document puts the original back before it ends.
 */
#include "common/exception.h"
#include "front_support.h"
#include "script/vp_grammar.h"
#include "script/vp_ilparser.h"

#include <QBuffer>
#include <QSet>
#include <gtest/gtest.h>

using namespace tarmin::script;

namespace {

// Registers the built-in languages before each test, since the tests look them up by name.
class FrontGrammar : public ::testing::Test {
protected:
    void SetUp() override { vpRegisterBuiltinLanguages(); }
};

// Returns the message of the tarmin::Exception that f raises, or an empty string when f returns
// normally, so one comparison covers both outcomes. Exceptions of other types pass through to the
// test framework.
QString thrownBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const tarmin::Exception &e) {
        return e.message();
    }
    return QString();
}

// Registers a document for the duration of a test.
struct ScopedLanguage {
    QString name;
    ScopedLanguage(const QString &n, const QString &doc) : name(n) { RegisterLanguageGrammar(n, doc); }
    // The name is not removed but given an empty language, so it stays registered after the test
    // without the test's rules.
    ~ScopedLanguage() { RegisterLanguageGrammar(name, QStringLiteral("<?xml?><language/>")); }
};

// Checks everything below node and adds a line to problems for each name that leads nowhere. An
// element is either one of the fixed kinds or a reference to a rule. Names are lowered before the
// lookup, so the caller must pass both sets in lower case. The name of node itself is not checked.
void lint(const TvpXMLItem *node, const QSet<QString> &rules, const QSet<QString> &errors, const QString &where,
          QStringList &problems)
{
    static const QSet<QString> kinds{"char", "keyword", "ident", "number", "string", "qvstring", "eol",
                                     "sequence", "switch", "optionalswitch", "loop", "optionalloop", "optional"};
    for (int i = 0; i < node->Count(); ++i) {
        const TvpXMLItem *child = node->GetItems(i);
        const QString kind = child->Name().toLower();
        if (!kinds.contains(kind) && !rules.contains(kind))
            problems << where + QStringLiteral(": no rule ") + child->Name();
        if (child->PropExists("err") && !errors.contains(child->GetProp("err").toLower()))
            problems << where + QStringLiteral(": no error ") + child->GetProp("err");
        // These three kinds take a single character as their text; an absent or empty text passes.
        if ((kind == "char" || kind == "loop" || kind == "optionalloop") && child->GetProp("text").size() > 1)
            problems << where + QStringLiteral(": more than one character in ") + child->Name();
        // The place is handed down unchanged, so a problem found deep in a rule is reported under
        // the name of that rule.
        lint(child, rules, errors, where, problems);
    }
}

} // namespace

TEST_F(FrontGrammar, DocumentsLoadAndEveryNameResolves)
{
    // The counts are exact, so adding or removing a keyword, error or type in a grammar document
    // means changing its row here too.
    const struct {
        const char *lang;
        int keywords;
        int errors;
        int types;
    } expected[] = {{"PascalScript", 40, 20, 0}, {"C++Script", 19, 18, 5}, {"JScript", 22, 17, 0}, {"BasicScript", 40, 28, 1}};
    for (const auto &e : expected) {
        const QString lang = QString::fromLatin1(e.lang);
        // QBuffer works on this array without copying it, so the array has to stay alive as long
        // as the buffer is read.
        QByteArray bytes = GetLanguageGrammar(lang).toUtf8();
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        TvpXMLDocument doc;
        // An empty message means that loading raised nothing. The check is fatal because the rest
        // of the loop walks the loaded tree.
        ASSERT_EQ(thrownBy([&] { doc.LoadFromStream(buf); }), QString()) << e.lang;
        const TvpXMLItem *root = doc.Root();
        EXPECT_EQ(root->Name(), QStringLiteral("language"));
        EXPECT_EQ(root->GetProp("text"), lang);
        // The first four children have fixed places: parser, types, empty, program. The count is
        // checked before they are fetched by index.
        ASSERT_GE(root->Count(), 4);
        const TvpXMLItem *parser = root->GetItems(0);
        ASSERT_EQ(parser->Name(), QStringLiteral("parser"));
        ASSERT_EQ(root->GetItems(1)->Name(), QStringLiteral("types"));
        EXPECT_EQ(root->GetItems(1)->Count(), e.types) << e.lang;
        EXPECT_EQ(root->GetItems(2)->Name(), QStringLiteral("empty"));
        EXPECT_EQ(root->GetItems(3)->Name(), QStringLiteral("program"));

        // Find gives a negative number for a missing name, which must not reach GetItems below.
        ASSERT_GE(parser->Find("keywords"), 0);
        ASSERT_GE(parser->Find("errors"), 0);
        EXPECT_EQ(parser->GetItems(parser->Find("keywords"))->Count(), e.keywords) << e.lang;
        const TvpXMLItem *errs = parser->GetItems(parser->Find("errors"));
        EXPECT_EQ(errs->Count(), e.errors) << e.lang;
        QSet<QString> errors;
        for (int i = 0; i < errs->Count(); ++i) {
            errors << errs->GetItems(i)->Name().toLower();
            EXPECT_FALSE(errs->GetItems(i)->GetProp("text").isEmpty());
        }
        QSet<QString> rules;
        // Rules start at the third child, because parser and types only hold settings. A second
        // rule of the same name, ignoring case, is reported.
        for (int i = 2; i < root->Count(); ++i) {
            const QString name = root->GetItems(i)->Name().toLower();
            EXPECT_FALSE(rules.contains(name)) << e.lang << " rule twice: " << name;
            rules << name;
        }
        // The check needs a second pass, since a rule may refer to one that stands later in the
        // document and all names must be known first.
        QStringList problems;
        for (int i = 2; i < root->Count(); ++i)
            lint(root->GetItems(i), rules, errors, lang + QLatin1Char('/') + root->GetItems(i)->Name(), problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n'));
    }
}

TEST_F(FrontGrammar, ErrorTextsAndTypeMaps)
{
    // JScript lists no err13: the test above demands a text for each listed error, so the empty
    // string expected here is the answer for an unknown name.
    const struct {
        const char *lang;
        const char *err;
        const char *text;
    } texts[] = {
        {"PascalScript", "err10", "'BEGIN' expected"},     {"PascalScript", "err15", "'TO' or 'DOWNTO' expected"},
        {"PascalScript", "err20", "'>' expected"},         {"C++Script", "err13", "'DEFINE' expected"},
        {"C++Script", "err11", "'}' expected"},            {"JScript", "err12", "'(' expected"},
        {"JScript", "err13", ""},                          {"BasicScript", "err3", "End of line expected"},
        {"BasicScript", "err17", "'FINALLY' or 'CATCH' expected"}, {"BasicScript", "err28", "'IF' expected"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(TvpGrammar::ForLanguage(t.lang)->ErrorText(t.err), QString::fromUtf8(t.text)) << t.lang << t.err;

    const TvpXMLItem *cpp = TvpGrammar::ForLanguage("C++Script")->Types();
    const struct {
        const char *name;
        const char *type;
    } cppTypes[] = {{"int", "integer"}, {"long", "integer"}, {"void", "integer"}, {"bool", "boolean"}, {"float", "extended"}};
    // Maps the type names of the language to the script's own types; several names may share one,
    // as int, long and void do with integer.
    for (const auto &t : cppTypes) {
        ASSERT_GE(cpp->Find(t.name), 0) << t.name;
        EXPECT_EQ(cpp->GetItems(cpp->Find(t.name))->GetProp("type"), QString::fromLatin1(t.type));
    }
    const TvpXMLItem *basic = TvpGrammar::ForLanguage("BasicScript")->Types();
    EXPECT_EQ(basic->GetItems(basic->Find("decimal"))->GetProp("type"), QStringLiteral("extended"));
}

TEST_F(FrontGrammar, TokenizerSettingsPerLanguage)
{
    TvpILContext context;
    // One parser serves all the rows, so each selection has to replace the settings of the
    // language before it.
    TvpILParser il(context);
    const struct {
        const char *lang;
        const char *line1, *line2, *block1, *quotes, *hex, *skipChar;
        bool spec, caseSensitive, skipEol, declare;
    } rows[] = {
        {"PascalScript", "//", "", "{,}", "'", "$", "", false, false, true, true},
        {"C++Script", "//", "", "/*,*/", "\"", "0x", "", true, true, true, true},
        {"JScript", "//", "", "/*,*/", "\"", "0x", "", true, false, true, false},
        {"BasicScript", "'", "rem", "/\\,/\\", "\"", "0x", "_", false, false, false, false},
    };
    for (const auto &r : rows) {
        il.SelectLanguage(r.lang);
        const TvpParser &p = il.Parser();
        EXPECT_EQ(p.CommentLine1(), QString::fromLatin1(r.line1)) << r.lang;
        EXPECT_EQ(p.CommentLine2(), QString::fromLatin1(r.line2)) << r.lang;
        EXPECT_EQ(p.CommentBlock1(), QString::fromLatin1(r.block1)) << r.lang;
        // Only PascalScript has a second pair of block comment marks; in the others the second
        // pair repeats the first. The std::string makes this a comparison of text rather than of
        // pointers.
        EXPECT_EQ(p.CommentBlock2(), r.block1 == std::string("{,}") ? QStringLiteral("(*,*)") : QString::fromLatin1(r.block1));
        EXPECT_EQ(p.StringQuotes(), QString::fromLatin1(r.quotes)) << r.lang;
        EXPECT_EQ(p.HexSequence(), QString::fromLatin1(r.hex)) << r.lang;
        EXPECT_EQ(p.SkiPChar(), QString::fromLatin1(r.skipChar)) << r.lang;
        EXPECT_EQ(p.SpecStrChar(), r.spec) << r.lang;
        EXPECT_EQ(p.CaseSensitive(), r.caseSensitive) << r.lang;
        EXPECT_EQ(p.SkipEOL(), r.skipEol) << r.lang;
        EXPECT_EQ(il.NeedDeclareVars(), r.declare) << r.lang;
    }
    // Codes 128..255 join the identifier characters when the script asks for them.
    EXPECT_FALSE(il.Parser().IdentifierCharset().test(0xE9));
    // The flag is read when a language is selected, so it is set on the context first and the
    // language is then selected again.
    context.ExtendedCharset = true;
    il.SelectLanguage("PascalScript");
    EXPECT_TRUE(il.Parser().IdentifierCharset().test(0xE9));
    EXPECT_TRUE(il.Parser().IdentifierCharset().test(128));
    context.ExtendedCharset = false;
    // Settings of one language do not leak into the next one selected.
    il.SelectLanguage("BasicScript");
    // BasicScript differs in all three settings checked next: it keeps line ends, has "_" as its
    // skip character and knows the keyword dim.
    il.SelectLanguage("PascalScript");
    EXPECT_TRUE(il.Parser().SkipEOL());
    EXPECT_TRUE(il.Parser().SkiPChar().isEmpty());
    EXPECT_FALSE(il.Parser().IsKeyWord("dim"));
}

TEST_F(FrontGrammar, RegistryFindsIgnoringCaseAndReplacesInPlace)
{
    // Kept so that the real document can be registered again once the replacement has been
    // checked.
    const QString original = GetLanguageGrammar("PascalScript");
    const auto before = TvpGrammar::ForLanguage("PascalScript");
    EXPECT_EQ(TvpGrammar::ForLanguage("PASCALSCRIPT"), before) << "the table is built once per document";

    // The lower-case name must hit the existing entry. JScript serves as the replacement because
    // it needs no variable declarations and PascalScript does, so DeclareVars shows which document
    // is in force.
    RegisterLanguageGrammar("pascalscript", GetLanguageGrammar("JScript"));
    EXPECT_EQ(GetLanguageGrammar("PASCALSCRIPT"), GetLanguageGrammar("JScript"));
    const auto replaced = TvpGrammar::ForLanguage("PascalScript");
    EXPECT_NE(replaced, before);
    EXPECT_FALSE(replaced->DeclareVars());
    RegisterLanguageGrammar("PascalScript", original);
    EXPECT_TRUE(TvpGrammar::ForLanguage("PascalScript")->DeclareVars());

    EXPECT_EQ(thrownBy([] { GetLanguageGrammar("Cobol"); }), QStringLiteral("Language 'Cobol' not found"));
    TvpILContext context;
    TvpILParser il(context);
    EXPECT_EQ(thrownBy([&] { il.SelectLanguage("Cobol"); }), QStringLiteral("Language 'Cobol' not found"));
}

// A language registered with the maker of its document is made once, when first asked for, and
// replaces what the name had; a document registered later replaces it in turn.
TEST_F(FrontGrammar, ALanguageMadeOnFirstUseIsMadeOnce)
{
    // Being static, the counter can be used by the lambda without a capture. It is set to 0
    // separately so that running the test again in one process starts afresh.
    static int made = 0;
    made = 0;
    const QString original = GetLanguageGrammar("JScript");
    // The maker looks up another language itself, so the registry has to allow a lookup while it
    // is serving one.
    RegisterLanguageGrammar("jscript", [] {
        ++made;
        return GetLanguageGrammar("PascalScript");
    });
    // Registering alone must not run the maker; the lookups below run it once and then reuse its
    // document, whatever the case of the name.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(GetLanguageGrammar("JScript"), GetLanguageGrammar("PascalScript"));
    EXPECT_EQ(GetLanguageGrammar("JSCRIPT"), GetLanguageGrammar("PascalScript"));
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(TvpGrammar::ForLanguage("JScript")->DeclareVars());
    // Registering a finished document discards the made one, and the count stays at 1 because the
    // old maker is not asked again.
    RegisterLanguageGrammar("JScript", original);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(TvpGrammar::ForLanguage("JScript")->DeclareVars());
}

TEST_F(FrontGrammar, BrokenDocumentsFailWhenUsed)
{
    TvpILContext context;
    {
        // No rule is called nothere, yet both registering and selecting this language succeed.
        ScopedLanguage lang("TestBroken", "<?xml?><language><parser/><types/>"
                                          "<program><keyword text=\"go\"/><nothere/></program></language>");
        TvpILParser il(context);
        il.SelectLanguage("TestBroken");
        // The missing rule is found only when the matcher reaches it.
        EXPECT_FALSE(il.MakeILScript("stop"));
        // "stop" fails at the keyword and never gets to the missing rule, whereas "go" matches the
        // keyword and runs into it.
        EXPECT_EQ(thrownBy([&] { il.MakeILScript("go"); }), QStringLiteral("Invalid language definition"));
    }
    {
        // This document lacks the leading <?xml?>. It is registered without complaint and refused
        // only when the language is selected.
        ScopedLanguage lang("TestUnreadable", "<language><program/></language>");
        TvpILParser il(context);
        EXPECT_EQ(thrownBy([&] { il.SelectLanguage("TestUnreadable"); }), QStringLiteral("Invalid file format"));
    }
    {
        // An `err` naming no error text records nothing; the failure still is an error.
        ScopedLanguage lang("TestNoErr", "<?xml?><language><parser/><types/>"
                                         "<program><keyword text=\"go\"/><ident err=\"err99\"/></program></language>");
        TvpILParser il(context);
        il.SelectLanguage("TestNoErr");
        // The digit cannot be the identifier wanted after go. Since err99 has no text, the general
        // message appears, placed at 1:1 and not at the digit.
        EXPECT_FALSE(il.MakeILScript("go 1"));
        EXPECT_EQ(context.ErrorMsg, QStringLiteral("Statement expected"));
        EXPECT_EQ(context.ErrorPos, QStringLiteral("1:1"));
        // The same parser then accepts good source, so a failed run leaves nothing behind that
        // spoils the next.
        EXPECT_TRUE(il.MakeILScript("go x"));
    }
}

// The walk passes over alternatives that cannot begin at the next token; what it reports must
// stay what trying each of them reports: an alternative's error text, the form made, and the
// nesting error of a rule that calls itself before reading anything.
TEST_F(FrontGrammar, AlternativesPassedOverLeaveTheSameResult)
{
    // The switch offers three ways to begin: the word go with "!", nested pairs of signs, or a
    // name. In "++--" each plus finds its minus; "++-" lacks one, so the switch moves on to the
    // name, which fails with the text of err1.
    ScopedLanguage lang("TestStarts",
                        "<?xml?><language><parser><errors><err1 text=\"Name wanted\"/></errors></parser><types/>"
                        "<program><switch>"
                        "<sequence><keyword text=\"go\" add=\"w\"/><char text=\"!\" add=\"bang\"/></sequence>"
                        "<loopy/><named err=\"err1\"/>"
                        "</switch></program>"
                        "<named node=\"n\"><ident add=\"name\"/></named>"
                        "<loopy><char text=\"+\"/><optional><loopy/></optional><char text=\"-\"/></loopy>"
                        "</language>");
    // Here loopy begins with itself, so matching could descend forever without reading a
    // character; the expected outcome is the nesting error.
    ScopedLanguage selfCalling("TestLeftRecursive", "<?xml?><language><parser/><types/>"
                                                    "<program><loopy/></program>"
                                                    "<loopy><loopy/><char text=\"+\"/></loopy></language>");
    const struct {
        const char *lang;
        const char *source;
        const char *il; // the first element of the form, or the error as "pos message"
    } cases[] = {
        {"TestStarts", "GO!", "<w text=\"GO\" pos=\"1:3\"/>"},
        {"TestStarts", "x", "<n pos=\"1:1\">"},
        {"TestStarts", "++--", ""},
        {"TestStarts", "++-", "1:1 Name wanted"},
        {"TestStarts", "++-x", "1:1 Name wanted"},
        // Neither the keyword nor the signs can begin with a digit: the name's error is kept.
        {"TestStarts", "42", "1:1 Name wanted"},
        {"TestStarts", "", "1:1 Name wanted"},
        {"TestLeftRecursive", "+", "1:1 Program structure nested too deeply"},
    };
    for (const auto &c : cases) {
        // A new context for each case keeps the error of one source from showing up in the next.
        TvpILContext context;
        TvpILParser il(context);
        il.SelectLanguage(c.lang);
        QString result;
        if (il.MakeILScript(QString::fromUtf8(c.source))) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            il.ILScript()->SetAutoIndent(true);
            il.ILScript()->SaveToStream(out);
            const QStringList lines = QString::fromUtf8(out.data()).split(QStringLiteral("\r\n"));
            result = lines.value(2).trimmed();
            // When the rules add nothing, as for "++--", the closing types element comes first,
            // and the case expects an empty text.
            if (result.startsWith(QLatin1String("<types")))
                result.clear();
        } else {
            result = context.ErrorMsg == QLatin1String("Statement expected") ? context.ErrorMsg
                                                                              : context.ErrorPos + ' ' + context.ErrorMsg;
        }
        EXPECT_EQ(result, QString::fromUtf8(c.il)) << c.lang << ": " << c.source;
    }
}

// An element name as a grammar spells it is read as a tag would read it: up to its first blank
// (the rest leads the attributes), and a name that begins with a slash ends the element opened
// last instead of opening one.
TEST_F(FrontGrammar, ElementNamesAreReadAsTags)
{
    // The node name "/gone" ends the box opened by wrap, so the name read by inner and the word
    // end after it become children of program, although their rules are nested in wrap.
    ScopedLanguage lang("TestTagNames", "<?xml?><language><parser/><types/>"
                                        "<program><wrap/><keyword text=\"stop\" add=\"s\"/></program>"
                                        "<wrap node=\"box\"><keyword text=\"go\" add=\"w x\"/><inner/>"
                                        "<keyword text=\"end\" add=\" e\"/></wrap>"
                                        "<inner node=\"/gone\"><ident add=\"name\"/></inner></language>");
    TvpILContext context;
    TvpILParser il(context);
    il.SelectLanguage("TestTagNames");
    ASSERT_TRUE(il.MakeILScript("go a end stop")) << context.ErrorPos << ' ' << context.ErrorMsg;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    il.ILScript()->SetAutoIndent(true);
    il.ILScript()->SaveToStream(out);
    // The position of an added token is the column just after it: "go" fills columns 1 and 2 and
    // gets 1:3, and "stop" fills 10 to 13 and gets 1:14. An element opened by a node attribute
    // gets the place where it starts, 1:1 for box.
    const QStringList expected{
        "<?xml version=\"1.0\"?>",
        "<program>",
        "  <box pos=\"1:1\">",
        "    <w x text=\"go\" pos=\"1:3\"/>",
        "  </box>",
        "  <name text=\"a\" pos=\"1:5\"/>",
        "  < e text=\"end\" pos=\"1:9\"/>",
        "  <s text=\"stop\" pos=\"1:14\"/>",
        "  <types/>",
        "</program>",
        "",
    };
    EXPECT_EQ(QString::fromUtf8(out.data()).split(QStringLiteral("\r\n")), expected);
    const TvpXMLItem *box = il.ILScript()->Root()->GetItems(0);
    ASSERT_EQ(box->Count(), 1);
    EXPECT_EQ(box->GetItems(0)->Name(), QStringLiteral("w"));
    EXPECT_EQ(box->GetItems(0)->GetProp("text"), QStringLiteral("go"));
    // The name " e" begins with a blank, so nothing is left before that blank and the element's
    // name is empty.
    EXPECT_EQ(il.ILScript()->Root()->GetItems(2)->Name(), QString());
}

// A node's attributes mean what the element's own GetProp finds: names ignoring case, the first
// of a name counting, only at the start or after a blank and right before `="`, references
// unescaped, an empty value still present, text beyond ASCII included.
TEST_F(FrontGrammar, NodeAttributesReadAsTheElementFindsThem)
{
    // Each string is placed into the char element of a small document. Several are near misses
    // that must not count, such as xtext, addtext2 and a blank before the equals sign; others
    // repeat a name, escape characters or leave the quote open.
    const char *const attributes[] = {
        R"(TEXT="A" Node="box" ADD="op" AddText="x" ERR="E1" SKIP="0" Term="1")",
        R"(text="first" text="second" skip="1" skip="0")",
        R"(text="&#34;q&#62;" add="a&#34;b" addtext="")",
        R"(xtext="no" text ="no" addtext2="no" err="missing" node="")",
        R"(text="é" add="ü" err="e1" term="0")",
        R"(téxt="é" text="É" addtext="ä b")",
        R"(text="a b=&#34;c" b="d")",
        R"(text="unclosed)",
        "",
    };
    for (const char *a : attributes) {
        const QString doc = QStringLiteral("<?xml?><language><parser><errors><e1 text=\"Error one\"/></errors></parser>"
                                           "<program><char %1/></program></language>")
                                .arg(QString::fromUtf8(a));
        const TvpGrammar grammar(doc);
        ASSERT_NE(grammar.Program(), nullptr) << a;
        ASSERT_EQ(grammar.Program()->children.size(), 1u) << a;
        const TvpGrammar::Node &n = grammar.Program()->children[0];
        // This document has no types element, so program is the second child and its char element
        // the first below it. The fields of the grammar's node are compared with what this element
        // answers.
        const TvpXMLItem *item = grammar.Root()->GetItems(1)->GetItems(0);
        // Only text is held in lower case; node, add and addtext keep the case of the document.
        EXPECT_EQ(n.text, item->GetProp("text").toLower()) << a;
        EXPECT_EQ(n.node, item->GetProp("node")) << a;
        EXPECT_EQ(n.add, item->GetProp("add")) << a;
        // The flag tells an empty addtext, as in the third string, from a missing one, as in the
        // fourth, since both give an empty addText.
        EXPECT_EQ(n.hasAddText, item->PropExists("addtext")) << a;
        EXPECT_EQ(n.addText, item->GetProp("addtext")) << a;
        EXPECT_EQ(n.hasErr, item->PropExists("err")) << a;
        // The node holds the error's text and not its name, so a name without an entry, such as
        // "missing", leaves it empty while hasErr is still set.
        EXPECT_EQ(n.errText, grammar.ErrorText(item->GetProp("err"))) << a;
        // Two flags are needed because a missing skip is neither "0" nor "1" and leaves both
        // false.
        EXPECT_EQ(n.skip0, item->GetProp("skip") == "0") << a;
        EXPECT_EQ(n.skip1, item->GetProp("skip") == "1") << a;
        EXPECT_EQ(n.term, item->GetProp("term") == "1") << a;
    }
    // The first case, spelled out: the comparison above would pass if both sides were wrong.
    const TvpGrammar grammar(QStringLiteral("<?xml?><language><parser><errors><e1 text=\"Error one\"/></errors></parser>"
                                            "<program><char %1/></program></language>")
                                 .arg(QString::fromUtf8(attributes[0])));
    const TvpGrammar::Node &n = grammar.Program()->children[0];
    EXPECT_EQ(n.text, "a");
    EXPECT_EQ(n.node, "box");
    EXPECT_EQ(n.add, "op");
    EXPECT_TRUE(n.hasAddText);
    EXPECT_EQ(n.addText, "x");
    EXPECT_TRUE(n.hasErr);
    // ERR="E1" finds the entry e1, so case is ignored both in the attribute's name and in the
    // error's name.
    EXPECT_EQ(n.errText, "Error one");
    EXPECT_TRUE(n.skip0);
    EXPECT_TRUE(n.term);
}

namespace {

// Name, attribute text, place and children, as the general reader gives them.
void expectSameTree(const TvpXMLItem *plain, const TvpXMLItem *general, const QString &where)
{
    // A fatal check only leaves the current call. After a mismatch this subtree is abandoned, but
    // the caller goes on with the next sibling.
    ASSERT_EQ(plain->Name(), general->Name()) << where.toStdString();
    EXPECT_EQ(plain->Text(), general->Text()) << where.toStdString();
    EXPECT_EQ(plain->Offset(), general->Offset()) << where.toStdString();
    // Has to be fatal, because the loop below uses the count of one tree to index both.
    ASSERT_EQ(plain->Count(), general->Count()) << where.toStdString();
    for (int i = 0; i < plain->Count(); ++i)
        expectSameTree(plain->GetItems(i), general->GetItems(i), where + QLatin1Char('/') + general->GetItems(i)->Name());
}

} // namespace

// Grammar documents written as the built-in ones are read without the general reader: what that
// makes of them must be what the general reader makes, and a document it does not mirror is
// left to the general reader (which reads it, or names what is wrong with it).
TEST_F(FrontGrammar, PlainDocumentsReadAsTheGeneralReaderReadsThem)
{
    struct Case {
        QString document;
        // Whether ReadPlainDocument is expected to take the document itself; false means it must
        // decline.
        bool plain;
    };
    std::vector<Case> cases;
    // The built-in grammars must all qualify, so a change to one that uses a form the plain reader
    // declines fails here.
    for (const char *lang : {"PascalScript", "C++Script", "JScript", "BasicScript"})
        cases.push_back({GetLanguageGrammar(QString::fromLatin1(lang)), true});
    // Extra blanks within a tag and an end tag in another case are accepted. A comment, a line
    // break or tab inside a tag, a character beyond ASCII, a wrong or missing end tag, a second
    // root and a missing header are all declined.
    const Case edges[] = {
        {"<?xml?>\n<language>\n  <a x=\"1\" /><B/><c y=\"&#34;\"></C>\n</language>\n", true},
        {"<?xml?><language><a  x=\"1\"  ></a ></language>", true},
        {"<?xml?><language><a/><b/></language>  \n", true},
        {"<?xml?><language><!-- note --><a/></language>", false},
        {"<?xml?><language><a\nx=\"1\"/></language>", false},
        {"<?xml?><language><a x=\"\t\"/></language>", false},
        {QStringLiteral("<?xml?><language><a x=\"\u00e9\"/></language>"), false},
        {"<?xml?><language><a></b></language>", false},
        {"<?xml?><language><a>", false},
        {"<?xml?><language/><more/>", false},
        {"<language/>", false},
    };
    cases.insert(cases.end(), std::begin(edges), std::end(edges));
    for (const Case &c : cases) {
        const QString head = c.document.left(40);
        TvpXMLItem plain;
        ASSERT_EQ(TvpGrammar::ReadPlainDocument(c.document, &plain), c.plain) << head.toStdString();
        if (!c.plain) {
            // Declining must leave the item empty even when elements had already been read, as
            // with the unclosed a.
            EXPECT_EQ(plain.Count(), 0) << head.toStdString();
            // Declined documents are not given to the general reader here, as some of them are
            // malformed.
            continue;
        }
        QByteArray bytes = c.document.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TvpXMLDocument general;
        general.LoadFromStream(buffer);
        // The plain reader fills the item it is given as the root element itself, so that item is
        // compared with the root of the other document.
        expectSameTree(&plain, general.Root(), head);
    }
}
