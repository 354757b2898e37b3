/*
 * Prints through CUPS by drawing pages into temporary PDF files and sending them as jobs when the
 * document ends. The backend lists the queues and makes a device for a name; the device's Open
 * reads papers, trays and sides into tables, on which the size, layout and job options of later
 * pages rest. StartPage groups pages into segments, and EndDoc turns these into jobs or into one
 * file on disk, by way of a PostScript converter where needed. Raw documents skip the drawing and
 * stream their bytes straight into a job.
 */
#include "report/output/printers/cupsprinters.h"

#include "common/applicationondemand.h"
#include "report/base/papersizes.h"
#include "report/output/printers/queuestrings.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cups/cups.h>
#include <algorithm>
#include <vector>

namespace tarmin::report {
namespace {

// Papers the paper table has no number for get numbers from here on, in the queue's order,
// so that they stay selectable by number; trays likewise above the spooler's user range.
constexpr int kFirstUnnumberedPaper = 1000;
constexpr int kFirstUnnumberedBin = 257;
// Documents are drawn at this resolution; the queue receives them as PDF, which has none.
constexpr int kDeviceDpi = 600;
constexpr double kMmPerInch = 25.4;
// The server gives lengths in hundredths of a millimetre, the settings record in tenths.
constexpr int kHundredthsPerTenth = 10;
constexpr double kHundredthsPerMm = 100;
// Documents are copied and sent in pieces of this size, so that a long one is not held in memory
// as a whole.
constexpr qint64 kSendChunk = 64 * 1024;
const char kTemplatePrefix[] = "/tarmin-print-XXXXXX.pdf";
// PostScript for a print to file is made from the PDF by poppler's converter, when installed.
const char kPostScriptConverter[] = "pdftops";
constexpr int kConverterWaitMs = 120000;
const char kUnwritten[] = "The printed document could not be written";

// The trays IPP names that the spooler numbers: upper, lower, middle, manual, envelope,
// large capacity.
struct KnownSource {
    const char *Keyword;
    int Bin;
};
// Several keywords share a number, but within a queue a number goes to one tray only. In a queue
// that lists "top" and then "main", "top" gets 1 and "main" the first free number from 257 up.
constexpr KnownSource kKnownSources[] = {
    {"top", 1},    {"main", 1},         {"upper", 1},   {"bottom", 2},   {"alternate", 2}, {"lower", 2},
    {"middle", 3}, {"manual", 4},       {"by-pass-tray", 4}, {"envelope", 5}, {"auto", DMBIN_AUTO},
    {"large-capacity", 11},
};

const char *sidesKeyword(int duplex)
{
    switch (duplex) {
    case 2: return "two-sided-long-edge";
    case 3: return "two-sided-short-edge";
    default: return "one-sided";
    }
}

// The reverse of sidesKeyword; a null or unknown keyword counts as one-sided, 1.
int duplexOfSides(const char *sides)
{
    const QByteArray s(sides ? sides : "");
    return s == "two-sided-long-edge" ? 2 : s == "two-sided-short-edge" ? 3 : 1;
}

struct DestDeleter {
    void operator()(cups_dest_t *d) const { cupsFreeDests(1, d); }
};
struct InfoDeleter {
    void operator()(cups_dinfo_t *i) const { cupsFreeDestInfo(i); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

DestPtr namedDest(const QString &name) { return DestPtr(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr)); }

QString lastCupsError() { return QString::fromUtf8(cupsLastErrorString()); }

// The address of the strings file the server made for the queue from its driver (a PPD's
// names of trays and papers); empty when it names none.
QByteArray queueStringsResource(cups_dest_t *dest)
{
    const char *uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
    if (!uri)
        return {};
    // cupsDoRequest frees the request itself, while the response belongs to the caller. A failed
    // request gives a null response, which both ippFindAttribute and ippDelete accept.
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-strings-uri");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t *strings = ippFindAttribute(response, "printer-strings-uri", IPP_TAG_URI);
    QByteArray resource;
    if (const char *where = strings ? ippGetString(strings, 0, nullptr) : nullptr) {
        char scheme[32], user[256], host[256], path[1024];
        int port = 0;
        // Only the path is kept, since the strings file is fetched over the program's own
        // connection to the server. The text being split belongs to the response, so this has to
        // happen before ippDelete.
        if (httpSeparateURI(HTTP_URI_CODING_ALL, where, scheme, sizeof scheme, user, sizeof user, host, sizeof host, &port, path,
                            sizeof path) >= HTTP_URI_STATUS_OK)
            resource = path;
    }
    ippDelete(response);
    return resource;
}

// The queue's texts, fetched from the server this program talks to: the address the server
// gives names itself by a host and port that a client on its local socket cannot reach.
std::map<QByteArray, QString> queueStrings(cups_dest_t *dest)
{
    const QByteArray resource = queueStringsResource(dest);
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tarmin-strings-XXXXXX"));
    // The tests run in this order so that no temporary file is made when the queue names no
    // strings file.
    if (resource.isEmpty() || !file.open() || cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), file.handle()) != HTTP_STATUS_OK)
        return {};
    // cupsGetFd wrote through the same descriptor and left the position at the end, hence the
    // seek. A file above the limit counts as no texts at all, and the trays then get their names
    // from sourceName's other sources.
    if (!file.seek(0) || file.size() > kMaxQueueStringsBytes)
        return {};
    return ReadQueueStrings(file.readAll());
}

// A paper of the queue: the record's number and name, the server's keyword, size and margins
// (hundredths of a millimetre, portrait).
struct QueuePaper {
    TqnvDevicePaper Paper;
    QByteArray Keyword;
    int Width = 0;
    int Length = 0;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct QueueBin {
    TqnvDeviceBin Bin;
    QByteArray Keyword;
};

// What one job carries; pages that need other values start another job.
struct JobOptions {
    // The value of the job's media-col option as text: the sheet's size and, when one is chosen,
    // the tray.
    QByteArray Media;
    // Empty when the queue does not list the wanted setting; the option is then not sent.
    QByteArray Sides;
    int Copies = 1;
    bool operator==(const JobOptions &) const = default;
};

// One job's pages, drawn into a PDF file of their own.
struct Segment {
    JobOptions Options;
    // QTemporaryFile removes its file when destroyed, so clearing the segments also deletes the
    // drawn documents.
    std::unique_ptr<QTemporaryFile> File;
};

// One queue as a printer device. Open must succeed first, because it fills the tables the other
// methods read. MakeContext and ResetContext only store the settings record, which the following
// pages then use. Between StartDoc and EndDoc the pages gather in segments_, and nothing reaches
// the server until EndDoc. The raw calls keep a state of their own in rawJob_ and share nothing
// with the drawn document but the queue's name.
class CupsPrinterDevice : public TqnvPrinterDevice {
public:
    explicit CupsPrinterDevice(const QString &name) : name_(name) {}
    ~CupsPrinterDevice() override
    {
        // Painting ends before the members go. A raw document begun and not ended has already made
        // a job on the server, which is cancelled here so that it does not stay behind.
        endPainting();
        if (rawJob_ > 0)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.toUtf8().constData(), rawJob_, 0);
    }

