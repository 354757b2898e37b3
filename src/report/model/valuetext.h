#pragma once
// Report values as the interpreter takes them: the text of a value (True or False, a date by
// the process's date and time formats, a number with its decimal separator), and a value read
// as a number, a date or a Boolean. Memos, tags and data sets' display texts all print values
// this one way, and display formats convert them this one way.
#include <QString>
#include <QVariant>

#include <optional>

namespace tarmin::report {

QString ValueToText(const QVariant &Value);

// The value converted as the interpreter converts it; empty when it has no such reading (a
// name read as a number, Null, an array), where a silent 0 would print a wrong value. A date
// reads as its days; a text reads as a date in the process's short date form (with a time,
// or a time alone).
std::optional<double> ValueAsNumber(const QVariant &Value);
std::optional<double> ValueAsDate(const QVariant &Value);
std::optional<bool> ValueAsBoolean(const QVariant &Value);

} // namespace tarmin::report
