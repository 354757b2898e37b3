/*
 * The variant value that scripts compute with: its storage, conversions and operators. Apart from
 * a fast path for two Integers, a binary operator reduces its operands to classes with classify,
 * and the classes decide whether to absorb Empty or Null, compute in some number type, join texts
 * or raise an error. Texts and arrays are built by hand inside the value; held_ tells which one is
 * alive, and the copy, move and drop helpers must keep it and the character count in step. Copies
 * share array data until elementRef needs a writable element.
 */
#include "script/vp_value.h"

#include "script/vp_errors.h"
#include "script/vp_limits.h"

#include "common/datetime.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"

#include <cmath>
#include <limits>

namespace tarmin::script {

namespace {

// Like cannotConvert, this returns the exception; the caller has to throw it.
Exception invalidCast() { return variantError(QStringLiteral("Invalid variant type cast")); }

Exception cannotConvert(uint16_t from, const char *to)
{
    return Exception(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                         .arg(TvpValue::typeName(from), QLatin1String(to)),
                     QStringLiteral("EVariantTypeCastError"));
}

// Whole-number text as the platform's Val reads it: leading blanks, a sign, decimal digits or
// '$' / '0x' followed by hex digits; nothing after them. Values wrap like the platform's.
bool parseInteger(const QString &text, int64_t &out)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Nothing is left after the blanks, sign and prefix: empty text, a lone "-" and a lone "$" are
    // refused here.
    if (i >= n)
        return false;
    uint64_t value = 0;
    for (; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Unsigned arithmetic makes the wrap well defined: "$FFFFFFFFFFFFFFFF" ends up as -1.
        value = value * uint64_t(base) + uint64_t(d);
    }
    // Negating while still unsigned also reaches the lowest value, -9223372036854775808, whose
    // positive form does not fit in int64_t.
    out = negative ? int64_t(0 - value) : int64_t(value);
    return true;
}

// Rounds by the current floating-point mode, half to even by default: 2.5 gives 2 and 3.5 gives 4.
int64_t doubleToInt64(double d)
{
    const double r = std::nearbyint(d);
    // The upper limit is excluded because 2^63 itself does not fit. Written as a negated test, it
    // also catches NaN, for which both comparisons are false; converting such a value would be
    // undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw invalidOpError();
    return int64_t(r);
}

bool isTrueText(const QString &s) { return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }
bool isFalseText(const QString &s) { return s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0; }

// Operand classes of the rules table.
enum Cls { cE, cN, cB, cI, cL, cD, cT, cS, cX };

// Maps a type code to its operand class. The order of Cls is the row and column order of kArith,
// so the two must change together. Arrays, dispatch handles and unlisted codes fall into cX, which
// the operators refuse.
Cls classify(const TvpValue &v)
{
    switch (v.type()) {
    case varEmpty: return cE;
    case varNull: return cN;
    case varBoolean: return cB;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return cI;
    // LongWord goes with the 64-bit kinds, since values up to 4294967295 do not fit a 32-bit
    // Integer.
    case varLongWord: case varInt64: case varUInt64: return cL;
    case varSingle: case varDouble: case varCurrency: return cD;
    case varDate: return cT;
    case varString: case varUString: case varOleStr: return cS;
    default: return cX;
    }
}

// Domain in which + - * work, by the classes of the left (row) and right (column) operand.
// Empty and Null absorb: the result is the left one of them when the left operand is Empty
// or Null, otherwise the right one (so 1 + Null is Null and Null + Empty is Null). Two
// Booleans add as floats (True + True is -2.0), as the reference does; two strings are
// concatenated by + and subtracted or multiplied as floats; a Date with a number stays a
// Date for + and -; arrays and other kinds cannot be combined.
enum Dom { dAbs, dInt, dI64, dDbl, dDate, dStr, dErr };
// Row is the left operand, column the right one. Date with Date is dDbl, so the difference of two
// Dates is a plain number of days, while Date with a number stays a Date.
constexpr Dom kArith[9][9] = {
    //          E     N     B     I     L     D      T      S      X
    /* E */ {dAbs, dAbs, dAbs, dAbs, dAbs, dAbs, dAbs, dAbs, dErr},
    /* N */ {dAbs, dAbs, dAbs, dAbs, dAbs, dAbs, dAbs, dAbs, dErr},
    /* B */ {dAbs, dAbs, dDbl, dInt, dI64, dDbl, dDate, dDbl, dErr},
    /* I */ {dAbs, dAbs, dInt, dInt, dI64, dDbl, dDate, dDbl, dErr},
    /* L */ {dAbs, dAbs, dI64, dI64, dI64, dDbl, dDate, dDbl, dErr},
    /* D */ {dAbs, dAbs, dDbl, dDbl, dDbl, dDbl, dDate, dDbl, dErr},
    /* T */ {dAbs, dAbs, dDate, dDate, dDate, dDate, dDbl, dDate, dErr},
    /* S */ {dAbs, dAbs, dDbl, dDbl, dDbl, dDbl, dDate, dStr, dErr},
    /* X */ {dErr, dErr, dErr, dErr, dErr, dErr, dErr, dErr, dErr},
};

// Integer operations (div, mod, shl, shr, and the bitwise forms of and, or, xor): Booleans
// count as -1 and 0, floats and Dates are rounded half to even, strings must be whole numbers;
// the result is Int64 when an operand is a 64-bit kind, otherwise Integer.
int64_t ordinalOf(const TvpValue &v)
{
    switch (classify(v)) {
    case cE: return 0;
    case cB: return v.rawInt() ? -1 : 0;
    case cI: case cL: return v.rawInt();
    case cD: case cT: return doubleToInt64(v.rawDouble());
    case cS: {
        int64_t r;
        if (parseInteger(v.rawString(), r))
            return r;
        throw invalidCast();
    }
    // Null ends here too; callers absorb it before they ask for an ordinal.
    default: throw invalidCast();
    }
}

// The caller must already know that at least one operand is Empty or Null: if a is neither, b is
// returned without a look at it.
TvpValue absorb(const TvpValue &a, const TvpValue &b)
{
    const Cls ca = classify(a);
    return (ca == cE || ca == cN) ? a : b;
}

// Gives an Integer when the value fits 32 bits and an Int64 otherwise, so 2147483647 + 1 becomes
// the Int64 2147483648.
TvpValue intResult(int64_t v)
{
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return TvpValue(int(v));
    return TvpValue(v);
}

// Turns the silent infinities and NaN of floating point into script errors.
double checkedDouble(double r)
{
    if (std::isinf(r))
        throw overflowError();
    if (std::isnan(r))
        throw invalidOpError();
    return r;
}

TvpValue arith(TvpBinOp op, const TvpValue &a, const TvpValue &b)
{
    const Cls ca = classify(a), cb = classify(b);
    Dom dom = kArith[ca][cb];
    if (dom == dErr)
        throw invalidCast();
    if (dom == dAbs)
        return absorb(a, b);
    // Texts are joined by + alone; "7" - "2" is worked out as floats and gives 5.0.
    if (dom == dStr)
        dom = op == TvpBinOp::Add ? dStr : dDbl;
    // A Date multiplied by a number is no longer a Date but a plain float.
    if (dom == dDate && !(op == TvpBinOp::Add || op == TvpBinOp::Sub))
        dom = dDbl;
    switch (dom) {
    case dStr: return TvpValue(vpJoinText(a.rawString(), b.rawString()));
    case dInt:
    case dI64: {
        const int64_t x = ordinalOf(a), y = ordinalOf(b);
        int64_t r;
        bool overflow;
        if (op == TvpBinOp::Add)
            overflow = __builtin_add_overflow(x, y, &r);
        else if (op == TvpBinOp::Sub)
            overflow = __builtin_sub_overflow(x, y, &r);
        else
            overflow = __builtin_mul_overflow(x, y, &r);
        // A result beyond 64 bits is computed again as a float instead of wrapping, so the largest
        // Int64 plus 1 gives about 9.22E18.
        if (overflow) {
            const double dx = double(x), dy = double(y);
            return TvpValue(op == TvpBinOp::Add ? dx + dy : op == TvpBinOp::Sub ? dx - dy : dx * dy);
        }
        // With dInt the result type follows the size of the value; with dI64 it stays Int64 even
        // for a small value.
        if (dom == dInt)
            return intResult(r);
        return TvpValue(r);
    }
    default: {
        const double x = a.toDouble(), y = b.toDouble();
        const double r = checkedDouble(op == TvpBinOp::Add ? x + y : op == TvpBinOp::Sub ? x - y : x * y);
        return dom == dDate ? TvpValue::date(r) : TvpValue(r);
    }
    }
}

bool wide(Cls c) { return c == cL; }

// Computes div, mod, shifts and bitwise operations on operands turned into 64-bit integers, then
// gives the result its width. Arrays and other kinds are refused first, so they raise an error
// even beside a Null.
TvpValue integerOp(TvpBinOp op, const TvpValue &a, const TvpValue &b)
{
    const Cls ca = classify(a), cb = classify(b);
    if (ca == cX || cb == cX)
        throw invalidCast();
    // Null absorbs in each of these operations. Empty absorbs in div, mod and the shifts, but
    // counts as 0 in and, or and xor.
    if (ca == cN || cb == cN || ((ca == cE || cb == cE) && op != TvpBinOp::And && op != TvpBinOp::Or && op != TvpBinOp::Xor))
        return absorb(a, b);
    const int64_t x = ordinalOf(a), y = ordinalOf(b);
    // The value counts as well as the class: the float 5E9 or the text "5000000000" makes the
    // operation 64-bit.
    const bool is64 = wide(ca) || wide(cb) || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX;
    int64_t r = 0;
    switch (op) {
    case TvpBinOp::DivInt:
    case TvpBinOp::Mod:
        if (y == 0)
            throw divByZeroError();
        // Dividing the lowest int64_t by -1 overflows and can trap on the processor, so the
        // quotient is formed as an unsigned negation and the remainder is 0.
        if (y == -1)
            r = op == TvpBinOp::DivInt ? int64_t(0 - uint64_t(x)) : 0;
        else
            r = op == TvpBinOp::DivInt ? x / y : x % y;
        break;
    case TvpBinOp::And: r = x & y; break;
    case TvpBinOp::Or: r = x | y; break;
    case TvpBinOp::Xor: r = x ^ y; break;
    case TvpBinOp::Shl:
        // The count is masked to the operand width, which keeps the C++ shift defined: for
        // Integers, 1 shl 33 shifts by 1 and gives 2.
        r = is64 ? int64_t(uint64_t(x) << (y & 63)) : int64_t(int32_t(uint32_t(x) << (y & 31)));
        break;
    case TvpBinOp::Shr:
        // The shift is logical, filling with zeros: for Integers, -1 shr 1 is 2147483647.
        r = is64 ? int64_t(uint64_t(x) >> (y & 63)) : int64_t(int32_t(uint32_t(x) >> (y & 31)));
        break;
    default: break;
    }
    if (is64)
        return TvpValue(r);
    // Both operands fitted 32 bits, and so does the result type; -2147483648 div -1 wraps back to
    // -2147483648.
    return TvpValue(int(int32_t(r)));
}

// Booleans with Booleans, whole numbers or texts are combined as Booleans; Null takes part in
// three-valued logic (Null and False is False, Null or True is True, otherwise Null).
TvpValue logicOp(TvpBinOp op, const TvpValue &a, const TvpValue &b)
{
    const Cls ca = classify(a), cb = classify(b);
    auto boolish = [](Cls c) { return c == cB || c == cI || c == cL || c == cS; };
    // With cX on either side this branch is passed over, and integerOp then raises the error. If
    // both are Null, other is Null as well and the result is Null.
    if ((ca == cN || cb == cN) && ca != cX && cb != cX) {
        const TvpValue &other = ca == cN ? b : a;
        if (classify(other) == cB) {
            const bool o = other.rawInt() != 0;
            if (op == TvpBinOp::And && !o)
                return TvpValue(false);
            if (op == TvpBinOp::Or && o)
                return TvpValue(true);
        }
        return TvpValue::null();
    }
    // One side must really be a Boolean: True and "false" gives False. Texts that toBool cannot
    // read raise an error.
    if ((ca == cB && boolish(cb)) || (cb == cB && boolish(ca))) {
        const bool x = a.toBool(), y = b.toBool();
        return TvpValue(op == TvpBinOp::And ? (x && y) : op == TvpBinOp::Or ? (x || y) : (x != y));
    }
    // The rest is bitwise: 6 and 3 gives 2. A Boolean beside a float also comes here, counted as
    // -1, so True and 3.0 gives 3.
    return integerOp(op, a, b);
}

// Comparison: Empty is below Null and Null below every value (two Empties, or two Nulls, are
// equal). Texts compare by code units, case-sensitive; a text and a Boolean compare as texts;
// a text and a number compare as numbers (the text must be one); a Boolean and a number
// compare as Booleans; numbers compare by value.
int compareValues(const TvpValue &a, const TvpValue &b)
{
    const Cls ca = classify(a), cb = classify(b);
    if (ca == cX || cb == cX)
        throw invalidCast();
    // Equal ranks below 2 give 0, which makes two Nulls equal; Empty against Null gives -1.
    auto rank = [](Cls c) { return c == cE ? 0 : c == cN ? 1 : 2; };
    if (rank(ca) < 2 || rank(cb) < 2)
        return rank(ca) - rank(cb);
    if (ca == cS || cb == cS) {
        if (ca == cS && cb == cS)
            return a.rawString().compare(b.rawString(), Qt::CaseSensitive);
        if (ca == cB || cb == cB)
            return a.toString().compare(b.toString(), Qt::CaseSensitive);
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Non-zero numbers count as True here, so True equals 5; False sorts below True.
    if (ca == cB || cb == cB) {
        const int x = a.toBool() ? 1 : 0, y = b.toBool() ? 1 : 0;
        return x - y;
    }
    // Whole numbers are compared as integers, because a double holds them exactly only up to 2^53.
    if ((ca == cI || ca == cL) && (cb == cI || cb == cL)) {
        const int64_t x = a.rawInt(), y = b.rawInt();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

} // namespace

const QString vpNoText;

// Precondition: this value holds nothing and o holds a text or an array, since the new object is
// built over raw storage. An array is shared, not duplicated; elementRef separates the copies on
// writing.
void TvpValue::copyHeld(const TvpValue &o)
{
    if (o.held_ == hStr) {
        new (&str_) QString(o.str_);
        holdNewText();
    } else
        new (&arr_) std::shared_ptr<TvpArrayData>(o.arr_);
    held_ = o.held_;
}

// Has the same precondition as copyHeld. The text's character count moves along and o's count
// becomes 0, so dropping o gives back no bytes and the total held stays unchanged. Afterwards o
// holds nothing.
void TvpValue::takeHeld(TvpValue &o) noexcept
{
    if (o.held_ == hStr) {
        new (&str_) QString(std::move(o.str_));
        textChars_ = std::exchange(o.textChars_, 0);
    } else
        new (&arr_) std::shared_ptr<TvpArrayData>(std::move(o.arr_));
    held_ = o.held_;
    o.dropHeld();
}

// The other value may live inside this one's array, so it is copied (or taken) whole before
// this one lets go of what it holds.
void TvpValue::assignHeld(const TvpValue &o)
{
    if (this == &o)
        return;
    // If the copy raises an exception, this value has not been touched yet.
    TvpValue copy(o);
    moveAssignHeld(copy);
}

void TvpValue::moveAssignHeld(TvpValue &o) noexcept
{
    if (this == &o)
        return;
    // o is emptied into a local first, because dropping this value's array may destroy o when o is
    // one of its elements.
    TvpValue taken(std::move(o));
    if (held_ != hNone)
        dropHeld();
    if (taken.held_ != hNone)
        takeHeld(taken);
    type_ = taken.type_;
    i64_ = taken.i64_;
}

// Must be called only while something is held. It leaves type_ alone, so the caller sets a
// matching type or builds new contents.
void TvpValue::dropHeld() noexcept
{
    if (held_ == hStr) {
        // Gives back two bytes per UTF-16 unit, as many as were counted when the text was stored;
        // a 10-character text returns 20.
        holdUnchecked(-2 * int64_t(textChars_));
        str_.~QString();
    } else
        arr_.~shared_ptr();
    held_ = hNone;
}

// Makes sure a text is held, replacing an array by an empty text. type_ is not changed here, and a
// caller that alters the text must bring textChars_ up to date, as appendText does.
QString &TvpValue::ownText()
{
    if (held_ != hStr) {
        if (held_ != hNone)
            dropHeld();
        new (&str_) QString();
        textChars_ = 0;
        held_ = hStr;
    }
    return str_;
}

// The number is stored as a Double and only the type code is changed, as the next few makers do
// for their kinds.
TvpValue TvpValue::date(double d)
{
    TvpValue v(d);
    v.type_ = varDate;
    return v;
}

// i is not narrowed to the range of code, so the caller passes a number that fits the kind.
TvpValue TvpValue::ordinal(TvpVarCode code, int64_t i)
{
    TvpValue v(i);
    v.type_ = code;
    return v;
}

TvpValue TvpValue::real(TvpVarCode code, double d)
{
    TvpValue v(d);
    v.type_ = code;
    return v;
}

TvpValue TvpValue::string(TvpVarCode code, const QString &s)
{
    TvpValue v(s);
    v.type_ = code;
    return v;
}

TvpValue TvpValue::dispatch(int64_t handle)
{
    TvpValue v(handle);
    v.type_ = varDispatch;
    return v;
}

TvpValue TvpValue::array(const std::vector<TvpArrayBounds> &bounds)
{
    TvpValue v;
    v.type_ = varArray | varVariant;
    new (&v.arr_) std::shared_ptr<TvpArrayData>(std::make_shared<TvpArrayData>());
    v.held_ = hArr;
    v.arr_->bounds = bounds;
    int64_t n = 1;
    // The product is checked after each dimension and before the slots are made, so huge bounds
    // raise the memory error rather than overflow or allocate.
    for (const TvpArrayBounds &b : bounds)
        if (__builtin_mul_overflow(n, vpDimensionLength(b.low, b.high), &n) || n > kVpMaxArrayElements)
            throw vpOutOfMemory();
    v.arr_->makeSlots(size_t(n));
    return v;
}

// The copy elementRef makes before writing to shared data. The byte count is registered before the
// elements are copied, in the same order as in makeSlots.
TvpArrayData::TvpArrayData(const TvpArrayData &o) : bounds(o.bounds)
{
    held.set(o.held.bytes());
    items = o.items;
}

// Counts the slots themselves; texts inside the elements are counted by those elements.
void TvpArrayData::makeSlots(size_t count)
{
    held.set(qint64(count) * qint64(sizeof(TvpValue)));
    items.resize(count);
}

// Extends the text in place instead of building a joined one. The size check comes first, before
// the text is changed.
void TvpValue::appendText(const QString &text)
{
    QString &own = ownText();
    vpCheckAppend(own.size(), text.size());
    own.append(text);
    // Adds the new part to the byte total, while textChars_ takes the full length: "ab" plus "cde"
    // adds 6 bytes and records 5 characters, so dropHeld later returns 10.
    holdUnchecked(2 * int64_t(text.size()));
    textChars_ = uint32_t(own.size());
}

// Booleans are not included, although they convert to whole numbers.
bool TvpValue::isOrdinal() const
{
    switch (type_) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

// Empty counts as 0, but Null raises an error. True is -1. Floats and Dates are rounded, and a
// text must be a whole number: "12" is accepted and "1.5" is not.
int64_t TvpValue::toInt64() const
{
    switch (classify(*this)) {
    case cE: return 0;
    case cN: throw cannotConvert(type_, "Integer");
    case cB: return i64_ ? -1 : 0;
    case cI: case cL: return i64_;
    case cD: case cT: return doubleToInt64(dbl_);
    case cS: {
        int64_t r;
        if (parseInteger(rawString(), r))
            return r;
        throw invalidCast();
    }
    default: throw invalidCast();
    }
}

// Same rules as toInt64 for Empty, Null and Booleans, but texts may have a fraction.
double TvpValue::otherToDouble() const
{
    switch (classify(*this)) {
    case cE: return 0;
    case cN: throw cannotConvert(type_, "Double");
    case cB: return i64_ ? -1 : 0;
    // A varUInt64 shares the signed field, so it is reinterpreted first; otherwise
    // 18446744073709551615 would come out as -1.
    case cI: case cL: return type_ == varUInt64 ? double(uint64_t(i64_)) : double(i64_);
    case cD: case cT: return dbl_;
    case cS: {
        if (const auto d = tarmin::parseFloat(rawString()))
            return *d;
        throw invalidCast();
    }
    default: throw invalidCast();
    }
}

// Numbers and Dates are true unless zero. A text is tried as true or false in any letter case,
// then as a number.
bool TvpValue::otherToBool() const
{
    switch (classify(*this)) {
    case cE: return false;
    case cN: throw cannotConvert(type_, "Boolean");
    case cB: case cI: case cL: return i64_ != 0;
    case cD: case cT: return dbl_ != 0;
    case cS: {
        if (isTrueText(rawString()))
            return true;
        if (isFalseText(rawString()))
            return false;
        // The whole-number reading comes first and the float reading takes what it refuses: "0"
        // and "0.0" are both false.
        int64_t r;
        if (parseInteger(rawString(), r))
            return r != 0;
        if (const auto d = tarmin::parseFloat(rawString()))
            return *d != 0;
        throw invalidCast();
    }
    default: throw invalidCast();
    }
}

// Unlike the numeric conversions, this turns Null into empty text without an error. Floats use the
// decimal separator of the current format settings.
QString TvpValue::toString() const
{
    switch (classify(*this)) {
    case cE: case cN: return QString();
    case cB: return i64_ ? QStringLiteral("True") : QStringLiteral("False");
    case cI: case cL: return type_ == varUInt64 ? QString::number(uint64_t(i64_)) : QString::number(i64_);
    case cD: return tarmin::floatToStr(dbl_, tarmin::formatSettings().decimalSeparator);
    // A date on day 0 is a time of day: the platform's variants show it without the date.
    case cT: return std::trunc(dbl_) == 0 ? tarmin::timeToStr(dbl_) : tarmin::dateTimeToStr(dbl_);
    case cS: return rawString();
    default:
        if (type_ == varDispatch)
            throw cannotConvert(type_, "String");
        throw invalidCast();
    }
}

// Dimensions are numbered from 1, while the bounds vector starts at 0.
int TvpValue::lowBound(int dim) const
{
    if (dim < 1 || dim > dimCount())
        throw rangeError(QStringLiteral("Invalid array dimension"));
    return arr_->bounds[size_t(dim - 1)].low;
}

int TvpValue::highBound(int dim) const
{
    if (dim < 1 || dim > dimCount())
        throw rangeError(QStringLiteral("Invalid array dimension"));
    return arr_->bounds[size_t(dim - 1)].high;
}

// Raises a range error unless the value is an array, count equals its number of dimensions and
// each index lies within its bounds.
size_t TvpValue::offsetOf(const int *indices, int count) const
{
    if (held_ != hArr || !arr_ || count != dimCount())
        throw rangeError(QStringLiteral("Array index out of bounds"));
    size_t offset = 0;
    for (int d = 0; d < count; ++d) {
        const TvpArrayBounds &b = arr_->bounds[size_t(d)];
        if (indices[d] < b.low || indices[d] > b.high)
            throw rangeError(QStringLiteral("Array index out of bounds"));
        // The last index varies fastest. With bounds 0..2 and 1..4, the indexes 1 and 3 give 1,
        // then 1 * 4 + (3 - 1) = 6. The 64-bit step keeps high - low from overflowing an int.
        offset = offset * size_t(int64_t(b.high) - b.low + 1) + size_t(int64_t(indices[d]) - b.low);
    }
    return offset;
}

// The reference points into the array data and lives no longer than that data does.
const TvpValue &TvpValue::element(const int *indices, int count) const
{
    return arr_->items[offsetOf(indices, count)];
}

// Copies the array data first if another value shares it, so a write does not show up there. Use
// the reference at once: if this value is copied afterwards, the copy shares the data and a write
// through the old reference changes both.
TvpValue &TvpValue::elementRef(const int *indices, int count)
{
    // Checked before the copy, so a bad index raises without duplicating the array. The offset
    // stays right because the copy has the same bounds.
    const size_t offset = offsetOf(indices, count);
    if (arr_.use_count() > 1)
        arr_ = std::make_shared<TvpArrayData>(*arr_);
    return arr_->items[offset];
}

// Identity rather than script equality: the type codes must match, so Integer 1 and Int64 1 differ
// here though vpCompare finds them equal. NaN is the same as NaN, and arrays are compared element
// by element, nested ones included.
bool TvpValue::sameAs(const TvpValue &o) const
{
    if (type_ != o.type_)
        return false;
    switch (classify(*this)) {
    case cE: case cN: return true;
    case cD: case cT: return dbl_ == o.dbl_ || (std::isnan(dbl_) && std::isnan(o.dbl_));
    case cS: return rawString() == o.rawString();
    case cX:
        if (isArray()) {
            const TvpArrayData *mine = arrayData(), *theirs = o.arrayData();
            if (!mine || !theirs)
                return mine == theirs;
            // The loop below uses one index for both arrays, so their slot counts must agree.
            if (o.dimCount() != dimCount() || mine->items.size() != theirs->items.size())
                return false;
            for (size_t i = 0; i < mine->items.size(); ++i)
                if (!mine->items[i].sameAs(theirs->items[i]))
                    return false;
            return true;
        }
        return i64_ == o.i64_;
    default: return i64_ == o.i64_;
    }
}

QString TvpValue::typeName(uint16_t code)
{
    // An array's code combines varArray with the element type, so the bit is tested before the
    // exact codes.
    if (code & varArray)
        return QStringLiteral("Array");
    switch (code) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varDispatch: return QStringLiteral("Dispatch");
    case varBoolean: return QStringLiteral("Boolean");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("QWord");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    default: return QStringLiteral("Unknown");
    }
}

// Entry point for the arithmetic and logical operators: it picks the function that knows the rules
// of each group. Float division is done here and gives a Double, so 6 / 3 is 2.0.
TvpValue vpBinary(TvpBinOp op, const TvpValue &a, const TvpValue &b)
{
    // Fast path for the common Integer case.
    if (a.type() == varInteger && b.type() == varInteger) {
        const int64_t x = a.rawInt(), y = b.rawInt();
        switch (op) {
        // Two 32-bit operands cannot overflow 64 bits, even when multiplied, so the result just
        // needs its type chosen.
        case TvpBinOp::Add: return intResult(x + y);
        case TvpBinOp::Sub: return intResult(x - y);
        case TvpBinOp::Mul: return intResult(x * y);
        case TvpBinOp::DivInt:
            // Divisors 0 and -1 go on to integerOp, which raises the division error or negates.
            if (y != 0 && y != -1)
                return TvpValue(int(x / y));
            break;
        case TvpBinOp::Mod:
            if (y != 0 && y != -1)
                return TvpValue(int(x % y));
            break;
        default: break;
        }
    }
    switch (op) {
    case TvpBinOp::Add:
    case TvpBinOp::Sub:
    case TvpBinOp::Mul:
        return arith(op, a, b);
    case TvpBinOp::DivFloat: {
        const Cls ca = classify(a), cb = classify(b);
        if (ca == cX || cb == cX)
            throw invalidCast();
        if (ca == cE || ca == cN || cb == cE || cb == cN)
            return absorb(a, b);
        const double x = a.toDouble(), y = b.toDouble();
        // Zero or NaN divided by zero is an invalid operation; another dividend gives the
        // zero-divide error.
        if (y == 0) {
            if (x == 0 || std::isnan(x))
                throw invalidOpError();
            throw zeroDivideError();
        }
        return TvpValue(checkedDouble(x / y));
    }
    case TvpBinOp::And:
    case TvpBinOp::Or:
    case TvpBinOp::Xor:
        return logicOp(op, a, b);
    default:
        return integerOp(op, a, b);
    }
}

// The script's six comparisons rest on one three-way result, so they agree with each other. Two
// Integers skip classify; arrays raise an error in compareValues.
bool vpCompare(TvpCmpOp op, const TvpValue &a, const TvpValue &b)
{
    int c;
    if (a.type() == varInteger && b.type() == varInteger)
        c = a.rawInt() < b.rawInt() ? -1 : a.rawInt() > b.rawInt() ? 1 : 0;
    else
        c = compareValues(a, b);
    switch (op) {
    case TvpCmpOp::Eq: return c == 0;
    case TvpCmpOp::NonEq: return c != 0;
    case TvpCmpOp::Less: return c < 0;
    case TvpCmpOp::LessEq: return c <= 0;
    case TvpCmpOp::Great: return c > 0;
    case TvpCmpOp::GreatEq: return c >= 0;
    }
    return false;
}

// Booleans, and texts reading true or false, are negated logically. Other values have their bits
// inverted, so not 5 is -6 and not 2.5, rounded to 2, is -3. Empty counts as 0 and gives -1; Null
// stays Null.
TvpValue vpNot(const TvpValue &a)
{
    switch (classify(a)) {
    case cN: return a;
    case cE: return TvpValue(-1);
    case cB: return TvpValue(a.rawInt() == 0);
    case cS:
        if (isTrueText(a.rawString()))
            return TvpValue(false);
        if (isFalseText(a.rawString()))
            return TvpValue(true);
        return intResult(~ordinalOf(a));
    // Kept as Int64 whatever its size, while intResult would narrow a small result to Integer.
    case cL: return TvpValue(int64_t(~a.rawInt()));
    case cX: throw invalidCast();
    default: return intResult(~ordinalOf(a));
    }
}

TvpValue vpNeg(const TvpValue &a)
{
    switch (classify(a)) {
    case cN: return a;
    case cE: return TvpValue(0);
    case cB: return TvpValue(a.rawInt() ? -1 : 0);
    // Negation in unsigned form avoids signed overflow: -2147483648 wraps to itself, and the type
    // stays Integer. The 64-bit case below works the same way.
    case cI: return TvpValue(int(int32_t(0u - uint32_t(a.rawInt()))));
    case cL: return TvpValue(int64_t(0 - uint64_t(a.rawInt())));
    case cD: return TvpValue(-a.rawDouble());
    case cT: return TvpValue::date(-a.rawDouble());
    // A text gives a float even if it is whole: "5" becomes -5.0.
    case cS: return TvpValue(-a.toDouble());
    default: throw invalidCast();
    }
}

// With a text on the left, the right side is converted to text: "a" with 1 gives "a1" and "a" with
// Null gives "a". Plain addition would raise an error for the first and give Null for the second.
// Other left operands follow the rules of +.
TvpValue vpConcat(const TvpValue &a, const TvpValue &b)
{
    if (a.type() == varUString || a.type() == varString)
        return TvpValue(vpJoinText(a.rawString(), b.toString()));
    return vpBinary(TvpBinOp::Add, a, b);
}

} // namespace tarmin::script