    bool Open(TqnvDeviceMode &Current) override
    {
        DestPtr dest = namedDest(name_);
        if (!dest)
            return false;
        InfoPtr info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
        if (!info)
            return false;
        // These reads come before the record is filled: defaultPaper searches papers_, and the
        // Duplex value is the one readSides finds.
        readPapers(dest.get(), info.get());
        readBins(dest.get(), info.get(), queueStrings(dest.get()));
        readSides(dest.get(), info.get());
        ipp_attribute_t *copies = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info.get(), CUPS_COPIES);
        // Stays 1 unless the server states a range. A range of 1 to 99 means that the queue makes
        // copies itself; 1 to 1 means that it does not.
        int upper = 1;
        if (copies && ippGetValueTag(copies) == IPP_TAG_RANGE)
            ippGetRange(copies, 0, &upper);
        multipleCopies_ = upper > 1;
        Current.PaperSize = defaultPaper(dest.get(), info.get());
        Current.Orientation = DMORIENT_PORTRAIT;
        Current.DefaultSource = DMBIN_AUTO;
        Current.Duplex = defaultDuplex_;
        Current.Copies = 1;
        // Without the converter even a queue that prefers PostScript is given PDF, as there is no
        // way to make anything else.
        readsPdf_ = !prefersPostScript(dest.get(), info.get()) || postScriptConverter().isEmpty();
        Current.FileFormat = readsPdf_ ? ffPdf : ffPostScript;
        mode_ = Current;
        // A queue without a usable paper does not open; sheet() takes the first entry of the list
        // as its fallback and needs at least one.
        return !papers_.empty();
    }

