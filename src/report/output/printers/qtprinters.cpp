/*
 * Serves each named queue through one QPrinter for paper lists, measurements and painted pages,
 * and through a CUPS job for raw bytes. Open has to come first, since it creates the QPrinter that
 * contexts, caps and painted documents need. The last settings record sent is kept and applied
 * again when a document starts. Painted and raw output keep separate state: an active painter
 * marks the one, a positive job number the other.
 */
#include "report/output/printers/qtprinters.h"

#include "report/base/papersizes.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cups/cups.h>

namespace tarmin::report {
namespace {

// Papers the toolkit cannot number get numbers from here on, in the printer's order, so that
// they stay selectable by number.
constexpr int kFirstUnnumberedPaper = 1000;

// Only 2 and 3 turn the sheet; 1, 0 and anything unknown print one side.
QPrinter::DuplexMode duplexToQt(int number)
{
    switch (number) {
    case 2: return QPrinter::DuplexLongSide;
    case 3: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
    }
}

// The spooler's bin numbers 1-11 are the toolkit's sources shifted by one; 14 and 15 follow.
bool sourceToQt(int bin, QPrinter::PaperSource &source)
{
    // Bin 7, for example, becomes source 6, which is QPrinter::Auto.
    if (bin >= 1 && bin <= 11) {
        source = QPrinter::PaperSource(bin - 1);
        return true;
    }
    // These two break the shift: QPrinter::Cassette is 11, so subtracting one from 14 would miss
    // it.
    if (bin == 14 || bin == 15) {
        source = bin == 14 ? QPrinter::Cassette : QPrinter::FormSource;
        return true;
    }
    // The source is left unset here, so a caller may read it only after a true answer.
    return false;
}

class QtPrinterDevice : public TqnvPrinterDevice {
public:
    explicit QtPrinterDevice(const QString &name) : name_(name) {}
    ~QtPrinterDevice() override
    {
        // A document still open is ended, not aborted, and this happens while the QPrinter it
        // paints on still exists.
        if (painter_.isActive())
            painter_.end();
        // EndRawDoc clears the number, so only a raw job that was started and never finished is
        // cancelled.
        if (rawJob_ > 0)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.toUtf8().constData(), rawJob_, 0);
    }

