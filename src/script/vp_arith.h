#pragma once
// The results of the operators on stored Integers and Doubles where they are plain arithmetic,
// the same as the value rules give, without their dispatch on kinds. The expression nodes and
// the compound assignments take them first and leave everything else, every error included,
// to the general way.
#include "script/vp_expr.h"

#include <cmath>
#include <cstdint>

namespace tarmin::script {

// Both operands as doubles when one is a Double and the other a Double or an Integer.
[[gnu::always_inline]] inline bool floatOperands(const TvpValue &l, const TvpValue &r, double &x, double &y)
{
    const uint16_t a = l.type(), b = r.type();
    if (a == varDouble) {
        if (b != varDouble && b != varInteger)
            return false;
    } else if (a != varInteger || b != varDouble) {
        return false;
    }
    x = a == varDouble ? l.rawDouble() : double(l.rawInt());
    y = b == varDouble ? r.rawDouble() : double(r.rawInt());
    return true;
}

// The value rules' result for two Integers where it is plain arithmetic (sums past 32 bits
// become Int64; division and remainder by 0 or -1 keep the rules' own errors and edge).
template <TvpOperatorType Op>
[[gnu::always_inline]] inline bool integerResult(int64_t x, int64_t y, TvpValue &out)
{
    int64_t v;
    if constexpr (Op == opLess) { out = TvpValue(x < y); return true; }
    else if constexpr (Op == opLessEq) { out = TvpValue(x <= y); return true; }
    else if constexpr (Op == opGreat) { out = TvpValue(x > y); return true; }
    else if constexpr (Op == opGreatEq) { out = TvpValue(x >= y); return true; }
    else if constexpr (Op == opEq) { out = TvpValue(x == y); return true; }
    else if constexpr (Op == opNonEq) { out = TvpValue(x != y); return true; }
    else if constexpr (Op == opPlus) v = x + y;
    else if constexpr (Op == opMinus) v = x - y;
    else if constexpr (Op == opMul) v = x * y;
    else if constexpr (Op == opDivInt || Op == opMod) {
        const auto a = int32_t(x), b = int32_t(y);
        // Integers hold 32 bits: their quotient and remainder take the short division, which
        // costs a fraction of the 64-bit one on common processors.
        if (b == 0 || b == -1 || a != x || b != y)
            return false;
        out = TvpValue(int(Op == opDivInt ? a / b : a % b));
        return true;
    } else {
        return false;
    }
    out = v >= INT32_MIN && v <= INT32_MAX ? TvpValue(int(v)) : TvpValue(v);
    return true;
}

// The same for two Doubles (or a Double and an Integer) where the result is a finite number;
// division by 0 and results that overflow or are undefined keep the general way's errors.
template <TvpOperatorType Op>
[[gnu::always_inline]] inline bool floatResult(double x, double y, TvpValue &out)
{
    double v;
    if constexpr (Op == opLess) { out = TvpValue(x < y); return true; }
    else if constexpr (Op == opLessEq) { out = TvpValue(!(x > y)); return true; }
    else if constexpr (Op == opGreat) { out = TvpValue(x > y); return true; }
    else if constexpr (Op == opGreatEq) { out = TvpValue(!(x < y)); return true; }
    else if constexpr (Op == opEq) { out = TvpValue(!(x < y) && !(x > y)); return true; }
    else if constexpr (Op == opNonEq) { out = TvpValue(x < y || x > y); return true; }
    else if constexpr (Op == opPlus) v = x + y;
    else if constexpr (Op == opMinus) v = x - y;
    else if constexpr (Op == opMul) v = x * y;
    else if constexpr (Op == opDivFloat) {
        if (y == 0)
            return false;
        v = x / y;
    } else {
        return false;
    }
    if (!std::isfinite(v))
        return false;
    out = TvpValue(v);
    return true;
}

// The result for two Integers or for Doubles (with an Integer) that is a plain number.
template <TvpOperatorType Op>
[[gnu::always_inline]] inline bool plainResult(const TvpValue &l, const TvpValue &r, TvpValue &out)
{
    if (l.type() == varInteger && r.type() == varInteger)
        return integerResult<Op>(l.rawInt(), r.rawInt(), out);
    double x, y;
    return floatOperands(l, r, x, y) && floatResult<Op>(x, y, out);
}

} // namespace tarmin::script
