#pragma once
// Groups of a data band's records: nested group headers whose condition values split the
// records, their footers, and drill-down groups that show their records only when expanded.
// The groups' condition values, the master-detail levels being run (which name a drill-down
// group) and the visibility drill-down changed live here; the engine keeps the page flow and
// the output of bands, and what this needs of it goes through TqnvGroupsHost.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace tarmin::report {

class TqnvBand;
class TqnvDataBand;
class TqnvDataSet;
class TqnvGroupHeader;
class TqnvPageCursor;
class TqnvPreviewPages;
class TqnvReport;

enum class TqnvOutputPhase;

// What the groups ask of the engine: the record numbers of the bands, the output of headers
// and footers, the block a header keeps together, and the columns and vertical bands the
// records are laid out in.
class TqnvGroupsHost {
public:
    virtual ~TqnvGroupsHost() = default;
    // The rows of a data band.
    virtual TqnvDataSet *DataSetOf(TqnvBand *Band) = 0;
    // A band's record number and its number through the whole run (both from 1).
    virtual int RecordNumber(const TqnvBand *Band) = 0;
    virtual int RecordNumberThrough(const TqnvBand *Band) = 0;
    // A group header's records start at 1, its suppressed values again.
    virtual void StartGroupRecords(TqnvBand *Header) = 0;
    // Both numbers step on; SetRecordNumber sets the number in the band's data.
    virtual void NextRecord(const TqnvBand *Band) = 0;
    virtual void SetRecordNumber(const TqnvBand *Band, int Number) = 0;
    // A band's suppressed values show again.
    virtual void ResetSuppressValues(TqnvBand *Band) = 0;
    // Line and LineThrough the script reads become the band's numbers.
    virtual void UseLinesOf(const TqnvBand *Band) = 0;

    virtual void ShowBand(TqnvBand *Band, TqnvOutputPhase Phase) = 0;
    // The band's values due at Moment are evaluated and its totals start again.
    virtual void FinishBand(TqnvBand *Band, int Moment) = 0;
    virtual void AddBandOutline(TqnvBand *Band) = 0;
    // A header that keeps its group together opens a block and its footer ends it; BlockKept
    // tells whether one is kept.
    virtual void BeginKeepBlock(TqnvBand *Header) = 0;
    virtual void EndKeepBlock(TqnvBand *Header) = 0;
    virtual bool BlockKept() const = 0;
    // The row of columns closes before a group's footers (RowStartY: where it began, and the
    // store's position of the band's header, -1 when none).
    virtual void CheckColumn(TqnvDataBand *Band, int ColumnPosition, double RowStartY, TqnvOutputPhase Phase) = 0;
    // A vertical data band's group starts or ends while its records are laid out across.
    virtual void VerticalGroupStarted(TqnvBand *Header) = 0;
    virtual void VerticalGroupEnded(TqnvBand *Header) = 0;
};

// Group values are equal by value for numbers, case-sensitively for texts, and Null only to
// Null; a text equals a number when it reads as that number.
bool GroupValuesEqual(const QVariant &A, const QVariant &B);

class TqnvGroups {
public:
    TqnvGroups(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvGroupsHost &Host);

    // The group headers of List that follow each other nest under the first, which the data
    // band after them gets as its group; group footers pair with the nearest header above.
    // Headers and footers leave List; the error lines go to Errors.
    static void LinkGroups(std::vector<TqnvBand *> &List, QStringList &Errors);

    // The first record printed: every group of Group starts with its header.
    void InitGroups(TqnvDataBand *Band, TqnvBand *Group, TqnvOutputPhase Phase);
    // Every later record: the groups from the outermost whose value changed end with their
    // footers (after the row of columns closes) and start again.
    void CheckGroups(TqnvDataBand *Band, TqnvBand *Group, double RowStartY, int ColumnPosition, TqnvOutputPhase Phase);
    // After the last record: the footers of every group, the innermost first.
    void ShowGroupFooters(TqnvBand *Group, TqnvDataBand *Band, TqnvOutputPhase Phase);

    // A record of a master band is out: the drill-down groups of its details are named by it
    // until it is left.
    void EnterRecord(const QString &BandName, int Row);
    void LeaveRecord();
    // The template's visibility that drill-down changed comes back.
    void RestoreDrillVisibility();
    // What drill-down sets while Run runs comes back when it ends; the outer bands keep theirs.
    void WithOwnDrillDown(const std::function<void()> &Run);

private:
    static std::vector<TqnvGroupHeader *> GroupChain(TqnvBand *Group);
    QVariant GroupValue(TqnvGroupHeader *Header);
    // The groups from Index in: First starts their records, otherwise they step on.
    void InitGroups(TqnvDataBand *Band, TqnvBand *Group, bool First, int Index, TqnvOutputPhase Phase);
    void ShowGroupFooters(TqnvBand *Group, int Index, TqnvDataBand *Band, TqnvOutputPhase Phase);
    void CheckDrill(TqnvDataBand *Band, TqnvBand *Group);
    void SetDrillVisible(TqnvBand *Band, bool Visible);

    TqnvReport &report_;
    TqnvPreviewPages &pages_;
    TqnvPageCursor &cursor_;
    TqnvGroupsHost &host_;
    // The condition value of each group header's current group.
    std::map<const TqnvBand *, QVariant> lastValues_;
    // The (band name, LineThrough) pairs of the master-detail levels being run.
    std::vector<std::pair<QString, int>> FHBandNamesTree;
    // The template's visibility of the bands drill-down changed, to give back.
    std::map<TqnvBand *, bool> FDrillVisibility;
};

} // namespace tarmin::report