    bool Open(TqnvDeviceMode &Current) override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name_);
        if (info.isNull())
            return false;
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        papers_.clear();
        sizes_.clear();
        int unnumbered = kFirstUnnumberedPaper;
        for (const QPageSize &size : info.supportedPageSizes()) {
            // Sizes without a Windows number answer 0. One that reports kPaperCustom is renumbered
            // too, because apply() reads that number as free dimensions. The first two such papers
            // get 1000 and 1001.
            int id = size.windowsId();
            if (id <= 0 || id == kPaperCustom)
                id = unnumbered++;
            papers_.append({id, size.name(), size.size(QPageSize::Millimeter)});
            // Both lists must grow together: apply() finds the number in papers_ and takes the
            // size at the same index here.
            sizes_.append(size);
        }
        const QPageSize def = info.defaultPageSize();
        // The default paper takes its number from the list, so that a renumbered one stays
        // selectable. A default that is not listed falls back to its Windows number, and without
        // one to A4.
        const int at = sizes_.indexOf(def);
        Current.PaperSize = at >= 0 ? papers_[at].Id : (def.windowsId() > 0 ? def.windowsId() : kPaperA4);
        Current.Orientation = printer_->pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        Current.DefaultSource = DMBIN_AUTO;
        Current.Duplex = SpoolerDuplex(info.defaultDuplexMode());
        Current.Copies = 1;
        mode_ = Current;
        apply(mode_);
        return true;
    }

    QList<TqnvDevicePaper> Papers() const override { return papers_; }
    // The toolkit lists no input trays on this platform: only the automatic bin exists.
    QList<TqnvDeviceBin> Bins() const override { return {}; }

    // The QPrinter made by Open serves for measuring and for printing alike, so the kind of
    // context asked for makes no difference.
    bool MakeContext(bool, const TqnvDeviceMode &Mode) override { return ResetContext(Mode); }
    void DeleteContext() override {}

    bool ResetContext(const TqnvDeviceMode &Mode) override
    {
        if (!printer_)
            return false;
        mode_ = Mode;
        apply(mode_);
        return true;
    }

    TqnvDeviceCaps Caps() const override
    {
        TqnvDeviceCaps caps;
        if (!printer_)
            return caps;
        caps.DpiX = printer_->logicalDpiX();
        caps.DpiY = printer_->logicalDpiY();
        // The offsets are the distance from the sheet's corner to the printable area. With the
        // page's left edge at 118 and the paper's at 0, OffsetX is 118, which is about 5 mm at 600
        // dpi. Fractions are cut off.
        const QRectF paper = printer_->paperRect(QPrinter::DevicePixel);
        const QRectF page = printer_->pageRect(QPrinter::DevicePixel);
        caps.PhysicalWidth = int(paper.width());
        caps.PhysicalHeight = int(paper.height());
        caps.OffsetX = int(page.left() - paper.left());
        caps.OffsetY = int(page.top() - paper.top());
        caps.HorzRes = int(page.width());
        caps.VertRes = int(page.height());
        return caps;
    }

    QPainter *Painter() override { return painter_.isActive() ? &painter_ : nullptr; }
    bool SupportsCopies() const override { return printer_ && printer_->supportsMultipleCopies(); }

    int StartDoc(const QString &Title, const QString &FileName) override
    {
        // One painted document at a time; 0 tells the caller that none was started.
        if (!printer_ || painter_.isActive())
            return 0;
        printer_->setDocName(Title);
        // Output to a file is PDF on this platform, whatever the file is called.
        if (!FileName.isEmpty()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setOutputFileName(FileName);
        } else {
            // The same QPrinter may still be set to PDF from an earlier document that went to a
            // file, so format and queue are chosen again.
            printer_->setOutputFormat(QPrinter::NativeFormat);
            printer_->setPrinterName(name_);
        }
        // Settings go in after the output is chosen and before painting begins, so the document
        // starts with the last record sent.
        apply(mode_);
        // StartPage asks for a new page from its second call on; three calls make two page breaks.
        pages_ = 0;
        return painter_.begin(printer_.get()) ? 1 : 0;
    }

    // The painter's first page is open from the start of the document.
    bool StartPage() override { return painter_.isActive() && (pages_++ == 0 || printer_->newPage()); }
    // Nothing is closed here: the break comes with the next StartPage, which avoids an empty page
    // after the last one.
    bool EndPage() override { return painter_.isActive(); }
    bool EndDoc() override { return painter_.isActive() && painter_.end(); }
    bool AbortDoc() override
    {
        if (!printer_ || !painter_.isActive())
            return false;
        // The abort has to precede end(), which would otherwise complete the document. Ending the
        // painter afterwards is still needed, or StartDoc would go on refusing.
        const bool aborted = printer_->abort();
        painter_.end();
        return aborted;
    }

    bool StartRawDoc(const QString &Title) override
    {
        const QByteArray dest = name_.toUtf8();
        const QByteArray title = Title.toUtf8();
        rawJob_ = cupsCreateJob(CUPS_HTTP_DEFAULT, dest.constData(), title.constData(), 0, nullptr);
        if (rawJob_ <= 0)
            return false;
        // The last argument marks this as the job's only document. If the server does not ask for
        // data, the job just created is cancelled so that it does not stay in the queue empty.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest.constData(), rawJob_, title.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, dest.constData(), rawJob_, 0);
            rawJob_ = 0;
            return false;
        }
        return true;
    }

    bool WriteRaw(const QByteArray &Bytes) override
    {
        // CUPS answers CONTINUE while it accepts more data; any other status means this block
        // failed.
        return rawJob_ > 0 && cupsWriteRequestData(CUPS_HTTP_DEFAULT, Bytes.constData(), size_t(Bytes.size())) == HTTP_STATUS_CONTINUE;
    }

    bool EndRawDoc() override
    {
        if (rawJob_ <= 0)
            return false;
        // Cleared whatever the server answers, so a second call returns false and the destructor
        // leaves the job alone.
        rawJob_ = 0;
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.toUtf8().constData()) == IPP_STATUS_OK;
    }

    int PropertiesDialog(TqnvDeviceMode &Mode) override
    {
        // With no hook installed the answer is 0 and Mode stays as it was passed.
        const TqnvPropertiesDialogHook hook = PropertiesDialogHook();
        return hook ? hook(name_, Mode) : 0;
    }

