#pragma once
// Checks of a loaded template for mistakes that the engine takes silently or reports only by
// their consequence, so that its author is told what to change before preparing.
#include <QStringList>

namespace tarmin::report {
class TqnvReport;
}

// The data sets that a template names without declaring them.
struct DataSetNames {
    // One per name: the object, the attribute, the element's line and what to add.
    QStringList messages;
    // A name that no data set of the template has (also a DataSet reference that names nothing,
    // which is the load's error to write).
    bool undeclared = false;
    // A data set whose fields an expression reads, which <Datasets> does not list.
    bool unlisted = false;
};

// What the template at fileName, loaded into report, names without declaring it: an object's
// DataSetName or DataSet that no data set of the template has, and a field reference
// alias."field" in an expression whose alias is not listed in <Datasets>.
DataSetNames undeclaredDataSets(const QString &fileName, const tarmin::report::TqnvReport &report);

// The names and user names of the template's data sets, and of the program's that it lists
// without holding them.
QStringList dataSetNamesOf(const tarmin::report::TqnvReport &report);

// Why a field reference alias."field" of the loaded report reads nothing: the data set is not
// listed in <Datasets>, or the template declares none of that name (with what to add); empty
// when the report reads it.
QString unreadableDataSet(const tarmin::report::TqnvReport &report, const QString &alias);

// One warning per text object of a report that runs one pass whose expressions ask for the
// total number of pages, which only a second pass knows (it reads 0 in the one pass).
QStringList onePassTotals(tarmin::report::TqnvReport &report);

// One warning per picture whose FileLink names a file that is neither where the command runs nor
// beside the template (the picture would print empty), each with its line.
QStringList missingPictureFiles(tarmin::report::TqnvReport &report);

// One warning per text object on a report page that leaves less room to print in than one line
// of the object's text takes, whose text the engine would cut to nothing there (or print past
// the page's end). Each names the object, its element's line and the page.
QStringList textsTallerThanTheirPage(tarmin::report::TqnvReport &report);
