// Scripts that ask for too much: huge arrays and strings, very long operator chains and deep
// nesting end with a result or an error, on the main thread and on a thread with a 2 MB stack.
#include "exec_support.h"

#include "script/vp_limits.h"
#include "script/vp_xml.h"

#include <QBuffer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>

using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// Runs `work` on a thread whose stack is as small as a worker thread's default.
void onSmallStack(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(2 * 1024 * 1024);
    thread->start();
    thread->wait();
}

QString outcome(const ScriptRun &r)
{
    return r.error.isEmpty() ? r.out.join(QLatin1Char('|')) : QStringLiteral("!") + r.error.section(QStringLiteral(": "), 1);
}

struct Case {
    int line;
    const char *lang;
    const char *source;
    const char *expected; // printed lines joined by '|', or "!message"
};

TEST(ScriptHardening, SizesPastTheLimitsAreOutOfMemory)
{
    const Case cases[] = {
        // Element counts whose product wraps in 64 bits, bounds whose span overflows 32 bits.
        {__LINE__, "PascalScript", "var a: array[0..16777215, 0..16777215, 0..16777215] of Integer; begin a[5000, 5000, 5000] := 5; end.",
         "!Out of memory"},
        {__LINE__, "PascalScript", "var a: array[-1..2147483647] of Integer; begin a[5] := 5; end.", "!Out of memory"},
        {__LINE__, "PascalScript", "var a: array[0..4294967296] of Integer; begin end.", "!Out of memory"},
        {__LINE__, "PascalScript",
         "var v: Variant; begin v := VarArrayCreate([0, 16777215, 0, 16777215, 0, 16777215], 12); v[5000, 5000, 5000] := 5; end.",
         "!Out of memory"},
        {__LINE__, "C++Script", "Variant v; { v = VarArrayCreate([0, 16777215, 0, 16777215, 0, 16777215], 12); v[5000, 5000, 5000] = 5; }",
         "!Out of memory"},
        {__LINE__, "JScript", "var v;\nv = VarArrayCreate([0, 16777215, 0, 16777215, 0, 16777215], 12);\nv[5000, 5000, 5000] = 5;",
         "!Out of memory"},
        {__LINE__, "BasicScript", "dim v\nv = VarArrayCreate([0, 16777215, 0, 16777215, 0, 16777215], 12)\nv[5000, 5000, 5000] = 5",
         "!Out of memory"},
        {__LINE__, "C++Script", "int a[16777216, 16777216, 16777216]; { a[1, 2, 3] = 1; }", "!Out of memory"},
        {__LINE__, "JScript", "var a[2147483647];", "!Out of memory"},
        {__LINE__, "BasicScript", "dim a[2147483647]", "!Out of memory"},
        // SetLength of an array that starts at 5: its new high bound would pass 2^31.
        {__LINE__, "PascalScript", "var a: array[5..6] of Integer; begin SetLength(a, 2147483647); end.", "!Out of memory"},
        {__LINE__, "PascalScript", "var a: array[5..6] of Integer; begin SetLength(a, 16777216); Print(Length(a)); end.", "16777216"},
        {__LINE__, "PascalScript", "var a: array[5..6] of Integer; begin a[6] := 9; SetLength(a, 3); Print(Length(a)); Print(a[6]); end.",
         "3|9"},
        // Strings: at once, without minutes of work or gigabytes.
        {__LINE__, "PascalScript", "var s: String; begin s := 'ab'; SetLength(s, 2147483647); end.", "!Out of memory"},
        {__LINE__, "PascalScript", "var s: String; begin s := 'ab'; SetLength(s, 2000000000); end.", "!Out of memory"},
        {__LINE__, "JScript", "var s = \"ab\";\nSetLength(s, 2000000000);", "!Out of memory"},
        {__LINE__, "BasicScript", "dim s\ns = \"ab\"\nSetLength(s, 2000000000)", "!Out of memory"},
        {__LINE__, "PascalScript", "var s: String; begin s := 'ab'; SetLength(s, 4); Print(Length(s)); end.", "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptRun r = runScript(QLatin1String(c.lang), QString::fromUtf8(c.source));
        EXPECT_EQ(outcome(r).toStdString(), c.expected);
        if (r.compiled && !r.error.isEmpty()) {
            EXPECT_EQ(r.errorClass, QStringLiteral("EOutOfMemory"));
        }
    }
}

TEST(ScriptHardening, PosOfAnEmptySubstringIsZero)
{
    const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                  QStringLiteral("begin Print(Pos('', 'abc')); Print(Pos('', '')); Print(Pos('c', 'abc')); end."));
    EXPECT_EQ(outcome(r), QStringLiteral("0|0|3"));
}

