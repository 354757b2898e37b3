/*
 * Turns choices of paper, tray, duplex and copies into settings records for a device, and reads
 * page sizes and margins back in millimetres. The list builds one printer per queue, or a single
 * virtual one when there is no queue, and initializes the printer it selects. A device printer
 * keeps its settings in FMode: the parameter calls edit it, and the context is made from it or
 * reset with it. A document runs from BeginDoc through pairs of BeginPage and EndPage to EndDoc,
 * and the canvas is attached again wherever the context or the page changes.
 */
#include "report/output/printers/printers.h"

#include "common/rounding.h"
#include "common/stringlist.h"
#include "report/base/guithread.h"
#include "report/base/resources.h"
#include "report/base/papersizes.h"

#include <algorithm>

namespace tarmin::report {
namespace {

// The message has no key of its own in the string packs.
const char kPrinterNotValid[] = "Printer selected is not valid";
const char kDefaultTitle[] = "Quillon Document";
constexpr double kVirtualMargin = 5;
constexpr int kVirtualDpi = 600;

QString resourceText(const char *key) { return GlobalResources().Get(QLatin1String(key)); }

int numberIndex(const TqnvNumberedList &list, int number)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Number == number)
            return i;
    return -1;
}

// An unknown name gives the first entry's number. The base constructor puts the automatic tray and
// the custom paper first, so those are the fallbacks; -1 needs an empty list.
int nameToNumber(const TqnvNumberedList &list, const QString &name)
{
    for (const TqnvNumberedName &entry : list)
        if (StringList::compareStrings(entry.Name, name) == 0)
            return entry.Number;
    return list.isEmpty() ? -1 : list.first().Number;
}

// Device units to whole millimetres.
double unitsToMm(int units, int dpi) { return roundHalfEven(units / double(dpi) * 25.4); }

int orientationNumber(TPrinterOrientation o) { return o == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT; }

// The duplex number of a report's duplex mode; dmNone keeps the device's own.
int duplexNumber(TqnvDuplexMode mode, int deviceDefault)
{
    if (mode == dmNone)
        return deviceDefault;
    // Mode 1 becomes 2 (vertical) and mode 2 becomes 3 (horizontal). Mode 3 would become 4, which
    // the record does not know, and is sent as 1, simplex.
    const int n = int(mode) + 1;
    return n == 4 ? 1 : n;
}

} // namespace

// ---- canvas ----

TqnvPrinterCanvas::TqnvPrinterCanvas(TqnvCustomPrinter *Printer) : PainterCanvas(DeviceKind::Printer), FPrinter(Printer)
{
    Attach(nullptr);
}

// While the printer has no positive resolution, 96 is answered, so that callers do not divide by
// zero.
int TqnvPrinterCanvas::ppiX() const { return FPrinter->DPI().x() > 0 ? FPrinter->DPI().x() : 96; }
int TqnvPrinterCanvas::ppiY() const { return FPrinter->DPI().y() > 0 ? FPrinter->DPI().y() : 96; }

void TqnvPrinterCanvas::Attach(QPainter *Painter)
{
    if (Painter) {
        if (FNowherePainter)
            FNowherePainter->end();
        FNowherePainter.reset();
        attach(Painter);
        return;
    }
    // A fresh picture each time, so that drawing outside documents keeps no memory for long.
    FNowherePainter.reset();
    // The old painter has to be gone before its picture is replaced, because a QPainter must not
    // outlive the device it paints on.
    FNowhere = QPicture();
    FNowherePainter = std::make_unique<QPainter>(&FNowhere);
    attach(FNowherePainter.get());
}

void TqnvPrinterCanvas::SetFontAt(const CanvasFont &Font, int PixelsPerInch)
{
    setFont(Font);
    // Records the resolution the font's height was measured at; UpdateFont converts from it.
    FFontPPI = PixelsPerInch > 0 ? PixelsPerInch : 96;
    UpdateFont();
}

