#pragma once
// The rows of user data sets as the commands take them: a JSON file holding an object of
// named row lists ({"DataSet1": [{"Field": value, ...}, ...]}).
#include <QJsonObject>
#include <QString>
#include <QTextStream>

// False, with the reason on err, when the file cannot be read or is not such an object.
bool readJsonRows(const QString &fileName, QJsonObject &rows, QTextStream &err);
