#pragma once
// The preparation engine: builds the band tree of every report page, runs the report and page
// instances and the master data bands over their data sets, and writes the bands it shows into
// the store of prepared pages, breaking pages where a band no longer fits above the page
// footer. Script events and aggregates are driven at the moments templates rely on.
#include "report/model/component.h"
#include "report/model/reportrunner.h"
#include "report/engine/shiftengine.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tarmin::report {

class TqnvBand;
class TqnvDataBand;
class TqnvChild;
class TqnvDataSet;
class TqnvGroupHeader;
class TqnvXMLItem;
class TqnvPreviewPages;
class TqnvReport;
class TqnvReportComponent;
class TqnvReportPage;
class TqnvUserDataSet;
class TqnvView;

// Bands printed again at the start of every new page and column, at the X they were shown at.
class TqnvHeaderList {
public:
    struct Item {
        TqnvGuard<TqnvBand> Band;
        double Left = 0;
        bool IsInKeepList = false;
    };
    void Clear() { FItems.clear(); }
    // Duplicates are allowed: a band added twice is printed twice.
    void AddItem(TqnvBand *Band, double Left, bool InKeepList);
    // Removes the first item of that band; nothing when there is none.
    void RemoveItem(TqnvBand *Band);
    int Count() const { return int(FItems.size()); }
    Item &Items(int Index) { return FItems[size_t(Index)]; }
    const Item &Items(int Index) const { return FItems[size_t(Index)]; }

private:
    std::vector<Item> FItems;
};

class TqnvDialogPage;

// Shows a dialog page modally and answers the window's modal result.
using DialogRunner = std::function<int(TqnvDialogPage &Page)>;
// The modal result of a cancelled dialog.
constexpr int kModalCancel = 2;
// The environment's way of showing dialog pages (a window library installs it; none while
// headless).
inline DialogRunner CurrentDialogRunner() { return CurrentReportRunner().RunDialog; }
inline void SetDialogRunner(DialogRunner Runner) { CurrentReportRunner().RunDialog = std::move(Runner); }

class TqnvEngine {
public:
    TqnvEngine(TqnvReport &Report, TqnvPreviewPages &Pages);
    ~TqnvEngine();

    // Prepares every report page after the dialog pages were shown (or only Page, without
    // dialogs); false when the band trees or the data sets had errors (they are in the
    // report's Errors) or a dialog was cancelled. A terminated run still ends cleanly and
    // answers true.
    bool Run(TqnvReportPage *Page = nullptr);

    double CurX() const { return FCurX; }
    double CurY() const { return FCurY; }
    int CurLine() const { return FCurLine; }
    int CurLineThrough() const { return FCurLineThrough; }
    bool FinalPass() const { return FFinalPass; }
    int TotalPages() const { return FTotalPages; }
    bool Running() const { return FRunning; }
    double PageHeight() const;
    double PageWidth() const { return FPageWidth; }
    double HeaderHeight(bool AddReprintOnNewPage) const;
    double FooterHeight() const;
    double FreeSpace() const;
    int PagesAdded() const { return FPagesAdded; }
    TqnvHeaderList &HeaderList() { return FHeaderList; }

    // Script-visible operations.
    void NewPage();
    void StopReport();
    void ShowBandByName(const QString &BandName);
    // Evaluates now the value of a view that waits for the script's request.
    void ProcessObject(TqnvView *ReportObject);
    // An anchor at the current page and Y; the page (from 1) of the last anchor of that text,
    // 1 when there is none.
    void AddAnchor(const QString &Text);
    int GetAnchorPage(const QString &Text);

    // Links headers and footers to their data bands and data bands to their masters, the
    // horizontal bands and the vertical ones each among themselves; the error lines go to
    // Errors. The first-level horizontal data bands of the page are returned.
    static std::vector<TqnvDataBand *> BuildBandTree(TqnvReportPage *Page, QStringList &Errors);

