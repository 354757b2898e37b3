/*
 * Prints prepared preview pages on the selected printer, or into the file named for it.
 * PrintPreparedPages picks the printer, runs the dialog hook, works out the sheet size and hands
 * over to PrintJob, while FileTarget keeps file output under a part name until the job has ended
 * well. PrintJob sends the paper settings first, starts the document with the first sheet, and
 * then draws one page per sheet, one page over several sheets, or several pages on one sheet. The
 * tile functions decide how many sheets or pages that takes and whether the sheet is turned. Copy
 * number and print scale live in the shared page store, so they are reset when the job ends.
 */
#include "report/output/printjob.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "common/savefile.h"
#include "report/base/resources.h"
#include "report/output/jobmessages.h"
#include "report/base/utils.h"
#include "report/engine/previewpages.h"
#include "report/output/printers/printers.h"
#include "report/model/report.h"
#include "report/model/reportui.h"
#include "report/model/pages.h"

#include <QFile>
#include <cmath>
#include <memory>
#include <utility>
#include <set>

namespace tarmin::report {

namespace {

// A length within this many millimetres of a whole number of pieces counts as that number.
constexpr double kTileSlack = 11;
// As PrintOnSheet this value means the paper the printer has now: its current width and height are
// passed on instead of zeros.
constexpr int kCurrentPaper = 256;
constexpr double kMmPerInch = 25.4;
// Pages are drawn in units of 1/96 inch, so the drawing scale is dpi / 96: at 600 dpi one unit
// covers 6.25 pixels.
constexpr double kUnitsPerInch = 96;

// The environment's print dialog, as a part of its own type.
struct PrintDialogPart {
    TqnvPrintDialogHook hook;
};

// The hook belongs to the current environment, so setting it in one environment does not change
// the dialog of another.
TqnvPrintDialogHook &dialogHook() { return ReportEnvironment::current().get<PrintDialogPart>().hook; }

// The end of the file is enough for the check: the trailer words and the table's offset stand in
// its last bytes.
constexpr qint64 kPdfTailBytes = 1024;
constexpr QByteArrayView kPdfEnd = "%%EOF";
constexpr QByteArrayView kStartXref = "startxref";
constexpr QByteArrayView kXref = "xref";
constexpr QByteArrayView kPostScriptStart = "%!PS";

// The printer's PDF engine writes its file itself and does not check the writes: on a full
// disk it stops short and says nothing. What it wrote is the start of the document, so a
// document is whole when it ends with its trailer and the trailer finds the cross-reference
// table where it says; a PostScript document (a printer's own format) when it ends with its
// end-of-file comment.
bool DocumentIsWhole(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    // Peeking leaves the read position alone; the format must be known before the tail is judged,
    // as PostScript has no cross-reference table.
    const bool postScript = f.peek(kPostScriptStart.size()) == kPostScriptStart;
    // Anything under 128 bytes (1024 / 8) is refused as too short for a document. A file shorter
    // than the tail is read from its start, because the seek position is held at 0.
    if (size < kPdfTailBytes / 8 || !f.seek(std::max<qint64>(0, size - kPdfTailBytes)))
        return false;
    const QByteArray tail = f.readAll().trimmed();
    if (postScript)
        return tail.endsWith(kPdfEnd);
    // The last match counts, since a PDF may hold more than one trailer and the final one is in
    // force.
    const qsizetype at = tail.lastIndexOf(kStartXref);
    if (!tail.endsWith(kPdfEnd) || at < 0)
        return false;
    const qsizetype from = at + kStartXref.size();
    bool number = false;
    // The offset is the text between the two trailer words: "startxref 5120 %%EOF" gives 5120.
    // Text that is no number clears the flag and the document is refused.
    const qint64 xref = tail.mid(from, tail.size() - kPdfEnd.size() - from).trimmed().toLongLong(&number);
    // An offset at or past the end of the file points to a table that was never written.
    if (!number || xref < 0 || xref >= size || !f.seek(xref))
        return false;
    return f.read(kXref.size()) == kXref;
}

// A print to file goes to the save layer's new file beside the target, which takes the
// target's name only when the job ends well and the document is whole: a cancelled or failed
// job, or a full disk, leaves the file that was there whole, and the reason is the system's.
// The new file has the old one's mode (or what the umask leaves), and a protected target is
// refused before anything is printed.
class FileTarget {
public:
    // Reads the target name once and points the printer at the part file instead. Without a file
    // name nothing is opened, save_ stays null and the job prints straight to the printer. If the
    // part file cannot be opened, the printer keeps its name and Ready() turns false.
    explicit FileTarget(TqnvCustomPrinter *printer) : printer_(printer), target_(printer->FileName())
    {
        if (target_.isEmpty())
            return;
        save_ = std::make_unique<SaveFile>(target_);
        const QString part = save_->open(QIODevice::WriteOnly) ? save_->partFileName() : QString();
        if (part.isEmpty()) {
            error_ = save_->failureMessage();
            return;
        }
        printer_->SetFileName(part);
    }
    // Gives the printer its real file name back on each way out. The part file, if still held, is
    // dropped just after this, when the members are destroyed.
    ~FileTarget() { printer_->SetFileName(target_); }
    FileTarget(const FileTarget &) = delete;
    FileTarget &operator=(const FileTarget &) = delete;

