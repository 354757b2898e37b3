#pragma once
// A data band's child repeated after its last row: to a count of rows, or until the page ends.
// The rows go between the band's last row and its footers: the footers put out before them
// are cut from the store and put back below them.
#include "report/engine/storemark.h"
#include "report/model/component.h"

namespace tarmin::report {

class TqnvBand;
class TqnvChild;
class TqnvDataBand;
class TqnvPageCursor;
class TqnvPreviewPages;
class TqnvReport;

enum class TqnvOutputPhase;

// What the repeated rows ask of the engine: the band's record numbers they go on counting, the
// output of a row, and the footers' room and end.
class TqnvRepeatedRowsHost {
public:
    virtual ~TqnvRepeatedRowsHost() = default;
    // The band's record numbers (from 1): in its data and through the whole run.
    virtual int RecordNumber(const TqnvBand *Band) = 0;
    virtual int RecordNumberThrough(const TqnvBand *Band) = 0;
    virtual void NextRecord(const TqnvBand *Band) = 0;
    virtual void FirstRecord(const TqnvBand *Band) = 0;
    // Puts a repeated row out as the band's row Line (LineThrough through the run).
    virtual void OutputRepeatedRow(TqnvChild *Child, int Line, int LineThrough, TqnvOutputPhase Phase) = 0;
    virtual double FooterHeight() const = 0;
    // The band's data has ended: its footer's totals are finished.
    virtual void FinishRepeatedRows(TqnvDataBand *Band) = 0;
    // While set, the totals of footers put out are not started again. Answers the previous.
    virtual bool LockResetAggregates(bool Lock) = 0;
};

class TqnvRepeatedRows {
public:
    TqnvRepeatedRows(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvRepeatedRowsHost &Host);

    // After a data band's last row: Repeat is the band whose child repeats (none when none
    // does). The footers put out from now on keep their totals for the rows.
    void Remember(TqnvBand *Repeat);
    // Shows the repeated rows of Band; Final moves the footers put out since Remember below
    // them and finishes the band's data. NoPageEnd: printed on a parent band, or on a page of
    // endless height, there is no page end to fill to, only the count applies.
    void Show(TqnvDataBand *Band, bool Final, bool NoPageEnd, TqnvOutputPhase Phase);
    // Band is a row repeated until the page ends and does not fit: the rows stop here.
    bool StopsAtPageEnd(const TqnvBand *Band);

private:
    TqnvReport &report_;
    TqnvPreviewPages &pages_;
    TqnvPageCursor &cursor_;
    TqnvRepeatedRowsHost &host_;
    // The band whose child repeats, the pages there were then, and where the footers to go
    // below the repeated rows start in the store.
    TqnvGuard<TqnvBand> band_;
    int pagesBefore_ = 0;
    TqnvStoreMark mark_;
    // The row being put out, and whether the page it should fill has ended.
    TqnvChild *repeating_ = nullptr;
    bool pageEnded_ = false;
};

} // namespace tarmin::report
