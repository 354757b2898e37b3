#pragma once
// Fake printers for the printer tests.
#include "report/model/coreinit.h"
#include "report/base/papersizes.h"
#include "report/output/printers/printers.h"
#include "report/output/printers/recordingprinters.h"

namespace tarmin::test {

// A printer with A4, Letter and A5 (in that driver order, plus the custom size the printer
// list leaves out), bins "Upper" 1, the automatic bin (left out too) and "Cassette" 14.
inline report::TqnvFakePrinter fakePrinter(const QString &name)
{
    using namespace report;
    TqnvFakePrinter p;
    p.Name = name;
    p.Papers = {{9, QStringLiteral("A4"), QSizeF(210, 297)},
                {256, QStringLiteral("User size"), QSizeF(100, 100)},
                {1, QStringLiteral("Letter"), QSizeF(215.9, 279.4)},
                {11, QStringLiteral("A5"), QSizeF(148, 210)}};
    p.Bins = {{1, QStringLiteral("Upper")}, {7, QStringLiteral("Auto")}, {14, QStringLiteral("Cassette")}};
    p.Defaults.PaperSize = 9;
    p.Defaults.DefaultSource = 1;
    p.Defaults.Duplex = 1;
    return p;
}

} // namespace tarmin::test
