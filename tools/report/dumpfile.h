#pragma once
// The files the commands write whole or not at all: the dump of prepared pages written through
// the export (pictures as PNG: pngfile.h).
#include <QString>

namespace tarmin::report {
class TqnvPreviewPages;
class TqnvReport;
}

// Writes the dump file (replaced only when it is complete), or to standard output for the name
// "-"; false, with the reason in Error, when it cannot be written.
bool WriteDumpFile(tarmin::report::TqnvPreviewPages &Pages, const QString &FileName, QString &Error,
                   tarmin::report::TqnvReport *Report = nullptr);

// The files one run writes (empty names are not written; the dump "-" goes to standard output).
// They take their targets' places together once every one is whole, so that a run that fails on
// any leaves all of them as they were; false, with the reason in Error, when one cannot be written.
struct RunOutputs {
    QString dump, qp3, pdf;
};
bool WriteRunOutputs(tarmin::report::TqnvPreviewPages &Pages, const RunOutputs &Outputs, QString &Error,
                     tarmin::report::TqnvReport *Report = nullptr);