    // Shows the dialog pages instead of the process's dialog runner.
    DialogRunner OnRunDialog;
    // The program's page builder: when set it runs instead of the page's data bands.
    std::function<void(TqnvReportPage *Page)> OnManualBuild;
    // Told the number of finished pages each time a page is finished.
    std::function<void(int Pages)> OnProgress;

private:
    friend class TqnvEngineScriptObject;
    static std::vector<TqnvDataBand *> LinkBands(TqnvReportPage *Page, bool Vertical, QStringList &Errors);
    bool Initialize();
    void Finalize();
    bool RunDialogs();
    void CheckDataSetConflicts(const std::vector<TqnvReportPage *> &Pages);
    void RunPass(TqnvReportPage *Page);
    void RunPages(TqnvReportPage *Page);
    void RunReportPage(TqnvReportPage *Page);
    void RunPageInstance(TqnvReportPage *Page);
    bool HasDataToPrint(TqnvComponent *Container, bool Force);
    void BeginReportPage(TqnvReportPage *Page);
    void AddPageWithHeaders();
    bool SkipHeaderItem(TqnvBand *Band) const;
    void ShowPageObjects();
    void EndPage();
    void ShowPageFooter(TqnvBand *Band);
    void ShowColumnFooter();
    void FinishBand(TqnvBand *Band, int Moment);
    void AddAggregateItems(TqnvReportPage *Page);
    void ScanDataBandForAggregates(TqnvBand *Band);
    void AddVerticalAggregateItems(TqnvReportPage *Page);

    void RunDataBands(TqnvComponent *Container);
    void RunDataBand(TqnvDataBand *Band);
    bool PassesFilter(TqnvDataBand *Band);
    void ResetSuppressValues(TqnvBand *Band);
    // True when the band added an entry (a hidden one adds none).
    bool AddBandOutline(TqnvBand *Band);
    void AddPageOutline();

    TqnvBand *ShowBand(TqnvBand *Band);
    TqnvBand *ShowBand(const ClassInfo &BandClass);
    void OutputBand(TqnvBand *Band);
    // A band that does not fit: to the next column or page, stretched again there.
    void MoveBandOn(TqnvBand *Band);
    void PlaceBand(TqnvBand *Band, double Left, double Top);
    void Stretch(TqnvReportComponent *Container, bool SkipGetData = false);
    void UnStretch(TqnvReportComponent *Container);
    void UpdateSystemValues();
    // Lets the window work; the store's page objects may change meanwhile.
    void PumpMessages();

    // The rows of a data band: its data set, or the band's own counter of RowCount rows.
    TqnvDataSet *DataSetOf(TqnvBand *Band);
    TqnvBand *PageBand(const ClassInfo &BandClass) const;

