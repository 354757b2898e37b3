// Statements, expressions and designators at run time, through whole programs.
#include "exec_support.h"
#include "script/vp_value.h"

#include <gtest/gtest.h>

using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

struct Case {
    int line;
    const char *lang;
    const char *source;
    const char *expected; // printed lines joined by '|', or "!pos: message" for an error
};

void runCases(const Case *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.line);
        const ScriptRun r = runScript(QLatin1String(c.lang), QString::fromUtf8(c.source));
        const QString got = r.error.isEmpty() ? r.out.join(QLatin1Char('|'))
                                              : r.out.join(QLatin1Char('|')) + QStringLiteral("!") + r.error;
        EXPECT_EQ(got.toStdString(), c.expected);
    }
}

// The binary operators of scripts with the value rules that give their results.
struct RuleOp {
    const char *text;
    bool comparison;
    TvpValue (*rule)(const TvpValue &, const TvpValue &);
};
const RuleOp kRuleOps[] = {
    {"+", false, [](const TvpValue &a, const TvpValue &b) { return vpBinary(TvpBinOp::Add, a, b); }},
    {"-", false, [](const TvpValue &a, const TvpValue &b) { return vpBinary(TvpBinOp::Sub, a, b); }},
    {"*", false, [](const TvpValue &a, const TvpValue &b) { return vpBinary(TvpBinOp::Mul, a, b); }},
    {"/", false, [](const TvpValue &a, const TvpValue &b) { return vpBinary(TvpBinOp::DivFloat, a, b); }},
    {"div", false, [](const TvpValue &a, const TvpValue &b) { return vpBinary(TvpBinOp::DivInt, a, b); }},
    {"mod", false, [](const TvpValue &a, const TvpValue &b) { return vpBinary(TvpBinOp::Mod, a, b); }},
    {"<", true, [](const TvpValue &a, const TvpValue &b) { return TvpValue(vpCompare(TvpCmpOp::Less, a, b)); }},
    {"<=", true, [](const TvpValue &a, const TvpValue &b) { return TvpValue(vpCompare(TvpCmpOp::LessEq, a, b)); }},
    {">", true, [](const TvpValue &a, const TvpValue &b) { return TvpValue(vpCompare(TvpCmpOp::Great, a, b)); }},
    {">=", true, [](const TvpValue &a, const TvpValue &b) { return TvpValue(vpCompare(TvpCmpOp::GreatEq, a, b)); }},
    {"=", true, [](const TvpValue &a, const TvpValue &b) { return TvpValue(vpCompare(TvpCmpOp::Eq, a, b)); }},
    {"<>", true, [](const TvpValue &a, const TvpValue &b) { return TvpValue(vpCompare(TvpCmpOp::NonEq, a, b)); }},
};

} // namespace

