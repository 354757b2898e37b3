#pragma once
// The report engine's printers: a process-wide list of the installed queues with a selected
// one, and per printer its paper and bin lists, the current paper in millimetres with its
// unprintable margins, the resolution, a canvas and page-by-page documents. With no queue the
// list holds one virtual printer, so that page layout, preview and the print dialog keep
// working.
#include "report/base/environment.h"
#include "report/canvas/paintercanvas.h"
#include "report/model/options.h"
#include "report/output/printers/printerdevice.h"

#include <QList>
#include <QPicture>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tarmin::report {

// The report pages' orientation values, which the printers take as they are.
using TPrinterOrientation = TqnvPrinterOrientation;

// A name with the spooler's number for it (paper id or bin number).
struct TqnvNumberedName {
    QString Name;
    int Number = 0;
};
using TqnvNumberedList = QList<TqnvNumberedName>;

class TqnvCustomPrinter;

// The canvas a printer draws and measures with: device pixels at the printer's resolution.
// Outside a document it draws nowhere, as an information context does.
class TqnvPrinterCanvas : public PainterCanvas {
public:
    explicit TqnvPrinterCanvas(TqnvCustomPrinter *Printer);
    TqnvCustomPrinter *Printer() const { return FPrinter; }
    int ppiX() const override;
    int ppiY() const override;
    // Draws on the document's painter, or on nothing when it is null.
    void Attach(QPainter *Painter);
    // Fonts are given in pixels at some resolution; the printer's vertical resolution keeps
    // their point size.
    void SetFontAt(const CanvasFont &Font, int PixelsPerInch);
    int FontPixelsPerInch() const { return FFontPPI; }
    // Brings the current font to the printer's vertical resolution, point size kept.
    void UpdateFont();

private:
    TqnvCustomPrinter *FPrinter;
    QPicture FNowhere;
    std::unique_ptr<QPainter> FNowherePainter;
    int FFontPPI = 96;
};

class TqnvCustomPrinter {
public:
    // Slot 0: name and port; the bin list starts with ("prDefault", 7), the paper list with
    // ("prCustom", 256).
    TqnvCustomPrinter(const QString &AName, const QString &APort);
    virtual ~TqnvCustomPrinter();
    TqnvCustomPrinter(const TqnvCustomPrinter &) = delete;
    TqnvCustomPrinter &operator=(const TqnvCustomPrinter &) = delete;

    virtual void Init() = 0;
    virtual void Abort() = 0;
    virtual void BeginDoc() = 0;
    virtual void BeginPage() = 0;
    // Raw output answers false when the queue refuses it.
    virtual bool BeginRAWDoc() = 0;
    virtual void EndDoc() = 0;
    virtual void EndPage() = 0;
    virtual bool EndRAWDoc() = 0;
    virtual bool WriteRAWDoc(const QByteArray &Buffer) = 0;
    virtual void SetViewParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation) = 0;
    virtual void SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation,
                                int ABin, TqnvDuplexMode ADuplex, int ACopies) = 0;
    virtual void PropertiesDlg() = 0;
    // False when copies sent with SetPrintParams come out once (PDF output).
    virtual bool SupportsCopies() const { return true; }

    int PaperIndex(int APaper) const;
    int BinIndex(int ABin) const;
    int PaperNameToNumber(const QString &AName) const;
    int BinNameToNumber(const QString &AName) const;
    bool IsDuplexActive() const { return FDefDuplex == 2 || FDefDuplex == 3; }

    int Bin() const { return FBin; }
    int Duplex() const { return FDuplex; }
    // Copies chosen in the properties dialog, -1 when none (until the document ends).
    int DialogCopies() const { return FCopies; }
    const TqnvNumberedList &Bins() const { return FBins; }
    TqnvPrinterCanvas *Canvas() const { return FCanvas.get(); }
    TPrinterOrientation DefOrientation() const { return FDefOrientation; }
    int DefPaper() const { return FDefPaper; }
    double DefPaperHeight() const { return FDefPaperHeight; }
    double DefPaperWidth() const { return FDefPaperWidth; }
    int DefDuplex() const { return FDefDuplex; }
    int DefBin() const { return FDefBin; }
    QPoint DPI() const { return FDPI; }
    const QString &FileName() const { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    bool Initialized() const { return FInitialized; }
    const QString &Name() const { return FName; }
    int Paper() const { return FPaper; }
    const TqnvNumberedList &Papers() const { return FPapers; }
    double PaperHeight() const { return FPaperHeight; }
    double PaperWidth() const { return FPaperWidth; }
    double LeftMargin() const { return FLeftMargin; }
    double TopMargin() const { return FTopMargin; }
    double RightMargin() const { return FRightMargin; }
    double BottomMargin() const { return FBottomMargin; }
    TPrinterOrientation Orientation() const { return FOrientation; }
    const QString &Port() const { return FPort; }
    // Where the printer is, as the print dialog shows it: its port, or, for a queue listed
    // by name only, the place its printing system gives for it.
    virtual QString Where() const { return FPort; }
    bool Printing() const { return FPrinting; }
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }
    // Why the last document did not reach the printer, empty when it did (or nothing says).
    const QString &DocError() const { return FDocError; }

