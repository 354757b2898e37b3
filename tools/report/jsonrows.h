#pragma once
// The rows of user data sets as the commands take them: a JSON file holding an object of
// named row lists ({"DataSet1": [{"Field": value, ...}, ...]}).
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

namespace tarmin::report {
class TqnvReport;
class TqnvUserDataSet;
} // namespace tarmin::report

// Rows files are read whole and parsed into a document several times their size: a file past
// this (or a device that never ends) is refused before it is read.
constexpr qint64 kMaxJsonRowsBytes = qint64(512) << 20;

// False, with the reason on err, when the file cannot be read or is not such an object. A list
// named more than once is warned of: only its last is kept.
bool readJsonRows(const QString &fileName, QJsonObject &rows, QTextStream &err);

// Tells the author on err, as warnings, where the rows and the report's user data sets do not
// meet: a list that names no data set, a data set that gets no list (and counts no records of
// its own), and, while the report is prepared, a field asked for that no row of its list has
// (once per data set, field and object asking). Call it after the data sets are given their
// rows; what the report prints stays the same. With fed, the names of the data sets the rows
// may feed are added to it instead of warning of the lists that name none of them, for a caller
// that loads more templates over the same rows.
void watchJsonRows(tarmin::report::TqnvReport &report, const QJsonObject &rows, const QString &fileName, QTextStream &err,
                   QStringList *fed = nullptr);
// Warns of each list of rows that names none of the data sets in names (the first ones, and
// how many more).
void warnOfUnknownLists(const QStringList &names, const QJsonObject &rows, const QString &fileName, QTextStream &err);

// The program's own data sets, for rows of a data set that a template lists without holding
// it (as the configurator's template lists the data sets of its block model). A template finds
// such a data set by name while it loads, so the program makes it first.
class ProgramDataSets {
public:
    ProgramDataSets();
    ~ProgramDataSets();
    ProgramDataSets(const ProgramDataSets &) = delete;
    ProgramDataSets &operator=(const ProgramDataSets &) = delete;

    // Makes one, filled from Rows, for each data set the loaded report lists but could not
    // find and Rows has rows for; true when any was made (the template is then to be loaded
    // again to find them).
    bool MakeMissing(const tarmin::report::TqnvReport &Report, const QJsonObject &Rows);

private:
    std::vector<std::unique_ptr<tarmin::report::TqnvUserDataSet>> sets_;
};

// Loads a template, again once the data sets it lists of Rows were made, and fills its own
// user data sets from Rows. False when the file is not there.
bool loadTemplateOverRows(tarmin::report::TqnvReport &Report, const QString &FileName, const QJsonObject &Rows,
                          ProgramDataSets &ProgramSets);