    // The job may print: there is no file, or the file's place is ready for it.
    bool Ready() const { return error_.isEmpty(); }
    // False, with Error() set, when the finished output could not take the target's place.
    bool Commit()
    {
        // No file was asked for, so there is nothing to move into place and the job counts as
        // good.
        if (!save_)
            return true;
        // Moved into a local so that the save object ends with this call, whether it was committed
        // or refused.
        const std::unique_ptr<SaveFile> save = std::move(save_);
        // The check comes before the commit because the commit replaces the old file; after it a
        // cut-short document could no longer be turned away.
        if (!DocumentIsWhole(save->partFileName()))
            save->failCutShort(QStringLiteral("The printed document was cut short"));
        else if (save->commit())
            return true;
        error_ = save->failureMessage();
        return false;
    }

    const QString &Error() const { return error_; }

private:
    TqnvCustomPrinter *printer_;
    QString target_;
    // Open while the job prints; dropping it drops what was printed.
    std::unique_ptr<SaveFile> save_;
    // Empty while all is well; Ready() tests just this.
    QString error_;
};

// One run of one print job. It keeps references to the pages, options and context, so the caller's
// objects must outlive it. SetPageList comes before Run, and Completed is meaningful only after
// Run.
class PrintJob {
public:
    PrintJob(TqnvPreviewPages &pages, TqnvPrintOptions &options, const TqnvPrintContext &context, TqnvCustomPrinter *printer,
             TqnvDuplexMode duplex, double sheetWidth, double sheetHeight)
        : pages_(pages), options_(options), context_(context), printer_(printer), duplex_(duplex), sheetWidth_(sheetWidth),
          sheetHeight_(sheetHeight)
    {
    }

    // Takes page numbers counted from 1, as text. An empty list means the whole document. Text
    // that is no number becomes 0, which indexOf maps to no page.
    void SetPageList(const QStringList &list)
    {
        list_.clear();
        for (const QString &n : list)
            list_.push_back(n.toInt());
    }

    // False when a job printing page by page in forward order was stopped.
    bool Run();
    // The document was started and ended without a stop.
    bool Completed() const { return docStarted_ && !aborted_; }

private:

