/*
 * One object answers five host interfaces by forwarding their calls to the engine and its parts.
 * Control comes in from a collaborator and passes on to the band runs, groups, kept block, page
 * space, columns or cursor, sometimes as several steps in a fixed order. Line numbers live in two
 * places: each band's run keeps its own LineN and LineThrough, while run_ holds the pair in use
 * for output, and several methods here copy or reset one or the other. Page positions and the
 * aggregate lock are handed to the caller, who gives them back later.
 */
#pragma once
// The engine's side of its collaborators: what each may ask of the page flow and of the
// records being run, and nothing else of the engine's state.
#include "report/engine/engine.h"
#include "common/cleanup.h"
#include "report/engine/previewpages.h"
#include "report/model/band.h"
#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/view.h"

#include <functional>
#include <utility>

namespace tarmin::report {

// Being nested in TqnvEngine, the class may use the engine's private members, while a collaborator
// sees just the interface it was written against. A method declared alike in several of these
// interfaces is answered by the same override.
class TqnvEngine::Host final : public TqnvVerticalHost, public TqnvRepeatedRowsHost, public TqnvColumnsHost, public TqnvGroupsHost,
                               public TqnvSubreportsHost {
public:
    explicit Host(TqnvEngine &Engine) : engine_(Engine) {}

    TqnvPageCursor &Cursor() override { return engine_.cursor_; }
    TqnvBand *CurrentBand() const override { return engine_.FCurBand.get(); }
    // The engine and the report each keep a current band, so both are set together; setting one
    // alone would leave them naming different bands.
    void SetCurrentBand(TqnvBand *Band) override
    {
        engine_.FCurBand = Band;
        engine_.FReport.SetCurrentBand(Band);
    }
    TqnvDataSet *DataSetOf(TqnvBand *Band) override { return engine_.runs_.DataSetOf(Band); }
    bool PrintsRecord(TqnvDataBand *Band) override
    {
        // The filter is asked first, and a record that fails it is never tested for detail data.
        return engine_.PassesFilter(Band) && engine_.HasDataToPrint(Band, Band->PrintIfDetailEmpty());
    }
    void StartRecords(TqnvDataBand *Band) override
    {
        engine_.runs_.Of(Band).StartRecords();
        engine_.run_.FCurLine = engine_.run_.FCurLineThrough = 1;
        engine_.ResetSuppressValues(Band);
    }
    int RecordNumber(const TqnvBand *Band) override { return engine_.runs_.Of(Band).LineN; }
    int RecordNumberThrough(const TqnvBand *Band) override { return engine_.runs_.Of(Band).LineThrough; }
    int CurLine() const override { return engine_.run_.FCurLine; }
    int CurLineThrough() const override { return engine_.run_.FCurLineThrough; }
    void SetLines(int Line, int LineThrough) override
    {
        engine_.run_.FCurLine = Line;
        engine_.run_.FCurLineThrough = LineThrough;
        engine_.UpdateSystemValues();
    }
    void EnterRecord(TqnvDataBand *Band) override
    {
        // The record's number is read before NextRecord runs, so its groups are entered under the
        // number it was printed with. LeaveRecord is the closing half of this call.
        engine_.groups_.EnterRecord(Band->name(), engine_.runs_.Of(Band).LineThrough);
        engine_.runs_.Of(Band).NextRecord();
    }
    void LeaveRecord(TqnvDataBand *) override { engine_.groups_.LeaveRecord(); }
    void WithOwnDrillDown(const std::function<void()> &Run) override { engine_.groups_.WithOwnDrillDown(Run); }
    void StartGroups(TqnvDataBand *Band, TqnvBand *Group) override { engine_.groups_.InitGroups(Band, Group, TqnvOutputPhase::Body); }
    void CheckGroups(TqnvDataBand *Band, TqnvBand *Group) override
    {
        engine_.groups_.CheckGroups(Band, Group, engine_.cursor_.Y(), -1, TqnvOutputPhase::Body);
    }
    void EndGroups(TqnvDataBand *Band, TqnvBand *Group) override { engine_.groups_.ShowGroupFooters(Group, Band, TqnvOutputPhase::Body); }
    void FinishFooter(TqnvBand *Footer) override { engine_.FinishBand(Footer, paDefault); }

    TqnvPagePosition SavePagePosition() override { return {engine_.FPages.CurPage(), engine_.cursor_.Save(), engine_.FCurBand.get()}; }
    // The page is chosen before the cursor and band are put back, and the system values are
    // refreshed last, when all three agree again.
    void RestorePagePosition(const TqnvPagePosition &Position) override
    {
        engine_.FPages.SetCurPage(Position.Page);
        engine_.cursor_.Restore(Position.Cursor);
        SetCurrentBand(Position.CurBand);
        engine_.UpdateSystemValues();
    }
    void PlaceBand(TqnvBand *Band, double Left, double Top) override { engine_.PlaceBand(Band, Left, Top); }
    void EndPage(TqnvOutputPhase Phase) override
    {
        // Resizing measures the last Y of the current page, so it follows EndPage and must come
        // before another page becomes current.
        engine_.EndPage(Phase);
        engine_.ResizeEndlessPage();
    }
    void AddPage(TqnvOutputPhase Phase) override
    {
        // With 3 pages stored, a new one makes the count 4 and gets an outline entry; writing over
        // an existing page leaves it at 3 and adds none.
        const int pages = engine_.FPages.Count();
        engine_.AddPageWithHeaders(Phase);
        // A page written over has had its outline entry.
        if (engine_.FPages.Count() > pages)
            engine_.AddPageOutline();
    }
    void BreakKeptBlock() override
    {
        if (engine_.kept_.Active())
            engine_.kept_.Break();
    }
    bool LockResetAggregates(bool Lock) override
    {
        // The flag already has its new value when the held group ends are finished. That happens
        // just on a change from locked to unlocked; unlocking twice does nothing more. The old
        // value is returned so that a nested caller can put it back.
        const bool was = std::exchange(engine_.run_.FLockResetAggregates, Lock);
        if (was && !Lock)
            engine_.FinishHeldGroupEnds();
        return was;
    }
    void UpdateSystemValues() override { engine_.UpdateSystemValues(); }

    void NextRecord(const TqnvBand *Band) override { engine_.runs_.Of(Band).NextRecord(); }
    // LineN alone goes back to 1; LineThrough is left as it is and counts on.
    void FirstRecord(const TqnvBand *Band) override { engine_.runs_.Of(Band).LineN = 1; }
    void OutputRepeatedRow(TqnvChild *Child, int Line, int LineThrough, TqnvOutputPhase Phase) override
    {
        // The numbers are set before the output, so the repeated row prints with its own.
        engine_.run_.FCurLine = Line;
        engine_.run_.FCurLineThrough = LineThrough;
        engine_.OutputBand(Child, Phase);
    }
    double FooterHeight() const override { return engine_.space_.FooterHeight(); }
    void FinishRepeatedRows(TqnvDataBand *Band) override { engine_.FinishBand(Band->Footer(), paDataFinished); }

    TqnvReportPage *Page() const override { return engine_.space_.Page(); }
    double BodyBottom() const override { return engine_.space_.PageHeight() - engine_.space_.FooterHeight(); }
    bool PrintsOnParent() const override { return engine_.subreports_.PrintsOnParent(); }
    TqnvBand *PageBand(const ClassInfo &BandClass) const override { return engine_.space_.PageBand(BandClass); }
    void NewPage(TqnvOutputPhase Phase) override { engine_.NewPage(Phase); }
    bool KeepsBlockInColumn() override
    {
        TqnvKeptBlock &kept = engine_.kept_;
        // A block taller than the body below the headers is ended. With a body bottom of 950 and
        // headers of 100 the limit is 850: a block begun at 100 is ended at Y 960 but still kept
        // at 950.
        if (kept.Active() && engine_.cursor_.Y() - kept.StartY() > BodyBottom() - engine_.space_.HeaderHeight(false))
            kept.End(kept.Band());
        return kept.Active();
    }
    bool LiftKeptBlock() override { return engine_.kept_.LiftForColumn(); }
    void DropKeptBlock(bool Lifted) override { engine_.kept_.DropInColumn(Lifted); }
    bool KeptBlockHoldsHeader() const override { return engine_.kept_.HoldsHeader(); }
    void Stretch(TqnvBand *Band) override { engine_.Stretch(Band); }
    void UnStretch(TqnvBand *Band) override { engine_.UnStretch(Band); }
    void FinishBand(TqnvBand *Band, int Moment) override { engine_.FinishBand(Band, Moment); }

    void StartGroupRecords(TqnvBand *Header) override
    {
        engine_.runs_.Of(Header).StartRecords();
        engine_.ResetSuppressValues(Header);
    }
    void SetRecordNumber(const TqnvBand *Band, int Number) override { engine_.runs_.Of(Band).LineN = Number; }
    void ResetSuppressValues(TqnvBand *Band) override { engine_.ResetSuppressValues(Band); }
    void UseLinesOf(const TqnvBand *Band) override
    {
        // This copies the band's own numbers without refreshing the system values, unlike
        // SetLines.
        engine_.run_.FCurLine = engine_.runs_.Of(Band).LineN;
        engine_.run_.FCurLineThrough = engine_.runs_.Of(Band).LineThrough;
    }
    void ShowBand(TqnvBand *Band, TqnvOutputPhase Phase) override { engine_.ShowBand(Band, Phase); }
    void AddBandOutline(TqnvBand *Band) override { engine_.AddBandOutline(Band); }
    void BeginKeepBlock(TqnvBand *Header) override { engine_.kept_.Begin(Header, 0); }
    void EndKeepBlock(TqnvBand *Header) override { engine_.kept_.End(Header); }
    bool BlockKept() const override { return engine_.kept_.Active(); }
    void CheckColumn(TqnvDataBand *Band, int ColumnPosition, double RowStartY, TqnvOutputPhase Phase) override
    {
        engine_.columns_.CheckColumn(Band, ColumnPosition, RowStartY, RowStartY, Phase);
    }
    void VerticalGroupStarted(TqnvBand *Header) override { engine_.vbands_.GroupStarted(Header); }
    void VerticalGroupEnded(TqnvBand *Header) override { engine_.vbands_.GroupEnded(Header); }

    void RunSubreportPage(TqnvReportPage *Page, TqnvOutputPhase Phase) override
    {
        // The page shown is remembered per call, so subreports inside subreports each return to
        // the page that ran them.
        TqnvReportPage *shown = engine_.space_.Page();
        runThenCleanUp([&] { engine_.RunReportPage(Page, Phase); }, [&] { engine_.space_.SetPage(shown); });
    }
    double StretchedHeight(const TqnvBand *Band) override { return engine_.runs_.Of(Band).StretchedHeight; }
    double ColumnOffset(int Column) const override { return engine_.columns_.ColumnOffset(Column); }
    TqnvMovedBlock MovedBlock() const override { return engine_.kept_.Moved(); }
    void SetMovedBlock(const TqnvMovedBlock &Moved) override { engine_.kept_.SetMoved(Moved); }
    bool KeptBlockHoldsFooter() const override { return engine_.kept_.HoldsFooter(); }
    void SetKeptBlockHoldsFooter(bool Holds) override { engine_.kept_.SetHoldsFooter(Holds); }

private:
    // Held by reference and not owned: the engine must outlive this object.
    TqnvEngine &engine_;
};

} // namespace tarmin::report