// A program of one statement: x := <expression>, then the printed value of `show`.
QString program(const QString &lang, const QString &expression, const QString &show)
{
    if (lang == QLatin1String("PascalScript"))
        return QStringLiteral("var x: Variant; begin x := %1; Print(%2); end.").arg(expression, show);
    if (lang == QLatin1String("C++Script"))
        return QStringLiteral("Variant x; { x = %1; Print(%2); }").arg(expression, show);
    if (lang == QLatin1String("JScript"))
        return QStringLiteral("var x;\nx = %1;\nPrint(%2);").arg(expression, show);
    return QStringLiteral("dim x\nx = %1\nPrint(%2)").arg(expression, show);
}

QString repeated(const char *text, int count) { return QString::fromLatin1(text).repeated(count); }

constexpr int kChain = 100000;

struct Chain {
    QString lang, expression, show, expected;
};

std::vector<Chain> chains()
{
    std::vector<Chain> out;
    const char *const languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    for (const char *l : languages) {
        const QString lang = QLatin1String(l);
        const bool pascal = lang == QLatin1String("PascalScript");
        const bool cLike = lang == QLatin1String("C++Script") || lang == QLatin1String("JScript");
        const char *quote = pascal ? "'" : "\"";
        const QString letter = QLatin1String(quote) + QLatin1Char('b') + QLatin1String(quote);
        out.push_back({lang, QStringLiteral("0") + repeated(" + 1", kChain), QStringLiteral("x"), QString::number(kChain)});
        out.push_back({lang, QStringLiteral("1") + repeated(" * 1 - 0", kChain), QStringLiteral("x"), QStringLiteral("1")});
        out.push_back({lang, letter + (QStringLiteral(" + ") + letter).repeated(kChain), QStringLiteral("Length(x)"),
                       QString::number(kChain + 1)});
        out.push_back({lang, QStringLiteral("True") + repeated(cLike ? " && True" : " and True", kChain), QStringLiteral("x"),
                       QStringLiteral("True")});
        // Nesting the parser must refuse, on the left and on the right.
        out.push_back({lang, repeated("(", kChain) + QLatin1Char('1') + repeated(")", kChain), QStringLiteral("x"), QString()});
        out.push_back({lang, repeated("1 + (", kChain) + QLatin1Char('1') + repeated(")", kChain), QStringLiteral("x"), QString()});
    }
    return out;
}

// The chain's value, or one of the errors that stop a program nested too deeply.
void expectValueOrDepthError(const Chain &c, const ScriptRun &r)
{
    if (r.error.isEmpty()) {
        EXPECT_FALSE(c.expected.isEmpty());
        EXPECT_EQ(r.out.join(QLatin1Char('|')), c.expected);
        return;
    }
    const QString message = r.error.section(QStringLiteral(": "), 1);
    EXPECT_TRUE(message == QLatin1String("Program structure nested too deeply") || message == QLatin1String("Expression too complex"))
        << message.toStdString();
}

TEST(ScriptHardening, LongOperatorChainsOnTheMainThread)
{
    for (const Chain &c : chains()) {
        SCOPED_TRACE(c.lang.toStdString() + " " + c.expression.left(20).toStdString());
        expectValueOrDepthError(c, runScript(c.lang, program(c.lang, c.expression, c.show)));
    }
}

TEST(ScriptHardening, LongOperatorChainsOnASmallStack)
{
    // Every language and every kind of chain, though not every pair: the tree that a chain
    // becomes is the same whatever language it was written in.
    std::vector<Chain> all;
    const std::vector<Chain> every = chains();
    const size_t kinds = every.size() / 4;
    for (size_t i = 0; i < every.size(); ++i)
        if (i % kinds == (i / kinds) % 4 || i % kinds >= 4)
            all.push_back(every[i]);
    std::vector<ScriptRun> runs(all.size());
    onSmallStack([&] {
        for (size_t i = 0; i < all.size(); ++i)
            runs[i] = runScript(all[i].lang, program(all[i].lang, all[i].expression, all[i].show));
    });
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].lang.toStdString() + " " + all[i].expression.left(20).toStdString());
        expectValueOrDepthError(all[i], runs[i]);
    }
}

TEST(ScriptHardening, EndlessRecursionOnASmallStackIsAnError)
{
    ScriptRun r;
    onSmallStack([&] {
        r = runScript(QStringLiteral("PascalScript"), QStringLiteral("function F(n: Integer): Integer; begin Result := F(n + 1) + 1; end; "
                                                                     "begin Print(F(0)); end."));
    });
    EXPECT_TRUE(r.compiled);
    EXPECT_EQ(r.errorClass, QStringLiteral("EStackOverflow"));
}

