/*
 * Chooses the print backend at the moment one is needed: installing only stores a function
 * pointer, and the environment variable is read when that function runs.
 */
#include "report/output/printers/machineprinters.h"

#include "report/output/printers/cupsprinters.h"
#include "report/output/printers/recordingprinters.h"

#include <QDir>

#include <cstring>

namespace tarmin::report {
namespace {

const char kTestPrintersVariable[] = "TARMIN_TEST_PRINTERS";
const char kPdfFolderPrefix[] = "pdf:";

std::unique_ptr<TqnvPrinterBackend> machinePrinters()
{
    const QString setting = qEnvironmentVariable(kTestPrintersVariable);
    if (setting.startsWith(QLatin1String(kPdfFolderPrefix))) {
        // The folder is all that follows the prefix, so "pdf:out/jobs" gives "out/jobs"; missing
        // parent folders are made as well.
        const QString folder = setting.mid(int(std::strlen(kPdfFolderPrefix)));
        QDir().mkpath(folder);
        auto recording = std::make_unique<TqnvRecordingPrinterBackend>(folder);
        const QString name = QStringLiteral("PDF");
        recording->Add(TqnvRecordingPrinterBackend::PdfPrinter(name));
        recording->SetDefault(name);
        return recording;
    }
    return std::make_unique<TqnvCupsPrinterBackend>();
}

} // namespace

void InstallMachinePrinters() { SetMachinePrintersMaker(&machinePrinters); }

} // namespace tarmin::report
