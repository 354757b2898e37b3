#pragma once
// Vertical bands: the objects of a horizontal band that lie under a vertical data band repeat
// across the page once per record of that band's data set. The layout of one such master band
// (its copies, the slices it is cut into where the page's width ends, the kept vertical group,
// the outline steps of vertical groups) lives here from the band's stretch to its unstretch,
// and so do the pages a row's slices ran onto until the page the row started on ends. The
// engine keeps the page flow: what this needs of it goes through TqnvVerticalHost.
#include "report/engine/pagecursor.h"
#include "report/model/component.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tarmin::report {

class TqnvBand;
class TqnvDataBand;
class TqnvDataSet;
class TqnvPreviewPages;
class TqnvReport;
class TqnvReportComponent;
class TqnvReportPage;

enum class TqnvOutputPhase;

// Where the horizontal flow stands, kept while the vertical bands' pages are written.
struct TqnvPagePosition {
    int Page = -1;
    TqnvPageCursor::Position Cursor;
    TqnvBand *CurBand = nullptr;
};

// What the vertical bands ask of the engine: the records of a band, its groups, and the page
// flow they write their slices into.
class TqnvVerticalHost {
public:
    virtual ~TqnvVerticalHost() = default;
    virtual TqnvPageCursor &Cursor() = 0;
    virtual TqnvBand *CurrentBand() const = 0;
    // The band whose objects are being printed, for the report's script as well.
    virtual void SetCurrentBand(TqnvBand *Band) = 0;

    // The rows of a vertical data band, and whether a record is put out.
    virtual TqnvDataSet *DataSetOf(TqnvBand *Band) = 0;
    virtual bool PrintsRecord(TqnvDataBand *Band) = 0;
    // A band's records start at 1; its suppressed values start again.
    virtual void StartRecords(TqnvDataBand *Band) = 0;
    // The band's record number and its number through the whole run (both from 1).
    virtual int RecordNumber(const TqnvBand *Band) = 0;
    virtual int RecordNumberThrough(const TqnvBand *Band) = 0;
    // Line and LineThrough the script reads; SetLines also tells the report's system values.
    virtual int CurLine() const = 0;
    virtual int CurLineThrough() const = 0;
    virtual void SetLines(int Line, int LineThrough) = 0;
    // The current record is out: its detail levels run now, told apart by it; then the next.
    virtual void EnterRecord(TqnvDataBand *Band) = 0;
    virtual void LeaveRecord(TqnvDataBand *Band) = 0;
    // Drill-down set while Run runs stays in it: the horizontal band being put out keeps
    // what its own groups set.
    virtual void WithOwnDrillDown(const std::function<void()> &Run) = 0;
    // The groups of a vertical data band: started with the first record printed, checked on
    // every later one, and their footers shown after the last.
    virtual void StartGroups(TqnvDataBand *Band, TqnvBand *Group) = 0;
    virtual void CheckGroups(TqnvDataBand *Band, TqnvBand *Group) = 0;
    virtual void EndGroups(TqnvDataBand *Band, TqnvBand *Group) = 0;
    // A footer's end: its totals start again.
    virtual void FinishFooter(TqnvBand *Footer) = 0;

    // The page flow the slices are written into.
    virtual TqnvPagePosition SavePagePosition() = 0;
    virtual void RestorePagePosition(const TqnvPagePosition &Position) = 0;
    virtual void PlaceBand(TqnvBand *Band, double Left, double Top) = 0;
    // Ends the current page with its footers (a page of endless size takes its size then).
    virtual void EndPage(TqnvOutputPhase Phase) = 0;
    // A page after the current one, with the headers that open it and its outline entry.
    virtual void AddPage(TqnvOutputPhase Phase) = 0;
    // A block kept together is spread over several pages: it can no longer move whole.
    virtual void BreakKeptBlock() = 0;
    // While set, the totals of footers put out are not started again. Answers the previous.
    virtual bool LockResetAggregates(bool Lock) = 0;
    virtual void UpdateSystemValues() = 0;
};

