#include "report/output/printers/printerdevice.h"

#include "report/output/printers/cupsprinters.h"
#include "report/output/printers/recordingprinters.h"

#include <QDir>
#include <utility>

namespace tarmin::report {
namespace {

const char kTestPrintersVariable[] = "TARMIN_TEST_PRINTERS";
const char kPdfFolderPrefix[] = "pdf:";

std::unique_ptr<TqnvPrinterBackend> machineBackend()
{
    const QString setting = qEnvironmentVariable(kTestPrintersVariable);
    if (setting.startsWith(QLatin1String(kPdfFolderPrefix))) {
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

// The environment's printer settings: the machine's backend is made when first asked for.
struct PrinterSettings {
    std::unique_ptr<TqnvPrinterBackend> machine;
    TqnvPrinterBackend *chosen = nullptr;
    TqnvPropertiesDialogHook propertiesHook = nullptr;
};

} // namespace

TqnvPrinterDevice::~TqnvPrinterDevice() = default;
TqnvPrinterBackend::~TqnvPrinterBackend() = default;

TqnvPrinterBackend &ReportEnvironment::printerBackend()
{
    PrinterSettings &settings = get<PrinterSettings>();
    if (settings.chosen)
        return *settings.chosen;
    if (!settings.machine)
        settings.machine = machineBackend();
    return *settings.machine;
}

TqnvPrinterBackend *ReportEnvironment::setPrinterBackend(TqnvPrinterBackend *Backend)
{
    return std::exchange(get<PrinterSettings>().chosen, Backend);
}

void SetPropertiesDialogHook(TqnvPropertiesDialogHook Hook)
{
    ReportEnvironment::current().get<PrinterSettings>().propertiesHook = Hook;
}

TqnvPropertiesDialogHook PropertiesDialogHook() { return ReportEnvironment::current().get<PrinterSettings>().propertiesHook; }

} // namespace tarmin::report
