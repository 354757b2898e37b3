#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

namespace tarmin {

// The one exception type of the script interpreter and the report engine. The class name is
// what a script's `except` handler and ExceptionClassName see ("Exception" for the general
// class, "EConvertError", "EDivByZero", ...); the message is the text the user is shown.
class Exception : public std::exception {
public:
    explicit Exception(const QString &message, const QString &className = QStringLiteral("Exception"));

    const QString &message() const { return m_message; }
    const QString &className() const { return m_className; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_className;
    QByteArray m_what;
};

} // namespace tarmin
