// printers: the report engine's printer list as the print dialog would show it.
#include "report/base/resources.h"
#include "report/base/papersizes.h"
#include "report/output/printers/printers.h"
#include "windowmodule.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

using namespace tarmin::report;

// Prints the report engine's printer list, then the papers, bins, resolution and margins of one
// printer. cmd_printers reads the arguments, brings in the window module, runs listPrinters and
// frees the printer list afterwards. listPrinters picks the printer by name or takes the selected
// one, and hands it to writePapers. The three share the global printer list, so the window module
// has to come before the listing and the release after it.
extern const char cmd_printers_help[]; // commandhelp.cpp

namespace {

QString millimetres(double v) { return QString::number(v, 'f', 1); }

// A paper's name that only gives its size, "215.9 x 279.4 mm".
const QRegularExpression kSizeOnly(QStringLiteral("^\\s*[0-9.,]+\\s*[xX]\\s*[0-9.,]+\\s*(mm)?\\s*$"));

void writePapers(const TqnvCustomPrinter &printer, QTextStream &out)
{
    out << "papers of \"" << printer.Name() << "\": " << printer.Papers().size() << "\n";
    for (const TqnvNumberedName &paper : printer.Papers()) {
        // A printer that names no paper, or names it by its size only, shows the size's usual name.
        const char *standard = StandardPaperName(paper.Number);
        // A paper named "215.9 x 279.4 mm" matches the size pattern, so named is false and the
        // standard name is shown. Where the table has no standard name either, the printer's own
        // text stays, even when it is empty.
        const bool named = !paper.Name.isEmpty() && !kSizeOnly.match(paper.Name).hasMatch();
        out << "  " << paper.Number << "\t" << (!named && standard ? QString::fromLatin1(standard) : paper.Name);
        double w = 0;
        double h = 0;
        // A paper whose number has no known dimensions ends after its name, so its line has two
        // columns instead of three.
        if (LookupPaperDimensions(paper.Number, w, h))
            out << "\t" << millimetres(w) << " x " << millimetres(h) << " mm";
        out << "\n";
    }
    out << "bins: " << printer.Bins().size() << "\n";
    for (const TqnvNumberedName &bin : printer.Bins())
        out << "  " << bin.Number << "\t" << bin.Name << "\n";
    out << "resolution: " << printer.DPI().x() << " x " << printer.DPI().y() << " dpi\n";
    // Null for a number without a standard name; the number then stands without the bracketed
    // name.
    const char *current = StandardPaperName(printer.Paper());
    out << "paper: " << printer.Paper() << (current ? QStringLiteral(" (%1)").arg(QLatin1String(current)) : QString()) << " "
        << millimetres(printer.PaperWidth()) << " x "
        << millimetres(printer.PaperHeight()) << " mm " << (printer.Orientation() == poLandscape ? "landscape" : "portrait")
        << "\n";
    out << "margins: " << millimetres(printer.LeftMargin()) << " " << millimetres(printer.TopMargin()) << " "
        << millimetres(printer.RightMargin()) << " " << millimetres(printer.BottomMargin()) << " mm\n";
}

int listPrinters(const QString &papersOf, QTextStream &out, QTextStream &err)
{
    TqnvPrinters &printers = GlobalPrinters();
    out << "printers: " << printers.Count() << "\n";
    for (int i = 0; i < printers.Count(); ++i) {
        out << "  " << i << "\t" << printers.Printers()[i];
        if (i == printers.PrinterIndex())
            out << "\tdefault";
        out << "\n";
    }
    if (!printers.HasPhysicalPrinters())
        out << GlobalResources().Get(QStringLiteral("clNoPrinters")) << "\n";
    // Without a requested name the details are those of the printer already selected.
    int index = printers.PrinterIndex();
    if (!papersOf.isEmpty()) {
        index = printers.IndexOf(papersOf);
        if (index < 0) {
            err << "tarmin-report printers: no printer named " << papersOf << "\n";
            return 1;
        }
        // The list above is already written, so its "default" mark shows the selection from before
        // this change.
        printers.WritePrinterIndex(index);
    }
    // When the list gives no printer for the index, the details are left out and the status is
    // still 0.
    if (TqnvCustomPrinter *printer = printers.GetItem(index)) {
        if (!printer->Initialized()) {
            err << "tarmin-report printers: Printer selected is not valid\n";
            return 1;
        }
        writePapers(*printer, out);
    }
    return 0;
}

} // namespace

int cmd_printers(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString papersOf;
    // "--papers" without a name falls through to the usage message, while an empty name counts as
    // none given and shows the selected printer.
    if (args.size() == 2 && args[0] == QLatin1String("--papers")) {
        papersOf = args[1];
    } else if (!args.isEmpty()) {
        err << "usage: tarmin-report printers " << cmd_printers_help << "\n";
        return 2;
    }
    // The machine's queues come with the window module.
    reportWindows("printers");
    // The status is kept rather than returned at once, so that the printers are freed after a
    // failed listing too.
    const int rc = listPrinters(papersOf, out, err);
    // The printers hold the toolkit's printer objects, which must go before the application.
    FreeGlobalPrinters();
    return rc;
}
