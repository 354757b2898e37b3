#pragma once
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tarmin {

// The program's text-to-integer conversion: optional leading blanks, an optional sign, then
// decimal digits or a hexadecimal number after "$" or "0x". Decimal must fit a signed 32-bit
// integer; hexadecimal may use all 32 bits ("$FFFFFFFF" is -1). Anything else, trailing blanks
// included, is not a number.
std::optional<int32_t> strToInt(QStringView text);
inline int32_t strToIntDef(QStringView text, int32_t fallback) { return strToInt(text).value_or(fallback); }

} // namespace tarmin