TEST(ScriptStatements, LoopsAndBranches)
{
    const Case cases[] = {
        // Counting loops: none for 1 to 0, one for 5 downto 5, the bound is read once.
        {__LINE__, "PascalScript", "var i, n: Integer; begin for i := 1 to 0 do Print(i); for i := 5 downto 5 do Print(i); "
                                   "n := 2; for i := 1 to n do begin n := 9; Print(i); end; Print(i); end.",
         "5|1|2|2"},
        {__LINE__, "BasicScript", "dim i\nfor i = 10 to 1 step -2\nPrint(i)\nnext\n", "10|8|6|4|2"},
        {__LINE__, "BasicScript", "dim i\nfor i = 1 to 2 step 0.5\nPrint(i)\nnext\n", "1|1,5|2"},
        {__LINE__, "C++Script", "int i; { for (i = 0; i < 5; i++) { if (i == 1) continue; if (i == 3) break; Print(i); } Print(i); }",
         "0|2|3"},
        {__LINE__, "JScript", "var i = 0; do { i++; } while (i < 3); Print(i);", "3"},
        {__LINE__, "PascalScript", "var i: Integer; begin i := 0; repeat i := i + 1; until i >= 3; Print(i); end.", "3"},
        {__LINE__, "PascalScript", "var i: Integer; begin i := 0; while i < 3 do i := i + 1; Print(i); end.", "3"},
        // break ends only the innermost loop, and the statements after the loop run.
        {__LINE__, "PascalScript", "var i, j: Integer; begin for i := 1 to 2 do for j := 1 to 5 do begin if j = 2 then break; Print(i * 10 + j); end; Print('after'); end.",
         "11|21|after"},
        // A break inside a switch ends the switch, not the loop around it.
        {__LINE__, "C++Script", "int i; { for (i = 0; i < 3; i++) { switch (i) { case 1: { Print(\"one\"); break; } default: Print(i); } } Print(\"end\"); }",
         "0|one|2|end"},
        {__LINE__, "JScript", "var i; for (i = 0; i < 3; i++) switch (i) { case 0, 2: { Print(\"even\"); break; } default: Print(\"odd\"); }",
         "even|odd|even"},
        // In PascalScript a break inside case leaves the loop.
        {__LINE__, "PascalScript", "var i: Integer; begin for i := 1 to 3 do case i of 2: break; else Print(i); end; Print('end'); end.",
         "1|end"},
        {__LINE__, "PascalScript", "var x: Integer; begin x := 2; case x of 1: ; 2: Print('two'); end; case 1 of 1: ; else Print('else'); end; end.",
         "two|else"},
        {__LINE__, "PascalScript", "var s: String; begin s := 'b'; case s of 'a': Print(1); 'b', 'c': Print(2); end; end.", "2"},
        {__LINE__, "BasicScript", "dim x = 5\nif x > 3 then\nPrint(\"big\")\nelseif x > 1 then\nPrint(\"mid\")\nelse\nPrint(\"small\")\nend if\nif x = 5 then Print(\"five\")\n",
         "big|five"},
        {__LINE__, "BasicScript", "dim i = 0\ndo\ni = i + 1\nloop while i < 4\nPrint(i)\nwhile i > 0\ni = i - 2\nwend\nPrint(i)\n", "4|0"},
    };
    runCases(cases, std::size(cases));
}

TEST(ScriptStatements, AssignmentsAndCalls)
{
    const Case cases[] = {
        {__LINE__, "C++Script", "int i = 5; { i += 3; Print(i); i -= 1; Print(i); i *= 2; Print(i); i++; Print(i); i--; i--; Print(i); }",
         "8|7|14|15|13"},
        {__LINE__, "C++Script", "float f = 1; { f /= 4; Print(f); }", "0,25"},
        // x := x op e becomes an in-place statement with the same result.
        {__LINE__, "PascalScript", "var x: Integer; s: String; begin x := 3; x := x + 4; x := 2 * x; x := x - 1; Print(x); "
                                   "s := 'a'; s := s + 'b'; s := 'c' + s; Print(s); end.",
         "13|cab"},
        // Concatenation keeps its meaning: "&" of texts that look like numbers joins them.
        {__LINE__, "BasicScript", "dim s = \"1\"\ns = s & \"2\"\ns = s & 3\nPrint(s)\ndim v = 5\nv = v & 5\nPrint(v)\n", "123|10"},
        {__LINE__, "PascalScript", "const c = 2 * 3; begin Print(c); end.", "6"},
        {__LINE__, "PascalScript", "const c = 1; begin c := 2; end.", "!1:20: Left side cannot be assigned to"},
        {__LINE__, "PascalScript", "var i: Integer; begin i := 2.5; end.", "!1:23: Incompatible types: 'Integer', 'Extended'"},
        {__LINE__, "PascalScript", "var i: Integer; f: Extended; begin f := 2; i := 3; f := i; Print(f / 2); end.", "1,5"},
        {__LINE__, "PascalScript", "var b: Boolean; begin b := True = 'x'; end.", "!1:34: Incompatible types"},
        {__LINE__, "PascalScript", "var s: String; begin for s := 1 to 3 do ; end.", "!1:27: For loop variable must be numeric variable"},
        {__LINE__, "PascalScript", "var f: Extended; begin for f := 1 to 2 do Print(f); end.", "1|2"},
        {__LINE__, "PascalScript", "begin x := 1; end.", "!1:8: Undeclared identifier: 'x'"},
        {__LINE__, "JScript", "x = 1; Print(x);", "1"},
        {__LINE__, "PascalScript", "var s: String; begin s := 'abc'; s.x := 1; end.", "!1:37: Strings doesn't have properties or methods"},
        // Routines: called before their text, argument counts, defaults.
        {__LINE__, "PascalScript", "procedure A; begin B(4); end; procedure B(n: Integer); begin Print(n); end; begin A; end.", "4"},
        {__LINE__, "PascalScript", "procedure P(a, b: Integer); begin end; begin P(1); end.", "!1:47: Not enough actual parameters"},
        {__LINE__, "PascalScript", "procedure P(a: Integer); begin end; begin P(1, 2); end.", "!1:44: Too many actual parameters"},
        {__LINE__, "C++Script", "void P(int a, int b = 7) { Print(a + b); } { P(1); P(1, 1); }", "8|2"},
        {__LINE__, "PascalScript", "function F: Integer; begin Result := 1; end; procedure P; begin end; var v: Variant; begin v := 5; v := P; Print(v = Null); Print(F); end.",
         "True|1"},
        {__LINE__, "PascalScript", "var v: Variant; begin v := 'abc'; v[2] := 'X'; Print(v); Print(v[3]); end.", "aXc|c"},
    };
    runCases(cases, std::size(cases));
}