    QList<TqnvDevicePaper> Papers() const override
    {
        QList<TqnvDevicePaper> list;
        for (const QueuePaper &p : papers_)
            list << p.Paper;
        return list;
    }
    QList<TqnvDeviceBin> Bins() const override
    {
        QList<TqnvDeviceBin> list;
        for (const QueueBin &b : bins_)
            list << b.Bin;
        return list;
    }

    // There is no context to create or delete on the server; the stored record is all there is to
    // it.
    bool MakeContext(bool, const TqnvDeviceMode &Mode) override { return ResetContext(Mode); }
    void DeleteContext() override {}

    // A document's pages take the record from their next page on.
    bool ResetContext(const TqnvDeviceMode &Mode) override
    {
        if (papers_.empty())
            return false;
        mode_ = Mode;
        return true;
    }

    TqnvDeviceCaps Caps() const override
    {
        TqnvDeviceCaps caps;
        if (papers_.empty())
            return caps;
        const QueuePaper p = sheet();
        const bool landscape = mode_.Orientation == DMORIENT_LANDSCAPE;
        caps.DpiX = caps.DpiY = kDeviceDpi;
        caps.PhysicalWidth = pixels(landscape ? p.Length : p.Width);
        caps.PhysicalHeight = pixels(landscape ? p.Width : p.Length);
        // On a landscape sheet the portrait top margin lies at the left and the portrait left
        // margin at the top. With 3 mm left and 5 mm top, OffsetX stands for 5 mm and OffsetY for
        // 3 mm. layout() swaps the margins the same way, and the two must agree or the drawing
        // shifts.
        caps.OffsetX = pixels(landscape ? p.Top : p.Left);
        caps.OffsetY = pixels(landscape ? p.Left : p.Top);
        caps.HorzRes = caps.PhysicalWidth - caps.OffsetX - pixels(landscape ? p.Bottom : p.Right);
        caps.VertRes = caps.PhysicalHeight - caps.OffsetY - pixels(landscape ? p.Right : p.Bottom);
        return caps;
    }

    QString Location() const override
    {
        const DestPtr dest = namedDest(name_);
        const char *where = dest ? cupsGetOption("printer-location", dest->num_options, dest->options) : nullptr;
        return where ? QString::fromUtf8(where) : QString();
    }

    QPainter *Painter() override { return painter_.isActive() ? &painter_ : nullptr; }
    bool SupportsCopies() const override { return multipleCopies_; }
    QString ErrorText() const override { return error_; }

    // Pages are drawn at StartPage; the document only names its title and destination here.
    int StartDoc(const QString &Title, const QString &FileName) override
    {
        if (painter_.isActive() || papers_.empty())
            return 0;
        error_.clear();
        segments_.clear();
        title_ = Title;
        file_ = FileName;
        // Only a document meant for the queue needs the queue to be there; printing to a file
        // works without it.
        if (file_.isEmpty() && !namedDest(name_)) {
            error_ = QStringLiteral("The printer \"%1\" is no longer available").arg(name_);
            return 0;
        }
        // Not a job number: the jobs are made in submit() once all pages are drawn.
        return 1;
    }

    bool StartPage() override
    {
        // Only the last segment is compared. With a queue as the target, pages on A4, A4, A3 and
        // A4 therefore become three jobs, which keeps the pages in order.
        const JobOptions options = jobOptions();
        // A file holds the whole document; a queue takes one job for each run of pages with
        // the same paper, tray, sides and copies.
        if (!segments_.empty() && painter_.isActive() && (!file_.isEmpty() || segments_.back().Options == options)) {
            // QPdfWriter applies a new layout from the next page on, so it is set before newPage.
            writer_->setPageLayout(layout());
            return writer_->newPage();
        }
        if (!endPainting()) {
            error_ = QLatin1String(kUnwritten);
            return false;
        }
        // A new writer already starts on its first page, so no newPage call is needed here.
        return beginSegment(options);
    }

