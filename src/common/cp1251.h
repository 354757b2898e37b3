#pragma once
#include <QByteArray>
#include <QString>

namespace tarmin {

// The one Windows-1251 codec of the program: the device's name records, block files, logic
// transfer files without a byte-order mark, and the 8-bit texts of scripts and reports.
// A character that the code page lacks becomes '?'.
QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);
QString fromCp1251(const char *data, qsizetype size);
// One character each way.
char toCp1251(QChar c);
QChar fromCp1251(char c);

} // namespace tarmin
