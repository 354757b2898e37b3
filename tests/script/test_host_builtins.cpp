// Built-in functions: the cases Free Pascal has no counterpart for, the failures scripts catch,
// and the edge cases the oracle programs cannot print the same way.
#include "common/formatsettings.h"
#include "common/messages.h"
#include "common/textformat.h"
#include "exec_support.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// The text a one-line Pascal expression prints, or "!" + the error class and message.
QString eval(const QString &expression, const QString &decls = QString(), const QString &before = QString())
{
    // Puts the program together as declarations, `begin`, the `before` statements, one Print of
    // the expression, `end.`; `before` therefore has to close its own last statement with a
    // semicolon, because Print follows it directly.
    const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                  decls + QStringLiteral("\nbegin\n") + before + QStringLiteral("\nPrint(") + expression + QStringLiteral(");\nend."));
    // A compile error gets its own prefix, so a script that never ran cannot match a row that
    // expects a run-time error, which starts with "!".
    if (!r.compiled)
        return QStringLiteral("compile: ") + r.error;
    // The section call drops everything up to the first ": " and keeps later ones, so a message
    // that contains ": " itself stays whole. Lines printed before the failure are not part of this
    // result.
    if (!r.error.isEmpty())
        return QStringLiteral("!") + r.errorClass + QStringLiteral(": ") + r.error.section(QStringLiteral(": "), 1);
    return r.out.join(QLatin1Char('|'));
}

// Stands in for the message service while it exists, so script messages are collected as text. The
// service it replaced is not owned, only put back on destruction; nested recorders must end in
// reverse order for that to work.
class MessageRecorder : public MessageService {
public:
    MessageRecorder() { previous = setMessageService(this); }
    ~MessageRecorder() override { setMessageService(previous); }
    MsgResult show(const Message &m) override
    {
        texts << m.text;
        // Answering at once lets the script go on to its next statement.
        return MsgResult::Ok;
    }
    QStringList texts;
    MessageService *previous;
};

} // namespace

TEST(HostBuiltins, FunctionsWithoutAFreePascalCounterpart)
{
    // Some rows pack several results into one number so that a single Print checks them all: 29 *
    // 10000 + 28 * 100 + 30 gives 292830 for the three month lengths. In 8504, the element type 3
    // (varInteger) counts 300 and the array itself 8204, which is varArray 8192 plus varVariant
    // 12.
    const struct {
        const char *expr;
        const char *expected;
        const char *decls;
        const char *before;
    } cases[] = {
        {"NameCase('jOHN o''NEIL smith')", "John O'neil Smith", "", ""},
        {"NameCase('') + '|' + NameCase(' a')", "| A", "", ""},
        {"DaysInMonth(2000, 2) * 10000 + DaysInMonth(1900, 2) * 100 + DaysInMonth(2024, 4)", "292830", "", ""},
        {"ExtractFilePath('C:file.txt') + '|' + ExtractFilePath('/usr/lib/x.so')", "C:|/usr/lib/", "", ""},
        {"ValidInt('12a')", "False", "", ""},
        {"ValidInt(' 12') and ValidFloat('1,5') and ValidFloat('2.5E3')", "True", "", ""},
        {"ValidFloat('1,5,')", "False", "", ""},
        {"ValidDate('31.02.2023')", "False", "", ""},
        {"ValidDate('29.02.2024')", "True", "", ""},
        {"ValidDate(d)", "True", "var d: Variant;", "d := EncodeDate(2024, 1, 31);"},
        {"BoolToStr(True) + BoolToStr(False)", "-10", "", ""},
        {"StrToBool('True') and not StrToBool('0')", "True", "", ""},
        {"Length(a)", "10", "var a: Variant;", "a := VarArrayCreate([0, 9], varVariant);"},
        {"Length(12345)", "5", "", ""},
        {"VarType(a[1, 2]) * 100 + VarType(a)", "8504", "var a: Variant;", "a := VarArrayCreate([1, 2, 1, 3], varInteger);"},
        {"VarType(Null) * 10 + VarType(1.5)", "15", "", ""},
        {"Length(a) * 100 + a[0] + a[2]", "512", "var a: Variant;",
         "a := VarArrayCreate([0, 2], varVariant); a[0] := 5; a[2] := 7; SetLength(a, 5);"},
        {"'[' + s + ']'", "[ab]", "var s: String;", "s := 'abc'; SetLength(s, 2);"},
        {"FormatMaskText('000-000;0;_', '12345') + '|' + FormatMaskText('>LL-00;0;*', 'ab1')", "123-45_|AB-1*", "", ""},
        {"FormatMaskText('(000) 000', '(123) 456')", "(123) 456", "", ""},
        {"Round(v)", "8", "var v: Variant;", "v := '7.6';"},
        {"Abs(v)", "2,5", "var v: Variant;", "v := '-2.5';"},
        {"Format('%s=%d', ['x'])", "!EConvertError: Invalid argument index in format \"%s=%d\"", "", ""},
        {"Format('%d', [1.5])", "!EConvertError: Invalid argument index in format \"%d\"", "", ""},
        {"Chr(1040) + Uppercase('яблоко')", "АЯБЛОКО", "", ""},
        {"Ord('')", "0", "", ""},
        {"i", "13", "var i: Integer;", "i := 10; Inc(i); Inc(i, 5); Dec(i); Dec(i, 2);"},
        {"Random < 1", "True", "", "Randomize;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expr);
        // The rows hold UTF-8, Cyrillic letters included, so they are decoded with fromUtf8, and
        // the result goes back to UTF-8 bytes before it is compared with the expected text.
        EXPECT_EQ(eval(QString::fromUtf8(c.expr), QString::fromUtf8(c.decls), QString::fromUtf8(c.before)).toStdString(), c.expected);
    }
}

TEST(HostBuiltins, ConversionFailuresAreCatchableErrors)
{
    const struct {
        const char *call;
        const char *message;
    } cases[] = {
        {"StrToInt('12a')", "\"12a\" is an invalid integer"},
        {"StrToInt('3000000000')", "\"3000000000\" is an invalid integer"},
        {"StrToInt64('9x')", "\"9x\" is an invalid integer"},
        {"StrToFloat(' 1,5')", "\" 1,5\" is an invalid float"},
        {"StrToDate('31.02.2023')", "\"31.02.2023\" is not a valid date"},
        {"StrToTime('25:00')", "\"25:00\" is not a valid time"},
        {"StrToDateTime('x')", "\"x\" is not a valid date and time"},
        {"StrToBool('maybe')", "\"maybe\" is not a valid boolean value"},
        {"EncodeDate(2023, 2, 31)", "2023-2-31 is not a valid date"},
        {"EncodeTime(25, 0, 0, 0)", "25:0:0.0 is not a valid time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        // `v` is a Variant so that one template takes calls of any result type. Class and message
        // are printed as two lines, which the join below turns into "EConvertError|message".
        const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                      QStringLiteral("var v: Variant; begin try v := %1; except Print(ExceptionClassName); "
                                                     "Print(ExceptionMessage); end; end.")
                                          .arg(QLatin1String(c.call)));
        ASSERT_TRUE(r.compiled) << r.error.toStdString();
        EXPECT_EQ(r.out.join(QLatin1Char('|')).toStdString(), std::string("EConvertError|") + c.message);
    }
    // The first exception is caught and printed, the second is raised outside any try; the run
    // must keep the line already printed and still report the error.
    const ScriptRun raised = runScript(QStringLiteral("PascalScript"),
                                       QStringLiteral("begin try RaiseException('own text'); except Print(ExceptionClassName + ': ' + "
                                                      "ExceptionMessage); end; RaiseException('uncaught'); end."));
    EXPECT_EQ(raised.out.join(QLatin1Char('|')), QStringLiteral("Exception: own text"));
    EXPECT_EQ(raised.error.section(QStringLiteral(": "), 1), QStringLiteral("uncaught"));
    // Sqrt and Ln outside their domains raise instead of giving a not-a-number value.
    EXPECT_EQ(eval(QStringLiteral("Sqrt(-1)")), QStringLiteral("!EInvalidOp: Invalid floating point operation"));
    EXPECT_EQ(eval(QStringLiteral("Ln(0)")), QStringLiteral("!EInvalidOp: Invalid floating point operation"));
    // Just the class is compared here, the message text is left open.
    EXPECT_TRUE(eval(QStringLiteral("DaysInMonth(2024, 13)")).startsWith(QLatin1String("!ERangeError")));
}

TEST(HostBuiltins, LongTextsAndMessages)
{
    // 8-bit texts are never cut at 255 characters.
    EXPECT_EQ(eval(QStringLiteral("Length(Format('%s%s', [s, s]))"), QStringLiteral("var s: String; i: Integer;"),
                   QStringLiteral("for i := 1 to 300 do s := s + 'x';")),
              QStringLiteral("600"));
    // Has to be in place before the script runs, since ShowMessage is called during eval.
    MessageRecorder messages;
    // The expression 1 only gives eval something to print; what is tested are the two messages
    // sent before it.
    EXPECT_EQ(eval(QStringLiteral("1"), QString(), QStringLiteral("ShowMessage('hello ' + IntToStr(5)); ShowMessage(Null);")),
              QStringLiteral("1"));
    // Null arrives as an empty text but still counts as a message. The extra parentheses keep the
    // macro from splitting the list at its comma.
    EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("hello 5"), QString()}));
}

