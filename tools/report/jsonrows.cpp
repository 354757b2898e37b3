#include "jsonrows.h"

#include "report/model/datasets.h"
#include "report/model/report.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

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

namespace {

using tarmin::report::TqnvReport;
using tarmin::report::TqnvUserDataSet;

std::vector<TqnvUserDataSet *> userDataSets(TqnvReport &report)
{
    std::vector<TqnvUserDataSet *> sets;
    for (tarmin::report::TqnvComponent *c : report.AllObjects())
        if (auto *ds = dynamic_cast<TqnvUserDataSet *>(c))
            sets.push_back(ds);
    return sets;
}

// Every field that some row of the list has.
QSet<QString> fieldsOfRows(const QJsonArray &list)
{
    QSet<QString> fields;
    for (const QJsonValue &row : list) {
        const QJsonObject object = row.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            fields.insert(it.key());
    }
    return fields;
}

void warnOfUnknownLists(const std::vector<TqnvUserDataSet *> &sets, const QJsonObject &rows, const QString &fileName, QTextStream &err)
{
    QStringList names;
    for (const TqnvUserDataSet *ds : sets)
        names << ds->UserName();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (names.contains(it.key()))
            continue;
        err << "warning: " << fileName << ": the list \"" << it.key() << "\" names no data set of the template";
        const auto alike = std::find_if(names.begin(), names.end(),
                                        [&](const QString &n) { return n.compare(it.key(), Qt::CaseInsensitive) == 0; });
        if (alike != names.end())
            err << "; did you mean \"" << *alike << "\"? (lists meet data sets by their UserName, letter case included)";
        else
            err << " (its data sets: " << (names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))) << ")";
        err << "\n";
    }
}

} // namespace

void watchJsonRows(TqnvReport &report, const QJsonObject &rows, const QString &filePath, QTextStream &err)
{
    // The file's own name is enough to find it, and keeps the lines short.
    const QString fileName = QFileInfo(filePath).fileName();
    const std::vector<TqnvUserDataSet *> sets = userDataSets(report);
    warnOfUnknownLists(sets, rows, fileName, err);
    for (TqnvUserDataSet *ds : sets) {
        const QString name = ds->UserName();
        if (!rows.contains(name)) {
            err << "warning: " << fileName << ": no list \"" << name << "\": the data set " << name << " gets no rows\n";
            continue;
        }
        const QJsonArray list = rows.value(name).toArray();
        // A list without rows has no fields to compare with.
        if (list.isEmpty() || !ds->OnGetValue)
            continue;
        auto fields = std::make_shared<const QSet<QString>>(fieldsOfRows(list));
        auto warned = std::make_shared<QSet<QString>>();
        ds->OnGetValue = [rowValue = std::move(ds->OnGetValue), fields, warned, name, fileName, &err](const QString &Field, QVariant &Value) {
            rowValue(Field, Value);
            // A value was found: the field is known. Only a value left null is looked up.
            if (!tarmin::report::IsNullValue(Value) || fields->contains(Field) || warned->contains(Field))
                return;
            warned->insert(Field);
            QStringList known(fields->begin(), fields->end());
            known.sort();
            err << "warning: " << fileName << ": no row of \"" << name << "\" has the field \"" << Field << "\" (its fields: "
                << known.join(QStringLiteral(", ")) << "); " << name << ".\"" << Field << "\" reads as empty, 0 in numbers\n";
        };
    }
}