class TqnvVerticalBands {
public:
    TqnvVerticalBands(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvVerticalHost &Host);

    // Totals under vertical footers sum their footer's records.
    void AddAggregateItems(TqnvReportPage *Page);
    // A pass starts with pages as wide as their body; a report page with no rows spilled.
    void StartPass() { pageRights_.clear(); }
    void StartReportPage() { spillPage_ = -1; }

    // Lays out the vertical bands across Band when objects of it lie under them: runs their
    // records, copying those objects per record, and hides the originals. PageWidth is the
    // width of Page's body.
    void PrepareVBands(TqnvBand *Band, TqnvReportPage *Page, double PageWidth);
    // Band's layout ends (the band was unstretched): its originals come back.
    void FinishVBands(const TqnvComponent *Band);
    // The band whose layout is open, and an object of it that prints only as copies.
    bool IsVerticalMaster(const TqnvComponent *Band) const;
    bool IsVerticalSource(const TqnvComponent *Object) const;
    // Shows a vertical band beside the master band's earlier ones (nothing while none is
    // open): placed when visible, its group's or data's end reached in any case.
    void ShowVBand(TqnvBand *Band);
    // Writes the master band's slices over the current page and the pages after it.
    void OutputVBands(TqnvBand *Band, double Left, double Top, TqnvOutputPhase Phase);

    // A vertical group header starts its group: its outline entry, and the list of headers
    // printed again; its end closes both, and a kept group is no longer kept.
    void GroupStarted(TqnvBand *Header);
    void GroupEnded(TqnvBand *Header);
    // The outline steps of the vertical groups of the rows put out go under the current entry.
    void ReplayVerticalOutline();

    // A page ends: first the pages its rows' slices ran onto (when it is the page they started
    // on), the last of them ending the report page when EndsReportPage.
    void EndVerticalPages(TqnvOutputPhase Phase, bool EndsReportPage);
    // The current page is the report page's last but its rows ran onto pages after it.
    bool EndsOnLaterPage(int Page, int PageCount) const { return spillPage_ == Page && lastPage_ > Page && lastPage_ < PageCount; }
    // How much lower the rows stand on the pages Page's rows ran onto (0 when none).
    double SpillShift(int Page) const { return Page == spillPage_ ? shift_ : 0; }
    // The width a page of endless width needs for the vertical bands on it (none when it has
    // none).
    std::optional<double> PageRight(int Page) const;
    // While the slices are written the page's rows go on: no headers, no footers. While the
    // pages they ran onto end, the report's summary waits for the page the rows started on.
    bool WritingSlices() const { return writingSlices_; }
    bool EndingPages() const { return endingPages_; }

private:
    // An outline entry of a vertical group header (or the step back up after its group): made
    // while the vertical bands are laid out, given its page and Y when its slice is written,
    // and added under the row's own entry.
    struct VerticalOutlineStep {
        bool Up = false;
        QString Text;
        size_t Slice = 0;
        int Page = -1, Top = 0;
    };
    // An object of the master band and the vertical band it lies under.
    struct VerticalObject {
        TqnvReportComponent *Object = nullptr;
        TqnvBand *Under = nullptr;
    };
    // The vertical layout of one master band. A master band put out while another one's layout
    // is open (a header printed again on the page the other moved to) stacks its own on top;
    // the one below goes on when it is done.
    struct VerticalLayout {
        TqnvBand *MasterBand = nullptr;
        TqnvReportPage *Page = nullptr;
        // The originals hidden while their copies print.
        std::vector<TqnvGuard<TqnvReportComponent>> Hidden;
        std::vector<VerticalObject> Objects;
        // Vertical headers printed again at the left of every page the vertical bands run onto.
        std::vector<TqnvBand *> HeaderList;
        // The rightmost X the vertical bands reached on each page's slice.
        std::vector<double> SliceRights;
        // A vertical group kept together: its header, where its copies start among the master
        // band's objects and across, the records before it on its slice, that slice, and where
        // its outline steps start. It moves whole to the next slice once when it does not fit.
        struct KeptGroup {
            TqnvBand *Header = nullptr;
            int From = 0;
            double X = 0;
            int RecordsBefore = 0;
            size_t Slice = 0, OutlineFrom = 0;
        };
        KeptGroup Keep;
        std::vector<VerticalOutlineStep> Outline;
        // The group headers whose entry was made, so that only they step back up.
        std::vector<TqnvBand *> OutlineOpen;
        // Where each page's slice of the master band's objects starts (first entry 0).
        std::vector<int> PageList;
        // The vertical columns laid out so far.
        int CurVColumn = 0;
        // Where vertical bands start on every page, the rightmost X they reached, the records
        // on the current page's slice, and whether the vertical headers are being printed again.
        double StartX = 0, Right = 0;
        // Where the room across ends, from the master band's left: the page's right edge, or
        // the column's in page columns (the copies must not run into the next column).
        double Limit = 0;
        int RecordsOnPage = 0;
        bool Reprinting = false;
    };
    // The open layout (the top of the stack). Taken anew after anything that runs a script:
    // a script may show a band that opens or closes one.
    VerticalLayout &VLayout() { return layouts_.empty() ? noLayout_ : layouts_.back(); }
    const VerticalLayout &VLayout() const { return layouts_.empty() ? noLayout_ : layouts_.back(); }