// The recursion check's idea of where the stack ends, on the main thread (found without the
// thread library) and on another, is the thread library's own.
TEST(ScriptHardening, TheStackEndsWhereTheThreadLibrarySays)
{
    const auto libraryLowEnd = [] {
        pthread_attr_t attr;
        void *low = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &low, &size);
            pthread_attr_destroy(&attr);
        }
        return static_cast<const char *>(low);
    };
    EXPECT_EQ(detail::findStackLowEnd(), libraryLowEnd());
    const char *ours = nullptr, *library = nullptr;
    onSmallStack([&] {
        ours = detail::findStackLowEnd();
        library = libraryLowEnd();
    });
    EXPECT_EQ(ours, library);
}

// Compiles and runs a script whose line hook stops it once, at the stopAt-th statement; the
// number of statements the hook saw.
int linesUntilStopped(TvpScript &script, int stopAt)
{
    EXPECT_TRUE(script.Compile()) << script.FErrorMsg.toStdString();
    int lines = 0;
    script.SetOnRunLine([&lines, &script, stopAt](TvpScript *, const QString &, const QString &) {
        if (++lines == stopAt)
            script.Terminate();
    });
    script.Execute();
    script.SetOnRunLine(nullptr);
    return lines;
}

TEST(ScriptHardening, LoopsWithoutStatementsCanBeStopped)
{
    // The line hook is what a host stops a run with; a loop with nothing inside must reach it.
    const Case cases[] = {
        {__LINE__, "PascalScript", "begin while True do ; end.", ""},
        {__LINE__, "PascalScript", "begin repeat until False; end.", ""},
        {__LINE__, "PascalScript", "var i: Integer; begin for i := -2147483647 to 2147483647 do begin end; end.", ""},
        {__LINE__, "C++Script", "int i; { for (i = 0; i >= 0; ) {} }", ""},
        {__LINE__, "JScript", "while (true) { }", ""},
        {__LINE__, "BasicScript", "dim i\nfor i = 1 to 2147483647\nnext", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QStringList out;
        auto script = newScript(QLatin1String(c.lang), QString::fromUtf8(c.source), out);
        EXPECT_EQ(linesUntilStopped(*script, 100), 100);
    }
}

TEST(ScriptHardening, AStopHoldsForCallsStillToCome)
{
    // Stopped once deep inside an exponential recursion: the rest of each expression calls
    // again, and every such call must end at once instead of running its whole subtree.
    const Case cases[] = {
        {__LINE__, "PascalScript",
         "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
         "begin Print(Fib(60)); end.",
         ""},
        {__LINE__, "BasicScript",
         "function Fib(n)\n  if n < 2 then\n    return n\n  end if\n  return Fib(n - 1) + Fib(n - 2)\nend function\nPrint(Fib(60))", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        QStringList out;
        auto script = newScript(QLatin1String(c.lang), QString::fromUtf8(c.source), out);
        EXPECT_LT(linesUntilStopped(*script, 1000), 1100);
        // The host's next call is not held back by the stop of the run before.
        TvpValue args = TvpValue::array({{0, 0}});
        const int first = 0;
        args.elementRef(&first, 1) = TvpValue(10);
        EXPECT_EQ(script->CallFunction(QStringLiteral("Fib"), args, true).toInt(), 55);
    }
}

// An intermediate form handed over as it is (not made by the parser, so nothing bounded its
// nesting): its expression is `x := <items>`.
ScriptRun buildForm(const QByteArray &items)
{
    const QByteArray il = "<?xml version=\"1.0\"?><program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:2\">"
                          "<dsgn pos=\"1:2\"><node text=\"x\" pos=\"1:2\"/></dsgn><expr pos=\"1:3\" pos1=\"1:4\">"
                          + items + "</expr></assignstmt><callstmt pos=\"2:1\"><dsgn pos=\"2:1\"><node text=\"Print\" pos=\"2:1\"/>"
                          "<expr pos=\"2:2\" pos1=\"2:3\"><dsgn pos=\"2:2\"><node text=\"x\" pos=\"2:2\"/></dsgn></expr></dsgn>"
                          "</callstmt></compoundstmt></program>";
    ScriptRun r;
    auto script = newScript(QStringLiteral("JScript"), QString(), r.out);
    QBuffer buffer;
    buffer.setData(il);
    buffer.open(QIODevice::ReadOnly);
    r.compiled = script->SetILCode(buffer);
    executeScript(*script, r);
    return r;
}

QByteArray times(const QByteArray &text, int count) { return text.repeated(count); }

TEST(ScriptHardening, FormsNestedPastTheLimitOrMissingOperandsAreErrors)
{
    const QByteArray one = "<number text=\"1\" pos=\"1:3\"/>";
    const QByteArray plus = "<op text=\"+\" pos=\"1:3\"/>";
    const QByteArray open = "<op text=\"(\" pos=\"1:3\"/>", close = "<op text=\")\" pos=\"1:3\"/>";
    const struct {
        int line;
        QByteArray items;
        const char *expected;
    } cases[] = {
        // Brackets on the right nest the tree itself; a chain of unary operators does not.
        {__LINE__, times(one + plus + open, kChain) + one + times(close, kChain), "!Expression too complex"},
        {__LINE__, times(one + plus + open, 500) + one + times(close, 500), "501"},
        {__LINE__, times("<op text=\"not\" pos=\"1:3\"/>", kChain) + "<number text=\"5\" pos=\"1:3\"/>", "5"},
        {__LINE__, times("<op text=\"unminus\" pos=\"1:3\"/>", kChain + 1) + one, "-1"},
        // Broken forms: an operator without its left operand, two operands in a row, an
        // unclosed bracket and the tree's own blank root operator.
        {__LINE__, plus + one, "!Expression expected"},
        {__LINE__, one + one, "!Expression expected"},
        {__LINE__, open + one, "!Expression expected"},
        {__LINE__, one + "<op text=\" \" pos=\"1:3\"/>" + one, "!Unknown operator: ' '"},
        // Operators are named in any case, by letters that upper-case to theirs too.
        {__LINE__, one + "<op text=\"sHl\" pos=\"1:3\"/><number text=\"3\" pos=\"1:3\"/>", "8"},
        {__LINE__, one + "<op text=\"\u017Fhl\" pos=\"1:3\"/><number text=\"3\" pos=\"1:3\"/>", "8"},
        {__LINE__, one + "<op text=\"shlx\" pos=\"1:3\"/>" + one, "!Unknown operator: 'shlx'"},
        {__LINE__, one + "<op text=\"toolongname\" pos=\"1:3\"/>" + one, "!Unknown operator: 'toolongname'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        ScriptRun main = buildForm(c.items), small;
        onSmallStack([&] { small = buildForm(c.items); });
        EXPECT_EQ(outcome(main).toStdString(), c.expected);
        EXPECT_EQ(outcome(small).toStdString(), c.expected);
    }
}

// A chain of XML elements as deep as a script makes it is freed without a frame per level, and
// a writer refuses it where a reader would refuse it: a chain of 2000 levels below the root is
// written and read back, one of 2001 is refused with a message.
TEST(ScriptHardening, DeepXmlChainsAreFreedAndRefusedByTheWriter)
{
    const char *source = "var D: TvpXMLDocument; it: TvpXMLItem; M: TMemoryStream; i: Integer;\n"
                         "begin\n"
                         "  D := TvpXMLDocument.Create;\n"
                         "  M := TMemoryStream.Create;\n"
                         "  it := D.Root;\n"
                         "  for i := 1 to 200000 do begin it.Name := 'e'; it := it.Add; end;\n"
                         "  try D.SaveToStream(M); except Print(ExceptionClassName + ': ' + ExceptionMessage); end;\n"
                         "  M.Free;\n"
                         "  D.Free;\n"
                         "  Print('freed');\n"
                         "end.";
    const QString refused = QStringLiteral("Elements nested deeper than 2000 levels cannot be written: they could not be read back");
    ScriptRun main, small;
    main = runScript(QStringLiteral("PascalScript"), QString::fromUtf8(source));
    onSmallStack([&] { small = runScript(QStringLiteral("PascalScript"), QString::fromUtf8(source)); });
    for (const ScriptRun *r : {&main, &small})
        EXPECT_EQ(outcome(*r), QStringLiteral("EInvalidOperation: ") + refused + QStringLiteral("|freed"));

    for (const int depth : {2000, 2001}) {
        SCOPED_TRACE(depth);
        TvpXMLDocument doc;
        TvpXMLItem *item = doc.Root();
        for (int i = 0; i < depth; ++i) {
            item->SetName(QStringLiteral("e"));
            item = item->Add();
        }
        item->SetName(QStringLiteral("last"));
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QString error;
        try {
            doc.SaveToStream(out);
        } catch (const tarmin::Exception &e) {
            error = e.message();
        }
        if (depth == 2001) {
            EXPECT_EQ(error, refused);
            continue;
        }
        ASSERT_EQ(error, QString());
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TvpXMLDocument back;
        back.LoadFromStream(in);
        const TvpXMLItem *deepest = back.Root();
        int levels = 0;
        for (; deepest->Count() > 0; ++levels)
            deepest = deepest->GetItems(0);
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(deepest->Name(), QStringLiteral("last"));
    }
}

} // namespace