TEST(ScriptStatements, ExceptionsExitAndFinally)
{
    const Case cases[] = {
        // Caught and continued; the variables carry the class and the message.
        {__LINE__, "PascalScript", "var i: Integer; begin try i := 1 div 0; Print('no'); except Print(ExceptionClassName); Print(ExceptionMessage); end; Print('on'); end.",
         "EDivByZero|Division by zero|on"},
        {__LINE__, "JScript", "var a = \"a\"; try { var x = a * 2; } except { Print(ExceptionClassName); } Print(\"on\");", "EVariantError|on"},
        {__LINE__, "BasicScript", "try\ndim x = 1 / 0\ncatch\nPrint(ExceptionMessage)\nend try\n", "Floating point division by zero"},
        // Doubles read where they are stored: plain results, and the errors of results that
        // overflow, are undefined or divide by zero.
        {__LINE__, "PascalScript",
         "var x, y, z: Double; i: Integer;\n"
         "begin x := 1e200; y := 0; z := 2.5; i := 2;\n"
         "Print(z * i); Print(i - z); Print(z / i); Print(z < i); Print(i <= z); Print(z = 2.5); Print(z <> i);\n"
         "try Print(x * x); except Print(ExceptionClassName); end; try Print(y / y); except Print(ExceptionClassName); end;\n"
         "try Print(z / y); except Print(ExceptionClassName); end; try Print(x * 0 - x * x); except Print(ExceptionClassName); end;\n"
         "end.",
         "5|-0,5|1,25|False|True|True|True|EOverflow|EInvalidOp|EZeroDivide|EOverflow"},
        // Not caught: the error reaches the host with the position of the statement.
        {__LINE__, "PascalScript", "var i: Integer; begin\n  Print(1);\n  i := 1 mod 0;\nend.", "1!3:3: Division by zero"},
        // exit inside try/finally runs the finally part and then leaves the routine.
        {__LINE__, "PascalScript", "procedure P; begin try Print('a'); exit; Print('b'); finally Print('f'); end; Print('c'); end; begin P; Print('d'); end.",
         "a|f|d"},
        {__LINE__, "C++Script", "int F() { try { return 5; } finally { Print(\"f\"); } return 6; } { Print(F()); }", "f|5"},
        // A finally part reached by break runs whole, and the break still ends the loop.
        {__LINE__, "PascalScript", "var i: Integer; begin for i := 1 to 3 do try if i = 2 then break; Print(i); finally Print('f'); Print('g'); end; Print('end'); end.",
         "1|f|g|f|g|end"},
        {__LINE__, "PascalScript", "var i: Integer; begin for i := 1 to 2 do try continue; finally Print(i); Print('g'); end; end.", "1|g|2|g"},
        // The finally part runs also when the protected part raises.
        {__LINE__, "PascalScript", "begin try try Print(1 div 0); finally Print('f'); end; except Print('caught'); end; end.", "f|caught"},
        // Exit in the main program ends it.
        {__LINE__, "PascalScript", "begin Print(1); exit; Print(2); end.", "1"},
        // Bounds of strings and arrays are checked.
        {__LINE__, "PascalScript", "var s: String; begin s := 'ab'; Print(s[3]); end.", "!1:33: String index out of bounds (3)"},
        {__LINE__, "PascalScript", "var s: String; begin s := 'ab'; s[0] := 'x'; end.", "!1:33: String index out of bounds (0)"},
        {__LINE__, "PascalScript", "var a: array[1..2] of Integer; begin a[3] := 1; end.", "!1:38: Array index out of bounds"},
        {__LINE__, "C++Script", "int a[2]; { a[1] = 4; Print(a[1]); Print(a[-1]); }", "4!1:36: Array index out of bounds"},
        {__LINE__, "PascalScript", "var m: array[0..1, 1..2] of Integer; begin m[1, 2] := 7; Print(m[1, 2]); end.", "7"},
        // Runaway recursion is a script error, not a crash.
        {__LINE__, "PascalScript", "procedure R(n: Integer); begin R(n + 1); end; begin try R(0); except Print(ExceptionClassName); end; end.",
         "EStackOverflow"},
    };
    runCases(cases, std::size(cases));
}

