#include "jsonrows.h"

#include "common/boundedread.h"
#include "common/namematch.h"
#include "report/engine/engine.h"
#include "report/model/datasets.h"
#include "report/model/report.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

using namespace tarmin::report;

namespace {

const char kShape[] = "the data is a JSON object of row lists, one list per data set named by its UserName, each row an "
                      "object of fields: {\"Name\": [{\"Field\": value, ...}, ...]}";

const char *kindOf(const QJsonValue &Value)
{
    switch (Value.type()) {
    case QJsonValue::Object: return "an object";
    case QJsonValue::Array: return "a list";
    case QJsonValue::String: return "a text";
    case QJsonValue::Double: return "a number";
    case QJsonValue::Bool: return "a truth value";
    default: return "null";
    }
}

// What is wrong with the shape of a row list; empty when each row is an object of plain values.
QString wrongRow(const QString &List, const QJsonArray &Rows)
{
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        if (!Rows[i].isObject())
            return QStringLiteral("\"%1\" row %2 is %3, not an object of fields; write each row as {\"Field\": value, ...}")
                .arg(List)
                .arg(i + 1)
                .arg(QLatin1String(kindOf(Rows[i])));
        const QJsonObject row = Rows[i].toObject();
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.value().isObject() || it.value().isArray())
                return QStringLiteral("\"%1\" row %2, field \"%3\": the value is %4; a field holds a number, a text, true, false "
                                      "or null")
                    .arg(List)
                    .arg(i + 1)
                    .arg(it.key(), QLatin1String(kindOf(it.value())));
    }
    return QString();
}

int lineOfOffset(const QByteArray &Bytes, int Offset) { return int(Bytes.left(Offset).count('\n')) + 1; }

// Warnings beyond this many of one kind are counted, not written: a file of rows may hold any
// number of lists, and names beyond it only repeat what the first ones say.
constexpr qsizetype kWarningsWritten = 20;

// The position just past the JSON string whose opening quote stands at From.
qsizetype pastString(const QByteArray &Bytes, qsizetype From)
{
    for (qsizetype i = From + 1; i < Bytes.size(); ++i) {
        if (Bytes[i] == '\\')
            ++i;
        else if (Bytes[i] == '"')
            return i + 1;
    }
    return Bytes.size();
}

// The text a quoted JSON string stands for, its escapes read.
QString stringOf(const QByteArray &Quoted)
{
    if (!Quoted.contains('\\'))
        return QString::fromUtf8(Quoted.mid(1, Quoted.size() - 2));
    return QJsonDocument::fromJson('[' + Quoted + ']').array().at(0).toString();
}

// The names of the lists of a document that parsed as one object, as often and in the order
// they are written: the parsed object keeps only the last list of a name.
QStringList listNamesWritten(const QByteArray &Bytes)
{
    QStringList names;
    int depth = 0;
    bool nameNext = false;
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const char c = Bytes[i];
        if (c == '"') {
            const qsizetype end = pastString(Bytes, i);
            if (depth == 1 && nameNext)
                names << stringOf(Bytes.mid(i, end - i));
            nameNext = false;
            i = end - 1;
        } else if (c == '{' || c == '[') {
            nameNext = ++depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            nameNext = true;
        }
    }
    return names;
}

// Warns of each list that the file names more than once, whose earlier rows are not read.
void warnOfRepeatedLists(const QByteArray &Bytes, const QString &FileName, QTextStream &err)
{
    QHash<QString, int> times;
    QStringList repeated;
    for (const QString &name : listNamesWritten(Bytes))
        if (++times[name] == 2)
            repeated << name;
    for (qsizetype i = 0; i < std::min(repeated.size(), kWarningsWritten); ++i)
        err << "warning: " << FileName << ": the list \"" << repeated[i] << "\" is given " << times.value(repeated[i])
            << " times; only the last is read\n";
    if (repeated.size() > kWarningsWritten)
        err << "warning: " << FileName << ": " << repeated.size() - kWarningsWritten
            << " lists more are given more than once; only the last of each is read\n";
}

} // namespace

bool readJsonRows(const QString &fileName, QJsonObject &rows, QTextStream &err)
{
    QByteArray bytes;
    switch (tarmin::readBoundedFile(fileName, kMaxJsonRowsBytes, bytes)) {
    case tarmin::BoundedRead::Ok:
        break;
    case tarmin::BoundedRead::TooLarge:
        err << "error: " << fileName << ": larger than " << (kMaxJsonRowsBytes >> 20) << " MB, the most a file of rows may hold\n";
        return false;
    default:
        err << "cannot read " << fileName << "\n";
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        err << "error: " << fileName << ": line " << lineOfOffset(bytes, parseError.offset) << ": not JSON ("
            << parseError.errorString() << "); " << kShape << "\n";
        return false;
    }
    if (!doc.isObject()) {
        err << "error: " << fileName << ": the file holds " << (doc.isArray() ? "a list" : "a single value") << "; " << kShape << "\n";
        return false;
    }
    rows = doc.object();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        QString problem;
        if (!it.value().isArray())
            problem = QStringLiteral("\"%1\" is %2, not a list of rows; %3").arg(it.key(), QLatin1String(kindOf(it.value())), QLatin1String(kShape));
        else
            problem = wrongRow(it.key(), it.value().toArray());
        if (!problem.isEmpty()) {
            err << "error: " << fileName << ": " << problem << "\n";
            return false;
        }
    }
    warnOfRepeatedLists(bytes, QFileInfo(fileName).fileName(), err);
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

