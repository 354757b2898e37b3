// print: a prepared report (qp3) printed through the print job to a PDF file or to a print
// queue of the machine, with the print dialog's choices given as options, or chosen in the dialog itself with --dialog. (Reverse
// order is --order-reverse: the application object takes "-reverse" for itself.)
#include "common/exception.h"
#include "windows/reportwindows.h"
#include "display.h"
#include "usage.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/base/papersizes.h"
#include "report/engine/previewpages.h"
#include "report/output/printjob.h"
#include "report/output/printers/printers.h"
#include "report/output/printers/recordingprinters.h"
#include "report/ui/print/printdialog.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_print_help[];

namespace {

int usage(QTextStream &err, const QString &problem) { return usageError(err, "print", cmd_print_help, problem); }

// Page numbers and ranges as the print dialog takes them: "1,3,5-12", "5-".
const QRegularExpression kPageRange(QStringLiteral("^\\s*\\d+\\s*(-\\s*\\d*\\s*)?(,\\s*\\d+\\s*(-\\s*\\d*\\s*)?)*$"));

// The index of Value in Names, -1 when it is none of them.
int choice(const QString &Value, const QStringList &Names) { return int(Names.indexOf(Value)); }

} // namespace

int runPrint(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    QString qp3, pdf, queue;
    bool dialog = false;
    TqnvPrintOptions options;
    options.ShowDialog = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        // What a value of the option must be, when it was not.
        QString takes;
        if (a == QLatin1String("--pdf") && hasValue) {
            pdf = args[++i];
        } else if (a == QLatin1String("--printer") && hasValue) {
            queue = args[++i];
        } else if (a == QLatin1String("--pages") && hasValue) {
            options.PageNumbers = args[++i];
            if (!kPageRange.match(options.PageNumbers).hasMatch())
                takes = QStringLiteral("page numbers and ranges separated by commas, such as 1,3,5-12 (5- runs to the last page)");
        } else if (a == QLatin1String("--copies") && hasValue) {
            bool ok = false;
            options.Copies = args[++i].toInt(&ok);
            if (!ok || options.Copies < 1 || options.Copies > 1000)
                takes = QStringLiteral("a number of copies from 1 to 1000");
        } else if (a == QLatin1String("--no-collate")) {
            options.Collate = false;
        } else if (a == QLatin1String("--odd")) {
            options.PrintPages = ppOdd;
        } else if (a == QLatin1String("--even")) {
            options.PrintPages = ppEven;
        } else if (a == QLatin1String("--order-reverse")) {
            options.Reverse = true;
        } else if (a == QLatin1String("--mode") && hasValue) {
            const int mode = choice(args[++i], {"default", "split", "join", "scale"});
            if (mode < 0)
                takes = QStringLiteral("default, split, join or scale");
            options.PrintMode = TqnvPrintMode(std::max(mode, 0));
        } else if (a == QLatin1String("--sheet") && hasValue) {
            bool ok = false;
            options.PrintOnSheet = args[++i].toInt(&ok);
            if (!ok)
                takes = QStringLiteral("a paper number (9 for A4; tarmin-report printers lists them)");
        } else if (a == QLatin1String("--splice") && hasValue) {
            bool ok = false;
            options.SplicingLine = args[++i].toInt(&ok);
            if (!ok || options.SplicingLine < 0)
                takes = QStringLiteral("a whole number of millimetres, 0 or more");
        } else if (a == QLatin1String("--duplex") && hasValue) {
            const int duplex = choice(args[++i], {"default", "vertical", "horizontal", "simplex"});
            if (duplex < 0)
                takes = QStringLiteral("default, vertical, horizontal or simplex");
            options.Duplex = TqnvDuplexMode(std::max(duplex, 0));
        } else if (a == QLatin1String("--dialog")) {
            dialog = true;
        } else if (!a.startsWith(QLatin1String("--")) && qp3.isEmpty()) {
            qp3 = a;
        } else {
            return usage(err, unusableArgument(args, i,
                                               {QStringLiteral("--pdf"), QStringLiteral("--printer"), QStringLiteral("--pages"),
                                                QStringLiteral("--copies"), QStringLiteral("--mode"), QStringLiteral("--sheet"),
                                                QStringLiteral("--splice"), QStringLiteral("--duplex")},
                                               QStringLiteral("the prepared report ") + qp3));
        }
        if (!takes.isEmpty())
            return usage(err, badValue(a, takes, args[i]));
    }
    if (qp3.isEmpty())
        return usage(err, QStringLiteral("the prepared report QP3 is missing"));
    if (pdf.isEmpty() == queue.isEmpty())
        return usage(err, QStringLiteral("name one output: --pdf OUT or --printer QUEUE"));
    if (dialog && !displayAvailableFor("print --dialog", err))
        return 2;
    // The dialog's questions and failures come in the report's windows and boxes.
    if (dialog)
        installReportWindows();

    // The pages' pictures are read back from the file through the picture formats.
    PictureFormatsScope formats;
    TqnvPreviewPages pages;
    try {
        if (!pages.LoadFromFile(qp3)) {
            err << "cannot read " << qp3 << "\n";
            return 1;
        }
    } catch (const Exception &e) {
        err << qp3 << ": " << e.message() << "\n";
        return 1;
    }
    // One PDF printer whose documents go to the output file, or the machine's queues.
    TqnvRecordingPrinterBackend backend;
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
    TqnvPrinterBackend *previous = queue.isEmpty() ? SetPrinterBackend(&backend) : SetPrinterBackend(nullptr);
    FreeGlobalPrinters();
    // Any name the printer list shows is taken, the virtual printer's too: printing on that one
    // then says that no printer is installed.
    if (queue.isEmpty()) {
        options.PrnOutFileName = QFileInfo(pdf).absoluteFilePath();
    } else if (GlobalPrinters().IndexOf(queue) < 0) {
        err << "tarmin-report print: no printer named " << queue << "\n";
        FreeGlobalPrinters();
        SetPrinterBackend(previous);
        return 1;
    }
    if (!queue.isEmpty())
        options.Printer = queue;
    TqnvPrintContext context;
    context.Title = QFileInfo(qp3).completeBaseName();
    context.Progress = [](int) {};
    bool printed = false;
    try {
        if (dialog) {
            options.ShowDialog = true;
            printed = ExecPrintDialog(nullptr, pages, options, context);
        } else {
            printed = PrintPreparedPages(pages, options, context);
        }
    } catch (const Exception &e) {
        err << "error: " << e.message() << "\n";
    }
    FreeGlobalPrinters();
    SetPrinterBackend(previous);
    // What could not be read, in the file or in a picture only printing decodes, is listed
    // after the pages that could be printed, and the status says so.
    for (const QString &e : pages.Errors())
        err << "error: " << e << "\n";
    if (!printed || (queue.isEmpty() && !QFileInfo::exists(pdf))) {
        err << "nothing printed to " << (queue.isEmpty() ? pdf : queue) << "\n";
        return 1;
    }
    return pages.Errors().isEmpty() ? 0 : 1;
}
