/*
 * Reads single tokens with TvpParser and checks both the text returned and the position left
 * behind. Most tests borrow the parser inside a TvpILParser after a language is selected, so its
 * comment, quote, keyword and line-end rules apply; the later ones set up a bare parser by hand.
 * Positions count characters from 1, and a read that finds no token returns an empty string. Other
 * tests convert positions to line and column and back, and check that what the parser remembers
 * between reads is dropped once the text or the rules change.
 */
#include "common/exception.h"
#include "front_support.h"
#include "script/vp_grammar.h"
#include "script/vp_ilparser.h"
#include "script/vp_tools.h"

#include <gtest/gtest.h>

using namespace tarmin::script;

namespace {

// Lets a table row name the read it wants; the function read below turns it into the matching
// call.
enum class Op { Word, Ident, Number, String, Char, Eol, QV, Skip };

struct TokCase {
    const char *lang;
    const char *source;
    int start;        // position the read starts at
    Op op;
    const char *token; // for Eol: "1" or ""; for Skip: ""
    // Tells how far a failed read went as well. For "  'abc" it is 3: the blanks are skipped, but
    // the unterminated string is not consumed. GetChar skips nothing, so " :=" stays at 1.
    int after;         // position after the read
};

// Brings the results of all reads to a string so that one table can hold them. A line end found
// becomes "1", and a skip returns nothing, which leaves only the position to check.
QString read(TvpParser &p, Op op)
{
    switch (op) {
    case Op::Word: return p.GetWord();
    case Op::Ident: return p.GetIdent();
    case Op::Number: return p.GetNumber();
    case Op::String: return p.GetString();
    case Op::Char: return p.GetChar();
    case Op::Eol: return p.GetEOL() ? QStringLiteral("1") : QString();
    case Op::QV: return p.GetQVString();
    case Op::Skip: p.SkipSpaces(); return QString();
    }
    return QString();
}

class FrontTokenizer : public ::testing::Test {
protected:
    void SetUp() override { vpRegisterBuiltinLanguages(); }
    TvpILContext context;
};

} // namespace

