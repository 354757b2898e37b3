#include "jsonrows.h"

#include "report/engine/engine.h"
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

using namespace tarmin::report;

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

std::vector<TqnvUserDataSet *> userDataSets(TqnvReport &report)
{
    std::vector<TqnvUserDataSet *> sets;
    for (TqnvComponent *c : report.AllObjects())
        if (auto *ds = dynamic_cast<TqnvUserDataSet *>(c))
            sets.push_back(ds);
    return sets;
}

// Every field that some row of the list has, in the order they first appear.
QStringList fieldsOfRows(const QJsonArray &list)
{
    QStringList fields;
    for (const QJsonValue &row : list) {
        const QJsonObject object = row.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!fields.contains(it.key()))
                fields << it.key();
    }
    return fields;
}

// The names the rows may feed: the template's user data sets, and the program's data sets that
// it lists without holding them (made from the rows, so their lists are never unknown).
QStringList fedNames(const TqnvReport &report, const std::vector<TqnvUserDataSet *> &sets)
{
    QStringList names;
    for (const TqnvUserDataSet *ds : sets)
        names << ds->UserName();
    for (int i = 0; i < report.DataSets()->count(); ++i)
        if (const auto *ds = dynamic_cast<const TqnvUserDataSet *>(report.DataSets()->Items(i)->DataSet());
            ds && !names.contains(ds->UserName()))
            names << ds->UserName();
    return names;
}


// The key of Rows that names a data set, ignoring case as data set names do; empty for none.
QString rowsKey(const QJsonObject &Rows, const QString &Name)
{
    for (auto it = Rows.begin(); it != Rows.end(); ++it)
        if (QString::compare(it.key(), Name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

} // namespace

void warnOfUnknownLists(const QStringList &names, const QJsonObject &rows, const QString &filePath, QTextStream &err)
{
    const QString fileName = QFileInfo(filePath).fileName();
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

void watchJsonRows(TqnvReport &report, const QJsonObject &rows, const QString &filePath, QTextStream &err, QStringList *fed)
{
    // The file's own name is enough to find it, and keeps the lines short.
    const QString fileName = QFileInfo(filePath).fileName();
    const std::vector<TqnvUserDataSet *> sets = userDataSets(report);
    if (fed)
        *fed += fedNames(report, sets);
    else
        warnOfUnknownLists(fedNames(report, sets), rows, filePath, err);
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
        const QStringList names = fieldsOfRows(list);
        auto fields = std::make_shared<const QSet<QString>>(names.begin(), names.end());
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

ProgramDataSets::ProgramDataSets() = default;
ProgramDataSets::~ProgramDataSets() = default;

bool ProgramDataSets::MakeMissing(const TqnvReport &Report, const QJsonObject &Rows)
{
    bool made = false;
    for (int i = 0; i < Report.DataSets()->count(); ++i) {
        const TqnvDataSetItem *item = Report.DataSets()->Items(i);
        const QString key = item->DataSet() ? QString() : rowsKey(Rows, item->DataSetName());
        const bool madeBefore = std::any_of(sets_.begin(), sets_.end(), [&](const auto &ds) { return ds->UserName() == key; });
        if (key.isEmpty() || madeBefore)
            continue;
        auto ds = std::make_unique<TqnvUserDataSet>();
        ds->SetName(key);
        ds->SetUserName(key);
        const QJsonArray rows = Rows.value(key).toArray();
        for (const QString &field : fieldsOfRows(rows))
            ds->Fields()->add(field);
        FillUserDataSet(*ds, rows);
        sets_.push_back(std::move(ds));
        made = true;
    }
    return made;
}

bool loadTemplateOverRows(TqnvReport &Report, const QString &FileName, const QJsonObject &Rows, ProgramDataSets &ProgramSets)
{
    if (!Report.LoadFromFile(FileName))
        return false;
    if (Report.StreamLoaded() && ProgramSets.MakeMissing(Report, Rows)) {
        // The password was given once.
        const QString hidden = Report.ReportOptions()->HiddenPassword;
        Report.ReportOptions()->HiddenPassword = Report.ReportOptions()->Password;
        Report.LoadFromFile(FileName);
        Report.ReportOptions()->HiddenPassword = hidden;
    }
    FillUserDataSets(Report, Rows);
    return true;
}
