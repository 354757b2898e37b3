#include "report/output/printers/printerdevice.h"

#include "report/output/printers/qtprinters.h"
#include "report/output/printers/recordingprinters.h"

#include <QDir>

namespace tarmin::report {
namespace {

TqnvPrinterBackend *g_backend = nullptr;
TqnvPropertiesDialogHook g_propertiesHook = nullptr;

const char kTestPrintersVariable[] = "TARMIN_TEST_PRINTERS";
const char kPdfFolderPrefix[] = "pdf:";

TqnvPrinterBackend &defaultBackend()
{
    static std::unique_ptr<TqnvPrinterBackend> backend = [] () -> std::unique_ptr<TqnvPrinterBackend> {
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
        return std::make_unique<TqnvQtPrinterBackend>();
    }();
    return *backend;
}

} // namespace

TqnvPrinterDevice::~TqnvPrinterDevice() = default;
TqnvPrinterBackend::~TqnvPrinterBackend() = default;

TqnvPrinterBackend &CurrentPrinterBackend() { return g_backend ? *g_backend : defaultBackend(); }

TqnvPrinterBackend *SetPrinterBackend(TqnvPrinterBackend *Backend)
{
    TqnvPrinterBackend *previous = g_backend;
    g_backend = Backend;
    return previous;
}

void SetPropertiesDialogHook(TqnvPropertiesDialogHook Hook) { g_propertiesHook = Hook; }
TqnvPropertiesDialogHook PropertiesDialogHook() { return g_propertiesHook; }

} // namespace tarmin::report
