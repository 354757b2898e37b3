#include "common/exception.h"

namespace tarmin {

Exception::Exception(const QString &message, const QString &className)
    : m_message(message), m_className(className), m_what(message.toUtf8())
{
}

} // namespace tarmin
