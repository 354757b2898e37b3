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

    const QString &message() const { return message_; }
    const QString &className() const { return className_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QString className_;
    QByteArray what_;
};

} // namespace tarmin