TEST(ScriptStatements, RecursionKeepsLocalsAndVarResults)
{
    const Case cases[] = {
        {__LINE__, "PascalScript",
         "procedure P(n: Integer; var r: Integer); var mine: Integer;\n"
         "begin mine := n; if n > 0 then begin P(n - 1, r); r := r + 1; end; Print(mine); end;\n"
         "var x: Integer; begin x := 0; P(2, x); Print(x); end.",
         "0|1|2|2"},
        // Two arguments, worked out before either parameter takes its value; each level prints
        // its own local after the nested call returned.
        {__LINE__, "PascalScript",
         "function G(a, b: Integer): Integer; var t: Integer;\n"
         "begin t := a; if a > 0 then Result := G(a - 1, b + t) + t else Result := b; Print(t); end;\n"
         "begin Print(G(3, 0)); end.",
         "0|1|2|3|12"},
        // A nested call that raises gives the caller back its locals.
        {__LINE__, "PascalScript",
         "function H(n: Integer): Integer; var m: Integer;\n"
         "begin m := n; if n = 0 then Result := 1 div n else try Result := H(n - 1); except Result := m * 10; end; end;\n"
         "begin Print(H(2)); end.",
         "10"},
        // Locals that hold text, and more locals than a call keeps beside it, come back whole.
        {__LINE__, "PascalScript",
         "function S(n: Integer): String; var t: String;\n"
         "begin t := IntToStr(n); if n > 0 then Result := S(n - 1) + t else Result := t; Print(t); end;\n"
         "begin Print(S(2)); end.",
         "0|1|2|012"},
        {__LINE__, "PascalScript",
         "function M(n: Integer): Integer; var a, b, c, d, e, f, g: Integer;\n"
         "begin a := n; b := n + 1; c := n + 2; d := n + 3; e := n + 4; f := n + 5; g := n + 6;\n"
         "if n > 0 then Result := M(n - 1) else Result := 0; Result := Result + a + b + c + d + e + f + g; end;\n"
         "begin Print(M(2)); end.",
         "84"},
        // A var parameter that is an array element receives the result.
        {__LINE__, "PascalScript", "procedure Inc2(var v: Integer); begin v := v + 2; end; var a: array[0..1] of Integer; begin a[1] := 5; Inc2(a[1]); Print(a[1]); end.",
         "7"},
        // The caller's Result holds text across the nested calls that its expression makes.
        {__LINE__, "PascalScript",
         "function J(n: Integer): String;\n"
         "begin Result := 'r' + IntToStr(n); if n > 0 then Result := Result + '(' + J(n - 1) + ')' + Result; end;\n"
         "begin Print(J(2)); end.",
         "r2(r1(r0)r1)r2"},
        {__LINE__, "PascalScript",
         "function V(n: Integer): Variant; var w: Variant;\n"
         "begin w := 'w' + IntToStr(n); if n > 0 then Result := V(n - 1) + w else Result := w; end;\n"
         "begin Print(V(3)); end.",
         "w0w1w2w3"},
        // A local read before it is assigned shows what the level above (or the last call) left.
        {__LINE__, "PascalScript",
         "function K(n: Integer): Integer; var seen: Integer;\n"
         "begin Print(seen); seen := n; if n > 0 then Result := K(n - 1) + seen else Result := 0; end;\n"
         "begin Print(K(2)); Print(K(1)); end.",
         "0|2|1|3|2|1|1"},
    };
    runCases(cases, std::size(cases));
}

