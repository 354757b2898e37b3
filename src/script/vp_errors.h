/*
 * Builds exceptions for failed script arithmetic and conversions, pairing a message with a class
 * name; the helpers return the object without raising it, so the caller has to write throw.
 */
#pragma once
#include "common/exception.h"

namespace tarmin::script {

// The failures of value arithmetic and conversions, with the class names scripts see.
inline Exception variantError(const QString &message) { return Exception(message, QStringLiteral("EVariantError")); }
inline Exception divByZeroError() { return Exception(QStringLiteral("Division by zero"), QStringLiteral("EDivByZero")); }
// Float division picks this when the dividend is neither 0 nor NaN: 1.0 / 0 ends here, 0.0 / 0 in
// invalidOpError.
inline Exception zeroDivideError()
{
    return Exception(QStringLiteral("Floating point division by zero"), QStringLiteral("EZeroDivide"));
}
inline Exception invalidOpError()
{
    return Exception(QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
}
inline Exception overflowError() { return Exception(QStringLiteral("Floating point overflow"), QStringLiteral("EOverflow")); }
inline Exception rangeError(const QString &message) { return Exception(message, QStringLiteral("ERangeError")); }

} // namespace tarmin::script
