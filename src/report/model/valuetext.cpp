/*
 * Passes report values through the interpreter's value type, so that text, numbers and Booleans
 * follow its conversions, and turns a failed conversion into a fallback text or an empty result.
 */
#include "report/model/valuetext.h"

#include "common/exception.h"
#include "common/textformat.h"
#include "script/vp_host.h"

namespace tarmin::report {

QString ValueToText(const QVariant &Value)
{
    try {
        return script::vpFromVariant(Value).toString();
    } catch (const Exception &) {
        // Arrays and objects have no text of their own in the interpreter.
        return Value.toString();
    }
}

namespace {

// An unset or Null value is turned away before the conversion, and an Exception thrown by it also
// gives an empty result.
template <class T, class Convert>
std::optional<T> converted(const QVariant &Value, Convert convert)
{
    if (!Value.isValid() || Value.isNull())
        return std::nullopt;
    try {
        return convert(script::vpFromVariant(Value));
    } catch (const Exception &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<double> ValueAsNumber(const QVariant &Value)
{
    return converted<double>(Value, [](const script::TvpValue &v) { return v.toDouble(); });
}

// Only text is parsed as a date; a value of another type is read as a number.
std::optional<double> ValueAsDate(const QVariant &Value)
{
    if (Value.typeId() == QMetaType::QString)
        return textToDateTime(Value.toString());
    return ValueAsNumber(Value);
}

std::optional<bool> ValueAsBoolean(const QVariant &Value)
{
    return converted<bool>(Value, [](const script::TvpValue &v) { return v.toBool(); });
}

} // namespace tarmin::report