TEST_F(FrontTokenizer, TokenTable)
{
    // A number stops where it would no longer be valid: "1..5" gives "1" and leaves the dots,
    // "2e+" gives "2". Hex comes back with a '$' even from "0x1F", and strings come back in single
    // quotes whatever the source used. Pieces join only when they touch: 'It''s'#13#10'ok' is one
    // string of 17 characters, so the read ends at 18, while 'a' and 'b' with a tab between stay
    // apart. In BasicScript only CR LF ends a line, and '_' continues one only with nothing but
    // blanks after it.
    const TokCase cases[] = {
        // words, identifiers, keywords
        {"PascalScript", "begin", 1, Op::Ident, "", 1},
        {"PascalScript", "begin", 1, Op::Word, "begin", 6},
        {"PascalScript", "  x1 y", 1, Op::Ident, "x1", 5},
        {"PascalScript", "1abc", 1, Op::Word, "", 1},
        {"PascalScript", "Имя1 := 2", 1, Op::Ident, "Имя1", 5},
        {"C++Script", "If", 1, Op::Ident, "If", 3},
        {"C++Script", "if", 1, Op::Ident, "", 1},
        // numbers
        {"PascalScript", "1..5", 1, Op::Number, "1", 2},
        {"PascalScript", "1.5e+3x", 1, Op::Number, "1.5e+3", 7},
        {"PascalScript", "2e+", 1, Op::Number, "2", 2},
        {"PascalScript", "7.", 1, Op::Number, "7", 2},
        {"PascalScript", "$1F", 1, Op::Number, "$1F", 4},
        {"PascalScript", "$G", 1, Op::Number, "", 1},
        {"C++Script", "0x1F;", 1, Op::Number, "$1F", 5},
        // strings
        {"PascalScript", "'It''s'#13#10'ok'", 1, Op::String, "'It's\r\nok'", 18},
        {"PascalScript", "'abc\r\nx", 1, Op::String, "", 1},
        {"PascalScript", "  'abc", 1, Op::String, "", 3},
        {"PascalScript", "#65#66", 1, Op::String, "'AB'", 7},
        {"PascalScript", "#$41#", 1, Op::String, "'A'", 5},
        {"PascalScript", "'a'\t'b'", 1, Op::String, "'a'", 4},
        {"C++Script", "#65#66", 1, Op::String, "'AB'", 7},
        {"C++Script", "\"a\\n\\x41\\\"\"\"b\"", 1, Op::String, "'a\nA\"b'", 15},
        {"C++Script", "\"\\x\" ", 1, Op::String, "''", 5},
        {"C++Script", "\"tab\there\"", 1, Op::String, "'tab\there'", 11},
        {"BasicScript", "\"say \"\"hi\"\"\"", 1, Op::String, "'say \"hi\"'", 13},
        // comments and blanks
        {"C++Script", "/* a */ b", 1, Op::Word, "b", 10},
        {"C++Script", "/* a", 1, Op::Skip, "", 5},
        {"PascalScript", "{ x } (* y *) z", 1, Op::Word, "z", 16},
        {"PascalScript", "x {", 2, Op::Skip, "", 3},
        {"PascalScript", "// c\r\nx", 1, Op::Word, "x", 8},
        // BasicScript line ends, comments and continuation
        {"BasicScript", "x ' c\r\ny", 2, Op::Eol, "1", 8},
        {"BasicScript", "' c\r\ny", 1, Op::Eol, "", 1},
        {"BasicScript", "x\ny", 2, Op::Eol, "", 2},
        {"BasicScript", "REM note\r\nx", 1, Op::Word, "x", 12},
        {"BasicScript", "x Rem note\r\ny", 2, Op::Eol, "1", 13},
        {"BasicScript", "remainder = 1", 1, Op::Word, "remainder", 10},
        {"BasicScript", "_total", 1, Op::Word, "_total", 7},
        {"BasicScript", "a _  \r\n  b", 2, Op::Word, "b", 11},
        {"BasicScript", "a _ b", 2, Op::Skip, "", 3},
        {"BasicScript", "a _ ' c\r\nb", 2, Op::Skip, "", 3},
        // host expressions (read right after the '<')
        {"PascalScript", "b> > 0", 1, Op::QV, "b", 2},
        {"PascalScript", "'>' + x> 1", 1, Op::QV, "'>' + x", 8},
        {"PascalScript", "a[1]>", 1, Op::QV, "a[1]", 5},
        {"PascalScript", "Sales.\"A>B\">", 1, Op::QV, "Sales.\"A>B\"", 12},
        {"PascalScript", "open", 1, Op::QV, "open", 5},
        // punctuation
        {"PascalScript", " :=", 1, Op::Char, "", 1},
        {"PascalScript", ":=", 1, Op::Char, ":", 2},
    };
    for (const TokCase &c : cases) {
        // A new parser for each row keeps skipped blanks and keyword results of one row out of the
        // next.
        TvpILParser il(context);
        il.SelectLanguage(QString::fromUtf8(c.lang));
        TvpParser &p = il.Parser();
        p.SetText(QString::fromUtf8(c.source));
        // Has to follow SetText, which puts the position back to the start.
        p.SetPosition(c.start);
        const QString got = read(p, c.op);
        EXPECT_EQ(got, QString::fromUtf8(c.token)) << c.lang << " " << c.source;
        EXPECT_EQ(p.Position(), c.after) << c.lang << " " << c.source;
    }
}

TEST_F(FrontTokenizer, CharacterCodesAboveSixteenBitsAreErrors)
{
    // $10000 is 65536, the first value that no longer fits into 16 bits. The row of twenty nines
    // does not fit into 64 bits either, so a conversion that overflows must end as an error too
    // and not wrap round to a small, valid code.
    const struct {
        const char *lang;
        const char *source;
    } cases[] = {
        {"PascalScript", "#70000"},
        {"PascalScript", "#$10000"},
        {"PascalScript", "#99999999999999999999"},
        {"C++Script", "\"\\x10000\""},
    };
    for (const auto &c : cases) {
        TvpILParser il(context);
        il.SelectLanguage(QString::fromUtf8(c.lang));
        il.Parser().SetText(QString::fromUtf8(c.source));
        EXPECT_THROW(il.Parser().GetString(), tarmin::Exception) << c.source;
    }
}