// Rescales the font to the printer's vertical resolution by way of whole points: a height of 16 at
// 96 per inch is 12 points, which is 100 at 600. The new resolution is then remembered, so a
// second call changes nothing. Without a resolution the font waits unchanged for a later call.
void TqnvPrinterCanvas::UpdateFont()
{
    const int dpi = FPrinter->DPI().y();
    if (dpi <= 0 || dpi == FFontPPI)
        return;
    CanvasFont f = font();
    const int points = mulDiv(f.height, 72, FFontPPI);
    f.height = mulDiv(points, dpi, 72);
    setFont(f);
    FFontPPI = dpi;
}

// ---- base printer ----

TqnvCustomPrinter::TqnvCustomPrinter(const QString &AName, const QString &APort) : FName(AName), FPort(APort)
{
    // These two entries must stay first, since nameToNumber falls back to the first one. Init
    // leaves out the device's own entries with the same numbers, so neither is listed twice.
    FBins.append({resourceText("prDefault"), DMBIN_AUTO});
    FPapers.append({resourceText("prCustom"), kPaperCustom});
    FCanvas = std::make_unique<TqnvPrinterCanvas>(this);
}

TqnvCustomPrinter::~TqnvCustomPrinter() = default;

int TqnvCustomPrinter::PaperIndex(int APaper) const { return numberIndex(FPapers, APaper); }
int TqnvCustomPrinter::BinIndex(int ABin) const { return numberIndex(FBins, ABin); }
int TqnvCustomPrinter::PaperNameToNumber(const QString &AName) const { return nameToNumber(FPapers, AName); }
int TqnvCustomPrinter::BinNameToNumber(const QString &AName) const { return nameToNumber(FBins, AName); }

// ---- spooler printer ----

TqnvPrinter::TqnvPrinter(const QString &AName, const QString &APort, std::unique_ptr<TqnvPrinterDevice> Device)
    : TqnvCustomPrinter(AName, APort), FDevice(std::move(Device))
{
}

TqnvPrinter::~TqnvPrinter() { ReleaseDevice(); }

// Gives up the context but keeps the device object, so a later Init can open the queue again. The
// canvas moves to its own picture first, as the device's painter may go with the context.
void TqnvPrinter::ReleaseDevice()
{
    FCanvas->Attach(nullptr);
    if (FDevice && FHasContext)
        FDevice->DeleteContext();
    FHasContext = false;
    FOpened = false;
}

// Remakes the context from FMode, a full one only while FPrinting is set, so callers must settle
// both beforehand. After a refusal FHasContext is false, and the next UpdateDeviceCaps tries once
// more.
bool TqnvPrinter::CreateDevice()
{
    if (!FDevice)
        return false;
    FCanvas->Attach(nullptr);
    if (FHasContext)
        FDevice->DeleteContext();
    FHasContext = FDevice->MakeContext(FPrinting, FMode);
    if (FPrinting)
        FCanvas->Attach(FDevice->Painter());
    FCanvas->UpdateFont();
    return FHasContext;
}

bool TqnvPrinter::UpdateDeviceCaps()
{
    if (!FHasContext)
        CreateDevice();
    const TqnvDeviceCaps caps = FHasContext ? FDevice->Caps() : TqnvDeviceCaps();
    // A missing context gives zeroed figures, so this one test covers it together with a device
    // that reports no resolution. The sizes and margins read earlier stay as they were.
    if (caps.DpiX == 0 || caps.DpiY == 0) {
        ErrorMessageBox(QLatin1String(kPrinterNotValid));
        return false;
    }
    FDPI = QPoint(caps.DpiX, caps.DpiY);
    // Each length is rounded by itself: at 600 dpi a width of 4960 units is 209.97 mm and is kept
    // as 210.
    FPaperHeight = unitsToMm(caps.PhysicalHeight, caps.DpiY);
    FPaperWidth = unitsToMm(caps.PhysicalWidth, caps.DpiX);
    FLeftMargin = unitsToMm(caps.OffsetX, caps.DpiX);
    FTopMargin = unitsToMm(caps.OffsetY, caps.DpiY);
    // The far margins are what the rounded figures leave over. With a width of 210, 4760 printable
    // units (202 mm) and an offset of 100 units (4 mm), the right margin is 210 - 202 - 4 = 4.
    FRightMargin = FPaperWidth - unitsToMm(caps.HorzRes, caps.DpiX) - FLeftMargin;
    FBottomMargin = FPaperHeight - unitsToMm(caps.VertRes, caps.DpiY) - FTopMargin;
    FCanvas->UpdateFont();
    return true;
}