TEST(ScriptStatements, WithScopes)
{
    // A with over a Variant holding a text falls back to normal names.
    const Case cases[] = {
        {__LINE__, "PascalScript", "var v: Variant; x: Integer; begin v := 'a'; x := 3; with v do Print(x); end.", "3"},
        {__LINE__, "PascalScript", "var i: Integer; begin with i do ; end.", "!1:29: Class type required"},
    };
    runCases(cases, std::size(cases));
}

// Operators on Doubles and Integers read from variables take the shortcut past the general
// rules; their results and errors must be the rules' own.
TEST(ScriptStatements, FloatOperatorsGiveTheValueRulesResults)
{
    struct Pair {
        const char *a, *b; // literals as the script writes them
        TvpValue va, vb;
    };
    const Pair pairs[] = {
        {"1.5", "0.25", TvpValue(1.5), TvpValue(0.25)},
        {"7.5", "2", TvpValue(7.5), TvpValue(2)},
        {"3", "0.5", TvpValue(3), TvpValue(0.5)},
        {"7", "2", TvpValue(7), TvpValue(2)},
        {"2.5", "2.5", TvpValue(2.5), TvpValue(2.5)},
        {"1e308", "1e-308", TvpValue(1e308), TvpValue(1e-308)},
        {"1.5", "0", TvpValue(1.5), TvpValue(0)},
        {"0", "0.0", TvpValue(0), TvpValue(0.0)},
    };
    // The left operand read where it is stored, and worked out by an operator of its own.
    const char *const forms[] = {"a", "(a * 1)"};
    for (const Pair &p : pairs) {
        for (const RuleOp &op : kRuleOps) {
            for (const char *form : forms) {
                SCOPED_TRACE(std::string(p.a) + " " + op.text + " " + p.b + " as " + form);
                const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                              QStringLiteral("var a, b: Variant; begin a := %1; b := %2; Print(%4 %3 b); end.")
                                                  .arg(QLatin1String(p.a), QLatin1String(p.b), QLatin1String(op.text), QLatin1String(form)));
                try {
                    const TvpValue expected = op.rule(p.va, p.vb);
                    EXPECT_EQ(r.errorClass.toStdString(), "");
                    EXPECT_EQ(r.out.join(QLatin1Char('|')).toStdString(), expected.toString().toStdString());
                } catch (const tarmin::Exception &e) {
                    EXPECT_EQ(r.errorClass.toStdString(), e.className().toStdString());
                }
            }
        }
    }
}

