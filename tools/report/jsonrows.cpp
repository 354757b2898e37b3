#include "jsonrows.h"

#include <QFile>
#include <QJsonDocument>

bool readJsonRows(const QString &fileName, QJsonObject &rows, QTextStream &err)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << fileName << "\n";
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        err << fileName << ": not a JSON object of row lists (" << parseError.errorString() << ")\n";
        return false;
    }
    rows = doc.object();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (!it.value().isArray()) {
            err << fileName << ": \"" << it.key() << "\" is not a list of rows\n";
            return false;
        }
    return true;
}