void TqnvPrinter::Init()
{
    // A queue that failed to open leaves FInitialized false, so selecting the printer again makes
    // another attempt.
    if (FInitialized || !FDevice)
        return;
    FMode = TqnvDeviceMode();
    FOpened = FDevice->Open(FMode);
    if (!FOpened)
        return;
    if (!CreateDevice() || !UpdateDeviceCaps()) {
        ReleaseDevice();
        return;
    }
    // The defaults are taken before any parameter call edits FMode. SetPrintParams falls back to
    // the tray and duplex kept here, and EndDoc restores them.
    FDefPaper = FMode.PaperSize;
    FDefBin = FMode.DefaultSource;
    FDefDuplex = FMode.Duplex;
    FPaper = FDefPaper;
    FDefPaperWidth = FPaperWidth;
    FDefPaperHeight = FPaperHeight;
    FDefOrientation = FMode.Orientation == DMORIENT_PORTRAIT ? poPortrait : poLandscape;
    FOrientation = FDefOrientation;
    for (const TqnvDevicePaper &p : FDevice->Papers())
        if (p.Id != kPaperCustom)
            FPapers.append({p.Name, p.Id});
    for (const TqnvDeviceBin &b : FDevice->Bins())
        if (b.Number != DMBIN_AUTO)
            FBins.append({b.Name, b.Number});
    // -1 means that the user has chosen nothing; SetPrintParams tests for it.
    FBin = -1;
    FDuplex = -1;
    FInitialized = true;
}

void TqnvPrinter::SetViewParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation)
{
    // -1 only comes from the substitute search below: it sends a custom paper without a size.
    if (APaperSize != kPaperCustom && APaperSize != -1 && PaperIndex(APaperSize) == -1)
        APaperSize = kPaperCustom;
    if (APaperSize != kPaperCustom) {
        // Assigned rather than added to, so that tray, duplex, copies or custom lengths flagged by
        // an earlier SetPrintParams are not sent while only a view is being measured.
        FMode.Fields = dfOrientation | dfPaperSize;
        FMode.PaperSize = APaperSize == -1 ? kPaperCustom : APaperSize;
        FMode.Orientation = orientationNumber(AOrientation);
        if (CreateDevice() && UpdateDeviceCaps()) {
            // Taken over only when the device accepted the record and gave usable figures;
            // otherwise the previous paper and orientation stand.
            FPaper = APaperSize;
            FOrientation = AOrientation;
        }
        return;
    }
    // A custom size takes the margins and resolution of a substitute paper the device knows.
    int substitute = -1;
    if (PaperIndex(kPaperA4) != -1)
        substitute = kPaperA4;
    else
        for (const TqnvNumberedName &p : FPapers)
            if (p.Number != kPaperCustom) {
                substitute = p.Number;
                break;
            }
    // The substitute is never the custom paper, so this call takes the branch above and does not
    // recurse further. It leaves the substitute's size and number behind, which the lines below
    // overwrite; its margins and resolution remain. The custom width and height are used as
    // passed, without a swap for landscape.
    SetViewParams(substitute, 0, 0, AOrientation);
    FPaperHeight = APaperHeight;
    FPaperWidth = APaperWidth;
    FPaper = kPaperCustom;
    FOrientation = AOrientation;
}