TEST_F(FrontTokenizer, KeywordCaseAndPositions)
{
    TvpILParser cpp(context);
    cpp.SelectLanguage(QStringLiteral("C++Script"));
    EXPECT_FALSE(cpp.Parser().IsKeyWord(QStringLiteral("While")));
    EXPECT_TRUE(cpp.Parser().IsKeyWord(QStringLiteral("while")));
    TvpILParser pas(context);
    pas.SelectLanguage(QStringLiteral("PascalScript"));
    EXPECT_TRUE(pas.Parser().IsKeyWord(QStringLiteral("BeGiN")));

    TvpParser &p = pas.Parser();
    p.SetText(QStringLiteral("ab\r\ncd\n\nЖx"));
    // A line begins after its LF, and the line-end characters have columns of their own: in
    // "ab\r\n" the CR is 1:3 and the LF 1:4, so c at position 5 is 2:1. The Cyrillic letter counts
    // as one column.
    const struct {
        int pos;
        const char *xy;
    } positions[] = {{1, "1:1"}, {3, "1:3"}, {4, "1:4"}, {5, "2:1"}, {7, "2:3"}, {8, "3:1"}, {9, "4:1"}, {10, "4:2"}};
    for (const auto &c : positions) {
        p.SetPosition(c.pos);
        EXPECT_EQ(p.GetXYPosition(), QString::fromLatin1(c.xy)) << c.pos;
    }
    EXPECT_EQ(p.GetPlainPosition(QPoint(2, 2)), 6);
    EXPECT_EQ(p.GetPlainPosition(QPoint(1, 5)), -1);
    EXPECT_EQ(p.GetPlainPosition(QPoint(1, 0)), -1);
}

// Positions asked for in any order name the place they were made for, and a word's keyword
// test does not outlive the text it was made for.
TEST_F(FrontTokenizer, PositionsInAnyOrderAndWordsOfANewText)
{
    TvpILParser pas(context);
    pas.SelectLanguage(QStringLiteral("PascalScript"));
    TvpParser &p = pas.Parser();
    p.SetText(QStringLiteral("ab\r\ncd\n\n\u0416x"));
    // Visits every position of the text once, jumping back and forth, so an answer worked out from
    // the previous position would be caught going backwards as well as forwards.
    for (const int pos : {10, 1, 8, 5, 9, 3, 7, 4, 2, 6}) {
        p.SetPosition(pos);
        EXPECT_EQ(p.GetPlainPosition(SourcePosToPoint(p.GetXYPosition())), pos) << p.GetXYPosition();
    }

    // The number before the colon is the line and goes into y. Without a colon the whole text is
    // the line and the column is 0; blanks and leading zeros are accepted, and an empty text gives
    // 0, 0.
    const struct {
        const char *text;
        int x, y;
    } points[] = {{"4:17", 17, 4}, {"12", 0, 12}, {" 3 : 5", 5, 3}, {"0012:007", 7, 12}, {"1234567890:1", 1, 1234567890}, {"", 0, 0}};
    for (const auto &c : points)
        EXPECT_EQ(SourcePosToPoint(QString::fromLatin1(c.text)), QPoint(c.x, c.y)) << c.text;
    // Once there is a colon, both sides must be numbers; an empty column is refused, unlike a
    // missing one.
    for (const char *bad : {"1:x", "x:1", "1:"})
        EXPECT_THROW(SourcePosToPoint(QString::fromLatin1(bad)), tarmin::Exception) << bad;

    p.SetText(QStringLiteral("begin"));
    EXPECT_TRUE(p.GetIdent().isEmpty());
    // Same length and same start as the text before, so a keyword result remembered by place alone
    // would wrongly reject this word.
    p.SetText(QStringLiteral("begun"));
    EXPECT_EQ(p.GetIdent(), QStringLiteral("begun"));
    p.AddKeyword(QStringLiteral("Begun"));
    EXPECT_TRUE(p.GetIdent().isEmpty());
}

