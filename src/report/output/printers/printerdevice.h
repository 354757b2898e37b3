#pragma once
// What the printers ask of the machine's printing system: the list of queues and, per queue, a
// device with a settings record, a drawing context and documents. The printer objects decide
// what each operation sends; a device only carries it out, so tests can record every record
// sent through the recording backend.
#include "report/base/environment.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;

namespace tarmin::report {

// The settings record sent to a device. Fields says which values the device is to take;
// the numbers are the spooler's (paper and bin numbers, 1 portrait / 2 landscape, duplex 1
// simplex / 2 vertical / 3 horizontal, lengths in tenths of a millimetre).
enum TqnvDeviceField : unsigned {
    dfOrientation = 0x1,
    dfPaperSize = 0x2,
    dfPaperLength = 0x4,
    dfPaperWidth = 0x8,
    dfCopies = 0x100,
    dfDefaultSource = 0x200,
    dfDuplex = 0x1000,
    dfCollate = 0x8000,
};

inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;
inline constexpr int DMBIN_AUTO = 7;

// What a print to file writes: PDF, or PostScript for the printers that read it.
enum TqnvFileFormat : int { ffPdf = 0, ffPostScript = 1 };

struct TqnvDeviceMode {
    unsigned Fields = 0;
    int Orientation = DMORIENT_PORTRAIT;
    int PaperSize = 9;
    int PaperLength = 0;
    int PaperWidth = 0;
    int Copies = 1;
    int DefaultSource = DMBIN_AUTO;
    int Collate = 0;
    int Duplex = 1;
    int FileFormat = ffPdf;
    bool operator==(const TqnvDeviceMode &) const = default;
};

// The device's figures for the current settings, in device pixels.
struct TqnvDeviceCaps {
    int DpiX = 0;
    int DpiY = 0;
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    int HorzRes = 0; // printable width
    int VertRes = 0; // printable height
};

struct TqnvDevicePaper {
    int Id = 0;
    QString Name;
    QSizeF Millimetres; // portrait
};

struct TqnvDeviceBin {
    int Number = 0;
    QString Name;
};

class TqnvPrinterDevice {
public:
    virtual ~TqnvPrinterDevice();
    // Opens the queue and reads its current settings; false when the queue cannot be used.
    virtual bool Open(TqnvDeviceMode &Current) = 0;
    // In the driver's order.
    virtual QList<TqnvDevicePaper> Papers() const = 0;
    virtual QList<TqnvDeviceBin> Bins() const = 0;
    // (Re)makes the drawing context with the record: a full one while a document is open, an
    // information context (measuring only) otherwise. False when the device refuses.
    virtual bool MakeContext(bool Full, const TqnvDeviceMode &Mode) = 0;
    virtual void DeleteContext() = 0;
    // Hands the record to the existing context; pages begun later take it.
    virtual bool ResetContext(const TqnvDeviceMode &Mode) = 0;
    virtual TqnvDeviceCaps Caps() const = 0;
    // The painter of the open document, null outside one.
    virtual QPainter *Painter() = 0;
    // Starts a document: a value above 0 on success. FileName, when not empty, receives the
    // output instead of the queue.
    virtual int StartDoc(const QString &Title, const QString &FileName) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    virtual bool AbortDoc() = 0;
    // Bytes for the queue as they are (data type raw).
    virtual bool StartRawDoc(const QString &Title) = 0;
    virtual bool WriteRaw(const QByteArray &Bytes) = 0;
    virtual bool EndRawDoc() = 0;
    // The driver's settings dialog over the record; a value above 0 when the user accepted.
    virtual int PropertiesDialog(TqnvDeviceMode &Mode) = 0;
    // Why the last document failed (it could not start, or the queue refused it at its end).
    virtual QString ErrorText() const { return {}; }
    // False when the device prints each page once whatever copy count it is sent (PDF output
    // does): the print job then repeats the pages itself.
    virtual bool SupportsCopies() const { return true; }
    // Where the printer stands, as its printing system describes it; empty when it says nothing.
    virtual QString Location() const { return {}; }
};

class TqnvPrinterBackend {
public:
    virtual ~TqnvPrinterBackend();
    // Queue names in the system's order.
    virtual QStringList PrinterNames() const = 0;
    // The user's default queue, empty when none.
    virtual QString DefaultPrinterName() const = 0;
    virtual std::unique_ptr<TqnvPrinterDevice> CreateDevice(const QString &Name) = 0;
};

// Makes the machine's backend. Its queues and the recording printers need the toolkit's print
// support and the printing system's library, which this library does not link, so that a
// program that only lays out pages and writes PDF files starts without them: the printer
// devices' library installs the maker (machineprinters.h). Without one the machine has no
// queue and the list holds the virtual printer.
using TqnvMachinePrintersMaker = std::unique_ptr<TqnvPrinterBackend> (*)();
void SetMachinePrintersMaker(TqnvMachinePrintersMaker Maker);

// The backend the current environment's printer list reads: the machine's (made when first
// asked for), or the one set.
inline TqnvPrinterBackend &CurrentPrinterBackend() { return ReportEnvironment::current().printerBackend(); }
// Not owned; null restores the default. Returns the previous one.
inline TqnvPrinterBackend *SetPrinterBackend(TqnvPrinterBackend *Backend)
{
    return ReportEnvironment::current().setPrinterBackend(Backend);
}

// What the printer's properties dialog offers: the queue's papers and trays, and whether it
// prints on two sides and makes copies itself.
struct TqnvPropertiesRequest {
    QString PrinterName;
    QList<TqnvDevicePaper> Papers;
    QList<TqnvDeviceBin> Bins;
    bool CanDuplex = false;
    bool MultipleCopies = false;
    // The formats a print to file can write, PDF first.
    QList<TqnvFileFormat> FileFormats{ffPdf};
};

// The properties dialog needs widgets, which this library does not link: the forms library
// installs it. It edits the record (paper, orientation, tray, duplex, copies) and answers
// above 0 when the user accepted; without one, it answers 0 (nothing chosen).
using TqnvPropertiesDialogHook = int (*)(const TqnvPropertiesRequest &Request, TqnvDeviceMode &Mode);
void SetPropertiesDialogHook(TqnvPropertiesDialogHook Hook);
TqnvPropertiesDialogHook PropertiesDialogHook();

} // namespace tarmin::report
