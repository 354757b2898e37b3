// The value rules: every row was checked against Free Pascal's variants (fpc -Mobjfpc -Sh),
// except where a comment says why this program differs.
#include "common/datetime.h"
#include "common/exception.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"
#include "script/vp_value.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::script;

namespace {

// The tables spell fractions with a point, so the constructor forces that separator, and the
// destructor puts the default settings back even when a fatal check leaves the test early.
struct Restore {
    Restore() { formatSettings().decimalSeparator = QLatin1Char('.'); }
    ~Restore() { resetFormatSettings(); }
};

enum Op { Add, Sub, Mul, Div, IDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge, Not, Neg };

// Runs any row through one call. Arithmetic and bit operators return their value as it is, while
// the six comparisons return a plain bool that is wrapped in a TvpValue, so their rows can expect
// varBoolean. Not and Neg read only the first operand; their rows pass E as a filler for the
// second.
TvpValue apply(Op op, const TvpValue &a, const TvpValue &b)
{
    switch (op) {
    case Add: return vpBinary(TvpBinOp::Add, a, b);
    case Sub: return vpBinary(TvpBinOp::Sub, a, b);
    case Mul: return vpBinary(TvpBinOp::Mul, a, b);
    case Div: return vpBinary(TvpBinOp::DivFloat, a, b);
    case IDiv: return vpBinary(TvpBinOp::DivInt, a, b);
    case Mod: return vpBinary(TvpBinOp::Mod, a, b);
    case And: return vpBinary(TvpBinOp::And, a, b);
    case Or: return vpBinary(TvpBinOp::Or, a, b);
    case Xor: return vpBinary(TvpBinOp::Xor, a, b);
    case Shl: return vpBinary(TvpBinOp::Shl, a, b);
    case Shr: return vpBinary(TvpBinOp::Shr, a, b);
    case Eq: return TvpValue(vpCompare(TvpCmpOp::Eq, a, b));
    case Ne: return TvpValue(vpCompare(TvpCmpOp::NonEq, a, b));
    case Lt: return TvpValue(vpCompare(TvpCmpOp::Less, a, b));
    case Le: return TvpValue(vpCompare(TvpCmpOp::LessEq, a, b));
    case Gt: return TvpValue(vpCompare(TvpCmpOp::Great, a, b));
    case Ge: return TvpValue(vpCompare(TvpCmpOp::GreatEq, a, b));
    case Not: return vpNot(a);
    case Neg: return vpNeg(a);
    }
    // Every enumerator returns inside the switch, so this only gives the function a result on the
    // path after it.
    return TvpValue();
}

// A default-constructed value is Empty, which the table keeps apart from Null: Empty plus 1 stays
// Empty, and Null plus 1 stays Null.
const TvpValue E;
const TvpValue N = TvpValue::null();
const TvpValue T(true);
const TvpValue F(false);
// These short makers fix the C++ type of the argument and so the constructor chosen. I(1) starts a
// row as a 32-bit integer and L(1) would start it as a 64-bit one, which matters because the
// expected type code depends on the operand types.
TvpValue I(int v) { return TvpValue(v); }
TvpValue L(int64_t v) { return TvpValue(v); }
TvpValue D(double v) { return TvpValue(v); }
TvpValue S(const char *v) { return TvpValue(v); }

struct Row {
    // Filled with __LINE__ in each row, so that a failure points at the row and not at the loop
    // that runs them all.
    int line;
    Op op;
    TvpValue a, b;
    const char *text;   // the result's text, or the exception class when code is -1
    int code;           // the result's type code
};

} // namespace

