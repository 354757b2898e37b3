#pragma once
// The preparation engine: builds the band tree of every report page, runs the report and page
// instances and the master data bands over their data sets, and writes the bands it shows into
// the store of prepared pages, breaking pages where a band no longer fits above the page
// footer. Script events and aggregates are driven at the moments templates rely on.
#include "report/model/component.h"
#include "report/model/pages.h"
#include "report/engine/bandruns.h"
#include "report/engine/columns.h"
#include "report/engine/groups.h"
#include "report/engine/pagecursor.h"
#include "report/engine/pagespace.h"
#include "report/engine/repeatedrows.h"
#include "report/model/reportrunner.h"
#include "report/engine/keptblock.h"
#include "report/engine/outputphase.h"
#include "report/engine/shiftengine.h"
#include "report/engine/storemark.h"
#include "report/engine/subreports.h"
#include "report/engine/verticalbands.h"

#include <QJsonArray>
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
class TqnvUserDataSet;
class TqnvGroupHeader;
class TqnvXMLItem;
class TqnvPreviewPages;
class TqnvReport;
class TqnvReportComponent;
class TqnvReportPage;
class TqnvUserDataSet;
class TqnvView;

class TqnvDialogPage;

// Shows a dialog page modally and answers the window's modal result.
using DialogRunner = std::function<int(TqnvDialogPage &Page)>;
// The environment's way of showing dialog pages (a window library installs it; none while
// headless).
inline DialogRunner CurrentDialogRunner() { return CurrentReportRunner().RunDialog; }
inline void SetDialogRunner(DialogRunner Runner) { CurrentReportRunner().RunDialog = std::move(Runner); }

// Where a run stands: the record numbers of the band being put out, the pass and the total of
// pages the first pass counted, the run's modes, and the bands that break the page now (a new
// page does not print them again at its top).
struct TqnvRunState {
    int FCurLine = 0, FCurLineThrough = 0;
    int FTotalPages = 0;
    bool FFinalPass = true;
    // From Initialize until Finalize.
    bool FRunning = false;
    bool FFirstReportPage = false;
    // While set, the totals of the bands put out are not started again.
    bool FLockResetAggregates = false;
    // The report was told that the outline went too deep.
    bool FOutlineTooDeepTold = false;
    TqnvGuard<TqnvBand> FLastBandOnPage, FStartNewPageBand;
    // The bands whose group ended while the totals were held, in the order they ended.
    std::vector<TqnvGuard<TqnvBand>> FHeldGroupEnds;
};

class TqnvEngine {
public:
    TqnvEngine(TqnvReport &Report, TqnvPreviewPages &Pages);
    ~TqnvEngine();

    // Prepares every report page (or only Page), the dialog pages shown first when RunDialogs
    // asks for them; false when the band trees or the data sets had errors (they are in the
    // report's Errors) or a dialog was cancelled. A terminated run still ends cleanly and
    // answers true.
    bool Run(bool RunDialogs = true, TqnvReportPage *Page = nullptr);

    double CurX() const { return cursor_.X(); }
    double CurY() const { return cursor_.Y(); }
    double FreeSpace() const;

    // Script-visible operations: they come in the middle of a band's output and go on in its
    // phase.
    void NewPage() { NewPage(scriptPhase_); }
    void StopReport();
    void ShowBandByName(const QString &BandName);
    // Evaluates now the value of a view that waits for the script's request.
    void ProcessObject(TqnvView *ReportObject);
    // An anchor at the current page and Y; the page (from 1) of the last anchor of that text,
    // 1 when there is none.
    void AddAnchor(const QString &Text);
    int GetAnchorPage(const QString &Text);
    // A heading was added below the outline's deepest level (and put at it): the first time
    // in a run the report is told the band and row where.
    void OutlineTooDeep();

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
    bool Initialize();
    void Finalize();
    bool RunDialogs();
    void NewPage(TqnvOutputPhase Phase);
    void RunPass(TqnvReportPage *Page);
    void RunPages(TqnvReportPage *Page);
    void RunReportPage(TqnvReportPage *Page, TqnvOutputPhase Phase);
    void RunPageInstance(TqnvReportPage *Page);
    bool HasDataToPrint(TqnvComponent *Container, bool Force);
    void BeginReportPage(TqnvReportPage *Page);
    void AddPageWithHeaders(TqnvOutputPhase Phase);
    bool SkipHeaderItem(TqnvBand *Band) const;
    void ShowPageObjects();
    void EndPage(TqnvOutputPhase Phase);
    void ShowPageFooter(TqnvBand *Band, TqnvOutputPhase Phase);
    void FinishBand(TqnvBand *Band, int Moment);
    // The group ends held while the totals were, finished now that they are not.
    void FinishHeldGroupEnds();
    void AddAggregateItems(TqnvReportPage *Page);