void TqnvPrinter::SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation,
                                 int ABin, TqnvDuplexMode ADuplex, int ACopies)
{
    FMode.Fields |= dfOrientation | dfPaperSize | dfCopies | dfDefaultSource | dfCollate;
    if (APaperSize != kPaperCustom && PaperIndex(APaperSize) == -1)
        APaperSize = kPaperCustom;
    if (APaperSize == kPaperCustom) {
        FMode.Fields |= dfPaperLength | dfPaperWidth;
        // The record wants the lengths of the upright sheet in tenths of a millimetre, while the
        // caller passes the sheet as turned. A landscape page 300 wide and 200 high is sent as
        // length 3000 and width 2000.
        const bool landscape = AOrientation == poLandscape;
        FMode.PaperLength = roundToInt((landscape ? APaperWidth : APaperHeight) * 10);
        FMode.PaperWidth = roundToInt((landscape ? APaperHeight : APaperWidth) * 10);
    } else {
        // FMode lives on between pages, so the lengths of an earlier custom page must be cleared
        // or they would go along with this paper.
        FMode.Fields &= ~unsigned(dfPaperLength | dfPaperWidth);
        FMode.PaperLength = 0;
        FMode.PaperWidth = 0;
    }
    FMode.PaperSize = APaperSize;
    FMode.Orientation = orientationNumber(AOrientation);
    FMode.Copies = ACopies;
    // Copies are collated by the print loop, page by page.
    FMode.Collate = 0;
    // A tray named by the page goes first, then the one the user picked in the dialog, then the
    // queue's default.
    FMode.DefaultSource = ABin != DMBIN_AUTO ? ABin : (FBin != -1 ? FBin : FDefBin);
    int duplex = duplexNumber(ADuplex, FDefDuplex);
    // The order is the reverse of the tray's: the user's duplex choice overrides the report's
    // mode.
    if (FDuplex != -1)
        duplex = FDuplex;
    FMode.Duplex = duplex;
    // Simplex is sent by leaving duplex out, so an earlier duplex flag must not linger.
    if (duplex != 1)
        FMode.Fields |= dfDuplex;
    else
        FMode.Fields &= ~unsigned(dfDuplex);
    bool reset = FHasContext || CreateDevice();
    reset = reset && FDevice->ResetContext(FMode) && FDevice->ResetContext(FMode);
    // The canvas takes the painter again, since the context may have been made or reset just
    // above.
    if (FPrinting)
        FCanvas->Attach(FDevice->Painter());
    if (reset && UpdateDeviceCaps()) {
        FPaper = APaperSize;
        FOrientation = AOrientation;
    }
}

void TqnvPrinter::BeginDoc()
{
    if (!FDevice)
        return;
    // Set before CreateDevice, which makes a full context only while printing. The result of
    // StartDoc then replaces it, so after a failed start BeginPage and EndPage do nothing.
    FPrinting = true;
    FDocError.clear();
    const QString title = FTitle.isEmpty() ? QLatin1String(kDefaultTitle) : FTitle;
    CreateDevice();
    FPrinting = FDevice->StartDoc(title, FFileName) > 0;
    if (!FPrinting)
        FDocError = FDevice->ErrorText();
    FCanvas->Attach(FPrinting ? FDevice->Painter() : nullptr);
    FCanvas->UpdateFont();
}

void TqnvPrinter::BeginPage()
{
    if (FDevice && FPrinting) {
        FDevice->StartPage();
        // Asked for again on every page, so the canvas follows a device that hands out another
        // painter when a page starts.
        FCanvas->Attach(FDevice->Painter());
    }
}

void TqnvPrinter::EndPage()
{
    if (FDevice && FPrinting)
        FDevice->EndPage();
}