    bool EndPage() override { return painter_.isActive(); }

    bool EndDoc() override
    {
        // An error noted earlier says more than the general text and is kept. Painting is ended
        // first in any case, as the file is complete only after that.
        if (!endPainting() && error_.isEmpty())
            error_ = QLatin1String(kUnwritten);
        const bool done = error_.isEmpty() && (file_.isEmpty() ? submit() : copyToFile());
        // This deletes the temporary files, so it has to come after they were sent or copied.
        segments_.clear();
        return done;
    }

    bool AbortDoc() override
    {
        // Nothing has been sent before EndDoc, so dropping the drawn files is all that an abort
        // takes.
        endPainting();
        segments_.clear();
        return true;
    }

    bool StartRawDoc(const QString &Title) override
    {
        const QByteArray dest = name_.toUtf8();
        const QByteArray title = Title.toUtf8();
        rawJob_ = cupsCreateJob(CUPS_HTTP_DEFAULT, dest.constData(), title.constData(), 0, nullptr);
        if (rawJob_ <= 0)
            return false;
        // The job exists on the server by now, so if its document cannot be started, the empty job
        // is cancelled.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest.constData(), rawJob_, title.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, dest.constData(), rawJob_, 0);
            rawJob_ = 0;
            return false;
        }
        return true;
    }

    bool WriteRaw(const QByteArray &Bytes) override
    {
        return rawJob_ > 0 && cupsWriteRequestData(CUPS_HTTP_DEFAULT, Bytes.constData(), size_t(Bytes.size())) == HTTP_STATUS_CONTINUE;
    }

    bool EndRawDoc() override
    {
        if (rawJob_ <= 0)
            return false;
        // Cleared before the result is known: the document is over either way, and the destructor
        // must not cancel a job that has ended.
        rawJob_ = 0;
        return cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.toUtf8().constData()) == IPP_STATUS_OK;
    }

    int PropertiesDialog(TqnvDeviceMode &Mode) override
    {
        const TqnvPropertiesDialogHook hook = PropertiesDialogHook();
        if (!hook)
            return 0;
        TqnvPropertiesRequest request;
        request.PrinterName = name_;
        request.Papers = Papers();
        request.Bins = Bins();
        request.CanDuplex = sides_.size() > 1;
        request.MultipleCopies = multipleCopies_;
        if (!postScriptConverter().isEmpty())
            request.FileFormats << ffPostScript;
        return hook(request, Mode);
    }