// A fixed word matches in any case of its letters only: a character one case bit away from
// another is another character. A name is a keyword exactly when the general lookup says so,
// whatever its length.
TEST_F(FrontTokenizer, WordsAndKeywordsIgnoreTheCaseOfLettersOnly)
{
    TvpParser p;
    // The last four characters are made part of words on purpose. '@' and '`' differ only in the
    // bit 0x20 that separates upper from lower case in ASCII, and so do '[' and '{', so a
    // comparison that just ignored that bit would take them for equal.
    p.ConstructCharset(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz@`[{"));
    const struct {
        const char16_t *text, *word;
        bool matches;
    } words[] = {{u"BEGIN", u"begin", true}, {u"bEgIn", u"BeGiN", true}, {u"a@", u"a`", false},
                 {u"a[", u"a{", false},     {u"begun", u"begin", false}, {u"ÉtÉ", u"été", true}};
    for (const auto &w : words) {
        p.SetText(QString::fromUtf16(w.text));
        EXPECT_EQ(p.TakeWord(QStringView(w.word)), w.matches) << QString::fromUtf16(w.text).toStdString();
    }

    p.AddKeyword(QStringLiteral("q"));
    p.AddKeyword(QStringLiteral("Straße"));
    // The expected value is the answer of IsKeyWord itself, so the loop checks that the two agree,
    // not which spellings are keywords. STRASSE has seven letters and Straße six, which would
    // expose a shortcut by length that the lookup does not share.
    for (const char16_t *name : {u"q", u"Q", u"qq", u"STRASSE", u"strasse", u"Straße", u"x"}) {
        p.SetText(QString::fromUtf16(name));
        EXPECT_EQ(p.GetIdent().isEmpty(), p.IsKeyWord(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
    }
    p.SetText(QStringLiteral("q"));
    // Fixes the actual answer for a one-letter keyword; the loop above would also pass if both
    // sides missed it.
    EXPECT_TRUE(p.GetIdent().isEmpty());
}

TEST_F(FrontTokenizer, DefaultsAndCommentPairs)
{
    TvpParser p;
    EXPECT_EQ(p.CommentLine1(), QStringLiteral("//"));
    EXPECT_EQ(p.StringQuotes(), QStringLiteral("'"));
    EXPECT_TRUE(p.SkipEOL());
    // The opening and closing marks are separated by a comma. The quotes around the first and the
    // blank before the second are not part of the marks, as the read of "y" below shows.
    p.SetCommentBlock1(QStringLiteral("\"<!--\", -->"));
    p.SetText(QStringLiteral("<!-- x --> y"));
    EXPECT_EQ(p.GetWord(), QStringLiteral("y"));
    p.ConstructCharset(QStringLiteral("ab"));
    p.SetText(QStringLiteral("abc"));
    // With only a and b allowed in words, the read stops before the c.
    EXPECT_EQ(p.GetWord(), QStringLiteral("ab"));
    // Brings back both the default comment pair and the default character set, so "abc" is one
    // word again.
    p.Clear();
    EXPECT_EQ(p.CommentBlock1(), QStringLiteral("{,}"));
    p.SetText(QStringLiteral("abc"));
    EXPECT_EQ(p.GetWord(), QStringLiteral("abc"));
}

// Blanks skipped before are remembered at the places they were skipped from; a change of the
// settings or of the text forgets every such place, not only the last one.
TEST_F(FrontTokenizer, SkippedBlanksAreForgottenWhenTheRulesChange)
{
    TvpParser p;
    p.SetText(QStringLiteral("a # b\r\n# c\r\nd"));
    // Sets the position anew on each call, so the result depends only on the starting place and on
    // what the parser remembers of it.
    const auto skipFrom = [&p](int position) {
        p.SetPosition(position);
        p.SkipSpaces();
        return p.Position();
    };
    // From after "a" and from after "b": both places are remembered, in turn.
    EXPECT_EQ(skipFrom(2), 3);
    EXPECT_EQ(skipFrom(6), 8);
    EXPECT_EQ(skipFrom(2), 3);
    EXPECT_EQ(skipFrom(6), 8);
    p.SetCommentLine1(QStringLiteral("#"));
    // Now '#' starts a comment, so both places lead over the line ends to the d at 13. The two are
    // asked for in the opposite order, because forgetting just the latest place would leave the
    // old answer for the other.
    EXPECT_EQ(skipFrom(6), 13);
    EXPECT_EQ(skipFrom(2), 13);
    p.SetSkipEOL(false);
    // With line ends kept, the skip passes the comment and stops at the CR, character 6.
    EXPECT_EQ(skipFrom(2), 6);
    p.SetText(QStringLiteral("a   b   c"));
    // The same two starting places are used in the new text, where the remembered results would be
    // wrong: c is at 9 and b at 5.
    EXPECT_EQ(skipFrom(6), 9);
    EXPECT_EQ(skipFrom(2), 5);
}