void TqnvPrinter::EndDoc()
{
    if (!FDevice)
        return;
    // The device has a painter only inside a document, so the canvas must let go of it before the
    // document ends.
    FCanvas->Attach(nullptr);
    // A queue that refuses the document at its end says why; what other devices fail with
    // while ending a document is not told apart, and the job is gone either way.
    if (!FDevice->EndDoc())
        FDocError = FDevice->ErrorText();
    FPrinting = false;
    // With FPrinting now false, this puts a measuring context in place of the full one.
    CreateDevice();
    // Choices made in the properties dialog last for one document. The tray is the exception:
    // PropertiesDlg also stores it as FDefBin, so it comes back here as the default.
    FBin = -1;
    FDuplex = -1;
    FCopies = -1;
    FMode.DefaultSource = FDefBin;
    FMode.Duplex = FDefDuplex;
    FMode.Fields |= dfDefaultSource | dfDuplex;
    FDevice->ResetContext(FMode);
}

void TqnvPrinter::Abort()
{
    if (!FDevice)
        return;
    FCanvas->Attach(nullptr);
    FDevice->AbortDoc();
    // Run after the device has dropped the job, so that the context, the overrides and the default
    // tray and duplex are restored as after a finished document.
    EndDoc();
}

bool TqnvPrinter::BeginRAWDoc()
{
    if (!FDevice)
        return false;
    // FPrinting is not set for raw output, so BeginPage and EndPage stay without effect during it.
    CreateDevice();
    return FDevice->StartRawDoc(FTitle);
}

bool TqnvPrinter::WriteRAWDoc(const QByteArray &Buffer) { return FDevice && FDevice->WriteRaw(Buffer); }

bool TqnvPrinter::EndRAWDoc() { return FDevice && FDevice->EndRawDoc(); }

void TqnvPrinter::PropertiesDlg()
{
    if (!FDevice || !FOpened)
        return;
    // Kept to tell what the user changed. An untouched duplex stays without an override, so the
    // report's own mode still applies, whereas the tray is taken over in either case.
    const TqnvDeviceMode before = FMode;
    if (FDevice->PropertiesDialog(FMode) > 0) {
        FBin = FMode.DefaultSource;
        FDefBin = FMode.DefaultSource;
        if (FMode.Duplex != before.Duplex)
            FDuplex = FMode.Duplex;
        if (FMode.Copies != before.Copies)
            FCopies = FMode.Copies;
        CreateDevice();
        // The paper chosen there becomes the printer's current paper, which the print dialog
        // offers as the sheet to print on.
        if (FMode.PaperSize != before.PaperSize && PaperIndex(FMode.PaperSize) != -1)
            SetViewParams(FMode.PaperSize, 0, 0, FOrientation);
    }
}

// ---- virtual printer ----

void TqnvVirtualPrinter::Init()
{
    if (FInitialized)
        return;
    FDPI = QPoint(kVirtualDpi, kVirtualDpi);
    FDefPaper = kPaperA4;
    FDefOrientation = poPortrait;
    FDefPaperWidth = 210;
    FDefPaperHeight = 297;
    // The check at the top matters here: a second run would list the papers twice.
    for (const TPaperInfo &p : PaperInfo)
        FPapers.append({QString::fromLatin1(p.Name), p.Typ});
    FBin = -1;
    FDuplex = -1;
    // The current paper starts as the default one, as on a real printer.
    SetViewParams(FDefPaper, FDefPaperWidth, FDefPaperHeight, FDefOrientation);
    FInitialized = true;
}

void TqnvVirtualPrinter::SetViewParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation)
{
    double w = 0;
    double h = 0;
    // Known papers are looked up upright and turned for landscape, so A4 becomes 297 by 210, and
    // the sizes passed in are ignored. Any other number becomes a custom paper with the sizes as
    // passed.
    if (APaperSize != kPaperCustom && LookupPaperDimensions(APaperSize, w, h)) {
        FPaper = APaperSize;
        FPaperWidth = AOrientation == poLandscape ? h : w;
        FPaperHeight = AOrientation == poLandscape ? w : h;
    } else {
        FPaper = kPaperCustom;
        FPaperWidth = APaperWidth;
        FPaperHeight = APaperHeight;
    }
    FOrientation = AOrientation;
    FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = kVirtualMargin;
}

