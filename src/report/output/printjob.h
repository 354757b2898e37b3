#pragma once
// Printing prepared pages: the print job over the selected printer in its four modes (page by
// page, big pages split over several sheets, small pages joined on one sheet, pages scaled to
// a sheet), with page ranges, odd or even pages, reverse order, copies with or without
// collating, bins and duplex. The print dialog lives in the print UI library, which installs
// itself here; without it a job prints with the options as they are.
#include "report/model/options.h"

#include <QString>
#include <functional>

namespace tarmin::report {

class TqnvComponent;
class TqnvPreviewPages;
class TqnvReport;

// What a job asks of its caller besides the pages and the options. Everything is optional.
struct TqnvPrintContext {
    // The report the pages were prepared from: its Terminated flag stops the job, its name
    // (or file name) titles the document, its EnableThreadSafe keeps window messages out.
    TqnvReport *Report = nullptr;
    // The title when there is no report or it has neither name nor file name.
    QString Title;
    // The page the preview shows (from 1), for the dialog's "Current page"; 0 takes the
    // pages' own CurPreviewPage.
    int CurPreviewPage = 0;
    // Before the first page and after the job (the report's print events).
    std::function<void()> OnPrintReport;
    std::function<void()> OnAfterPrintReport;
    // Before each page is printed, with the copy number.
    std::function<void(TqnvComponent *Page, int CopyNo)> OnPrintPage;
    // A preview showing the pages stays still while they print.
    std::function<void()> LockPreview;
    std::function<void()> UnlockPreview;
    // Asked after every page or sheet besides the report's Terminated; true stops the job.
    std::function<bool()> Stopped;
    // Told the page index + 1 after every page or sheet; without it the report user
    // interface's progress shows.
    std::function<void(int Page)> Progress;
};

// The print dialog: shown for the options and the duplex mode; false when cancelled. On OK it
// has selected the printer in the global list, given it the output file (when printing to a
// file) and written its choices into the options.
using TqnvPrintDialogHook = std::function<bool(TqnvPrintOptions &Options, TqnvDuplexMode &Duplex, const TqnvPrintContext &Context)>;
void SetPrintDialogHook(TqnvPrintDialogHook Hook);
const TqnvPrintDialogHook &PrintDialogHook();

// Prints the pages through the selected printer of the global list. Options.ShowDialog shows
// the print dialog first (when one is installed). The options come back as they were given:
// the dialog's choices serve this job only. False when no printer is installed, the dialog
// was cancelled, the page range cannot be read, the printer is not valid, or a job printing
// page by page in forward order was stopped.
bool PrintPreparedPages(TqnvPreviewPages &Pages, TqnvPrintOptions &Options, const TqnvPrintContext &Context = {});

// How many sheets of length Piece cover Length (both mm): a length within 11 mm of a whole
// multiple of the piece needs exactly that multiple, otherwise one more than fits wholly.
int TileCount(double Length, double Piece);
// How many pieces of length Piece fit into Length: as many as fit wholly, or the nearest
// whole multiple when Length is within 11 mm of it; at least one.
int FitCount(double Length, double Piece);

struct TqnvTiles {
    int X = 1;
    int Y = 1;
    // The sheet is used turned (landscape).
    bool Turned = false;
    bool operator==(const TqnvTiles &) const = default;
};
// Sheets across and down for one page split over sheets that overlap by Splice mm.
TqnvTiles SplitTiles(double PageWidth, double PageHeight, double SheetWidth, double SheetHeight, double Splice);
// Pages across and down on one sheet.
TqnvTiles JoinTiles(double PageWidth, double PageHeight, double SheetWidth, double SheetHeight);

} // namespace tarmin::report