TEST(ScriptValues, RulesTable)
{
    Restore restore;
    // Dates are counted in days from 30 December 1899, which makes this one day 43832. That is
    // where the 87664 of the row multiplying it by 2 comes from.
    const TvpValue date = TvpValue::date(encodeDateTime(2020, 1, 2));
    // Whole-number operators first round a Double to the nearest integer, ties going to the even
    // one: 7.9 becomes 8 and 8 div 2 is 4, -7.5 becomes -8 and gives -4, and a divisor of 0.4
    // becomes 0 and raises EDivByZero. The bit operators round too, so Not 2.5 is Not 2, which is
    // -3. A 32-bit shift uses its count modulo 32: shifting 1 left by 33 shifts it by 1 and gives
    // 2.
    const Row rows[] = {
        // Integers widen to Int64 and then to Double instead of overflowing.
        {__LINE__, Add, I(2147483647), I(1), "2147483648", varInt64},
        {__LINE__, Mul, I(2147483647), I(2), "4294967294", varInt64},
        {__LINE__, Sub, I(-2147483647), I(10), "-2147483657", varInt64},
        {__LINE__, Mul, L(4000000000), L(4000000000), "1.6E19", varDouble},
        {__LINE__, Add, L(9223372036854775807), I(1), "9.22337203685478E18", varDouble},
        {__LINE__, Mul, I(3), I(2), "6", varInteger},
        {__LINE__, Div, I(7), I(2), "3.5", varDouble},
        {__LINE__, Div, I(10), I(4), "2.5", varDouble},
        {__LINE__, IDiv, I(7), I(2), "3", varInteger},
        {__LINE__, IDiv, I(-7), I(2), "-3", varInteger},
        {__LINE__, Mod, I(-7), I(2), "-1", varInteger},
        {__LINE__, IDiv, D(7.9), I(2), "4", varInteger},
        {__LINE__, IDiv, D(-7.5), I(2), "-4", varInteger},
        {__LINE__, Mod, D(2.5), I(2), "0", varInteger},
        {__LINE__, IDiv, S("7"), I(2), "3", varInteger},
        {__LINE__, IDiv, S("7.5"), I(2), "EVariantError", -1},
        {__LINE__, IDiv, I(1), I(0), "EDivByZero", -1},
        {__LINE__, IDiv, L(4), L(0), "EDivByZero", -1},
        {__LINE__, Mod, I(1), D(0.4), "EDivByZero", -1},
        {__LINE__, Div, I(1), I(0), "EZeroDivide", -1},
        {__LINE__, Div, I(0), I(0), "EInvalidOp", -1},
        {__LINE__, Div, D(1.0), D(0.0), "EZeroDivide", -1},
        // Text with text concatenates; text with a number is read as a float.
        {__LINE__, Add, S("abc"), S("def"), "abcdef", varUString},
        {__LINE__, Add, S("12"), I(3), "15", varDouble},
        {__LINE__, Add, I(3), S("12"), "15", varDouble},
        {__LINE__, Sub, S("12"), S("3"), "9", varDouble},
        {__LINE__, Mul, S("5"), S("2"), "10", varDouble},
        {__LINE__, Div, S("5"), S("2"), "2.5", varDouble},
        {__LINE__, Add, S("1.5"), I(1), "2.5", varDouble},
        {__LINE__, Add, S("1e2"), I(1), "101", varDouble},
        {__LINE__, Add, S("  3"), I(1), "4", varDouble},
        {__LINE__, Add, S("-3"), I(1), "-2", varDouble},
        {__LINE__, Add, S(".5"), I(1), "1.5", varDouble},
        {__LINE__, Add, S("3 "), I(1), "EVariantError", -1},
        {__LINE__, Add, S("abc"), I(1), "EVariantError", -1},
        {__LINE__, Add, S(""), I(1), "EVariantError", -1},
        {__LINE__, Add, S("0x10"), I(1), "EVariantError", -1},
        {__LINE__, Add, I(5), S("a"), "EVariantError", -1},
        // Booleans count as -1 and 0; two Booleans add as floats.
        {__LINE__, Add, T, I(1), "0", varInteger},
        {__LINE__, Mul, T, I(3), "-3", varInteger},
        {__LINE__, Add, T, T, "-2", varDouble},
        {__LINE__, Add, T, D(1.5), "0.5", varDouble},
        {__LINE__, Add, S("1"), T, "0", varDouble},
        // Empty and Null absorb arithmetic.
        {__LINE__, Add, N, I(1), "", varNull},
        {__LINE__, Add, E, I(1), "", varEmpty},
        {__LINE__, Mul, E, I(2), "", varEmpty},
        {__LINE__, Add, S("a"), E, "", varEmpty},
        {__LINE__, Add, E, N, "", varEmpty},
        {__LINE__, Add, N, S("a"), "", varNull},
        // Dates.
        {__LINE__, Sub, date, date, "0", varDouble},
        {__LINE__, Mul, date, I(2), "87664", varDouble},
        {__LINE__, Gt, date, I(1), "True", varBoolean},
        {__LINE__, Eq, date, S("x"), "EVariantError", -1},
        // Logic and bits.
        {__LINE__, And, T, F, "False", varBoolean},
        {__LINE__, Or, T, F, "True", varBoolean},
        {__LINE__, Xor, T, F, "True", varBoolean},
        {__LINE__, And, I(5), I(3), "1", varInteger},
        {__LINE__, Or, I(5), I(3), "7", varInteger},
        {__LINE__, Xor, I(5), I(3), "6", varInteger},
        {__LINE__, And, I(1), T, "True", varBoolean},
        {__LINE__, And, D(1.5), T, "2", varInteger},
        {__LINE__, And, S("3"), I(5), "1", varInteger},
        {__LINE__, And, S("True"), T, "True", varBoolean},
        {__LINE__, And, S("abc"), T, "EVariantError", -1},
        {__LINE__, And, N, F, "False", varBoolean},
        {__LINE__, And, F, N, "False", varBoolean},
        {__LINE__, And, N, T, "", varNull},
        {__LINE__, Or, N, T, "True", varBoolean},
        {__LINE__, Shl, I(1), I(4), "16", varInteger},
        {__LINE__, Shr, I(256), I(4), "16", varInteger},
        {__LINE__, Shl, I(1), I(33), "2", varInteger},
        {__LINE__, Not, T, E, "False", varBoolean},
        {__LINE__, Not, I(5), E, "-6", varInteger},
        {__LINE__, Not, S("5"), E, "-6", varInteger},
        {__LINE__, Not, S("True"), E, "False", varBoolean},
        {__LINE__, Not, D(2.5), E, "-3", varInteger},
        {__LINE__, Not, N, E, "", varNull},
        {__LINE__, Neg, I(2), E, "-2", varInteger},
        {__LINE__, Neg, I(-2147483647 - 1), E, "-2147483648", varInteger},
        {__LINE__, Neg, D(2.5), E, "-2.5", varDouble},
        {__LINE__, Neg, S("5"), E, "-5", varDouble},
        {__LINE__, Neg, S("abc"), E, "EVariantError", -1},
        {__LINE__, Neg, N, E, "", varNull},
        // Comparisons: Empty below Null below everything; texts by code units.
        {__LINE__, Eq, N, I(1), "False", varBoolean},
        {__LINE__, Ne, I(1), N, "True", varBoolean},
        {__LINE__, Lt, I(1), N, "False", varBoolean},
        {__LINE__, Ge, N, N, "True", varBoolean},
        {__LINE__, Eq, E, E, "True", varBoolean},
        {__LINE__, Eq, E, I(0), "False", varBoolean},
        {__LINE__, Eq, E, S(""), "False", varBoolean},
        {__LINE__, Eq, E, N, "False", varBoolean},
        {__LINE__, Lt, E, I(1), "True", varBoolean},
        {__LINE__, Lt, I(1), E, "False", varBoolean},
        {__LINE__, Lt, S("abc"), S("abd"), "True", varBoolean},
        {__LINE__, Lt, S("B"), S("a"), "True", varBoolean},
        {__LINE__, Eq, S("a"), S("A"), "False", varBoolean},
        {__LINE__, Lt, S("10"), S("9"), "True", varBoolean},
        {__LINE__, Gt, S("10"), I(9), "True", varBoolean},
        {__LINE__, Eq, S("10"), D(10.0), "True", varBoolean},
        {__LINE__, Eq, S("a"), I(1), "EVariantError", -1},
        {__LINE__, Gt, S("abc"), I(1), "EVariantError", -1},
        {__LINE__, Eq, T, S("True"), "True", varBoolean},
        {__LINE__, Eq, S("true"), T, "False", varBoolean},
        {__LINE__, Lt, S("False"), T, "True", varBoolean},
        {__LINE__, Gt, S("b"), T, "True", varBoolean},
        {__LINE__, Gt, T, F, "True", varBoolean},
        {__LINE__, Eq, I(1), T, "True", varBoolean},
        {__LINE__, Eq, I(-1), T, "True", varBoolean},
        {__LINE__, Gt, I(2), T, "False", varBoolean},
        {__LINE__, Eq, I(3), D(3.0), "True", varBoolean},
        {__LINE__, Gt, D(5.5), I(5), "True", varBoolean},
    };
    for (const Row &row : rows) {
        // Adds the row's line to each failure reported in this turn of the loop, including those
        // from the checks below.
        SCOPED_TRACE(row.line);
        if (row.code < 0) {
            try {
                const TvpValue v = apply(row.op, row.a, row.b);
                // Without this an operator that wrongly succeeds would pass unnoticed. The failure
                // is not fatal, so the remaining rows still run.
                ADD_FAILURE() << "no error, got " << v.toString().toStdString();
            } catch (const tarmin::Exception &e) {
                // Only the class is compared, not the message. An exception of a type outside
                // tarmin::Exception is not caught here and ends the whole test as failed.
                EXPECT_EQ(e.className().toStdString(), row.text);
            }
            // An error row must not reach the code below, which would apply the operator again
            // outside the try block.
            continue;
        }
        // Comparisons with a Boolean depend on the other side. A number acts as if reduced to a
        // Boolean first, so 1 and -1 both equal True and 2 is not greater than it. A text is
        // compared with the word itself, so "true" differs from "True" by case, and "b" is greater
        // because lower-case letters have higher codes.
        const TvpValue v = apply(row.op, row.a, row.b);
        // The text alone cannot tell the results apart: "15" could be an Integer or a Double, and
        // Empty and Null both print as an empty text.
        EXPECT_EQ(v.type(), row.code);
        EXPECT_EQ(v.toString().toStdString(), row.text);
    }
}

