#pragma once
// The rows of user data sets as the commands take them: a JSON file holding an object of
// named row lists ({"DataSet1": [{"Field": value, ...}, ...]}).
#include <QJsonObject>
#include <QString>
#include <QTextStream>

namespace tarmin::report {
class TqnvReport;
}

// False, with the reason on err, when the file cannot be read or is not such an object.
bool readJsonRows(const QString &fileName, QJsonObject &rows, QTextStream &err);

// Tells the author on err, as warnings, where the rows and the report's user data sets do not
// meet: a list that names no data set, a data set that gets no list, and, while the report is
// prepared, a field asked for that no row of its list has (once per data set and field). Call
// it after the data sets are given their rows; what the report prints stays the same.
void watchJsonRows(tarmin::report::TqnvReport &report, const QJsonObject &rows, const QString &fileName, QTextStream &err);