private:
    // Puts a settings record on the QPrinter, which must exist. Size and orientation come before
    // the margins, because the minimum margins are read from the resulting layout.
    void apply(const TqnvDeviceMode &m)
    {
        if (m.PaperSize == kPaperCustom) {
            // Dimensions are in tenths of a millimetre: 2100 by 2970 gives 210 x 297 mm. If either
            // is missing, the page size set before remains.
            if (m.PaperLength > 0 && m.PaperWidth > 0)
                printer_->setPageSize(QPageSize(QSizeF(m.PaperWidth / 10.0, m.PaperLength / 10.0), QPageSize::Millimeter));
        } else {
            // A number that is not in the list also leaves the page size as it was.
            for (int i = 0; i < papers_.size(); ++i)
                if (papers_[i].Id == m.PaperSize) {
                    printer_->setPageSize(sizes_[i]);
                    break;
                }
        }
        printer_->setPageOrientation(m.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
        // The page is the printable area: its corner is the device's origin, as on the spooler.
        const QPageLayout layout = printer_->pageLayout();
        printer_->setPageMargins(layout.minimumMargins(), layout.units());
        // Copies, collation and bin count only when their flag is set in Fields; otherwise the
        // QPrinter keeps what it had. At least one copy is requested.
        if (m.Fields & dfCopies)
            printer_->setCopyCount(std::max(1, m.Copies));
        if (m.Fields & dfCollate)
            printer_->setCollateCopies(m.Collate != 0);
        // Unlike the fields around it, an unflagged duplex value is reset to one-sided.
        printer_->setDuplex(m.Fields & dfDuplex ? duplexToQt(m.Duplex) : QPrinter::DuplexNone);
        QPrinter::PaperSource source;
        if ((m.Fields & dfDefaultSource) && sourceToQt(m.DefaultSource, source))
            printer_->setPaperSource(source);
    }

    QString name_;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    QList<TqnvDevicePaper> papers_;
    QList<QPageSize> sizes_;
    TqnvDeviceMode mode_;
    int pages_ = 0;
    int rawJob_ = 0;
};

} // namespace

// Inverse of duplexToQt, except that the automatic mode is folded into long side and comes back as
// such.
int SpoolerDuplex(QPrinter::DuplexMode Mode)
{
    switch (Mode) {
    case QPrinter::DuplexLongSide:
    case QPrinter::DuplexAuto: return 2;
    case QPrinter::DuplexShortSide: return 3;
    default: return 1;
    }
}

// Inverse of sourceToQt for the bins it knows. The two exceptions are tested before the shift,
// which turns source 0 into bin 1.
int SpoolerBin(QPrinter::PaperSource Source)
{
    if (Source == QPrinter::Cassette)
        return 14;
    if (Source == QPrinter::FormSource)
        return 15;
    return int(Source) + 1;
}

QStringList TqnvQtPrinterBackend::PrinterNames() const { return QPrinterInfo::availablePrinterNames(); }

QString TqnvQtPrinterBackend::DefaultPrinterName() const { return QPrinterInfo::defaultPrinterName(); }

// The name is not checked here; a queue that does not exist shows up when Open returns false.
std::unique_ptr<TqnvPrinterDevice> TqnvQtPrinterBackend::CreateDevice(const QString &Name)
{
    return std::make_unique<QtPrinterDevice>(Name);
}

} // namespace tarmin::report