TEST(HostBuiltins, DateParts)
{
    // Day 0 is 30 December 1899, a Saturday, which is 7 when Sunday is 1; the day before gives 6,
    // so 7 * 10 + 6 = 76. Negative dates must not break the weekday.
    EXPECT_EQ(eval(QStringLiteral("DayOfWeek(0) * 10 + DayOfWeek(-1)")), QStringLiteral("76"));
    // Day 0 minus 1 decodes to 1899, 12, 29, and the parts are joined without padding.
    EXPECT_EQ(eval(QStringLiteral("IntToStr(y) + IntToStr(m) + IntToStr(d) + '|' + IntToStr(h) + IntToStr(n) + IntToStr(s) + IntToStr(ms)"),
                   QStringLiteral("var y, m, d, h, n, s, ms: Word;"),
                   QStringLiteral("DecodeDate(EncodeDate(1899, 12, 30) - 1, y, m, d); DecodeTime(EncodeTime(23, 59, 58, 999), h, n, s, ms);")),
              QStringLiteral("18991229|235958999"));
    EXPECT_EQ(eval(QStringLiteral("Trunc(Now) = Date")), QStringLiteral("True"));
    // A time is a fraction of a day, so 1 itself is out of range.
    EXPECT_EQ(eval(QStringLiteral("(Time >= 0) and (Time < 1)")), QStringLiteral("True"));
    // Text to number conversions follow the process-wide settings.
    formatSettings().decimalSeparator = QLatin1Char('.');
    EXPECT_EQ(formatFloat(QStringLiteral("0.00"), 2.5), QStringLiteral("2.50"));
    // With the point as separator, a comma makes the text invalid and the result is empty, not 2
    // or 25.
    EXPECT_EQ(textToFloat(QStringLiteral("2,5")), std::nullopt);
    // The settings are shared by the whole process, and other tests expect a comma, as in "2,5"
    // for Abs. The checks above are EXPECT, not ASSERT, so this line is reached even when one
    // fails.
    resetFormatSettings();
}
