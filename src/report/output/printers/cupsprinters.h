#pragma once
// The machine's print queues through CUPS: the queues, their papers, trays and duplex as the
// server describes them, and documents drawn into PDF that reach the queue as jobs carrying
// the paper, tray, sides and copies of their pages. Raw bytes go to the queue as they are.
#include "report/output/printers/printerdevice.h"

namespace tarmin::report {

// The spooler's number of a tray the server names by keyword ("top", "tray-2"); 0 when the
// spooler has none for it.
int SpoolerBinOfSource(const QByteArray &Keyword);
// A tray's keyword as a user reads it, when the server has no text for it ("tray-2": "Tray 2").
QString ReadableSource(const QByteArray &Keyword);

class TqnvCupsPrinterBackend : public TqnvPrinterBackend {
public:
    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override;
    std::unique_ptr<TqnvPrinterDevice> CreateDevice(const QString &Name) override;
};

} // namespace tarmin::report
