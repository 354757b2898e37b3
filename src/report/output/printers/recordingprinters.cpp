/*
 * Stands in for real queues: devices answer from a described printer and write the calls made on
 * them to a log shared with the backend. A painted document goes to the file asked for, else to a
 * numbered PDF in the output folder, else to a picture in memory. Raw bytes are gathered in the
 * log. The settings record last received decides paper size and orientation, both for the reported
 * caps and for the PDF pages.
 */
#include "report/output/printers/recordingprinters.h"

#include "common/applicationondemand.h"
#include "common/rounding.h"
#include "report/base/papersizes.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

#include <algorithm>

namespace tarmin::report {
namespace {

// The folder may hold the documents of an earlier run: numbering goes on after the highest, so
// that a new document never replaces one printed before.
int NextDocumentNumber(const QString &Folder, int Last)
{
    // The pattern wants at least three leading digits, and the number check then drops names such
    // as 123a.pdf. With 001.pdf and 007.pdf in the folder and Last at 3, the result is 8.
    const QStringList names = QDir(Folder).entryList({QStringLiteral("[0-9][0-9][0-9]*.pdf")}, QDir::Files);
    for (const QString &name : names) {
        bool ok = false;
        const int number = name.chopped(4).toInt(&ok);
        if (ok)
            Last = std::max(Last, number);
    }
    return Last + 1;
}

// Holds its own copy of the printer's description but shares the log and the document counter, so
// records survive the device and numbering runs on across all devices of one backend.
class RecordingDevice : public TqnvPrinterDevice {
public:
    RecordingDevice(const TqnvFakePrinter &printer, std::shared_ptr<TqnvPrinterLog> log, const QString &folder,
                    std::shared_ptr<int> documents)
        : p_(printer), log_(std::move(log)), folder_(folder), documents_(std::move(documents))
    {
    }
    // The picture and the PDF printer are declared after the painter and so destroyed before it;
    // painting on them must have ended by then.
    ~RecordingDevice() override { finishOutput(); }

    bool Open(TqnvDeviceMode &Current) override
    {
        log_->Calls << QStringLiteral("Open");
        if (!p_.Opens)
            return false;
        Current = p_.Defaults;
        mode_ = Current;
        return true;
    }
    QList<TqnvDevicePaper> Papers() const override { return p_.Papers; }
    QList<TqnvDeviceBin> Bins() const override { return p_.Bins; }

    bool MakeContext(bool Full, const TqnvDeviceMode &Mode) override
    {
        // Both kinds of context succeed and differ only in the log entry.
        log_->Calls << (Full ? QStringLiteral("MakeContext full") : QStringLiteral("MakeContext info"));
        log_->Modes << Mode;
        mode_ = Mode;
        return true;
    }
    void DeleteContext() override { log_->Calls << QStringLiteral("DeleteContext"); }
    bool ResetContext(const TqnvDeviceMode &Mode) override
    {
        log_->Calls << QStringLiteral("ResetContext");
        log_->Modes << Mode;
        mode_ = Mode;
        return true;
    }

    TqnvDeviceCaps Caps() const override
    {
        TqnvDeviceCaps caps;
        caps.DpiX = p_.DpiX;
        caps.DpiY = p_.DpiY;
        // Without a usable resolution there is nothing to compute, and the extents keep their
        // defaults.
        if (caps.DpiX <= 0 || caps.DpiY <= 0)
            return caps;
        const QSizeF mm = paperMillimetres();
        // A4 upright at 600 dpi: 210 / 25.4 * 600 = 4960.6, so 4961 pixels wide.
        caps.PhysicalWidth = roundToInt(mm.width() / 25.4 * caps.DpiX);
        caps.PhysicalHeight = roundToInt(mm.height() / 25.4 * caps.DpiY);
        const bool landscape = mode_.Orientation == DMORIENT_LANDSCAPE;
        // The described margins belong to the upright sheet. In landscape the horizontal and
        // vertical ones change places: the left offset comes from OffsetY and the right edge from
        // BottomEdge.
        caps.OffsetX = landscape ? p_.OffsetY : p_.OffsetX;
        caps.OffsetY = landscape ? p_.OffsetX : p_.OffsetY;
        const int right = landscape ? p_.BottomEdge : p_.RightEdge;
        const int bottom = landscape ? p_.RightEdge : p_.BottomEdge;
        caps.HorzRes = caps.PhysicalWidth - caps.OffsetX - right;
        caps.VertRes = caps.PhysicalHeight - caps.OffsetY - bottom;
        return caps;
    }

