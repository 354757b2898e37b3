#pragma once
// A log file as text: the grid rows the program would show for it, one row a line, the cells
// separated by " | ", in the log's preselected order with every entry shown.
#include "app/core/devicelogs.h"

#include <QString>
#include <QTextStream>

namespace tarmin {

// The catalogue (block types and fault texts) is read from `cataloguePath`, or from beside the
// program when it is empty; its messages and a refused image go to the message service.
// Returns 0, or 1 after writing the reason to `err`.
int dumpLogFile(const QString &path, LogBook::Kind kind, const QString &cataloguePath, QTextStream &out,
                QTextStream &err);

} // namespace tarmin