    // A stop can come from the report's own flag or from the caller's callback; either may be
    // absent and then does not count.
    bool stopped() const
    {
        return (context_.Report && context_.Report->Terminated()) || (context_.Stopped && context_.Stopped());
    }
    void pump() const { PumpJobMessages(context_.Report); }
    // A caller that follows the progress itself shows no second progress window; otherwise
    // the report's progress display shows it (its Cancel sets Terminated).
    void progressStart() const
    {
        if (context_.Progress)
            return;
        if (context_.Report)
            context_.Report->InternalOnProgressStart(ptPrinting);
        else
            CurrentReportUi().ProgressStart(GlobalResources().Get(QStringLiteral("clPrinting")));
    }
    void progress(int page) const
    {
        if (context_.Progress)
            context_.Progress(page);
        else if (context_.Report)
            context_.Report->InternalOnProgress(ptPrinting, page);
        else
            CurrentReportUi().Progress(page);
    }
    void progressStop() const
    {
        if (context_.Progress)
            return;
        if (context_.Report)
            context_.Report->InternalOnProgressStop(ptPrinting);
        else
            CurrentReportUi().ProgressStop();
    }
    // Clearing docStarted_ keeps Run from ending a document that was just aborted, and makes
    // Completed() false so that no file is committed.
    void abort()
    {
        printer_->Abort();
        aborted_ = true;
        docStarted_ = false;
    }
    // The page index of a position, -1 for none.
    int indexOf(int position) const;
    // Odd and even go by the page's number in the document, not by its place in the list: with the
    // list 3, 4 and ppOdd, page 3 is printed.
    bool filtered(int index) const
    {
        const int number = index + 1;
        return (options_.PrintPages == ppOdd && number % 2 == 0) || (options_.PrintPages == ppEven && number % 2 == 1);
    }
    // A duplex mode set for the job overrides the page's own; dmNone leaves the choice to the
    // page, whose stored number is clamped to the range of the enum before the cast.
    TqnvDuplexMode duplexOf(const TqnvReportPage *page) const
    {
        return duplex_ != dmNone ? duplex_ : TqnvDuplexMode(std::clamp(page->Duplex(), int(dmNone), int(dmSimplex)));
    }
    // Tracks whether a sheet has its front printed and its back still free. A change of duplex
    // mode begins at a front again, so this must run before lastDuplex_ takes the new value. A
    // page without a mode of its own follows what the printer has active.
    void turnSide(TqnvDuplexMode d)
    {
        if (d != lastDuplex_)
            side_ = false;
        if (d == dmVertical || d == dmHorizontal || (d == dmNone && printer_->IsDuplexActive()))
            side_ = !side_;
    }
    // Starts the document once; false (after aborting) when the spooler refused it.
    bool beginDoc()
    {
        if (docStarted_)
            return true;
        // BeginDoc returns nothing that is used here; a refusal shows as Printing() still being
        // false afterwards.
        printer_->BeginDoc();
        if (!printer_->Printing()) {
            abort();
            return false;
        }
        docStarted_ = true;
        return true;
    }
    // Runs after each finished page. Emptying the cache keeps a long job from holding all its
    // pages; the page just printed stays alive through the pointer pageLoop holds.
    void afterSheet()
    {
        pump();
        ++printed_;
        pages_.ClearPageCache();
    }
    // How often each page is printed by the job itself, and the copies the printer is asked for.
    int repeats() const { return options_.Collate || printer_->SupportsCopies() ? 1 : options_.Copies; }
    // Together with repeats() and the collating loop in Run this yields each copy once. For 3
    // copies, not collated, the printer is asked for 3 and the job prints each page once; if the
    // printer cannot copy, it is asked for 1 and the job repeats the page 3 times; collated, both
    // are 1 and Run goes round 3 times.
    int deviceCopies() const { return options_.Collate || !printer_->SupportsCopies() ? 1 : options_.Copies; }
    // CopyNo is set before the handler runs, so the handler finds the same copy number in the page
    // store as in its argument. A page that cannot be had comes back null and the handler is
    // skipped.
    std::shared_ptr<TqnvComponent> takePage(int index, int copyNo)
    {
        std::shared_ptr<TqnvComponent> page = pages_.GetPage(index);
        pages_.CopyNo = copyNo;
        if (page && context_.OnPrintPage)
            context_.OnPrintPage(page.get(), copyNo);
        return page;
    }
    void runModeLoop();
    bool pageLoop(bool split);
    // One page (one copy of it); false when the job stops.
    bool defaultPage(int index, TqnvReportPage *page);
    bool splitPage(int index, TqnvReportPage *page);
    void joinLoop();
    // The page index at the next position that maps to one, -1 when none is left.
    int nextIndex(int &position) const;

