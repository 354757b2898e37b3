#pragma once
// What kind of value a QVariant holds, asked one way wherever report values are shown,
// compared or totalled. The kinds are those the interpreter gives a QVariant it takes in, so a
// value a script sees as a number is one here too.
#include <QVariant>

namespace tarmin {

// A date (days since 30.12.1899, the time of day as the fraction) or a currency amount in a
// QVariant. Carried as a plain double either would print as a bare number; as these kinds they
// still read as numbers (toDouble) and turn into text the way the interpreter shows them.
struct DateValue {
    double days = 0;
    friend bool operator==(const DateValue &, const DateValue &) = default;
};
struct CurrencyValue {
    double amount = 0;
    friend bool operator==(const CurrencyValue &, const CurrencyValue &) = default;
};

QVariant dateVariant(double days);
QVariant currencyVariant(double amount);
inline bool isDateVariant(const QVariant &v) { return v.metaType() == QMetaType::fromType<DateValue>(); }
inline bool isCurrencyVariant(const QVariant &v) { return v.metaType() == QMetaType::fromType<CurrencyValue>(); }

// Every integer and floating metatype, dates and currency amounts. Bool is not a number, nor a
// plain char: the interpreter reads a char as text.
inline bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return isDateVariant(v) || isCurrencyVariant(v);
    }
}

// No value at all: never set, or Null.
inline bool isNullOrUnset(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace tarmin