void TqnvVirtualPrinter::SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight, TPrinterOrientation AOrientation,
                                        int ABin, TqnvDuplexMode, int)
{
    // There is no device to send a record to, so duplex and copies are dropped and only the page
    // and tray are kept.
    SetViewParams(APaperSize, APaperWidth, APaperHeight, AOrientation);
    FBin = ABin;
}

// ---- printer list ----

TqnvPrinters::TqnvPrinters(TqnvPrinterBackend &Backend) : FBackend(Backend)
{
    FillPrinters();
    if (!FPrinterList.empty()) {
        FHasPhysicalPrinters = true;
        // An empty or unknown default name gives -1, and the first printer is selected instead.
        WritePrinterIndex(IndexOf(DefaultPrinterName()));
        if (FPrinterIndex == -1)
            WritePrinterIndex(0);
    } else {
        const QString name = resourceText("prVirtual");
        // Guarantees at least one entry after construction, so index 0 is valid even on a machine
        // without queues.
        FPrinterList.push_back(std::make_unique<TqnvVirtualPrinter>(name, QString()));
        FPrinters.append(name);
        FHasPhysicalPrinters = false;
        WritePrinterIndex(0);
    }
}

TqnvPrinters::~TqnvPrinters() = default;

void TqnvPrinters::Clear()
{
    FPrinterList.clear();
    FPrinters.clear();
}

void TqnvPrinters::FillPrinters()
{
    Clear();
    std::vector<std::unique_ptr<TqnvCustomPrinter>> found;
    for (const QString &name : FBackend.PrinterNames())
        found.push_back(std::make_unique<TqnvPrinter>(name, QString(), FBackend.CreateDevice(name)));
    // Sorted before either list is filled, and queues whose names compare equal keep the system's
    // order.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return StringList::compareStrings(a->Name(), b->Name()) < 0;
    });
    for (auto &p : found) {
        // Both lists grow in the same pass: an index found among the names by IndexOf must lead
        // GetItem to the same printer.
        FPrinters.append(p->Name());
        FPrinterList.push_back(std::move(p));
    }
}

TqnvCustomPrinter *TqnvPrinters::GetItem(int Index) const
{
    if (Index < 0 || Index >= int(FPrinterList.size()))
        return nullptr;
    return FPrinterList[size_t(Index)].get();
}

int TqnvPrinters::IndexOf(const QString &AName) const
{
    for (int i = 0; i < FPrinters.size(); ++i)
        if (QString::compare(FPrinters[i], AName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TqnvPrinters::DefaultPrinterName() const
{
    const QString name = FBackend.DefaultPrinterName();
    qsizetype first = 0;
    qsizetype last = name.size();
    // Cuts blanks and control characters from both ends, so " Laser" followed by a line break
    // still matches the queue "Laser". A name of blanks alone becomes empty.
    while (first < last && name[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && name[last - 1] <= QLatin1Char(' '))
        --last;
    return name.mid(first, last - first);
}

void TqnvPrinters::WritePrinterIndex(int Value)
{
    // -1 asks for the default printer. If that is not listed either, the index stays -1, GetItem
    // answers null and no printer is initialized.
    FPrinterIndex = Value == -1 ? IndexOf(DefaultPrinterName()) : Value;
    if (TqnvCustomPrinter *p = GetItem(FPrinterIndex))
        p->Init();
}

TqnvPrinters &ReportEnvironment::printers()
{
    if (TqnvPrinters *list = find<TqnvPrinters>())
        return *list;
    TqnvPrinters *made = nullptr;
    // The closure writes to a local variable that is dereferenced right after, so RunOnGuiThread
    // must not return before the closure has run.
    RunOnGuiThread([&] { made = &install(std::make_unique<TqnvPrinters>(printerBackend())); });
    return *made;
}

// The list owns its printers, so pointers obtained from GetItem must not be used after this. The
// next call of printers() builds a new list from the backend then current.
void ReportEnvironment::freePrinters() { remove<TqnvPrinters>(); }

} // namespace tarmin::report