    void RunDataBands(TqnvComponent *Container, TqnvOutputPhase Phase);
    void RunDataBand(TqnvDataBand *Band, TqnvOutputPhase Phase);
    bool PassesFilter(TqnvDataBand *Band);
    void ResetSuppressValues(TqnvBand *Band);
    // True when the band added an entry (a hidden one adds none).
    bool AddBandOutline(TqnvBand *Band);
    void AddPageOutline();

    TqnvBand *ShowBand(TqnvBand *Band) { return ShowBand(Band, scriptPhase_); }
    TqnvBand *ShowBand(TqnvBand *Band, TqnvOutputPhase Phase);
    void OutputBand(TqnvBand *Band, TqnvOutputPhase Phase);
    // A band that does not fit: to the next column or page, stretched again there.
    void MoveBandOn(TqnvBand *Band, TqnvOutputPhase Phase);
    void PlaceBand(TqnvBand *Band, double Left, double Top);
    void Stretch(TqnvReportComponent *Container, bool SkipGetData = false);
    void UnStretch(TqnvReportComponent *Container);
    void UpdateSystemValues();
    // Lets the window work; the store's page objects may change meanwhile.
    void PumpMessages();

    // The values a row shows again at the top of a new page or column (engine_keep.cpp).
    void ResetSuppressRepeated(TqnvBand *Band);
    // Splitting bands across pages (engine_split.cpp).
    bool ShouldSplit(TqnvBand *Band) const;
    void SplitBand(TqnvBand *Band, TqnvOutputPhase Phase);
    // Passes, endless pages and bands at the bottom (engine_pages.cpp).
    void RunPasses(TqnvReportPage *Page);
    void SetFinalPass(bool Value);
    void ResizeEndlessPage();
    void MoveToBottom(TqnvBand *Band);

    TqnvReport &FReport;
    TqnvPreviewPages &FPages;
    // The records of the bands, dropped when the run ends.
    TqnvBandRuns runs_;
    TqnvShiftEngine FShiftEngine;
    TqnvGuard<TqnvBand> FCurBand;
    // Where the page flow stands, and the headers it prints again.
    TqnvPageCursor cursor_;
    // The report page being run and its room.
    TqnvPageSpace space_;
    TqnvRunState run_;
    // The phase of the band being put out, for what its events ask of the engine.
    TqnvOutputPhase scriptPhase_ = TqnvOutputPhase::Body;

    // The block kept together.
    TqnvKeptBlock kept_;
    // What the collaborators below ask of the engine; the vertical bands across the band being
    // put out; the child rows repeated after a data band's last row; the columns of data bands
    // and of the page; the groups of data bands and their drill-down; the subreports shown in
    // bands.
    class Host;
    std::unique_ptr<Host> host_;
    TqnvVerticalBands vbands_;
    TqnvRepeatedRows rows_;
    TqnvColumns columns_;
    TqnvGroups groups_;
    TqnvSubreports subreports_;
};

// Runs the engine over the report's pages (or only Page) into Pages as they are, the dialog
// pages first when RunDialogs asks for them, telling the report's progress of every finished
// page, and finishes the store. False when preparing failed (the report's Errors say why).
bool RunPreparation(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvReportPage *Page = nullptr, bool RunDialogs = true);
// The same into an emptied store.
bool PrepareReport(TqnvReport &Report, TqnvPreviewPages &Pages);

// Lets reports prepare themselves through this engine (the program's init calls it after the
// report object's init); Uninstall empties those slots again.
void InstallPreparer();
void UninstallPreparer();

// Gives every user data set of the report the rows of its user name in Rows, a JSON object
// of row lists ({"DataSet1": [{"Field": value}, ...]}). A data set Rows does not name keeps
// the number of records its template counts (RangeEnd reCount); any other has none.
void FillUserDataSets(TqnvReport &Report, const QJsonObject &Rows);
// Gives one user data set those rows ([{"Field": value}, ...]).
void FillUserDataSet(TqnvUserDataSet &DataSet, const QJsonArray &Rows);

} // namespace tarmin::report