TEST(ScriptValues, Conversions)
{
    Restore restore;
    EXPECT_EQ(TvpValue(" 7").toInt(), 7);
    // Conversion to an integer accepts both hexadecimal prefixes, 1 * 16 + 15 = 31. Arithmetic
    // reads text as a float instead, which is why "0x10" plus 1 is an error in the rules table.
    EXPECT_EQ(TvpValue("$1F").toInt(), 31);
    EXPECT_EQ(TvpValue("0x1F").toInt(), 31);
    // The expected value is written as a subtraction because 2147483648 does not fit an int, so
    // its negation would not be an int literal either.
    EXPECT_EQ(TvpValue("2147483648").toInt(), -2147483647 - 1);   // wraps as the reference does
    EXPECT_EQ(TvpValue("3000000000").toInt64(), 3000000000LL);
    // Ties go to the even neighbour, so 2.5 goes down to 2 while 3.5 goes up to 4.
    EXPECT_EQ(TvpValue(2.5).toInt(), 2);
    EXPECT_EQ(TvpValue(3.5).toInt(), 4);
    EXPECT_EQ(TvpValue(2147483648.0).toInt(), -2147483647 - 1);
    // Only the low 32 bits are kept: 5000000000 - 4294967296 = 705032704.
    EXPECT_EQ(TvpValue(int64_t(5000000000)).toInt(), 705032704);
    EXPECT_EQ(TvpValue(true).toInt(), -1);
    // Empty reads as zero or False in every conversion tried here, unlike Null, which raises an
    // error at the end of this test.
    EXPECT_EQ(TvpValue().toInt(), 0);
    EXPECT_EQ(TvpValue().toDouble(), 0.0);
    EXPECT_FALSE(TvpValue().toBool());
    // Text becomes a Boolean either as a number, where zero is False and the rest True, or as the
    // word true or false in any case. Other words, such as "yes" below, are errors.
    EXPECT_TRUE(TvpValue("1").toBool());
    EXPECT_TRUE(TvpValue("-1").toBool());
    EXPECT_TRUE(TvpValue("TRUE").toBool());
    EXPECT_FALSE(TvpValue("false").toBool());
    EXPECT_FALSE(TvpValue("0").toBool());
    EXPECT_TRUE(TvpValue(2).toBool());
    EXPECT_EQ(TvpValue(true).toDouble(), -1.0);
    EXPECT_EQ(TvpValue(true).toString(), QStringLiteral("True"));
    // An integer is read from whole-number text only; a fraction or an exponent is refused rather
    // than rounded, although arithmetic accepts "1.5" and "1e2".
    const char *bad[] = {"1.5", "1e3", "abc"};
    for (const char *text : bad)
        EXPECT_THROW(TvpValue(text).toInt(), tarmin::Exception) << text;
    // An empty text is an error here, whereas an Empty value converts to 0.
    EXPECT_THROW(TvpValue("").toDouble(), tarmin::Exception);
    EXPECT_THROW(TvpValue("1.5e").toDouble(), tarmin::Exception);
    EXPECT_THROW(TvpValue("yes").toBool(), tarmin::Exception);
    // 1e19 lies beyond the Int64 range, whose top is about 9.22E18, so it raises an error instead
    // of wrapping as 2147483648.0 does above.
    EXPECT_THROW(TvpValue(1e19).toInt(), tarmin::Exception);
    // Written out as a try block because both the class and the exact message are checked, which
    // EXPECT_THROW cannot do.
    try {
        TvpValue::null().toInt();
        ADD_FAILURE();
    } catch (const tarmin::Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EVariantTypeCastError"));
        EXPECT_EQ(e.message(), QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    }
}

TEST(ScriptValues, FloatText)
{
    // Numbers are written with at most 15 significant digits, which turns 0.1 + 0.2 into "0.3".
    // The exponent form starts at 1E15 on the large side and below 0.00001 on the small side, so
    // 1.234e-5 is still written out and 1e-6 is not. Negative zero loses its sign.
    const struct {
        double v;
        const char *text;
    } rows[] = {
        {1e14, "100000000000000"}, {123456789012345, "123456789012345"}, {999999999999999, "999999999999999"},
        {1e15, "1E15"}, {1.5e15, "1.5E15"}, {0.0001, "0.0001"}, {0.00001, "0.00001"}, {1.234e-5, "0.00001234"},
        {1e-6, "1E-6"}, {1.5e-7, "1.5E-7"}, {-0.5, "-0.5"}, {0, "0"}, {-0.0, "0"}, {1e100, "1E100"},
        {1.7976931348623157e308, "1.79769313486232E308"}, {5e-324, "4.94065645841247E-324"}, {2.5e-5, "0.000025"},
        {12345.678, "12345.678"}, {0.1, "0.1"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {1234567890123456789.0, "1.23456789012346E18"}, {100.0, "100"}, {1e20, "1E20"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(floatToStr(row.v).toStdString(), row.text) << row.v;
    // The separator given as the second argument replaces the point seen in the table.
    EXPECT_EQ(floatToStr(-1.5, QLatin1Char(',')), QStringLiteral("-1,5"));
    EXPECT_EQ(floatToStr(std::nan("")), QStringLiteral("Nan"));
    EXPECT_EQ(floatToStr(-HUGE_VAL), QStringLiteral("-Inf"));
    // Readers accept both separators.
    EXPECT_EQ(*parseFloat(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(*parseFloat(QStringLiteral("-2.5E-1")), -0.25);
    // Text left over after a number makes the whole reading fail; the 1.5 in front of it is not
    // returned.
    EXPECT_FALSE(parseFloat(QStringLiteral("1.5x")).has_value());
}

TEST(ScriptValues, ArraysHaveValueSemanticsAndCheckedBounds)
{
    // A pair holds the lowest and highest index, both included, so this array has the elements 1,
    // 2 and 3, and index 4 below is the first one outside.
    TvpValue a = TvpValue::array({{1, 3}});
    int i = 2;
    a.elementRef(&i, 1) = TvpValue(5);
    TvpValue b = a;
    // The write goes through the copy, so the original must still hold 5 afterwards, however the
    // two share their storage.
    b.elementRef(&i, 1) = TvpValue(7);
    EXPECT_EQ(a.element(&i, 1).toInt(), 5);
    EXPECT_EQ(b.element(&i, 1).toInt(), 7);
    int out = 4;
    EXPECT_THROW(a.element(&out, 1), tarmin::Exception);
    int two[2] = {0, 1};
    TvpValue m = TvpValue::array({{0, 1}, {0, 2}});
    m.elementRef(two, 2) = TvpValue("x");
    EXPECT_EQ(m.element(two, 2).toString(), QStringLiteral("x"));
    // The second index exceeds its own bound of 2, yet counted flat the position 0 * 3 + 3 would
    // still lie among the 6 elements. Each dimension therefore has to be checked by itself.
    int bad[2] = {0, 3};
    EXPECT_THROW(m.elementRef(bad, 2), tarmin::Exception);
    EXPECT_THROW(TvpValue(a).toString(), tarmin::Exception);
}

// A value replaced by one that lives inside it, or by another kind of payload, keeps what it
// is given (the old payload goes only after the new one is taken).
TEST(ScriptValues, AssignmentFromInsideAndAcrossKinds)
{
    int first = 0;
    TvpValue inner = TvpValue::array({{0, 1}});
    inner.elementRef(&first, 1) = TvpValue("kept");
    TvpValue outer = TvpValue::array({{0, 0}});
    outer.elementRef(&first, 1) = inner;
    // Clearing the source shows that the element of outer holds the array on its own account.
    inner = TvpValue();
    TvpValue copied = outer;
    // The right side lives inside the payload that the assignment replaces. Releasing that payload
    // first would destroy the value before it is taken.
    copied = copied.element(&first, 1);
    EXPECT_EQ(copied.element(&first, 1).toString(), QStringLiteral("kept"));
    // The same hazard for the move assignment: the element moved from belongs to the array that
    // outer is about to give up.
    outer = std::move(outer.elementRef(&first, 1));
    EXPECT_EQ(outer.element(&first, 1).toString(), QStringLiteral("kept"));
    // From here one variable passes from text to array to integer and back to text, so each
    // assignment has to drop a payload of another kind.
    TvpValue v("text");
    v = outer;
    EXPECT_EQ(v.dimCount(), 1);
    v = TvpValue(7);
    EXPECT_EQ(v.toString(), QStringLiteral("7"));
    v = TvpValue("again");
    v.appendText(QStringLiteral("!"));
    EXPECT_EQ(v.rawString(), QStringLiteral("again!"));
    TvpValue moved(std::move(v));
    EXPECT_EQ(moved.rawString(), QStringLiteral("again!"));
}

TEST(ScriptValues, DateText)
{
    // The expected texts rely on the default date pattern and separators, so the defaults are set
    // before the first check.
    resetFormatSettings();
    // A time of midnight is left out of the text, and the next check shows that any other time
    // follows the date.
    EXPECT_EQ(dateTimeToStr(encodeDateTime(2020, 1, 2)), QStringLiteral("02.01.2020"));
    EXPECT_EQ(dateTimeToStr(encodeDateTime(2020, 1, 2, 13, 5, 9)), QStringLiteral("02.01.2020 13:05:09"));
    // On day 0 a date is a time of day, shown alone, as Free Pascal's VarToStr shows it.
    EXPECT_EQ(TvpValue::date(encodeDateTime(1899, 12, 30)).toString(), QStringLiteral("00:00:00"));
    EXPECT_EQ(TvpValue::date(encodeDateTime(1899, 12, 30, 3, 25, 55)).toString(), QStringLiteral("03:25:55"));
    // The fraction of a negative date counts forward by its size: 0.25 of a day is 06:00, not
    // 18:00 of the day before. In the next check -1.25 is likewise day -1, 29 December 1899, at
    // 06:00.
    EXPECT_EQ(TvpValue::date(-0.25).toString(), QStringLiteral("06:00:00"));
    EXPECT_EQ(TvpValue::date(-1.25).toString(), QStringLiteral("29.12.1899 06:00:00"));
}
