/*
 * Stores the message also as UTF-8, so what() needs no conversion.
 */
#include "common/exception.h"

namespace tarmin {

Exception::Exception(const QString &message, const QString &className)
    : message_(message), className_(className), what_(message.toUtf8())
{
}

} // namespace tarmin
