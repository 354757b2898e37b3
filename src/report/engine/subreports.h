#pragma once
// Subreports: a page shown inside a band, either run below the band's place on the prepared
// pages (continuing where the furthest of them ended), or printed on the parent, its output
// copied into the band so that the band grows with it. The chain of subreports running inside
// one another lives here, and so does the band the output goes to while they print on a
// parent; the engine runs their pages and what this needs of it goes through
// TqnvSubreportsHost.
#include "report/engine/keptblock.h"

#include <memory>
#include <vector>

namespace tarmin::report {

class TqnvBand;
class TqnvPageCursor;
class TqnvPreviewPages;
class TqnvReport;
class TqnvReportComponent;
class TqnvReportPage;
class TqnvSubreport;

enum class TqnvOutputPhase;

// What the subreports ask of the engine: the page being run and the run of a subreport's
// page, the height a band took, the page's columns, and the block kept together that a band
// and its subreports move with.
class TqnvSubreportsHost {
public:
    virtual ~TqnvSubreportsHost() = default;
    virtual TqnvReportPage *Page() const = 0;
    // Runs Page's bands at the cursor as part of the page being run, which goes on after it.
    virtual void RunSubreportPage(TqnvReportPage *Page, TqnvOutputPhase Phase) = 0;
    virtual double StretchedHeight(const TqnvBand *Band) = 0;
    // The left of a page column (from 1) from the page's first column.
    virtual double ColumnOffset(int Column) const = 0;
    virtual bool BlockKept() const = 0;
    // Where the kept block went when it last moved to a new page (page -1 while none moved).
    virtual TqnvMovedBlock MovedBlock() const = 0;
    virtual void SetMovedBlock(const TqnvMovedBlock &Moved) = 0;
    virtual bool KeptBlockHoldsFooter() const = 0;
    virtual void SetKeptBlockHoldsFooter(bool Holds) = 0;
};

class TqnvSubreports {
public:
    TqnvSubreports(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvSubreportsHost &Host);
    ~TqnvSubreports();

    // Runs the subreports of Band, just put out, below its place: each starts where the band
    // is, and the page flow goes on where the furthest of them ended.
    void RunBelow(TqnvBand *Band, TqnvOutputPhase Phase);
    // Runs the subreports printed on Container into it: their bands' objects become the
    // container's own, placed where they printed, until FreeOutputCopies.
    void ShowOnParent(TqnvReportComponent *Container);
    // While subreports print on a parent, bands go there instead of onto a page.
    bool PrintsOnParent() const { return FOutputTo != nullptr; }
    // Band's objects as they print now, at Left and Top on the parent.
    void OutputToParent(TqnvBand *Band, double Left, double Top);
    // The objects ShowOnParent added to Container go again.
    static void FreeOutputCopies(TqnvReportComponent *Container);

private:
    // Runs the subreport's page with the subreport on the chain of those running; raises an
    // error for a page that is already on the chain or a chain deeper than the stack holds.
    void RunPage(TqnvSubreport *Sub, TqnvOutputPhase Phase);

    TqnvReport &report_;
    TqnvPreviewPages &pages_;
    TqnvPageCursor &cursor_;
    TqnvSubreportsHost &host_;
    // The subreports running inside one another, outermost first, and the page the outermost
    // one is shown on.
    std::vector<TqnvSubreport *> chain_;
    TqnvReportPage *root_ = nullptr;
    // Where bands go while subreports print on their parent band.
    TqnvBand *FOutputTo = nullptr;
};

} // namespace tarmin::report