    void CopyUnderVertical(TqnvReportComponent *Source, TqnvBand *Under);
    void RunVDataBands(std::vector<TqnvGuard<TqnvBand>> &Bands);
    void RunVDataBand(TqnvDataBand *Band);
    // Places one vertical band at the cursor's X across the master band: the objects of the
    // master band lying under it are copied with the current record's values; a data band is a new
    // vertical column and feeds the master band's totals of that column.
    void OutputVBand(TqnvBand *Part);
    // A vertical header (and a group header with ReprintOnNewPage) joins the list when it is
    // placed; the record loop takes it out when its records or its group end.
    void JoinVHeaderList(TqnvBand *Part);
    void LeaveVHeaderList(TqnvBand *Header);
    // A vertical band that does not fit the page's width (or starts a new page) goes on at
    // the left of the next page, after the vertical headers printed again there.
    bool VerticalPageBreakDue(TqnvBand *Part, double Width);
    // SplitAt is where the next slice starts among the master band's objects; Moving (a kept
    // group moving there) is not printed again as a header.
    void StartNextVerticalPage(int SplitAt, const TqnvBand *Moving = nullptr);
    // Moves the kept vertical group to the next slice; false when there is none to move (it
    // began the slice, or began on an earlier one).
    bool MoveKeptVerticalGroup();
    void ResolveVerticalOutline(size_t Slice, double Top);
    // A page of endless width grows to hold the slice put out on it; each page is as wide as
    // its own slices need.
    void NoteSliceRight(size_t Slice, double Left);

    TqnvReport &report_;
    TqnvPreviewPages &pages_;
    TqnvVerticalHost &host_;
    std::vector<VerticalLayout> layouts_;
    // Stands for the open layout while there is none: no master band, nothing under vertical
    // bands. Whatever a script does meanwhile is read back from here and never kept.
    VerticalLayout noLayout_;
    // The page whose rows' vertical bands ran onto the pages after it up to lastPage_, and how
    // much lower the rows stand there (those pages' headers end lower).
    int spillPage_ = -1, lastPage_ = -1;
    double shift_ = 0;
    // How wide each page of endless width must be for the vertical bands on it (by page index;
    // pages of one pass).
    std::map<int, double> pageRights_;
    // The outline steps of the vertical groups of the rows put out, waiting for the row's entry.
    std::vector<VerticalOutlineStep> outline_;
    bool writingSlices_ = false, endingPages_ = false;
};

} // namespace tarmin::report