private:
    // Searched for on each call, so a converter installed while the program runs is found. The
    // result is empty when there is none.
    static QString postScriptConverter() { return QStandardPaths::findExecutable(QLatin1String(kPostScriptConverter)); }

    // A queue that reads PostScript and not PDF: its file is PostScript, as its driver would
    // write it.
    static bool prefersPostScript(cups_dest_t *dest, cups_dinfo_t *info)
    {
        // A queue that takes both formats gets PDF; PostScript is chosen only when PDF is not
        // supported.
        return !cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, "document-format", CUPS_FORMAT_PDF) &&
               cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, "document-format", CUPS_FORMAT_POSTSCRIPT);
    }

    // The printers keep margins in whole millimetres; the page is laid out with the same
    // ones, rounded outwards to stay in the printable area, so that nothing shifts.
    static int wholeMm(int hundredths) { return (std::max(0, hundredths) + int(kHundredthsPerMm) - 1) / int(kHundredthsPerMm) * int(kHundredthsPerMm); }

    // The constants are doubles, so nothing is cut off before the final rounding. An A4 width of
    // 21000 gives 210 / 25.4 * 600 = 4960.6 and so 4961 pixels.
    static int pixels(int hundredths) { return int(hundredths / kHundredthsPerMm / kMmPerInch * kDeviceDpi + 0.5); }

    void readPapers(cups_dest_t *dest, cups_dinfo_t *info)
    {
        papers_.clear();
        int unnumbered = kFirstUnnumberedPaper;
        const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
        for (int i = 0; i < count; ++i) {
            cups_size_t size;
            if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) || size.width <= 0 ||
                size.length <= 0)
                continue;
            const QSizeF mm(size.width / kHundredthsPerMm, size.length / kHundredthsPerMm);
            // The fuzzy match lets a size that is off by a little from a standard one still find
            // that paper's number.
            const QPageSize known(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
            int id = known.windowsId();
            // Numbers must be unique, since sheet() finds a paper by its number. When two entries
            // both match A4, the first keeps A4's number and the second gets the next one from
            // 1000 up.
            const bool taken = std::any_of(papers_.begin(), papers_.end(), [&](const QueuePaper &p) { return p.Paper.Id == id; });
            if (id <= 0 || id == kPaperCustom || taken)
                id = unnumbered++;
            const char *text = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
            QString name = text ? QString::fromUtf8(text) : QString();
            // The name is the server's text if there is one, then Qt's name for a known size, and
            // last the bare keyword.
            if (name.isEmpty())
                name = known.id() != QPageSize::Custom ? known.name() : QString::fromUtf8(size.media);
            // Width and length stay exact while the margins are rounded up to whole millimetres:
            // 423 becomes 500, and 400 stays 400.
            papers_.push_back({{id, name, mm}, QByteArray(size.media), size.width, size.length, wholeMm(size.left), wholeMm(size.top),
                               wholeMm(size.right), wholeMm(size.bottom)});
        }
    }

    // Trays carry the queue's own names ("Tray 1"); a keyword the server has no text for is
    // made readable.
    void readBins(cups_dest_t *dest, cups_dinfo_t *info, const std::map<QByteArray, QString> &strings)
    {
        bins_.clear();
        ipp_attribute_t *sources = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE);
        int unnumbered = kFirstUnnumberedBin;
        for (int i = 0; sources && i < ippGetCount(sources); ++i) {
            const QByteArray keyword(ippGetString(sources, i, nullptr));
            if (keyword.isEmpty())
                continue;
            int number = SpoolerBinOfSource(keyword);
            const bool taken = std::any_of(bins_.begin(), bins_.end(), [&](const QueueBin &b) { return b.Bin.Number == number; });
            // 0 means that the keyword is not in the table; such a tray is still listed and can be
            // selected by the number it gets here.
            if (number == 0 || taken)
                number = unnumbered++;
            bins_.push_back({{number, sourceName(dest, info, strings, keyword)}, keyword});
        }
    }

    static QString sourceName(cups_dest_t *dest, cups_dinfo_t *info, const std::map<QByteArray, QString> &strings,
                              const QByteArray &keyword)
    {
        // The strings file names a tray by attribute and keyword, as in "media-source.tray-1". Its
        // text comes first, ahead of what CUPS itself offers.
        const auto own = strings.find(QByteArray(CUPS_MEDIA_SOURCE) + '.' + keyword);
        if (own != strings.end() && !own->second.trimmed().isEmpty())
            return own->second;
        const char *text = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE, keyword.constData());
        // CUPS can hand back the keyword itself when it knows no text for it; that case counts as
        // no text and the keyword is made readable instead.
        return text && keyword != text ? QString::fromUtf8(text) : ReadableSource(keyword);
    }

    void readSides(cups_dest_t *dest, cups_dinfo_t *info)
    {
        sides_.clear();
        ipp_attribute_t *sides = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_SIDES);
        for (int i = 0; sides && i < ippGetCount(sides); ++i)
            sides_ << QByteArray(ippGetString(sides, i, nullptr));
        ipp_attribute_t *def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_SIDES);
        defaultDuplex_ = def ? duplexOfSides(ippGetString(def, 0, nullptr)) : 1;
    }

    int defaultPaper(cups_dest_t *dest, cups_dinfo_t *info) const
    {
        // The order is the server's default paper, then A4, then the first paper listed. Without a
        // stated default the keyword is empty and the search moves on.
        ipp_attribute_t *def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA);
        const QByteArray keyword(def ? ippGetString(def, 0, nullptr) : nullptr);
        for (const QueuePaper &p : papers_)
            if (p.Keyword == keyword)
                return p.Paper.Id;
        for (const QueuePaper &p : papers_)
            if (p.Paper.Id == kPaperA4)
                return kPaperA4;
        return papers_.empty() ? kPaperA4 : papers_.front().Paper.Id;
    }

    // The sheet the record asks for: a listed paper, a custom size with the default paper's
    // margins, or the default paper when the size is missing.
    QueuePaper sheet() const
    {
        // Needs a list that is not empty, which Caps and StartDoc check before they let anything
        // reach this point.
        for (const QueuePaper &p : papers_)
            if (p.Paper.Id == mode_.PaperSize)
                return p;
        QueuePaper p = papers_.front();
        for (const QueuePaper &d : papers_)
            if (d.Paper.Id == kPaperA4)
                p = d;
        if (mode_.PaperSize == kPaperCustom && mode_.PaperWidth > 0 && mode_.PaperLength > 0) {
            p.Keyword.clear();
            // A custom width of 2100 tenths of a millimetre becomes 21000 hundredths. The keyword
            // is cleared because the size no longer matches the listed paper whose margins it
            // borrows.
            p.Width = mode_.PaperWidth * kHundredthsPerTenth;
            p.Length = mode_.PaperLength * kHundredthsPerTenth;
        }
        return p;
    }

    QPageLayout layout() const
    {
        const QueuePaper p = sheet();
        // The size is given in portrait also for a landscape page, as QPageLayout turns it by the
        // orientation. The margins are not turned along, which is why they are swapped by hand
        // below.
        const QPageSize size(QSizeF(p.Width / kHundredthsPerMm, p.Length / kHundredthsPerMm), QPageSize::Millimeter, QString(),
                             QPageSize::ExactMatch);
        const bool landscape = mode_.Orientation == DMORIENT_LANDSCAPE;
        const QMarginsF portrait(p.Left, p.Top, p.Right, p.Bottom);
        const QMarginsF margins = landscape ? QMarginsF(p.Top, p.Left, p.Bottom, p.Right) : portrait;
        return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins / kHundredthsPerMm,
                           QPageLayout::Millimeter);
    }

    const QueueBin *bin() const
    {
        // Null means that the job names no tray and the queue chooses. That is so when the record
        // does not mark its tray field as set, when it asks for automatic, and when no tray has
        // the number.
        if (!(mode_.Fields & dfDefaultSource) || mode_.DefaultSource == DMBIN_AUTO)
            return nullptr;
        for (const QueueBin &b : bins_)
            if (b.Bin.Number == mode_.DefaultSource)
                return &b;
        return nullptr;
    }

    JobOptions jobOptions() const
    {
        JobOptions o;
        const QueuePaper p = sheet();
        // For A4 from the tray "top" this gives {media-size={x-dimension=21000 y-dimension=29700}
        // media-source=top}. The size is the portrait one and the orientation is left out, so
        // portrait and landscape pages on the same paper share a job.
        o.Media = "{media-size={x-dimension=" + QByteArray::number(p.Width) + " y-dimension=" + QByteArray::number(p.Length) + "}";
        if (const QueueBin *b = bin())
            o.Media += " media-source=" + b->Keyword;
        o.Media += "}";
        // A queue without two sides prints on one, as a driver does.
        const QByteArray sides(sidesKeyword(mode_.Duplex));
        if (sides_.contains(sides))
            o.Sides = sides;
        // Copies count only when the record marks the field as set, and never fall below 1.
        o.Copies = mode_.Fields & dfCopies ? std::max(1, mode_.Copies) : 1;
        return o;
    }

    bool beginSegment(const JobOptions &options)
    {
        Segment segment;
        segment.Options = options;
        segment.File = std::make_unique<QTemporaryFile>(QDir::tempPath() + QLatin1String(kTemplatePrefix));
        if (!segment.File->open()) {
            error_ = segment.File->errorString();
            return false;
        }
        // Qt needs an application object to draw text, and a program without a window may not have
        // one yet.
        ensureApplication();
        writer_ = std::make_unique<QPdfWriter>(segment.File.get());
        writer_->setResolution(kDeviceDpi);
        writer_->setTitle(title_);
        writer_->setCreator(title_);
        // Set before painting begins, so that it already holds for the first page.
        writer_->setPageLayout(layout());
        // The writer keeps a pointer to the file. Moving the segment moves only the unique_ptr, so
        // the file itself stays where it is.
        segments_.push_back(std::move(segment));
        return painter_.begin(writer_.get());
    }

    // False when the PDF writer failed on its file.
    bool endPainting()
    {
        bool ended = true;
        // The painter ends first, then the writer goes, and only then is the file flushed and
        // tested for errors. With nothing being painted and no segments this returns true, so it
        // can be called at any time.
        if (painter_.isActive())
            ended = painter_.end();
        writer_.reset();
        if (!segments_.empty() && segments_.back().File) {
            QTemporaryFile &f = *segments_.back().File;
            ended = ended && f.flush() && f.error() == QFileDevice::NoError;
        }
        return ended;
    }

    // Print to file: the one segment becomes the file, as PDF or converted to PostScript.
    bool copyToFile()
    {
        // A document without pages succeeds and creates no file.
        if (segments_.empty())
            return true;
        QTemporaryFile &from = *segments_.front().File;
        if (mode_.FileFormat == ffPostScript)
            return convertToPostScript(from.fileName(), file_);
        QFile to(file_);
        if (!from.seek(0) || !to.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error_ = to.errorString();
            return false;
        }
        while (!from.atEnd()) {
            const QByteArray chunk = from.read(kSendChunk);
            if (chunk.isEmpty() || to.write(chunk) != chunk.size()) {
                error_ = to.errorString();
                return false;
            }
        }
        // QFile buffers its writes, so a full disk may show only here.
        if (!to.flush()) {
            error_ = to.errorString();
            return false;
        }
        return true;
    }

    bool convertToPostScript(const QString &pdf, const QString &target)
    {
        const QString converter = postScriptConverter();
        if (converter.isEmpty()) {
            error_ = QStringLiteral("PostScript cannot be written: %1 is not installed").arg(QLatin1String(kPostScriptConverter));
            return false;
        }
        QProcess run;
        // The option makes each page keep its own size, which matters because one file can hold
        // pages of different papers.
        run.start(converter, {QStringLiteral("-origpagesizes"), pdf, target});
        // The wait also fails when the converter could not be started, so that case is covered
        // too.
        const bool ran = run.waitForFinished(kConverterWaitMs) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
        if (!ran) {
            // After a timeout the converter still runs. It is killed and waited for, so that no
            // process is left and its error output is complete.
            run.kill();
            run.waitForFinished();
            error_ = QStringLiteral("PostScript could not be written: ") + QString::fromLocal8Bit(run.readAllStandardError()).trimmed();
        }
        return ran;
    }

    // Every segment becomes a job, in the queue's format; when the server refuses one, the
    // jobs already sent for this document are cancelled, so that no part of it prints.
    bool submit()
    {
        const QByteArray dest = name_.toUtf8();
        const QByteArray title = title_.toUtf8();
        std::vector<int> sent;
        for (Segment &s : segments_) {
            QTemporaryFile postScript(QDir::tempPath() + QLatin1String(kTemplatePrefix));
            const bool converted = readsPdf_ || (postScript.open() && convertToPostScript(s.File->fileName(), postScript.fileName()));
            // Segments are sent in page order, each with its own options. A result of 0 stands for
            // a failed conversion as well as for a refusal, and both end the document.
            const int job = converted ? sendSegment(dest, title, s.Options, readsPdf_ ? *s.File : postScript,
                                                    readsPdf_ ? CUPS_FORMAT_PDF : CUPS_FORMAT_POSTSCRIPT)
                                      : 0;
            if (job <= 0) {
                if (converted)
                    error_ = QStringLiteral("The printer \"%1\" refused the document: %2").arg(name_, lastCupsError());
                for (const int id : sent)
                    cupsCancelJob2(CUPS_HTTP_DEFAULT, dest.constData(), id, 0);
                return false;
            }
            sent.push_back(job);
        }
        return true;
    }

    // The job's number, 0 when it was refused (a job made before the refusal is cancelled).
    static int sendSegment(const QByteArray &dest, const QByteArray &title, const JobOptions &o, QIODevice &data, const char *format)
    {
        cups_option_t *options = nullptr;
        int count = 0;
        // cupsAddOption may move the array and returns the new count, so both are carried from
        // call to call and freed together.
        count = cupsAddOption("media-col", o.Media.constData(), count, &options);
        if (!o.Sides.isEmpty())
            count = cupsAddOption(CUPS_SIDES, o.Sides.constData(), count, &options);
        if (o.Copies > 1)
            count = cupsAddIntegerOption(CUPS_COPIES, o.Copies, count, &options);
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest.constData(), title.constData(), count, options);
        cupsFreeOptions(count, options);
        if (job <= 0)
            return 0;
        bool sent = data.seek(0) && cupsStartDocument(CUPS_HTTP_DEFAULT, dest.constData(), job, title.constData(), format, 1) == HTTP_STATUS_CONTINUE;
        while (sent && !data.atEnd()) {
            const QByteArray chunk = data.read(kSendChunk);
            // An empty read before the end of the data counts as a failure; otherwise the loop
            // would not finish.
            sent = !chunk.isEmpty() && cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) == HTTP_STATUS_CONTINUE;
        }
        // The document is finished even after a failed write, so that the request ends.
        const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, dest.constData()) == IPP_STATUS_OK;
        if (sent && finished)
            return job;
        // The job was created but its document is incomplete, so it is withdrawn rather than left
        // to print in part.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest.constData(), job, 0);
        return 0;
    }

    QString name_;
    std::vector<QueuePaper> papers_;
    std::vector<QueueBin> bins_;
    QList<QByteArray> sides_;
    // In the record's terms: 1 for one side, 2 for the long edge, 3 for the short edge.
    int defaultDuplex_ = 1;
    bool multipleCopies_ = false;
    // False for a queue that reads PostScript only: its jobs are converted.
    bool readsPdf_ = true;
    // The record in force. Size, tray, sides and copies are read from it as each page starts, the
    // file format when the document ends.
    TqnvDeviceMode mode_;
    QString title_;
    QString file_;
    QString error_;
    // In page order; the last one is the segment being painted.
    std::vector<Segment> segments_;
    std::unique_ptr<QPdfWriter> writer_;
    // Declared after the writer and the segments, so it is destroyed before the writer it paints
    // on and the file below that.
    QPainter painter_;
    // Above 0 only while a raw document is open; WriteRaw and EndRawDoc refuse to work otherwise.
    int rawJob_ = 0;
};

} // namespace

