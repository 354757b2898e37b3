#pragma once
// What kind of value a QVariant holds, asked one way wherever report values are shown,
// compared or totalled. The kinds are those the interpreter gives a QVariant it takes in, so a
// value a script sees as a number is one here too.
#include <QVariant>

namespace tarmin {

// Every integer and floating metatype. Bool is not a number, nor a plain char: the
// interpreter reads a char as text.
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
        return false;
    }
}

// No value at all: never set, or Null.
inline bool isNullOrUnset(const QVariant &v) { return !v.isValid() || v.isNull(); }

} // namespace tarmin