    TqnvPreviewPages &pages_;
    TqnvPrintOptions &options_;
    const TqnvPrintContext &context_;
    TqnvCustomPrinter *printer_;
    // The job's duplex mode; dmNone lets each page use its own.
    TqnvDuplexMode duplex_;
    // Sheet size in millimetres. The default mode does not use it; the scale mode replaces it with
    // what the printer reports after each change of settings.
    double sheetWidth_;
    double sheetHeight_;
    // Page numbers counted from 1; empty for the whole document.
    std::vector<int> list_;
    // The number of positions to walk, which is the list's length when there is a list, not the
    // document's page count.
    int pageCount_ = 0;
    int copy_ = 1;
    int printed_ = 0;
    bool docStarted_ = false;
    bool aborted_ = false;
    // True while the current sheet has a printed front and a free back.
    bool side_ = false;
    bool stoppedForward_ = false;
    // The first-page bins already used in this job; defaultPage looks here to tell a bin's first
    // page from its later ones.
    std::set<int> binsSeen_;
    // The settings last sent to the printer. They are compared with those of the next page so that
    // unchanged settings are not sent again.
    int lastPaper_ = -1;
    int lastWidth_ = -1;
    int lastHeight_ = -1;
    int lastBin_ = -1;
    int lastOrientation_ = -1;
    TqnvDuplexMode lastDuplex_ = dmNone;
};

// List entries count from 1 and indexes from 0: with the list 3, 5, position 1 gives index 4. A
// number outside the document gives -1, so callers skip it rather than fail.
int PrintJob::indexOf(int position) const
{
    if (list_.empty())
        return position < pages_.Count() ? position : -1;
    if (position >= int(list_.size()))
        return -1;
    const int index = list_[size_t(position)] - 1;
    return index < 0 || index >= pages_.Count() ? -1 : index;
}

bool PrintJob::Run()
{
    // A stop left from an earlier job would otherwise end this one before its first page.
    if (context_.Report)
        context_.Report->SetTerminated(false);
    progressStart();
    if (context_.Report) {
        const QString name = context_.Report->ReportOptions()->Name;
        printer_->SetTitle(!name.isEmpty() ? name : context_.Report->FileName());
    }
    // The context's title is used only when neither the report nor the printer has supplied one.
    if (printer_->Title().isEmpty())
        printer_->SetTitle(!context_.Title.isEmpty() ? context_.Title : pages_.ReportInfo.Name);
    // At least one copy is needed: joinLoop divides by this number, and the loops would print
    // nothing at 0.
    options_.Copies = std::max(options_.Copies, 1);
    pageCount_ = list_.empty() ? pages_.Count() : int(list_.size());
    // Joined sheets hold every copy of a page side by side, so collating cannot repeat them.
    if (options_.Collate && options_.PrintMode != pmJoin) {
        for (copy_ = 1; copy_ <= options_.Copies; ++copy_) {
            runModeLoop();
            // With an odd number of sides a blank back is added, so the next copy starts on a new
            // sheet: 3 pages in duplex leave the flag set after page 3. It is cleared first
            // because the blank page completes the sheet.
            if (side_ && docStarted_) {
                side_ = false;
                printer_->BeginPage();
                printer_->EndPage();
            }
            if (aborted_ || stopped())
                break;
        }
    } else {
        copy_ = 1;
        runModeLoop();
    }
    // After an abort docStarted_ is false, so an aborted document is not ended a second time.
    if (docStarted_)
        printer_->EndDoc();
    pages_.CopyNo = 0;
    pages_.PrintScale = 1;
    progressStop();
    return !stoppedForward_;
}

void PrintJob::runModeLoop()
{
    printed_ = 0;
    switch (options_.PrintMode) {
    case pmSplit: pageLoop(true); break;
    case pmJoin: joinLoop(); break;
    default:
        // The default and scale modes share this branch. A stop in the split or join mode is not
        // reported by Run's result; it shows in Completed().
        if (!pageLoop(false) && !options_.Reverse)
            stoppedForward_ = true;
    }
}

// Walks the positions, skips those without a page or filtered out, and prints each page as often
// as repeats() says. Reverse only mirrors the position: of 5 pages the first step takes position
// 4.
bool PrintJob::pageLoop(bool split)
{
    for (int i = 0; i < pageCount_; ++i) {
        const int position = options_.Reverse ? pageCount_ - 1 - i : i;
        const int index = indexOf(position);
        if (index < 0 || filtered(index))
            continue;
        // Checked once for each page, before its copies, so the copies of a page that has begun
        // are still printed.
        if (stopped()) {
            abort();
            return false;
        }
        for (int repeat = 1; repeat <= repeats(); ++repeat) {
            // Taken anew for each copy, because the sheet before emptied the cache and the handler
            // must see the new copy number.
            const std::shared_ptr<TqnvComponent> held = takePage(index, options_.Collate ? copy_ : repeat);
            auto *page = dynamic_cast<TqnvReportPage *>(held.get());
            if (!page)
                break;
            // False here means the document could not be started; abort() has already been called.
            if (!(split ? splitPage(index, page) : defaultPage(index, page)))
                return false;
        }
    }
    return true;
}

bool PrintJob::defaultPage(int index, TqnvReportPage *page)
{
    // The first page that names a bin is fed from it; later pages naming the same bin are fed from
    // their BinOtherPages. This lets a letterhead tray serve one sheet.
    const int bin = binsSeen_.count(page->Bin()) ? page->BinOtherPages() : page->Bin();
    binsSeen_.insert(page->Bin());
    const TqnvDuplexMode d = duplexOf(page);
    turnSide(d);
    // Sizes are compared in whole millimetres, so a tiny fraction between two pages does not cause
    // a change of settings.
    const int width = roundToInt(page->PaperWidth());
    const int height = roundToInt(page->PaperHeight());
    const auto orientation = TqnvPrinterOrientation(page->Orientation());
    const bool scale = options_.PrintMode == pmScale;
    if (scale) {
        if (!docStarted_ || bin != lastBin_ || orientation != lastOrientation_ || d != lastDuplex_) {
            printer_->SetPrintParams(options_.PrintOnSheet, sheetWidth_, sheetHeight_, orientation, bin, d, deviceCopies());
            // The size is read back because the printer has the last word on the sheet, and the
            // scale below must fit the real one.
            sheetWidth_ = printer_->PaperWidth();
            sheetHeight_ = printer_->PaperHeight();
        }
    } else if (!docStarted_ || page->PaperSize() != lastPaper_ || width != lastWidth_ || height != lastHeight_ ||
               bin != lastBin_ || orientation != lastOrientation_ || d != lastDuplex_) {
        printer_->SetPrintParams(page->PaperSize(), page->PaperWidth(), page->PaperHeight(), orientation, bin, d,
                                 deviceCopies());
    }
    if (!beginDoc())
        return false;
    printer_->BeginPage();
    double sx = 1, sy = 1;
    // Each axis has its own factor, so the page fills the sheet: 210 x 297 mm on 148 x 210 mm
    // gives 0.705 across and 0.707 down, and PrintScale takes the smaller, 0.705. A page without a
    // size keeps the factor 1 and avoids a division by zero.
    if (scale && page->PaperWidth() > 0 && page->PaperHeight() > 0) {
        sx = sheetWidth_ / page->PaperWidth();
        sy = sheetHeight_ / page->PaperHeight();
        pages_.PrintScale = std::min(sx, sy);
    }
    const QPoint dpi = printer_->DPI();
    // The canvas begins at the printable area, so the page is moved back by the margins to keep
    // its own edge at the paper's edge: a left margin of 4 mm at 600 dpi gives about -94.5 pixels.
    pages_.DrawPage(index, *printer_->Canvas(), dpi.x() / kUnitsPerInch * sx, dpi.y() / kUnitsPerInch * sy,
                    -printer_->LeftMargin() * dpi.x() / kMmPerInch, -printer_->TopMargin() * dpi.y() / kMmPerInch);
    pages_.PrintScale = 1;
    progress(index + 1);
    printer_->EndPage();
    lastPaper_ = page->PaperSize();
    lastWidth_ = width;
    lastHeight_ = height;
    lastBin_ = bin;
    lastOrientation_ = orientation;
    lastDuplex_ = d;
    afterSheet();
    return true;
}

// Prints one page over a grid of sheets, row by row. Each sheet draws the whole page again with
// another offset, and the clip lets only its own part through.
bool PrintJob::splitPage(int index, TqnvReportPage *page)
{
    const int bin = index == 0 ? page->Bin() : page->BinOtherPages();
    const double splice = options_.SplicingLine;
    const TqnvTiles tiles = SplitTiles(page->PaperWidth(), page->PaperHeight(), sheetWidth_, sheetHeight_, splice);
    const TqnvDuplexMode d = duplexOf(page);
    const int orientation = tiles.Turned ? poLandscape : poPortrait;
    // Settings go out for the first sheet and whenever the grid of a page turns the other way from
    // the page before.
    if (!docStarted_ || orientation != lastOrientation_) {
        // The sizes go in the orientation they are sent in, as for every other paper.
        printer_->SetPrintParams(options_.PrintOnSheet, tiles.Turned ? sheetHeight_ : sheetWidth_,
                                 tiles.Turned ? sheetWidth_ : sheetHeight_, TqnvPrinterOrientation(orientation), bin, d,
                                 deviceCopies());
        lastOrientation_ = orientation;
    }
    lastDuplex_ = d;
    if (!beginDoc())
        return false;
    const QPoint dpi = printer_->DPI();
    // The sheet's size in pixels as it lies for this grid, with width and height exchanged when it
    // is turned.
    const double w = dpi.x() / kMmPerInch * (tiles.Turned ? sheetHeight_ : sheetWidth_);
    const double h = dpi.y() / kMmPerInch * (tiles.Turned ? sheetWidth_ : sheetHeight_);
    const double lm = printer_->LeftMargin() * dpi.x() / kMmPerInch;
    const double tm = printer_->TopMargin() * dpi.y() / kMmPerInch;
    const double rm = printer_->RightMargin() * dpi.x() / kMmPerInch;
    const double bm = printer_->BottomMargin() * dpi.y() / kMmPerInch;
    const double ox = dpi.x() * splice / kMmPerInch;
    const double oy = dpi.y() * splice / kMmPerInch;
    Canvas &canvas = *printer_->Canvas();
    double offsetY = -tm, accY = 0, e = 0;
    for (int r = 0; r < tiles.Y; ++r) {
        double offsetX = -lm, accX = 0, dd = 0;
        for (int c = 0; c < tiles.X; ++c) {
            printer_->BeginPage();
            canvas.saveClip();
            // The overlap of a sheet with the one before it stays blank for pasting.
            canvas.intersectClipRect(Rect{roundToInt(dpi.x() * printer_->LeftMargin() / kMmPerInch + dd),
                                          roundToInt(dpi.y() * printer_->TopMargin() / kMmPerInch + e),
                                          roundToInt(page->PaperWidth() * kUnitsPerMm * dpi.x() / kUnitsPerInch -
                                                     dpi.x() * printer_->RightMargin() / kMmPerInch) - 1,
                                          roundToInt(page->PaperHeight() * kUnitsPerMm * dpi.y() / kUnitsPerInch -
                                                     dpi.y() * printer_->BottomMargin() / kMmPerInch) - 1});
            pages_.DrawPage(index, canvas, dpi.x() / kUnitsPerInch, dpi.y() / kUnitsPerInch, offsetX, offsetY);
            // Restored before the sheet ends, because clips only ever shrink: the next sheet needs
            // a different area, not the overlap of both.
            canvas.restoreClip();
            printer_->EndPage();
            // Set after the first column, since the first sheet has no neighbour before it and
            // needs no blank strip; the row strip works the same way.
            dd = ox;
            // Each further sheet advances by its printable width less the overlap. With a 210 mm
            // sheet, margins of 5 mm and a splice of 10 mm the step is 190 mm, so the offsets run
            // -5, -190, -380.
            accX += w - lm - rm - ox;
            offsetX = -accX;
        }
        e = oy;
        accY += h - tm - bm - oy;
        offsetY = -accY;
    }
    progress(index + 1);
    afterSheet();
    return true;
}

// Moves the caller's position past the page it returns, stepping over entries without a page. For
// the list 9, 2 in a document of 5 pages it returns index 1 and leaves the position at 2.
int PrintJob::nextIndex(int &position) const
{
    while (position < pageCount_) {
        const int index = indexOf(position++);
        if (index >= 0)
            return index;
    }
    return -1;
}

// Fills each sheet with pages, row by row, with the copies of a page next to each other. The first
// page sets the grid and the step for the whole job, so later pages are placed as if they had its
// size.
void PrintJob::joinLoop()
{
    int position = 0;
    int index = nextIndex(position);
    if (index < 0)
        return;
    const std::shared_ptr<TqnvComponent> firstHeld = pages_.GetPage(index);
    auto *first = dynamic_cast<TqnvReportPage *>(firstHeld.get());
    if (!first)
        return;
    const double pageWidth = first->PaperWidth();
    const double pageHeight = first->PaperHeight();
    const TqnvTiles tiles = JoinTiles(pageWidth, pageHeight, sheetWidth_, sheetHeight_);
    // The printer is asked for one copy, because the copies are already laid out on the sheets.
    printer_->SetPrintParams(options_.PrintOnSheet, tiles.Turned ? sheetHeight_ : sheetWidth_,
                             tiles.Turned ? sheetWidth_ : sheetHeight_, tiles.Turned ? poLandscape : poPortrait, first->Bin(),
                             duplexOf(first), 1);
    if (!beginDoc())
        return;
    const QPoint dpi = printer_->DPI();
    const double stepX = dpi.x() / kMmPerInch * pageWidth;
    const double stepY = dpi.y() / kMmPerInch * pageHeight;
    // The first page is taken already: its first copy is due.
    int counter = 1;
    // Keeps the first round from fetching a second page before the first one is drawn.
    bool taken = true;
    while (index >= 0) {
        printer_->BeginPage();
        double offsetY = -printer_->TopMargin() * dpi.y() / kMmPerInch;
        for (int r = 0; r < tiles.Y && index >= 0; ++r) {
            double offsetX = -printer_->LeftMargin() * dpi.x() / kMmPerInch;
            for (int c = 0; c < tiles.X && index >= 0; ++c) {
                // A new page is due only when the counter is back at 1; otherwise the same page is
                // drawn again, with the cache emptied so that it is loaded afresh for its next
                // copy number.
                if (counter == 1 && !taken)
                    index = nextIndex(position);
                else if (counter > 1)
                    pages_.ClearPageCache();
                taken = false;
                if (index < 0)
                    break;
                takePage(index, counter);
                // Runs from 1 to Copies and back: with 3 copies 1, 2, 3, 1. With 2 copies on a 2 x
                // 1 grid each sheet holds one page twice.
                counter = counter % options_.Copies + 1;
                pages_.DrawPage(index, *printer_->Canvas(), dpi.x() / kUnitsPerInch, dpi.y() / kUnitsPerInch, offsetX, offsetY);
                offsetX += stepX;
            }
            offsetY += stepY;
        }
        printer_->EndPage();
        progress(position);
        pump();
        // The stop is checked after a sheet is finished, so a sheet is never left half drawn.
        if (stopped()) {
            abort();
            return;
        }
        ++printed_;
        pages_.ClearPageCache();
        // A sheet that ends with the last copy of the last page leaves nothing for another.
        if (counter == 1 && index >= 0) {
            // Looks ahead with a copy of the position, so the page found is still there for the
            // next sheet.
            int ahead = position;
            if (nextIndex(ahead) < 0)
                break;
        }
    }
}

} // namespace

// An empty hook turns the dialog off: PrintPreparedPages then prints without asking, even when
// ShowDialog is set.
void SetPrintDialogHook(TqnvPrintDialogHook Hook) { dialogHook() = std::move(Hook); }
const TqnvPrintDialogHook &PrintDialogHook() { return dialogHook(); }

// The number of pieces needed to cover a length. With a piece of 210, a length of 425 gives 2,
// because the 5 mm left over are within the slack, while 440 gives 3.
int TileCount(double Length, double Piece)
{
    // Written as negations so that a NaN also ends here with 1, as zero and negative sizes do.
    if (!(Piece > 0) || !(Length > 0))
        return 1;
    const double q = std::trunc(Length / Piece);
    if (std::abs(Piece * q - Length) < kTileSlack)
        return std::max(1, roundToInt(Length / Piece));
    return int(q) + 1;
}

// The number of pieces that fit into a length, at least 1. Rounding to the nearest count first
// lets a slight excess pass: 3 pieces of 100 in 297 miss by 3 mm and count as 3, while 3 of 148 in
// 420 miss by 24 mm, so 2 remain.
int FitCount(double Length, double Piece)
{
    if (!(Piece > 0) || !(Length > 0))
        return 1;
    const int nearest = roundToInt(Length / Piece);
    if (std::abs(Piece * nearest - Length) < kTileSlack)
        return std::max(1, nearest);
    return std::max(1, int(std::trunc(Length / Piece)));
}

// Counts twice, since the overlap matters only along an axis that needs more than one sheet. A
// page of 420 x 297 on sheets of 210 x 297 first gives 2 x 1; a splice of 10 then leaves 200 mm of
// each sheet's width, and the result is 3 x 1. The turned grid is taken only when it needs fewer
// sheets.
TqnvTiles SplitTiles(double PageWidth, double PageHeight, double SheetWidth, double SheetHeight, double Splice)
{
    const auto choose = [&](double dx, double dy) {
        const TqnvTiles plain{TileCount(PageWidth, SheetWidth - dx), TileCount(PageHeight, SheetHeight - dy), false};
        const TqnvTiles turned{TileCount(PageWidth, SheetHeight - dx), TileCount(PageHeight, SheetWidth - dy), true};
        return turned.X * turned.Y < plain.X * plain.Y ? turned : plain;
    };
    const TqnvTiles first = choose(0, 0);
    return choose(first.X > 1 ? Splice : 0, first.Y > 1 ? Splice : 0);
}

// Picks the way that puts more pages on a sheet; a tie keeps the sheet upright. Pages of 148 x 210
// on a sheet of 210 x 297 fit once upright but 2 x 1 on the turned sheet.
TqnvTiles JoinTiles(double PageWidth, double PageHeight, double SheetWidth, double SheetHeight)
{
    const TqnvTiles plain{FitCount(SheetWidth, PageWidth), FitCount(SheetHeight, PageHeight), false};
    // The page turned against the sheet: the sheet is then printed in landscape with the
    // columns and rows exchanged.
    const TqnvTiles turned{FitCount(SheetHeight, PageWidth), FitCount(SheetWidth, PageHeight), true};
    return turned.X * turned.Y > plain.X * plain.Y ? turned : plain;
}

bool PrintPreparedPages(TqnvPreviewPages &Pages, TqnvPrintOptions &Options, const TqnvPrintContext &Context)
{
    TqnvPrinters &printers = GlobalPrinters();
    if (!printers.HasPhysicalPrinters()) {
        ErrorMessageBox(GlobalResources().Get(QStringLiteral("clNoPrinters")));
        return false;
    }
    Pages.PrintScale = 1;
    // The dialog and the job both write into Options (the job raises Copies to at least 1), so the
    // caller's values are kept and put back on the exits below.
    TqnvPrintOptions saved;
    saved.assign(&Options);
    const auto restore = [&] {
        Pages.CopyNo = 0;
        Options.assign(&saved);
    };
    TqnvDuplexMode duplex = Options.Duplex;
    // A printer name that is not found leaves the currently selected printer in place.
    const int named = printers.IndexOf(Options.Printer);
    if (named >= 0 && named != printers.PrinterIndex())
        printers.WritePrinterIndex(named);
    TqnvCustomPrinter *printer = printers.ReadPrinter();
    const QString fileBefore = printer ? printer->FileName() : QString();
    if (Options.ShowDialog && PrintDialogHook()) {
        TqnvPrintContext dialogContext = Context;
        if (dialogContext.CurPreviewPage <= 0)
            dialogContext.CurPreviewPage = Pages.CurPreviewPage;
        if (!PrintDialogHook()(Options, duplex, dialogContext)) {
            restore();
            return false;
        }
        // The dialog may have selected another printer, so the pointer taken before it is no
        // longer the one to use.
        printer = printers.ReadPrinter();
        if (printer)
            Options.Printer = printer->Name();
        Options.Duplex = duplex;
    }
    if (!printer) {
        restore();
        return false;
    }
    if (!Options.PrnOutFileName.isEmpty())
        printer->SetFileName(Options.PrnOutFileName);
    double sheetWidth = 0, sheetHeight = 0;
    // The default mode takes each page's own paper; the other modes need one sheet size before the
    // job starts, and the printer's default size stands in where it reports none.
    if (Options.PrintMode != pmDefault) {
        const bool current = Options.PrintOnSheet == kCurrentPaper;
        printer->SetViewParams(Options.PrintOnSheet, current ? printer->PaperWidth() : 0, current ? printer->PaperHeight() : 0,
                               poPortrait);
        sheetWidth = printer->PaperWidth() > 0 ? printer->PaperWidth() : printer->DefPaperWidth();
        sheetHeight = printer->PaperHeight() > 0 ? printer->PaperHeight() : printer->DefPaperHeight();
    }
    if (Context.OnPrintReport)
        Context.OnPrintReport();
    if (Context.Report)
        Context.Report->DoNotifyEvent(Context.Report, Context.Report->OnReportPrint(), true);
    if (Context.LockPreview)
        Context.LockPreview();
    bool result = true;
    if (printer->Initialized()) {
        QStringList list;
        try {
            // A page range that cannot be read throws; the message is shown and nothing is
            // printed, but the clean-up at the end still runs.
            list = PageRangeOfJob(Options.PageNumbers, Pages.Count());
        } catch (const Exception &e) {
            ErrorMessageBox(e.message());
            result = false;
        }
        if (result) {
            Pages.ClearPageCache();
            // It lives only in this block, so its destructor has put the target name back before
            // the printer's earlier file name is restored below.
            FileTarget target(printer);
            if (!target.Ready()) {
                ErrorMessageBox(target.Error());
                result = false;
            } else {
                PrintJob job(Pages, Options, Context, printer, duplex, sheetWidth, sheetHeight);
                job.SetPageList(list);
                result = job.Run();
                // The order matters: the file is committed only when the printer reports no error,
                // no page was lost and the job ran to its end. A cancelled job gets no message and
                // its part file is dropped.
                if (!printer->DocError().isEmpty()) {
                    ErrorMessageBox(printer->DocError());
                    result = false;
                } else if (!Pages.PageCache().ReadFailure().isEmpty()) {
                    // A page lost to the page file's disk printed as nothing: the file is not kept.
                    ErrorMessageBox(Pages.PageCache().ReadFailure());
                    result = false;
                } else if (job.Completed() && !target.Commit()) {
                    ErrorMessageBox(target.Error());
                    result = false;
                }
            }
        }
    } else {
        ErrorMessageBox(QStringLiteral("Printer selected is not valid"));
        result = false;
    }
    printer->SetFileName(fileBefore);
    // Success and failure both come through here, so a preview that was locked is released and the
    // closing event follows in either case.
    if (Context.UnlockPreview)
        Context.UnlockPreview();
    if (Context.OnAfterPrintReport)
        Context.OnAfterPrintReport();
    restore();
    return result;
}

} // namespace tarmin::report
