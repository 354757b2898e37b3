#pragma once
// Columns: the records of a multi-column data band side by side in rows, and the page's own
// columns that the body flows through before a new page starts. The row being laid out (where
// it starts in the store) lives here; the engine keeps the page flow and the output of bands,
// and what this needs of it goes through TqnvColumnsHost.
#include "report/model/component.h"

namespace tarmin::report {

class TqnvBand;
class TqnvDataBand;
class TqnvPageCursor;
class TqnvPreviewPages;
class TqnvReportPage;

enum class TqnvOutputPhase;

// What the columns ask of the engine: the page being run and its room, the block kept together
// that moves with a column, and the output of the bands that close and open a column.
class TqnvColumnsHost {
public:
    virtual ~TqnvColumnsHost() = default;
    // The report page whose bands are run: its columns, and whether it grows with its content.
    virtual TqnvReportPage *Page() const = 0;
    // Where the body ends above the page's footers.
    virtual double BodyBottom() const = 0;
    // Bands printed on a parent band are its content: none of them is on a page yet.
    virtual bool PrintsOnParent() const = 0;
    virtual TqnvBand *CurrentBand() const = 0;
    virtual TqnvBand *PageBand(const ClassInfo &BandClass) const = 0;
    virtual void NewPage(TqnvOutputPhase Phase) = 0;

    // A block kept together moves to the next column whole unless it has grown taller than a
    // page's body: then it is kept no longer. True while one is still kept.
    virtual bool KeepsBlockInColumn() = 0;
    // The kept block taken out of the column being left (true when there was one), and put in
    // at the cursor of the next.
    virtual bool LiftKeptBlock() = 0;
    virtual void DropKeptBlock(bool Lifted) = 0;
    // The kept block holds a data band's header with its first row: the header moves with it.
    virtual bool KeptBlockHoldsHeader() const = 0;

    // The output of a band: worked out for the record, placed into the store, given back, and
    // its values due at Moment evaluated.
    virtual void Stretch(TqnvBand *Band) = 0;
    virtual void UnStretch(TqnvBand *Band) = 0;
    virtual void PlaceBand(TqnvBand *Band, double Left, double Top) = 0;
    virtual void FinishBand(TqnvBand *Band, int Moment) = 0;
};

class TqnvColumns {
public:
    TqnvColumns(TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvColumnsHost &Host);

    // Before a record of a multi-column band: the first column of a row remembers where the
    // row starts in the store.
    void RememberColumnRow(TqnvDataBand *Band);
    // After a record of a multi-column band: the next record goes beside it, and the row closes
    // with its last column. A closed row that ran past the body moves to the next column whole,
    // with the band's header when it was put out at ColumnPosition (ColumnStartY) and the two
    // fit a page together; RowStartY is where the row began.
    void CheckColumn(TqnvDataBand *Band, int ColumnPosition, double ColumnStartY, double RowStartY, TqnvOutputPhase Phase);
    // The left of a page column (from 1) from the page's first column.
    double ColumnOffset(int Column) const;
    // The column footer, then the next column with the headers printed again; after the page's
    // last column, a new page.
    void NewColumn(TqnvOutputPhase Phase);
    // The column footer under the column being left.
    void ShowColumnFooter();

private:
    // Moving is the band that goes on into the new column: its header moves with it.
    void StartNextColumn(TqnvBand *Moving);

    TqnvPreviewPages &pages_;
    TqnvPageCursor &cursor_;
    TqnvColumnsHost &host_;
    // Where the row of columns being laid out starts in the store's current page; -1 when no
    // row is open.
    int FColumnRowPosition = -1;
};

} // namespace tarmin::report
