#pragma once
// The text of a report value as the interpreter shows it: True or False, a date by the
// process's date and time formats, a number with its decimal separator. Memos, tags and data
// sets' display texts all print values this one way.
#include <QString>
#include <QVariant>

namespace tarmin::report {

QString ValueToText(const QVariant &Value);

} // namespace tarmin::report
