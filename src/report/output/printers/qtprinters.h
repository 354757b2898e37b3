#pragma once
// The machine's print queues through the toolkit's printer (CUPS on this platform); raw
// bytes go to CUPS directly.
#include "report/output/printers/printerdevice.h"

#include <QPrinter>

namespace tarmin::report {

// The toolkit's duplex modes and paper sources as the spooler numbers them.
int SpoolerDuplex(QPrinter::DuplexMode Mode);
int SpoolerBin(QPrinter::PaperSource Source);

class TqnvQtPrinterBackend : public TqnvPrinterBackend {
public:
    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override;
    std::unique_ptr<TqnvPrinterDevice> CreateDevice(const QString &Name) override;
};

} // namespace tarmin::report
