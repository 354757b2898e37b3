/*
 * Decides which print backend an environment works with. The maker is one pointer for the whole
 * process, while the backend made from it, the chosen backend and the dialog hook sit in a
 * settings record of each environment. A chosen backend goes before the machine's own.
 */
#include "report/output/printers/printerdevice.h"

#include <utility>

namespace tarmin::report {
namespace {

// A machine without a printing system: no queue.
class NoPrinterBackend : public TqnvPrinterBackend {
public:
    QStringList PrinterNames() const override { return {}; }
    QString DefaultPrinterName() const override { return {}; }
    std::unique_ptr<TqnvPrinterDevice> CreateDevice(const QString &) override { return nullptr; }
};

TqnvMachinePrintersMaker gMachinePrintersMaker = nullptr;

std::unique_ptr<TqnvPrinterBackend> machineBackend()
{
    if (gMachinePrintersMaker)
        return gMachinePrintersMaker();
    return std::make_unique<NoPrinterBackend>();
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
    // Made once and kept, so a maker set after this point does not change the backend of this
    // environment.
    if (!settings.machine)
        settings.machine = machineBackend();
    return *settings.machine;
}

TqnvPrinterBackend *ReportEnvironment::setPrinterBackend(TqnvPrinterBackend *Backend)
{
    // Only the pointer changes hands. A printer list already built keeps its printers until
    // freePrinters drops it.
    return std::exchange(get<PrinterSettings>().chosen, Backend);
}

void SetMachinePrintersMaker(TqnvMachinePrintersMaker Maker) { gMachinePrintersMaker = Maker; }

void SetPropertiesDialogHook(TqnvPropertiesDialogHook Hook)
{
    ReportEnvironment::current().get<PrinterSettings>().propertiesHook = Hook;
}

TqnvPropertiesDialogHook PropertiesDialogHook() { return ReportEnvironment::current().get<PrinterSettings>().propertiesHook; }

} // namespace tarmin::report