    QPainter *Painter() override { return painter_.isActive() ? &painter_ : nullptr; }

    int StartDoc(const QString &Title, const QString &FileName) override
    {
        log_->Calls << QStringLiteral("StartDoc");
        log_->Titles << Title;
        // A second document is refused while one is open, though the call and its title are
        // already in the log.
        if (painter_.isActive())
            return 0;
        pages_ = 0;
        QString file = FileName;
        // A file name given by the caller wins over the folder. The assignment inside the
        // expression also advances the shared counter; number 8 becomes 008.pdf.
        if (file.isEmpty() && !folder_.isEmpty())
            file = QDir(folder_).filePath(QStringLiteral("%1.pdf").arg(*documents_ = NextDocumentNumber(folder_, *documents_), 3, 10, QLatin1Char('0')));
        if (file.isEmpty()) {
            // Starts from an empty picture, so nothing of the previous document remains.
            picture_ = QPicture();
            return painter_.begin(&picture_) ? 1 : 0;
        }
        log_->Files << file;
        ensureApplication();
        pdf_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        pdf_->setOutputFormat(QPrinter::PdfFormat);
        pdf_->setOutputFileName(file);
        pdf_->setDocName(Title);
        // The PDF takes the printer's vertical resolution for both directions, or 600 when none is
        // described.
        pdf_->setResolution(p_.DpiY > 0 ? p_.DpiY : 600);
        // Full page puts the painter's origin at the corner of the sheet instead of at the
        // printable area.
        pdf_->setFullPage(true);
        applyPage();
        return painter_.begin(pdf_.get()) ? 1 : 0;
    }

    bool StartPage() override
    {
        log_->Calls << QStringLiteral("StartPage");
        if (!painter_.isActive())
            return false;
        // The first page is already open once the painter has begun.
        if (pages_++ == 0)
            return true;
        // A picture has no pages, so the later ones are drawn into the same picture.
        if (!pdf_)
            return true;
        // Paper or orientation may have changed through ResetContext since the last page, and the
        // layout must be set before the page that uses it is opened.
        applyPage();
        return pdf_->newPage();
    }
    bool EndPage() override
    {
        log_->Calls << QStringLiteral("EndPage");
        return painter_.isActive();
    }
    bool EndDoc() override
    {
        log_->Calls << QStringLiteral("EndDoc");
        return finishOutput();
    }
    bool AbortDoc() override
    {
        log_->Calls << QStringLiteral("AbortDoc");
        // The abort has to come while the PDF printer exists; finishOutput() ends the painter and
        // frees it.
        if (pdf_)
            pdf_->abort();
        return finishOutput();
    }

    bool StartRawDoc(const QString &Title) override
    {
        log_->Calls << QStringLiteral("StartRawDoc");
        log_->Titles << Title;
        raw_ = true;
        return true;
    }
    bool WriteRaw(const QByteArray &Bytes) override
    {
        // Bytes are recorded only between StartRawDoc and EndRawDoc.
        if (!raw_)
            return false;
        log_->Raw += Bytes;
        return true;
    }
    bool EndRawDoc() override
    {
        log_->Calls << QStringLiteral("EndRawDoc");
        // Tells the caller whether a raw document was open, so a second call in a row answers
        // false.
        const bool was = raw_;
        raw_ = false;
        return was;
    }

    int PropertiesDialog(TqnvDeviceMode &Mode) override
    {
        log_->Calls << QStringLiteral("PropertiesDialog");
        // A positive result plays the user's confirmation. Bin and duplex are then taken over in
        // any case, paper and copies only when flagged in DialogMode; otherwise Mode stays
        // untouched.
        if (p_.DialogResult > 0) {
            Mode.DefaultSource = p_.DialogMode.DefaultSource;
            Mode.Duplex = p_.DialogMode.Duplex;
            if (p_.DialogMode.Fields & dfPaperSize)
                Mode.PaperSize = p_.DialogMode.PaperSize;
            if (p_.DialogMode.Fields & dfCopies)
                Mode.Copies = p_.DialogMode.Copies;
        }
        return p_.DialogResult;
    }

