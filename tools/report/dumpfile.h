#pragma once
// The dump of prepared pages written through the export, as the commands write it.
#include <QString>

namespace tarmin::report {
class TqnvPreviewPages;
class TqnvReport;
}

// Writes the dump file (replaced only when it is complete); false, with the reason in Error,
// when it cannot be written.
bool WriteDumpFile(tarmin::report::TqnvPreviewPages &Pages, const QString &FileName, QString &Error,
                   tarmin::report::TqnvReport *Report = nullptr);