    // Groups and drill-down (engine_groups.cpp).
    static std::vector<TqnvGroupHeader *> GroupChain(TqnvBand *Group);
    static void LinkGroups(std::vector<TqnvBand *> &List, QStringList &Errors);
    QVariant GroupValue(TqnvGroupHeader *Header);
    void InitGroups(TqnvDataBand *Band, TqnvBand *Group, bool First, int Index);
    void CheckGroups(TqnvDataBand *Band, TqnvBand *Group, double RowStartY, int ColumnPosition);
    void ShowGroupFooters(TqnvBand *Group, int Index, TqnvDataBand *Band);
    void CheckDrill(TqnvDataBand *Band, TqnvBand *Group);
    void SetDrillVisible(TqnvBand *Band, bool Visible);
    void RestoreDrillVisibility();
    // Columns of data bands and of the page (engine_columns.cpp).
    void CheckColumn(TqnvDataBand *Band, int ColumnPosition, double ColumnStartY, double RowStartY);
    void RememberColumnRow(TqnvDataBand *Band);
    double ColumnOffset(int Column) const;
    void NewColumn();
    void StartNextColumn();
    // Keeping and repeated child rows (engine_keep.cpp).
    void BeginKeepBlock(TqnvBand *Band, int Position);
    void EndKeepBlock(TqnvBand *Band);
    void BreakAllKeep();
    void MoveKeptOutline();
    bool KeptBlockFitsNoPage() const;
    void CutKeptBlock();
    void PasteKeptBlock();
    void RememberToNRows(TqnvBand *Repeat);
    void ResetSuppressRepeated(TqnvBand *Band);
    void ShowChildToNRows(TqnvDataBand *Band, bool Final);
    // Splitting bands across pages (engine_split.cpp).
    bool ShouldSplit(TqnvBand *Band) const;
    void SplitBand(TqnvBand *Band);
    void InitializeSplit(TqnvBand *Band, std::vector<TqnvReportComponent *> &Saved, std::vector<TqnvReportComponent *> &Split);
    // Cut gathers the objects that put out a part of themselves on an earlier part.
    bool SplitObjects(TqnvBand *Band, std::vector<TqnvReportComponent *> &Split, double AHeight,
                      std::vector<TqnvReportComponent *> &Cut);
    void FinalizeSplit(TqnvBand *Band, std::vector<TqnvReportComponent *> &Split, double SplitHeight);
    // Shifts holds how far each object has gone down while one part is made.
    void MoveObjectsBelow(TqnvReportComponent *Above, double Distance, std::vector<TqnvReportComponent *> &Split,
                          std::map<TqnvReportComponent *, double> &Shifts);
    // Subreports (engine_subreports.cpp).
    void RunSubreports(TqnvBand *Band);
    void ShowSubreportsOnParent(TqnvReportComponent *Container);
    void OutputToParent(TqnvBand *Band, double Left, double Top);
    void FreeOutputCopies(TqnvReportComponent *Container);
    // Vertical bands (engine_vbands.cpp).
    void CopyUnderVertical(TqnvReportComponent *Source, TqnvBand *Under);
    // An object of the master band that lies under a vertical band (it prints only as copies).
    bool IsVerticalSource(const TqnvComponent *Object) const;
    void PrepareVBands(TqnvBand *Band);
    // The record loop of vertical data bands: each record of a band is placed, then its detail
    // levels run to its right.
    void RunVDataBands(std::vector<TqnvGuard<TqnvBand>> &Bands);
    void RunVDataBand(TqnvDataBand *Band);
    // Shows a vertical band beside the master band's earlier ones: placed when visible (a
    // collapsed drill-down hides it), its group's or data's end reached in any case.
    void ShowVBand(TqnvBand *Band);
    // Places one vertical band at FCurX across the master band: the objects of the master
    // band lying under it are copied with the current record's values; a data band is a new
    // vertical column and feeds the master band's totals of that column.
    void OutputVBand(TqnvBand *Part);
    // A vertical header (and a group header with ReprintOnNewPage) joins the list when it is
    // placed; the record loop takes it out when its records or its group end.
    void JoinVHeaderList(TqnvBand *Part);
    void LeaveVHeaderList(TqnvBand *Header);
    // A vertical band that does not fit the page's width (or starts a new page) goes on at
    // the left of the next page, after the vertical headers printed again there.
    bool VerticalPageBreakDue(TqnvBand *Part, double Width) const;
    void StartNextVerticalPage();
    // Writes the master band's slices over the current page and the pages after it.
    void OutputVBands(TqnvBand *Band, double Left, double Top);
    // A band with vertical bands printed while another one waits to be placed (a header
    // reprinted on the page the other moved to) keeps the other's copies and state aside.
    void SaveVerticalState();
    void StartVerticalSlicePage();
    // Rows end only when the page they started on ends: the pages their vertical bands ran
    // onto get their footer then (on an endless page below the last of the rows).
    void EndVerticalPages();
    // Where the horizontal flow stands, kept while the vertical bands' pages are written.
    struct PagePosition {
        int Page = -1;
        double CurX = 0, CurY = 0, BodyTop = 0, FirstColumnY = 0, PrevFooterHeight = 0;
        int CurColumn = 1;
        bool IsFirstPage = false, IsLastPage = false;
        TqnvBand *CurBand = nullptr;
    };
    PagePosition SavePagePosition() const;
    void RestorePagePosition(const PagePosition &Position);
    void FinishVBands(TqnvReportComponent *Container);
    // Passes, endless pages and bands at the bottom (engine_pages.cpp).
    void RunPasses(TqnvReportPage *Page);
    void ResizeEndlessPage();
    void MoveToBottom(TqnvBand *Band);

    TqnvReport &FReport;
    TqnvPreviewPages &FPages;
    TqnvShiftEngine FShiftEngine;
    TqnvReportPage *FPage = nullptr;
    TqnvHeaderList FHeaderList;
    TqnvGuard<TqnvBand> FCurBand, FLastBandOnPage, FStartNewPageBand;
    std::map<TqnvBand *, std::unique_ptr<TqnvUserDataSet>> FVirtualDataSets;
    // The (band name, LineThrough) pairs of the master-detail levels being run.
    std::vector<std::pair<QString, int>> FHBandNamesTree;
    double FPageHeight = 0, FPageWidth = 0;
    double FCurX = 0, FCurY = 0, FPageCurX = 0;
    double FFirstColumnY = 0;
    // Where the body of the current page starts, below the bands that open it.
    double FBodyTop = 0;
    double FPrevFooterHeight = 0;
    int FCurColumn = 1;
    int FCurLine = 0, FCurLineThrough = 0;
    int FTotalPages = 0;
    int FPagesAdded = 0;
    bool FFinalPass = true;
    bool FRunning = false;
    bool FFirstReportPage = false;
    bool FIsFirstBand = false;
    bool FIsFirstPage = false;
    bool FIsLastPage = false;
    bool FTitlePrinted = false;
    bool FCallFromAddPage = false;
    bool FCallFromEndPage = false;
    bool FCallFromPHeader = false;
    bool FDontShowHeaders = false;
    bool FLockResetAggregates = false;