    bool SupportsCopies() const override { return p_.MultipleCopies; }
    QString Location() const override { return p_.Location; }

private:
    QSizeF paperMillimetres() const
    {
        // A4 is the answer when the paper number is not listed, or when a custom paper lacks a
        // dimension and has no entry of its own.
        QSizeF mm(210, 297);
        if (mode_.PaperSize == kPaperCustom && mode_.PaperLength > 0 && mode_.PaperWidth > 0) {
            mm = QSizeF(mode_.PaperWidth / 10.0, mode_.PaperLength / 10.0);
        } else {
            // The loop runs to the end, so of several papers with one number the last counts.
            for (const TqnvDevicePaper &paper : p_.Papers)
                if (paper.Id == mode_.PaperSize)
                    mm = paper.Millimetres;
        }
        return mode_.Orientation == DMORIENT_LANDSCAPE ? mm.transposed() : mm;
    }

    void applyPage()
    {
        const QSizeF mm = paperMillimetres();
        // Judged by the final dimensions, not by the orientation setting: a custom paper of 300 x
        // 200 mm in portrait is passed on as 200 x 300 turned to landscape, and the page comes out
        // 300 x 200.
        const bool landscape = mm.width() > mm.height();
        const QSizeF portrait = landscape ? mm.transposed() : mm;
        pdf_->setPageSize(QPageSize(portrait, QPageSize::Millimeter));
        pdf_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        pdf_->setPageMargins(QMarginsF(0, 0, 0, 0));
    }

    bool finishOutput()
    {
        // The painter must let go of the PDF printer before that is freed. False means that no
        // document was open or that ending it failed.
        const bool ended = painter_.isActive() && painter_.end();
        pdf_.reset();
        return ended;
    }

    TqnvFakePrinter p_;
    std::shared_ptr<TqnvPrinterLog> log_;
    QString folder_;
    std::shared_ptr<int> documents_;
    TqnvDeviceMode mode_;
    QPainter painter_;
    QPicture picture_;
    std::unique_ptr<QPrinter> pdf_;
    int pages_ = 0;
    bool raw_ = false;
};

} // namespace

TqnvRecordingPrinterBackend::TqnvRecordingPrinterBackend(const QString &OutputFolder) : folder_(OutputFolder) {}

void TqnvRecordingPrinterBackend::Add(const TqnvFakePrinter &Printer) { printers_.append(Printer); }

// Makes the log on first request, so a caller may fetch it before or after the device is created
// and sees the same one.
TqnvPrinterLog &TqnvRecordingPrinterBackend::Log(const QString &Name)
{
    std::shared_ptr<TqnvPrinterLog> &log = logs_[Name];
    if (!log)
        log = std::make_shared<TqnvPrinterLog>();
    return *log;
}

QStringList TqnvRecordingPrinterBackend::PrinterNames() const
{
    QStringList names;
    for (const TqnvFakePrinter &p : printers_)
        names << p.Name;
    return names;
}

std::unique_ptr<TqnvPrinterDevice> TqnvRecordingPrinterBackend::CreateDevice(const QString &Name)
{
    // Called for its side effect: it makes sure that the log handed to the device below is not
    // null.
    Log(Name);
    for (const TqnvFakePrinter &p : printers_)
        if (p.Name == Name)
            return std::make_unique<RecordingDevice>(p, logs_[Name], folder_, documents_);
    // An unknown name still gets a device, one whose Open records the call and returns false.
    TqnvFakePrinter missing;
    missing.Name = Name;
    missing.Opens = false;
    return std::make_unique<RecordingDevice>(missing, logs_[Name], folder_, documents_);
}

TqnvFakePrinter TqnvRecordingPrinterBackend::PdfPrinter(const QString &Name)
{
    TqnvFakePrinter p;
    p.Name = Name;
    // The table's sizes are in tenths of a millimetre: 2100 by 2970 is listed as "210 x 297 mm".
    for (const TPaperInfo &info : PaperInfo) {
        const QSizeF mm(info.X / 10.0, info.Y / 10.0);
        p.Papers.append({info.Typ, QStringLiteral("%1 x %2 mm").arg(mm.width()).arg(mm.height()), mm});
    }
    p.Defaults.PaperSize = kPaperA4;
    p.MultipleCopies = false;
    return p;
}

} // namespace tarmin::report