protected:
    int FBin = -1;
    int FDuplex = -1;
    int FCopies = -1;
    TqnvNumberedList FBins;
    std::unique_ptr<TqnvPrinterCanvas> FCanvas;
    TPrinterOrientation FDefOrientation = poPortrait;
    int FDefPaper = 0;
    double FDefPaperHeight = 0;
    double FDefPaperWidth = 0;
    int FDefDuplex = 0;
    int FDefBin = 0;
    QPoint FDPI;
    QString FFileName;
    bool FInitialized = false;
    QString FName;
    int FPaper = 0;
    TqnvNumberedList FPapers;
    double FPaperHeight = 0;
    double FPaperWidth = 0;
    double FLeftMargin = 0;
    double FTopMargin = 0;
    double FRightMargin = 0;
    double FBottomMargin = 0;
    TPrinterOrientation FOrientation = poPortrait;
    QString FPort;
    bool FPrinting = false;
    QString FTitle;
    QString FDocError;
};

// A queue of the machine's printing system, through a device of the printer backend.
class TqnvPrinter : public TqnvCustomPrinter {
public:
    TqnvPrinter(const QString &AName, const QString &APort, std::unique_ptr<TqnvPrinterDevice> Device);
    ~TqnvPrinter() override;

    void Init() override;
    void Abort() override;
    void BeginDoc() override;
    void BeginPage() override;
    bool BeginRAWDoc() override;
    void EndDoc() override;
    void EndPage() override;
    bool EndRAWDoc() override;
    bool WriteRAWDoc(const QByteArray &Buffer) override;
    void SetViewParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation) override;
    void SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation,
                        int ABin, TqnvDuplexMode ADuplex, int ACopies) override;
    void PropertiesDlg() override;

    // The settings record as last sent.
    const TqnvDeviceMode &DeviceMode() const { return FMode; }
    bool SupportsCopies() const override { return FDevice && FDevice->SupportsCopies(); }
    TqnvPrinterDevice *Device() const { return FDevice.get(); }
    QString Where() const override { return Port().isEmpty() && FDevice ? FDevice->Location() : Port(); }

private:
    bool CreateDevice();
    bool UpdateDeviceCaps();
    void ReleaseDevice();

    std::unique_ptr<TqnvPrinterDevice> FDevice;
    TqnvDeviceMode FMode;
    bool FOpened = false;
    bool FHasContext = false;
};

// The printer listed when the machine has no queue: 600 dpi, the paper table, 5 mm margins;
// documents go nowhere.
class TqnvVirtualPrinter : public TqnvCustomPrinter {
public:
    using TqnvCustomPrinter::TqnvCustomPrinter;

    void Init() override;
    void Abort() override {}
    void BeginDoc() override {}
    void BeginPage() override {}
    bool BeginRAWDoc() override { return false; }
    void EndDoc() override {}
    void EndPage() override {}
    bool EndRAWDoc() override { return false; }
    bool WriteRAWDoc(const QByteArray &) override { return false; }
    void SetViewParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation) override;
    void SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation,
                        int ABin, TqnvDuplexMode ADuplex, int ACopies) override;
    void PropertiesDlg() override {}
};

class TqnvPrinters {
public:
    // Fills the list from the backend and selects the default printer (or the first).
    explicit TqnvPrinters(TqnvPrinterBackend &Backend);
    ~TqnvPrinters();
    TqnvPrinters(const TqnvPrinters &) = delete;
    TqnvPrinters &operator=(const TqnvPrinters &) = delete;

    void Clear();
    // Re-reads the installed printers; the old printer objects are freed.
    void FillPrinters();
    TqnvCustomPrinter *GetItem(int Index) const;
    int IndexOf(const QString &AName) const;
    int Count() const { return int(FPrinterList.size()); }

    int PrinterIndex() const { return FPrinterIndex; }
    // -1 selects the default printer by name; the selected printer is initialised.
    void WritePrinterIndex(int Value);
    TqnvCustomPrinter *ReadPrinter() const { return GetItem(FPrinterIndex); }
    bool HasPhysicalPrinters() const { return FHasPhysicalPrinters; }
    const QStringList &Printers() const { return FPrinters; }
    // The default printer's name, trimmed of blanks and control characters.
    QString DefaultPrinterName() const;

private:
    TqnvPrinterBackend &FBackend;
    bool FHasPhysicalPrinters = false;
    QStringList FPrinters;
    int FPrinterIndex = -1;
    std::vector<std::unique_ptr<TqnvCustomPrinter>> FPrinterList;
};

// The current environment's list, made on first use on the GUI thread from its backend.
inline TqnvPrinters &GlobalPrinters() { return ReportEnvironment::current().printers(); }
// Frees the list (tests that change the backend; the environment frees it at its end).
inline void FreeGlobalPrinters() { ReportEnvironment::current().freePrinters(); }

} // namespace tarmin::report