// The comparison is exact, and 0 tells the caller that the spooler has no number for this source.
int SpoolerBinOfSource(const QByteArray &Keyword)
{
    for (const KnownSource &k : kKnownSources)
        if (Keyword == k.Keyword)
            return k.Bin;
    return 0;
}

// "tray-1" becomes "Tray 1". An empty keyword stays empty, and the test keeps the first letter
// from being touched when there is none.
QString ReadableSource(const QByteArray &Keyword)
{
    QString text = QString::fromUtf8(Keyword);
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QStringList TqnvCupsPrinterBackend::PrinterNames() const
{
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    // Instances are saved option sets of a queue, not queues.
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    // Frees the whole array, including the instances left out above; the names were copied before.
    cupsFreeDests(count, dests);
    return names;
}

QString TqnvCupsPrinterBackend::DefaultPrinterName() const
{
    // A null name asks CUPS for the user's or server's default queue; the result is empty when
    // none is set.
    const DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    return dest ? QString::fromUtf8(dest->name) : QString();
}

std::unique_ptr<TqnvPrinterDevice> TqnvCupsPrinterBackend::CreateDevice(const QString &Name)
{
    // Making the device does not contact the server, so a name that no longer exists shows only
    // when Open returns false.
    return std::make_unique<CupsPrinterDevice>(Name);
}

} // namespace tarmin::report
