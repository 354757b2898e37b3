#pragma once
#include <QString>
#include <QStringList>

namespace tarmin {

// Splits a comma text the way the design's input lists are written: items separated by commas
// or blanks (any character up to the blank), an item in double quotes may hold either, and a
// doubled quote inside quotes stands for one. Two commas in a row give an empty item, and so
// does a comma at the very end.
QStringList splitCommaText(const QString &text);

} // namespace tarmin
