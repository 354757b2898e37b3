#pragma once
// Checks of a loaded template for mistakes that the engine takes silently or reports only by
// their consequence, so that its author is told what to change before preparing.
#include <QStringList>

namespace tarmin::report {
class TqnvReport;
}

// One message per name that the template at fileName, loaded into report, uses without
// declaring it: an object's DataSetName that no data set of the template has (a DataSet
// reference that names nothing is the load's error), and a field reference alias."field" in an
// expression whose alias is not listed in <Datasets>. Each message names the object, the
// attribute and the element's line, and says what to add.
QStringList undeclaredDataSets(const QString &fileName, const tarmin::report::TqnvReport &report);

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