// x := x op e and x op= e store Integers and Doubles without the general rules; the value
// stored, its kind and every error must be the rules' own, in PascalScript and C++Script alike.
TEST(ScriptStatements, CompoundAssignmentsGiveTheValueRulesResults)
{
    struct Pair {
        const char *a, *b;
        TvpValue va, vb;
    };
    const Pair pairs[] = {
        {"7", "2", TvpValue(7), TvpValue(2)},
        {"2147483647", "1", TvpValue(2147483647), TvpValue(1)},
        {"-2147483647 - 1", "2", TvpValue(-2147483647 - 1), TvpValue(2)},
        {"1.5", "0.25", TvpValue(1.5), TvpValue(0.25)},
        {"3", "0.5", TvpValue(3), TvpValue(0.5)},
        {"1e308", "10", TvpValue(1e308), TvpValue(10)},
        {"0.0", "0", TvpValue(0.0), TvpValue(0)},
        {"1.5", "0", TvpValue(1.5), TvpValue(0)},
        {"'4'", "1", TvpValue("4"), TvpValue(1)},
        {"True", "2.5", TvpValue(true), TvpValue(2.5)},
    };
    const RuleOp *ops[] = {&kRuleOps[0], &kRuleOps[1], &kRuleOps[2], &kRuleOps[3]};
    for (const Pair &p : pairs) {
        QString pascal, cpp;
        QStringList expected;
        for (const RuleOp *op : ops) {
            const QString sign = QLatin1String(op->text);
            pascal += QStringLiteral("try a := %1; a := a %2 b; Print(a); Print(VarType(a)); except Print('!' + ExceptionClassName); end;\n")
                          .arg(QLatin1String(p.a), sign);
            cpp += QStringLiteral("try { a = %1; a %2= b; Print(a); Print(VarType(a)); } except { Print(\"!\" + ExceptionClassName); }\n")
                       .arg(QString::fromLatin1(p.a).replace(QLatin1Char('\''), QLatin1Char('"')), sign);
            try {
                const TvpValue v = op->rule(p.va, p.vb);
                expected << v.toString() << QString::number(v.type());
            } catch (const tarmin::Exception &e) {
                expected << QLatin1Char('!') + e.className();
            }
        }
        SCOPED_TRACE(std::string(p.a) + ", " + p.b);
        const ScriptRun r1 = runScript(QStringLiteral("PascalScript"),
                                       QStringLiteral("var a, b: Variant;\nbegin b := %1;\n%2end.").arg(QLatin1String(p.b), pascal));
        EXPECT_EQ(r1.error.toStdString(), "");
        EXPECT_EQ(r1.out.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        const ScriptRun r2 = runScript(QStringLiteral("C++Script"),
                                       QStringLiteral("Variant a, b;\n{ b = %1;\n%2}").arg(QLatin1String(p.b), cpp));
        EXPECT_EQ(r2.error.toStdString(), "");
        EXPECT_EQ(r2.out.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
    }
    // A typed variable converts what it is given as a plain assignment of the same sum does: an
    // Int64 sum into an Integer, an Integer sum into a Double.
    const Case typed[] = {
        {__LINE__, "PascalScript", "var i, j: Integer; d: Double; begin i := 2147483647; j := i + 1; i := i + 1; Print(i = j); "
                                   "d := 3; d := d + 2; Print(d); d := d / 4; Print(d); end.",
         "True|5|1,25"},
        {__LINE__, "C++Script", "int i = 2147483647, j; float d = 3; { j = i + 1; i += 1; Print(i == j); d += 2; d /= 4; Print(d); }",
         "True|1,25"},
    };
    runCases(typed, std::size(typed));
}

// Trees of +, -, * and / on stored operands are worked out as doubles where every step is a
// finite Double; every other case (Integers only, text, division by 0, overflow) must still give
// the value rules' result, kind or error, for a plain and a compound assignment alike.
TEST(ScriptStatements, DoubleArithmeticTreesGiveTheValueRulesResults)
{
    using Rule = TvpValue (*)(const TvpValue &, const TvpValue &, const TvpValue &);
    struct Form {
        const char *text;
        Rule rule;
    };
    static const auto add = [](const TvpValue &x, const TvpValue &y) { return vpBinary(TvpBinOp::Add, x, y); };
    static const auto sub = [](const TvpValue &x, const TvpValue &y) { return vpBinary(TvpBinOp::Sub, x, y); };
    static const auto mul = [](const TvpValue &x, const TvpValue &y) { return vpBinary(TvpBinOp::Mul, x, y); };
    static const auto div = [](const TvpValue &x, const TvpValue &y) { return vpBinary(TvpBinOp::DivFloat, x, y); };
    const Form forms[] = {
        {"a * b + c", [](const TvpValue &a, const TvpValue &b, const TvpValue &c) { return add(mul(a, b), c); }},
        {"a - b / c", [](const TvpValue &a, const TvpValue &b, const TvpValue &c) { return sub(a, div(b, c)); }},
        {"(a + b) * (a - c)", [](const TvpValue &a, const TvpValue &b, const TvpValue &c) { return mul(add(a, b), sub(a, c)); }},
        {"a * 1.000001 + 0.25", [](const TvpValue &a, const TvpValue &, const TvpValue &) { return add(mul(a, TvpValue(1.000001)), TvpValue(0.25)); }},
        {"2 * a + b * 3", [](const TvpValue &a, const TvpValue &b, const TvpValue &) { return add(mul(TvpValue(2), a), mul(b, TvpValue(3))); }},
        {"c / (b - 2)", [](const TvpValue &, const TvpValue &b, const TvpValue &c) { return div(c, sub(b, TvpValue(2))); }},
        {"a * b / 0.0", [](const TvpValue &a, const TvpValue &b, const TvpValue &) { return div(mul(a, b), TvpValue(0.0)); }},
        {"a / 0 + c", [](const TvpValue &a, const TvpValue &, const TvpValue &c) { return add(div(a, TvpValue(0)), c); }},
    };
    struct Triple {
        const char *a, *b, *c;
        TvpValue va, vb, vc;
    };
    const Triple triples[] = {
        {"1.5", "0.25", "3.0", TvpValue(1.5), TvpValue(0.25), TvpValue(3.0)},
        {"7", "2.5", "4", TvpValue(7), TvpValue(2.5), TvpValue(4)},
        {"7", "2", "3", TvpValue(7), TvpValue(2), TvpValue(3)},
        {"1e308", "10.0", "1.0", TvpValue(1e308), TvpValue(10.0), TvpValue(1.0)},
        {"1.5", "0.0", "0.0", TvpValue(1.5), TvpValue(0.0), TvpValue(0.0)},
        {"0.0", "2.0", "0.0", TvpValue(0.0), TvpValue(2.0), TvpValue(0.0)},
        {"'4'", "1.5", "2.0", TvpValue("4"), TvpValue(1.5), TvpValue(2.0)},
    };
    for (const Triple &t : triples) {
        QString source, cppSource;
        QStringList expected, expectedSums;
        for (const Form &f : forms) {
            source += QStringLiteral("try r := %1; Print(r); Print(VarType(r)); except Print('!' + ExceptionClassName); end;\n"
                                     "try s := 1.5; s := s + %1; Print(s); except Print('!' + ExceptionClassName); end;\n")
                          .arg(QLatin1String(f.text));
            cppSource += QStringLiteral("try { s = 1.5; s += %1; Print(s); } except { Print(\"!\" + ExceptionClassName); }\n")
                             .arg(QLatin1String(f.text));
            try {
                const TvpValue v = f.rule(t.va, t.vb, t.vc);
                expected << v.toString() << QString::number(v.type());
            } catch (const tarmin::Exception &e) {
                expected << QLatin1Char('!') + e.className();
            }
            try {
                expected << add(TvpValue(1.5), f.rule(t.va, t.vb, t.vc)).toString();
            } catch (const tarmin::Exception &e) {
                expected << QLatin1Char('!') + e.className();
            }
            expectedSums << expected.back();
        }
        SCOPED_TRACE(std::string(t.a) + ", " + t.b + ", " + t.c);
        const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                      QStringLiteral("var a, b, c, r: Variant; s: Double;\nbegin a := %1; b := %2; c := %3;\n%4end.")
                                          .arg(QLatin1String(t.a), QLatin1String(t.b), QLatin1String(t.c), source));
        EXPECT_EQ(r.error.toStdString(), "");
        EXPECT_EQ(r.out.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        // The same sums written as += of a braced language.
        const ScriptRun cpp = runScript(QStringLiteral("C++Script"),
                                        QStringLiteral("Variant a, b, c; double s;\n{ a = %1; b = %2; c = %3;\n%4}")
                                            .arg(QString::fromLatin1(t.a).replace(QLatin1Char('\''), QLatin1Char('"')),
                                                 QLatin1String(t.b), QLatin1String(t.c), cppSource));
        EXPECT_EQ(cpp.error.toStdString(), "");
        EXPECT_EQ(cpp.out.join(QLatin1Char('|')).toStdString(), expectedSums.join(QLatin1Char('|')).toStdString());
        // A variable of another type takes such a result as it takes the same value from a
        // Variant: converted, or refused with the same error, in a plain and a compound form.
        for (const char *target : {"n: Int64", "t: TDateTime", "e: Extended", "k: Currency"}) {
            const QString name = QString::fromLatin1(target).section(QLatin1Char(':'), 0, 0);
            QString steps, general;
            for (const Form &f : forms) {
                const QString form = QLatin1String(f.text);
                const QString tail = QStringLiteral("Print(%1); except Print('!' + ExceptionClassName); end;\n").arg(name);
                steps += QStringLiteral("try %1 := %2; ").arg(name, form) + tail
                         + QStringLiteral("try %1 := 2; %1 := %1 + %2; ").arg(name, form) + tail;
                general += QStringLiteral("try w := %2; %1 := w; ").arg(name, form) + tail
                           + QStringLiteral("try %1 := 2; w := %2; %1 := %1 + w; ").arg(name, form) + tail;
            }
            const QString program = QStringLiteral("var a, b, c, w: Variant; %1;\nbegin a := %2; b := %3; c := %4;\n%5end.")
                                        .arg(QLatin1String(target), QLatin1String(t.a), QLatin1String(t.b), QLatin1String(t.c));
            SCOPED_TRACE(target);
            const ScriptRun viaSteps = runScript(QStringLiteral("PascalScript"), program.arg(steps));
            const ScriptRun viaVariant = runScript(QStringLiteral("PascalScript"), program.arg(general));
            EXPECT_EQ(viaSteps.error.toStdString(), "");
            EXPECT_EQ(viaSteps.out.join(QLatin1Char('|')).toStdString(), viaVariant.out.join(QLatin1Char('|')).toStdString());
        }
    }
    // A loop of such steps into typed Doubles ends where the same doubles do.
    double x = 0.5, y = 0;
    for (int i = 0; i < 1000; ++i) {
        x = x * 1.000001 + 0.25;
        y = y + x / 3.5;
    }
    const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                  QStringLiteral("var i: Integer; x, y: Double; begin x := 0.5; y := 0; for i := 1 to 1000 do begin "
                                                 "x := x * 1.000001 + 0.25; y := y + x / 3.5; end; Print(y); Print(x - y); end."));
    EXPECT_EQ(r.out.join(QLatin1Char('|')).toStdString(),
              (TvpValue(y).toString() + QLatin1Char('|') + TvpValue(x - y).toString()).toStdString());
}

// Integer operators take their own shortcuts for operands read from variables, worked out by
// calls, left of a chain and in conditions; each gives the value rules' result or error.
TEST(ScriptStatements, IntegerOperatorsGiveTheValueRulesResults)
{
    struct Pair {
        const char *a, *b;
        int va, vb;
    };
    const Pair pairs[] = {
        {"7", "2", 7, 2},
        {"-7", "2", -7, 2},
        {"3", "3", 3, 3},
        {"2147483647", "1", 2147483647, 1},
        {"-2147483647 - 1", "1", -2147483647 - 1, 1},
        {"-2147483647 - 1", "-1", -2147483647 - 1, -1},
        {"65536", "65536", 65536, 65536},
        {"5", "0", 5, 0},
    };
    // How each operation is written; %1 is the operator. A condition prints 1 or 0.
    struct Shape {
        const char *form;
        bool condition;
    };
    const Shape shapes[] = {
        {"Print(a %1 b)", false},
        {"Print(F(a) %1 b)", false},
        {"Print(F(a) %1 F(b))", false},
        {"Print((a + 0) %1 b)", false},
        {"if a %1 b then Print(1) else Print(0)", true},
    };
    for (const Pair &p : pairs) {
        for (const Shape &shape : shapes) {
            SCOPED_TRACE(std::string(p.a) + ", " + p.b + ": " + shape.form);
            QString body;
            QStringList expected;
            for (const RuleOp &op : kRuleOps) {
                if (shape.condition && !op.comparison)
                    continue;
                body += QStringLiteral("try %1; except Print('!' + ExceptionClassName); end;\n")
                            .arg(QString::fromLatin1(shape.form).arg(QLatin1String(op.text)));
                try {
                    const TvpValue v = op.rule(TvpValue(p.va), TvpValue(p.vb));
                    expected << (shape.condition ? QString::number(v.toBool() ? 1 : 0) : v.toString());
                } catch (const tarmin::Exception &e) {
                    expected << QLatin1Char('!') + e.className();
                }
            }
            const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                          QStringLiteral("function F(v: Variant): Variant; begin Result := v; end;\n"
                                                         "var a, b: Variant;\nbegin a := %1; b := %2;\n%3end.")
                                              .arg(QLatin1String(p.a), QLatin1String(p.b), body));
            EXPECT_EQ(r.error.toStdString(), "");
            EXPECT_EQ(r.out.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());
        }
    }
}
