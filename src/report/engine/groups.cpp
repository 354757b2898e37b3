/*
 * Opens and closes groups around the rows of a data band. LinkGroups first turns the flat band
 * list into chains of headers with their footers and hands each chain to a data band. During
 * output InitGroups shows the headers and remembers their values in lastValues_, so it must run
 * before CheckGroups, which compares those values with the current record. On a change CheckGroups
 * closes the changed level and those inside it through ShowGroupFooters, then opens them again
 * through InitGroups. CheckDrill sets which bands of a collapsed or expanded group are visible,
 * using the path kept by EnterRecord and LeaveRecord.
 */
#include "report/engine/groups.h"

#include "common/cleanup.h"
#include "common/exception.h"
#include "common/valuekinds.h"
#include "report/engine/pagecursor.h"
#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/band.h"
#include "report/model/datasets.h"
#include "report/model/report.h"

#include <algorithm>

namespace tarmin::report {

namespace {

bool isNull(const QVariant &Value) { return !Value.isValid() || Value.isNull(); }

} // namespace

// The order of the tests matters: nulls are settled first, so a null never equals 0, and two nulls
// belong to the same group.
bool GroupValuesEqual(const QVariant &A, const QVariant &B)
{
    if (isNull(A) || isNull(B))
        return isNull(A) && isNull(B);
    if (isNumber(A) && isNumber(B))
        return A.toDouble() == B.toDouble();
    if (isNumber(A) != isNumber(B)) {
        // A number and a text are equal only when the text reads as that number.
        bool ok = false;
        // The number 5 equals "5.0", but not "5 kg", which does not convert as a whole.
        const double text = (isNumber(A) ? B : A).toString().toDouble(&ok);
        return ok && text == (isNumber(A) ? A : B).toDouble();
    }
    // A text against another type that is not a number, such as a date, is compared by its text
    // form.
    if (A.typeId() == QMetaType::QString || B.typeId() == QMetaType::QString)
        return A.toString() == B.toString();
    return A == B;
}

TqnvGroups::TqnvGroups(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvGroupsHost &Host)
    : report_(Report), pages_(Pages), cursor_(Cursor), host_(Host)
{
}

// The headers from outermost to innermost, the group's own header first, since LinkGroups puts it
// among its own sub-bands. A null Group gives an empty chain, so the loops over it do nothing for
// a band without groups.
std::vector<TqnvGroupHeader *> TqnvGroups::GroupChain(TqnvBand *Group)
{
    std::vector<TqnvGroupHeader *> chain;
    if (!Group)
        return chain;
    for (const auto &band : Group->SubBands())
        if (auto *header = dynamic_cast<TqnvGroupHeader *>(band.get()))
            chain.push_back(header);
    return chain;
}

// For H1 H2 D F2 F1, H1 gets the chain H1, H2 and D gets H1 as its group. F2 then pairs with H2,
// F1 with H1, and only D stays in List. Problems are added to Errors and the linking goes on, so
// one call reports them all.
void TqnvGroups::LinkGroups(std::vector<TqnvBand *> &List, QStringList &Errors)
{
    // Marks paired headers and footers. Nothing is erased until the end, so indexes stay valid
    // throughout.
    std::vector<bool> gone(List.size(), false);
    const auto isHeader = [&](size_t i) { return List[i]->BandKind() == TqnvBandKind::GroupHeader; };
    for (size_t i = 0; i < List.size(); ++i) {
        if (!isHeader(i))
            continue;
        // The headers that follow each other nest, the first one outermost; the data band
        // after them is grouped by the whole run.
        size_t end = i;
        for (; end < List.size() && isHeader(end); ++end)
            List[i]->SubBands().emplace_back(List[end]);
        size_t data = end;
        while (data < List.size() && !isDataKind(List[data]->BandKind()))
            ++data;
        if (data < List.size())
            List[data]->SetGroup(List[i]);
        else
            Errors << QStringLiteral("No data band for the group ") + List[i]->name();
        // The loop's own step moves on to end, so an inner header does not start a chain of its
        // own.
        i = end - 1;
    }
    for (size_t i = 0; i < List.size(); ++i) {
        if (List[i]->BandKind() != TqnvBandKind::GroupFooter)
            continue;
        // Looks back for the nearest header without a footer. The test comes before the decrement,
        // so the unsigned index runs from i - 1 down to 0 without wrapping.
        for (size_t h = i; h-- > 0;) {
            if (gone[h] || !isHeader(h))
                continue;
            List[h]->SetFooter(List[i]);
            gone[h] = gone[i] = true;
            break;
        }
        if (!gone[i])
            Errors << QStringLiteral("No group header for ") + List[i]->name();
    }
    std::vector<TqnvBand *> rest;
    // The kinds are tested as well because unpaired headers and footers are not marked, yet must
    // not stay in the list either.
    for (size_t i = 0; i < List.size(); ++i)
        if (!gone[i] && List[i]->BandKind() != TqnvBandKind::GroupHeader && List[i]->BandKind() != TqnvBandKind::GroupFooter)
            rest.push_back(List[i]);
    List.swap(rest);
}

QVariant TqnvGroups::GroupValue(TqnvGroupHeader *Header)
{
    // The condition is calculated with the header as the report's current object, and it remains
    // so after the call.
    report_.SetCurrentObject(Header);
    return report_.Calc(Header->Condition());
}

void TqnvGroups::InitGroups(TqnvDataBand *Band, TqnvBand *Group, TqnvOutputPhase Phase) { InitGroups(Band, Group, true, 0, Phase); }

// Opens the levels from Index inward. First is true when the band's run starts and false when a
// later group opens.
void TqnvGroups::InitGroups(TqnvDataBand *Band, TqnvBand *Group, bool First, int Index, TqnvOutputPhase Phase)
{
    const std::vector<TqnvGroupHeader *> chain = GroupChain(Group);
    // All levels are numbered before any header is shown. With three levels and Index 1, level 1
    // moves on and sets level 2 to 0 before level 2 takes its own turn, so inner numbering starts
    // over in the new outer group.
    for (size_t k = size_t(std::max(Index, 0)); k < chain.size(); ++k) {
        TqnvGroupHeader *header = chain[k];
        if (First) {
            host_.StartGroupRecords(header);
        } else {
            host_.NextRecord(header);
            if (k + 1 < chain.size())
                host_.SetRecordNumber(chain[k + 1], 0);
        }
    }
    // A vertical band's left is where its objects lie, not a column offset.
    if (!Band->Vertical())
        Band->SetCurColumn(1);
    // Needs the numbers set above for the drill names, and must precede the headers because it may
    // hide the inner ones.
    CheckDrill(Band, Group);
    for (size_t k = size_t(std::max(Index, 0)); k < chain.size() && !report_.Terminated(); ++k) {
        TqnvGroupHeader *header = chain[k];
        host_.UseLinesOf(header);
        lastValues_[header] = GroupValue(header);
        // A vertical group is kept across, while its records are laid out (OutputVBand).
        if (header->KeepTogether() && !Band->Vertical())
            host_.BeginKeepBlock(header);
        // Values of the header due at its group's end are filed under this level.
        pages_.PostProcessor().EnterGroup();
        host_.ShowBand(header, Phase);
        if (Band->Vertical()) {
            host_.VerticalGroupStarted(header);
            continue;
        }
        host_.AddBandOutline(header);
        if (header->ReprintOnNewPage())
            cursor_.Headers().AddItem(header, cursor_.PageX(), host_.BlockKept());
    }
}

void TqnvGroups::CheckGroups(TqnvDataBand *Band, TqnvBand *Group, double RowStartY, int ColumnPosition, TqnvOutputPhase Phase)
{
    CheckDrill(Band, Group);
    const std::vector<TqnvGroupHeader *> chain = GroupChain(Group);
    // The outermost changed level decides. With country over city, a new country reopens the city
    // too, even if the city's value is the same.
    int changed = -1;
    for (size_t k = 0; k < chain.size() && changed < 0; ++k)
        if (!GroupValuesEqual(GroupValue(chain[k]), lastValues_[chain[k]]))
            changed = int(k);
    if (changed < 0)
        return;
    if (Band->Columns() > 1 && !Band->Vertical())
        Band->SetCurColumn(Band->Columns());
    // The footers close the group on its last record; a data set that cannot step back
    // shows them on the new one and must then not step forward.
    TqnvDataSet *ds = host_.DataSetOf(Band);
    bool steppedBack = false;
    if (ds) {
        try {
            ds->Prior();
            steppedBack = true;
        } catch (const Exception &) {
            steppedBack = false;
        }
    }
    if (!Band->Vertical())
        host_.CheckColumn(Band, ColumnPosition, RowStartY, Phase);
    ShowGroupFooters(Group, changed, Band, Phase);
    // Must come before InitGroups, which evaluates the headers' conditions on the new record.
    if (steppedBack)
        ds->Next();
    InitGroups(Band, Group, false, changed, Phase);
    // The current record is the first row of the group just opened.
    host_.SetRecordNumber(Band, 1);
    host_.ResetSuppressValues(Band);
}

void TqnvGroups::ShowGroupFooters(TqnvBand *Group, TqnvDataBand *Band, TqnvOutputPhase Phase) { ShowGroupFooters(Group, 0, Band, Phase); }

void TqnvGroups::ShowGroupFooters(TqnvBand *Group, int Index, TqnvDataBand *Band, TqnvOutputPhase Phase)
{
    const std::vector<TqnvGroupHeader *> chain = GroupChain(Group);
    // Innermost first, the reverse of the order in which InitGroups opened them.
    for (int k = int(chain.size()) - 1; k >= std::max(Index, 0); --k) {
        TqnvGroupHeader *header = chain[size_t(k)];
        if (TqnvBand *footer = header->Footer()) {
            // One row leaves the number at 2 and the footer is skipped; two rows leave it at 3 and
            // it is shown. A skipped footer still finishes the group.
            auto *groupFooter = dynamic_cast<TqnvGroupFooter *>(footer);
            // The band's LineN is one past the rows of the group.
            if (groupFooter && groupFooter->HideIfSingleDataRecord() && host_.RecordNumber(Band) < 3)
                host_.FinishBand(footer, paGroupFinished);
            else
                host_.ShowBand(footer, Phase);
        } else {
            // Without a footer the group still ends: its values come due and its level is
            // left, or the levels would creep up and the outer groups' values never come due.
            host_.FinishBand(header, paGroupFinished);
        }
        if (Band->Vertical()) {
            host_.VerticalGroupEnded(header);
            continue;
        }
        if (!header->OutlineText().isEmpty())
            pages_.Outline().LevelUp();
        cursor_.Headers().RemoveItem(header);
        // Ends the block InitGroups began under the same conditions; vertical bands have left the
        // loop body by now.
        if (header->KeepTogether())
            host_.EndKeepBlock(header);
    }
}

void TqnvGroups::EnterRecord(const QString &BandName, int Row) { FHBandNamesTree.emplace_back(BandName, Row); }

// Each call must answer an EnterRecord, as popping an empty path is undefined.
void TqnvGroups::LeaveRecord() { FHBandNamesTree.pop_back(); }

// emplace does not overwrite, so however often a band is switched, the visibility from before the
// first switch is the one kept. Null stands for a header without a child or footer.
void TqnvGroups::SetDrillVisible(TqnvBand *Band, bool Visible)
{
    if (!Band)
        return;
    // The template's own visibility comes back when the data band's run ends.
    FDrillVisibility.emplace(Band, Band->Visible());
    Band->SetVisible(Visible);
}

void TqnvGroups::RestoreDrillVisibility()
{
    for (auto &[band, visible] : FDrillVisibility)
        if (band)
            band->SetVisible(visible);
    FDrillVisibility.clear();
}

// Sets the outer run's saved visibilities aside, so that restoring after the inner run touches
// only bands the inner run switched. The restore must come before the swap back, or it would act
// on the outer run's bands.
void TqnvGroups::WithOwnDrillDown(const std::function<void()> &Run)
{
    std::map<TqnvBand *, bool> outer;
    outer.swap(FDrillVisibility);
    runThenCleanUp(Run, [&] {
        RestoreDrillVisibility();
        FDrillVisibility.swap(outer);
    });
}

void TqnvGroups::CheckDrill(TqnvDataBand *Band, TqnvBand *Group)
{
    const std::vector<TqnvGroupHeader *> chain = GroupChain(Group);
    for (size_t k = 0; k < chain.size(); ++k) {
        TqnvGroupHeader *header = chain[k];
        if (!header->DrillDown())
            continue;
        // An outer record 2 of band Master and number 3 of header Group1 give "Master.2.Group1.3".
        QString name;
        for (const auto &[bandName, row] : FHBandNamesTree)
            name += bandName + QLatin1Char('.') + QString::number(row) + QLatin1Char('.');
        name += header->name() + QLatin1Char('.') + QString::number(host_.RecordNumberThrough(header));
        header->SetDrillName(name);
        // The state lists the groups switched from their default: a listed name means expanded, or
        // collapsed where ExpandDrillDown makes groups start open.
        bool expanded = report_.DrillState().contains(name);
        if (header->ExpandDrillDown())
            expanded = !expanded;
        if (!chain.front()->ShowChildIfDrillDown())
            SetDrillVisible(header->Child(), expanded);
        for (size_t inner = k + 1; inner < chain.size(); ++inner) {
            SetDrillVisible(chain[inner], expanded);
            SetDrillVisible(chain[inner]->Footer(), expanded);
        }
        SetDrillVisible(Band, expanded);
        if (!header->ShowFooterIfDrillDown())
            SetDrillVisible(header->Footer(), expanded);
        // A collapsed level hides all inside it. Going on would let an expanded inner level make
        // the data band visible again.
        if (!expanded)
            break;
    }
}

} // namespace tarmin::report