// Every field that some row of the list has, in the order they first appear. Rows whose keys
// all differ are as many fields as rows: each is looked up among those met so far by its hash.
QStringList fieldsOfRows(const QJsonArray &list)
{
    QStringList fields;
    QSet<QString> met;
    for (const QJsonValue &row : list) {
        const QJsonObject object = row.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            if (!met.contains(key)) {
                met.insert(key);
                fields << key;
            }
        }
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

// Names beyond this many are counted, not listed: rows whose keys all differ would otherwise
// make one warning as long as the file.
constexpr qsizetype kNamesListed = 20;

// The names, in their order, as a list a line can hold.
QString listOfNames(const QStringList &Names)
{
    if (Names.size() <= kNamesListed)
        return Names.join(QStringLiteral(", "));
    return QStringList(Names.begin(), Names.begin() + kNamesListed).join(QStringLiteral(", ")) +
           QStringLiteral(" and %1 more").arg(Names.size() - kNamesListed);
}

// "; did you mean "X"?" for the name of Names that Name most likely misspells (letter case, or
// a letter or two left out, added, changed or swapped); empty when none is that close.
QString closestName(const QString &Name, const QStringList &Names)
{
    // Names of a few letters allow one edit.
    const QString best = tarmin::NearestName(Name, Names, Name.size() <= 4 ? 1 : 2);
    return best.isEmpty() ? QString() : QStringLiteral("; did you mean \"%1\"?").arg(best);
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
    qsizetype unknown = 0;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        if (names.contains(it.key()) || ++unknown > kWarningsWritten)
            continue;
        err << "warning: " << fileName << ": the list \"" << it.key() << "\" names no data set of the template";
        const auto alike = std::find_if(names.begin(), names.end(),
                                        [&](const QString &n) { return n.compare(it.key(), Qt::CaseInsensitive) == 0; });
        if (alike != names.end())
            err << "; did you mean \"" << *alike << "\"? (lists meet data sets by their UserName, letter case included)";
        else
            err << " (its data sets: " << (names.isEmpty() ? QStringLiteral("none") : listOfNames(names)) << ")";
        err << "\n";
    }
    if (unknown > kWarningsWritten)
        err << "warning: " << fileName << ": " << unknown - kWarningsWritten << " lists more name no data set of the template\n";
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
            // One whose template counts its records has them without a list.
            if (ds->RangeEnd() == reCount && ds->RangeEndCount() > 0)
                continue;
            err << "warning: " << fileName << ": no list \"" << name << "\": the data set " << name << " gets no rows\n";
            continue;
        }
        const QJsonArray list = rows.value(name).toArray();
        // A list without rows has no fields to compare with.
        if (list.isEmpty() || !ds->OnGetValue)
            continue;
        const QStringList names = fieldsOfRows(list);
        auto fields = std::make_shared<const QSet<QString>>(names.begin(), names.end());
        // The fields warned of, with the object that asked.
        auto warned = std::make_shared<QSet<std::pair<QString, QString>>>();
        ds->OnGetValue = [rowValue = std::move(ds->OnGetValue), fields, warned, name, fileName, &err, &report](const QString &Field,
                                                                                                                 QVariant &Value) {
            rowValue(Field, Value);
            // A value was found: the field is known. Only a value left null is looked up.
            if (!tarmin::report::IsNullValue(Value) || fields->contains(Field))
                return;
            // The object asking is the one whose text has the name to mend: each object that
            // asks is named, so that one run shows every place to mend.
            const QString object = report.CurrentObjectName();
            if (warned->contains({Field, object}))
                return;
            warned->insert({Field, object});
            const QString asking = report.ObjectPlace(object);
            QStringList known(fields->begin(), fields->end());
            known.sort();
            err << "warning: " << (asking.isEmpty() ? QString() : asking + QStringLiteral(": ")) << name << ".\"" << Field
                << "\": no row of \"" << name << "\" in " << fileName << " has the field \"" << Field << "\"" << closestName(Field, known)
                << " (its fields: " << listOfNames(known) << "); it reads as empty, 0 in numbers\n";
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
