#pragma once
// Printers that exist only in the program: each records what the printer objects send it
// (settings records, document calls, raw bytes) and, when given a folder, writes every
// document into it as a PDF file. Tests describe the printers they need; the real program
// uses one through TARMIN_TEST_PRINTERS=pdf:FOLDER.
#include "report/output/printers/printerdevice.h"

#include <QMap>
#include <memory>

namespace tarmin::report {

struct TqnvFakePrinter {
    QString Name;
    QList<TqnvDevicePaper> Papers;
    QList<TqnvDeviceBin> Bins;
    TqnvDeviceMode Defaults;
    int DpiX = 600;
    int DpiY = 600;
    // Unprintable edges in device pixels (portrait).
    int OffsetX = 0;
    int OffsetY = 0;
    int RightEdge = 0;
    int BottomEdge = 0;
    bool Opens = true;
    // Where the printer stands, as its printing system would say.
    QString Location;
    // Takes the copy count as the spooler does; PDF output ignores it.
    bool MultipleCopies = true;
    // The properties dialog: its answer, and the record it leaves when it answers above 0.
    int DialogResult = 0;
    TqnvDeviceMode DialogMode;
};

// Everything one printer was sent, in order.
struct TqnvPrinterLog {
    QStringList Calls;
    QList<TqnvDeviceMode> Modes;
    QStringList Titles;
    QStringList Files;
    QByteArray Raw;
};

class TqnvRecordingPrinterBackend : public TqnvPrinterBackend {
public:
    // OutputFolder empty: documents are drawn nowhere unless a file name is given.
    explicit TqnvRecordingPrinterBackend(const QString &OutputFolder = QString());

    void Add(const TqnvFakePrinter &Printer);
    void SetDefault(const QString &Name) { default_ = Name; }
    // The log of a printer (made on first use, kept after its device is gone).
    TqnvPrinterLog &Log(const QString &Name);

    QStringList PrinterNames() const override;
    QString DefaultPrinterName() const override { return default_; }
    std::unique_ptr<TqnvPrinterDevice> CreateDevice(const QString &Name) override;

    // A printer with every paper of the paper table and no unprintable edge, as a PDF is.
    static TqnvFakePrinter PdfPrinter(const QString &Name);

private:
    QString folder_;
    QString default_;
    QList<TqnvFakePrinter> printers_;
    QMap<QString, std::shared_ptr<TqnvPrinterLog>> logs_;
    std::shared_ptr<int> documents_ = std::make_shared<int>(0);
};

} // namespace tarmin::report