    // Periphery state: drill-down visibility to give back, the row of columns being laid
    // out, the kept block and the child repeated after the last row.
    std::map<TqnvBand *, bool> FDrillVisibility;
    int FColumnRowPosition = -1;
    bool FKeeping = false, FKeepHeader = false, FKeepFooter = false;
    TqnvGuard<TqnvBand> FKeepBand, FKeptHeaderOut;
    double FKeepCurY = 0;
    int FKeepPosition = 0, FKeepPage = -1, FKeepAnchor = 0;
    TqnvXMLItem *FKeepOutline = nullptr;
    TqnvGuard<TqnvBand> FToNRowsBand;
    TqnvChild *FRepeatingChild = nullptr;
    int FToNRowsPages = 0, FToNRowsPosition = 0, FToNRowsAnchor = 0;
    TqnvXMLItem *FToNRowsOutline = nullptr;
    bool FBreakShowBandTree = false;
    // Where bands go while subreports print on their parent band.
    TqnvBand *FOutputTo = nullptr;
    // The band whose objects repeat under vertical bands, and the originals hidden meanwhile.
    TqnvBand *FVMasterBand = nullptr;
    std::vector<TqnvGuard<TqnvReportComponent>> FVHidden;
    // An object of the master band and the vertical band it lies under.
    struct VerticalObject {
        TqnvReportComponent *Object = nullptr;
        TqnvBand *Under = nullptr;
    };
    std::vector<VerticalObject> FVObjects;
    // Vertical headers printed again at the left of every page the vertical bands run onto.
    std::vector<TqnvBand *> FVHeaderList;
    // Where each page's slice of the master band's objects starts (first entry 0).
    std::vector<int> FVPageList;
    // The vertical columns laid out so far for the master band.
    int FCurVColumn = 0;
    // Where vertical bands start on every page, the rightmost X they reached, the records on
    // the current page's slice, and whether the vertical headers are being printed again.
    double FVStartX = 0, FVRight = 0;
    int FVRecordsOnPage = 0;
    bool FVReprinting = false;
    struct VerticalState {
        TqnvBand *MasterBand = nullptr;
        std::vector<TqnvGuard<TqnvReportComponent>> Hidden;
        std::vector<VerticalObject> Objects;
        std::vector<TqnvBand *> HeaderList;
        std::vector<int> PageList;
        int CurVColumn = 0;
        double StartX = 0, Right = 0;
        int RecordsOnPage = 0;
    };
    std::vector<VerticalState> FVSaved;
    // The page whose rows' vertical bands ran onto the pages after it up to FVLastPage, and how
    // much lower the rows stand there (those pages' headers end lower).
    int FVSpillPage = -1, FVLastPage = -1;
    double FVShift = 0;
    // While the slices are written, and while the pages they ran onto are ended.
    bool FVWritingSlices = false, FVEndingPages = false;
};

// Group values are equal by value for numbers, case-sensitively for texts, and Null only to
// Null; a text equals a number when it reads as that number.
bool GroupValuesEqual(const QVariant &A, const QVariant &B);

// Runs the engine over the report's pages (or only Page) into Pages as they are, telling the
// report's progress of every finished page, and finishes the store. False when preparing
// failed (the report's Errors say why).
bool RunPreparation(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvReportPage *Page = nullptr);
// The same into an emptied store.
bool PrepareReport(TqnvReport &Report, TqnvPreviewPages &Pages);

// Lets reports prepare themselves through this engine (the program's init calls it after the
// report object's init); Uninstall empties those slots again.
void InstallPreparer();
void UninstallPreparer();

// Gives every user data set of the report the rows of its user name in Rows, a JSON object
// of row lists ({"DataSet1": [{"Field": value}, ...]}); a data set without a list is empty.
void FillUserDataSets(TqnvReport &Report, const QJsonObject &Rows);

} // namespace tarmin::report
