// Vertical bands: the objects of a horizontal band that lie under a vertical data band repeat
// across the page once per record of that band's data set, each copy taking the record's
// values, after the objects under its vertical header and before those under its footer; the
// records of a vertical detail level follow each record of their master to its right, and
// vertical groups frame their records. The copies go when the band has been put out.
#include "report/engine/engine.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/pages.h"
#include "report/model/view.h"
#include "report/model/responsive.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace tarmin::report {

namespace {

constexpr double kUnderTolerance = 0.0001;
// A vertical band with no width would repeat its copies on one place for ever wider data.
constexpr double kMinVerticalWidth = 1;

// Objects outside a vertical record read the totals of no column, also after a failure.
struct ColumnScope {
    ColumnScope(TqnvAggregateList *List, int Column) : list(List) { list->CurrentVColumn = Column; }
    ~ColumnScope() { list->CurrentVColumn = 0; }
    ColumnScope(const ColumnScope &) = delete;
    ColumnScope &operator=(const ColumnScope &) = delete;
    TqnvAggregateList *list;
};

// Runs its action when the scope ends, also after a failure.
template <class F>
struct OnExit {
    explicit OnExit(F Action) : action(std::move(Action)) {}
    ~OnExit() { action(); }
    OnExit(const OnExit &) = delete;
    OnExit &operator=(const OnExit &) = delete;
    F action;
};

// The vertical bands of the tree under Bands: each data band with its header, footer, group
// headers and their footers, and its detail levels.
void collectVerticalParts(const std::vector<TqnvGuard<TqnvBand>> &Bands, std::vector<TqnvBand *> &Parts)
{
    for (const auto &guard : Bands) {
        TqnvBand *band = guard.get();
        auto *data = dynamic_cast<TqnvDataBand *>(band);
        // A band with no rows never runs: the objects under it stay where they were drawn.
        if (!data || (!data->DataSet() && data->RowCount() <= 0))
            continue;
        Parts.push_back(band);
        for (TqnvBand *frame : {band->Header(), band->Footer()})
            if (frame)
                Parts.push_back(frame);
        if (TqnvBand *group = band->Group())
            for (const auto &header : group->SubBands())
                if (header) {
                    Parts.push_back(header.get());
                    if (header->Footer())
                        Parts.push_back(header->Footer());
                }
        collectVerticalParts(band->SubBands(), Parts);
    }
}

// The vertical band an object of a horizontal band lies under: the first of Parts (sorted from
// the left) that holds it across its whole width, or none.
TqnvBand *verticalPartUnder(const std::vector<TqnvBand *> &Parts, const TqnvReportComponent *Object)
{
    for (TqnvBand *v : Parts)
        if (Object->Left() >= v->Left() - kUnderTolerance && Object->Left() + Object->Width() <= v->Left() + v->Width() + kUnderTolerance)
            return v;
    return nullptr;
}

// The footers and group footers of the vertical tree under Bands, each with its data band.
void collectVerticalFooters(const std::vector<TqnvGuard<TqnvBand>> &Bands, std::map<TqnvBand *, TqnvBand *> &Footers)
{
    for (const auto &guard : Bands) {
        auto *data = dynamic_cast<TqnvDataBand *>(guard.get());
        if (!data)
            continue;
        if (data->Footer())
            Footers[data->Footer()] = data;
        if (TqnvBand *group = data->Group())
            for (const auto &header : group->SubBands())
                if (header && header->Footer())
                    Footers[header->Footer()] = data;
        collectVerticalFooters(data->SubBands(), Footers);
    }
}

} // namespace

void TqnvEngine::AddVerticalAggregateItems(TqnvReportPage *Page)
{
    std::vector<TqnvBand *> parts;
    collectVerticalParts(Page->VSubBands(), parts);
    std::map<TqnvBand *, TqnvBand *> footers;
    collectVerticalFooters(Page->VSubBands(), footers);
    if (footers.empty())
        return;
    std::stable_sort(parts.begin(), parts.end(), [](const TqnvBand *a, const TqnvBand *b) { return a->Left() < b->Left(); });
    // A total under a vertical footer sums that footer's records and starts again after it, as
    // in a horizontal footer. Totals in horizontal footers and summaries are theirs already.
    for (TqnvComponent *c : Page->Objects()) {
        auto *band = dynamic_cast<TqnvBand *>(c);
        if (!band || band->Vertical() || dynamic_cast<TqnvFooter *>(band) || dynamic_cast<TqnvGroupFooter *>(band) ||
            dynamic_cast<TqnvPageFooter *>(band) || dynamic_cast<TqnvColumnFooter *>(band) || dynamic_cast<TqnvReportSummary *>(band))
            continue;
        for (TqnvComponent *o : band->Objects()) {
            auto *object = dynamic_cast<TqnvReportComponent *>(o);
            TqnvBand *under = object ? verticalPartUnder(parts, object) : nullptr;
            if (const auto footer = footers.find(under); under && footer != footers.end())
                FReport.Aggregates()->ScanObjectFor(object, under, footer->second);
        }
    }
}

void TqnvEngine::CopyUnderVertical(TqnvReportComponent *Source, TqnvBand *Under)
{
    if (!Source->classInfo().factory)
        return;
    // The source takes the record's values and its events, as any object being printed, and
    // the copy keeps what it became; the source then goes back to its design.
    FReport.SetCurrentObject(Source);
    Source->BeforePrint();
    const OnExit restore{[Source] { Source->AfterPrint(); }};
    FReport.DoBeforePrint(Source);
    FReport.SetCurrentBand(FCurBand.get());
    auto *view = dynamic_cast<TqnvView *>(Source);
    if (Source->Visible() && !(view && view->Processing()->ProcessAt() != paDefault)) {
        Source->GetData();
        FReport.DoNotifyEvent(Source, Source->OnAfterData());
    }
    std::unique_ptr<Object> made(Source->classInfo().factory());
    auto *copy = dynamic_cast<TqnvReportComponent *>(made.get());
    if (!copy)
        return;
    made.release();
    copy->SetParent(VLayout().MasterBand);
    copy->AssignAllWithOriginals(Source);
    copy->SetLeft(cursor_.X() + Source->Left() - Under->Left());
}

bool TqnvEngine::IsVerticalMaster(const TqnvComponent *Band) const { return VLayout().MasterBand == Band; }

bool TqnvEngine::IsVerticalSource(const TqnvComponent *Object) const
{
    const std::vector<VerticalObject> &objects = VLayout().Objects;
    return std::any_of(objects.begin(), objects.end(), [Object](const VerticalObject &entry) { return entry.Object == Object; });
}

void TqnvEngine::OutputVBand(TqnvBand *Part)
{
    auto *data = dynamic_cast<TqnvDataBand *>(Part);
    const bool record = data != nullptr;
    TqnvAggregateList *aggregates = FReport.Aggregates();
    if (record)
        ++VLayout().CurVColumn;
    const bool footer = dynamic_cast<TqnvFooter *>(Part) || dynamic_cast<TqnvGroupFooter *>(Part);
    FCurBand = footer ? Part : VLayout().MasterBand;
    FReport.SetCurrentBand(FCurBand.get());
    // The band's events may hide it for this record.
    FReport.SetCurrentObject(Part);
    Part->BeforePrint();
    FReport.DoBeforePrint(Part);
    if (Part->Visible()) {
        const double width = std::max(Part->Width(), kMinVerticalWidth);
        if (VerticalPageBreakDue(Part, width)) {
            if (!MoveKeptVerticalGroup())
                StartNextVerticalPage(int(VLayout().MasterBand->Objects().size()));
            // The headers printed again there were the current band for a while: a footer
            // still reads its own totals.
            FCurBand = footer ? Part : VLayout().MasterBand;
            FReport.SetCurrentBand(FCurBand.get());
        }
        auto *group = dynamic_cast<TqnvGroupHeader *>(Part);
        if (group && group->KeepTogether() && !VLayout().Keep.Header && !VLayout().Reprinting)
            VLayout().Keep = {Part, int(VLayout().MasterBand->Objects().size()), cursor_.X(), VLayout().RecordsOnPage,
                              VLayout().PageList.size() - 1, VLayout().Outline.size()};
        JoinVHeaderList(Part);
        {
            // Values the objects under a record read from totals are the record's column's.
            const ColumnScope scope{aggregates, record ? VLayout().CurVColumn : 0};
            for (const VerticalObject &entry : VLayout().Objects)
                if (entry.Under == Part)
                    CopyUnderVertical(entry.Object, Part);
        }
        cursor_.MoveRight(width);
        VLayout().Right = std::max(VLayout().Right, cursor_.X());
        VLayout().SliceRights.back() = std::max(VLayout().SliceRights.back(), cursor_.X());
        if (record)
            ++VLayout().RecordsOnPage;
    }
    FReport.SetCurrentObject(Part);
    FReport.DoAfterPrint(Part);
    Part->AfterPrint();
    if (record)
        aggregates->AddValue(VLayout().MasterBand, VLayout().CurVColumn);
}

bool TqnvEngine::VerticalPageBreakDue(TqnvBand *Part, double Width)
{
    // Every page holds at least one record, so a band wider than the page cannot break for ever.
    if (VLayout().Reprinting || VLayout().RecordsOnPage == 0)
        return false;
    auto *data = dynamic_cast<TqnvDataBand *>(Part);
    const bool startNewPage = Part->StartNewPage() && ((data && RunOf(data).LineThrough > 1) || dynamic_cast<TqnvGroupHeader *>(Part));
    return startNewPage || (!FPage->EndlessWidth() && cursor_.X() + Width - VLayout().Limit > kUnderTolerance);
}

void TqnvEngine::StartNextVerticalPage(int SplitAt, const TqnvBand *Moving)
{
    VLayout().PageList.push_back(SplitAt);
    VLayout().SliceRights.push_back(VLayout().StartX);
    cursor_.SetX(VLayout().StartX);
    VLayout().RecordsOnPage = 0;
    VLayout().Reprinting = true;
    const OnExit done{[this] { VLayout().Reprinting = false; }};
    // Placing a header may change the list it is read from.
    const std::vector<TqnvBand *> headers = VLayout().HeaderList;
    for (TqnvBand *header : headers)
        if (header != Moving)
            OutputVBand(header);
}

bool TqnvEngine::MoveKeptVerticalGroup()
{
    const VerticalLayout::KeptGroup keep = VLayout().Keep;
    // A group that began its slice would not fit the next one either; one that began on an
    // earlier slice is spread already.
    if (!keep.Header || keep.Slice + 1 != VLayout().PageList.size() || keep.RecordsBefore == 0)
        return false;
    // It moves once: a group wider than a page breaks where it must on the next.
    VLayout().Keep = {};
    TqnvBand *master = VLayout().MasterBand;
    const std::vector<TqnvComponent *> &objects = master->Objects();
    const std::vector<TqnvComponent *> kept(objects.begin() + std::clamp(keep.From, 0, int(objects.size())), objects.end());
    const double keptWidth = cursor_.X() - keep.X;
    const int keptRecords = VLayout().RecordsOnPage - keep.RecordsBefore;
    VLayout().SliceRights.back() = keep.X;
    StartNextVerticalPage(keep.From, keep.Header);
    // The group's copies follow the headers printed again there, in the order they were made.
    const double shift = cursor_.X() - keep.X;
    for (TqnvComponent *c : kept) {
        c->SetParent(nullptr);
        c->SetParent(master);
        c->SetLeft(c->Left() + shift);
    }
    cursor_.MoveRight(keptWidth);
    VLayout().RecordsOnPage += keptRecords;
    VLayout().SliceRights.back() = std::max(VLayout().SliceRights.back(), cursor_.X());
    VLayout().Right = std::max(VLayout().Right, cursor_.X());
    for (size_t i = keep.OutlineFrom; i < VLayout().Outline.size(); ++i)
        VLayout().Outline[i].Slice = VLayout().PageList.size() - 1;
    return true;
}

void TqnvEngine::AddVerticalOutline(TqnvBand *Header)
{
    if (Header->OutlineText().isEmpty())
        return;
    FReport.SetCurrentObjectName(Header->name());
    const QVariant value = FReport.Calc(Header->OutlineText());
    if (!Header->Visible())
        return;
    VLayout().Outline.push_back({false, value.toString(), VLayout().PageList.size() - 1});
    VLayout().OutlineOpen.push_back(Header);
}

void TqnvEngine::CloseVerticalOutline(TqnvBand *Header)
{
    std::vector<TqnvBand *> &open = VLayout().OutlineOpen;
    if (auto found = std::find(open.begin(), open.end(), Header); found != open.end()) {
        open.erase(found);
        VLayout().Outline.push_back({true, QString(), VLayout().PageList.size() - 1});
    }
}

void TqnvEngine::ResolveVerticalOutline(size_t Slice, double Top)
{
    // An entry points at the row on the page its group's header went to.
    for (VerticalOutlineStep &step : VLayout().Outline)
        if (step.Slice == Slice) {
            step.Page = FPages.CurPage();
            step.Top = int(roundToInt64(Top));
        }
}

void TqnvEngine::ReplayVerticalOutline()
{
    if (FVOutline.empty())
        return;
    const std::vector<VerticalOutlineStep> steps = std::move(FVOutline);
    FVOutline.clear();
    const int page = FPages.CurPage();
    // A slice never written (the row was hidden) has no page for its entries: they are left
    // out, and so are their steps back up.
    std::vector<bool> added;
    for (const VerticalOutlineStep &step : steps) {
        if (!step.Up) {
            added.push_back(step.Page >= 0);
            if (step.Page >= 0) {
                FPages.SetCurPage(step.Page);
                FPages.Outline().AddItem(step.Text, step.Top);
            }
        } else if (!added.empty()) {
            if (added.back())
                FPages.Outline().LevelUp();
            added.pop_back();
        }
    }
    FPages.SetCurPage(page);
}

void TqnvEngine::OutputVBands(TqnvBand *Band, double Left, double Top, TqnvOutputPhase Phase)
{
    if (VLayout().PageList.size() <= 2) {
        PlaceBand(Band, Left, Top);
        NoteSliceRight(0, Left);
        ResolveVerticalOutline(0, Top);
        return;
    }
    // Each slice goes to a page of its own at the master band's place: the current page, then
    // the pages after it, written over where they exist. The horizontal flow then goes on
    // where it stood, and its next page comes after all of these.
    // A block spread over several pages cannot move as a whole: only its first page's part
    // would move, away from the rest.
    if (keep_.Active)
        BreakAllKeep();
    const int page = FPages.CurPage();
    if (FVSpillPage != page) {
        FVSpillPage = FVLastPage = page;
        FVShift = 0;
    }
    const PagePosition position = SavePagePosition();
    const double bodyTop = cursor_.BodyTop();
    const std::vector<TqnvComponent *> objects(Band->Objects().begin(), Band->Objects().end());
    std::vector<bool> visible;
    visible.reserve(objects.size());
    for (TqnvComponent *object : objects)
        visible.push_back(object->Visible());
    FPages.SetAddPageAction(apWriteOver);
    FDontShowHeaders = true;
    FVWritingSlices = true;
    cursor_.SetLastPage(false);
    const OnExit restore{[&] {
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->SetVisible(visible[i]);
        FDontShowHeaders = false;
        FVWritingSlices = false;
        FPages.SetAddPageAction(apAdd);
        RestorePagePosition(position);
    }};
    // Only the current slice's objects are visible; each object is switched on and off once.
    for (TqnvComponent *object : objects)
        object->SetVisible(false);
    size_t from = 0, to = 0;
    for (size_t slice = 0; slice + 1 < VLayout().PageList.size(); ++slice) {
        for (size_t i = from; i < to; ++i)
            objects[i]->SetVisible(false);
        from = size_t(std::clamp(VLayout().PageList[slice], int(to), int(objects.size())));
        to = size_t(std::clamp(VLayout().PageList[slice + 1], int(from), int(objects.size())));
        for (size_t i = from; i < to; ++i)
            objects[i]->SetVisible(visible[i]);
        // A page whose headers end lower than the first page's takes the rows lower too.
        if (slice > 0)
            FVShift = std::max(FVShift, cursor_.BodyTop() - bodyTop);
        PlaceBand(Band, Left, Top + (slice > 0 ? FVShift : 0));
        NoteSliceRight(slice, Left);
        ResolveVerticalOutline(slice, Top + (slice > 0 ? FVShift : 0));
        // The page ends below the band, as it would after any band.
        cursor_.SetY(Top + (slice > 0 ? FVShift : 0) + Band->Height());
        if (slice + 2 < VLayout().PageList.size()) {
            StartVerticalSlicePage(Phase);
        } else {
            FVLastPage = std::max(FVLastPage, FPages.CurPage());
            EndPage(Phase);
            ResizeEndlessPage();
        }
    }
}

void TqnvEngine::NoteSliceRight(size_t Slice, double Left)
{
    if (!FPage->EndlessWidth() || Slice >= VLayout().SliceRights.size())
        return;
    double &right = FVPageRights[FPages.CurPage()];
    right = std::max(right, Left + VLayout().SliceRights[Slice]);
}

TqnvEngine::PagePosition TqnvEngine::SavePagePosition() const
{
    return {FPages.CurPage(), cursor_.Save(), FCurBand.get()};
}

void TqnvEngine::RestorePagePosition(const PagePosition &Position)
{
    FPages.SetCurPage(Position.Page);
    cursor_.Restore(Position.Cursor);
    FCurBand = Position.CurBand;
    FReport.SetCurrentBand(Position.CurBand);
    UpdateSystemValues();
}

void TqnvEngine::EndVerticalPages(TqnvOutputPhase Phase, bool EndsReportPage)
{
    const int page = FPages.CurPage();
    if (!FPage || FVSpillPage != page || FVLastPage <= page)
        return;
    const PagePosition position = SavePagePosition();
    const bool lockResetAggregates = FLockResetAggregates;
    FVEndingPages = true;
    cursor_.SetFirstPage(false);
    cursor_.SetLastPage(false);
    // The totals of these footers stay for the footer of the page the rows started on.
    FLockResetAggregates = true;
    const OnExit restore{[&] {
        FVEndingPages = false;
        FLockResetAggregates = lockResetAggregates;
        RestorePagePosition(position);
    }};
    for (int next = page + 1; next <= FVLastPage && next < FPages.Count(); ++next) {
        FPages.SetCurPage(next);
        UpdateSystemValues();
        cursor_.SetY(FPages.GetLastY());
        cursor_.SetLastPage(EndsReportPage && next == FVLastPage);
        EndPage(Phase);
        ResizeEndlessPage();
    }
    FVSpillPage = FVLastPage = -1;
}

void TqnvEngine::StartVerticalSlicePage(TqnvOutputPhase Phase)
{
    EndPage(Phase);
    ResizeEndlessPage();
    const int pages = FPages.Count();
    AddPageWithHeaders(Phase);
    // A page written over has had its outline entry.
    if (FPages.Count() > pages)
        AddPageOutline();
}

void TqnvEngine::JoinVHeaderList(TqnvBand *Part)
{
    const bool header = dynamic_cast<TqnvHeader *>(Part) != nullptr;
    auto *group = dynamic_cast<TqnvGroupHeader *>(Part);
    std::vector<TqnvBand *> &list = VLayout().HeaderList;
    if ((header || (group && group->ReprintOnNewPage())) && std::find(list.begin(), list.end(), Part) == list.end())
        list.push_back(Part);
}

void TqnvEngine::LeaveVHeaderList(TqnvBand *Header)
{
    std::vector<TqnvBand *> &list = VLayout().HeaderList;
    if (auto found = std::find(list.begin(), list.end(), Header); found != list.end())
        list.erase(found);
}

void TqnvEngine::PrepareVBands(TqnvBand *Band)
{
    if (FOutputTo || Band == VLayout().MasterBand || dynamic_cast<TqnvPageHeader *>(Band) || Band->IsNullBand() || !Band->Visible())
        return;
    std::vector<TqnvBand *> parts;
    collectVerticalParts(FPage->VSubBands(), parts);
    if (parts.empty())
        return;
    // The objects under a vertical band, the first such band from the left taking them.
    std::stable_sort(parts.begin(), parts.end(), [](const TqnvBand *a, const TqnvBand *b) { return a->Left() < b->Left(); });
    std::vector<VerticalObject> under;
    for (TqnvComponent *c : Band->Objects()) {
        auto *object = dynamic_cast<TqnvReportComponent *>(c);
        if (!object || !object->Visible())
            continue;
        if (TqnvBand *v = verticalPartUnder(parts, object))
            under.push_back({object, v});
    }
    if (under.empty())
        return;
    VerticalLayout layout;
    layout.Objects = std::move(under);
    layout.MasterBand = Band;
    layout.PageList.assign(1, 0);
    // The bands follow each other from where the leftmost stands, each as wide as it is; a
    // page they run onto starts at the same place.
    layout.StartX = layout.Right = parts.front()->Left();
    layout.SliceRights.assign(1, layout.StartX);
    layout.Limit = FPageWidth;
    if (FPage->Columns() > 1)
        layout.Limit = FPage->ColumnWidth() > 0 ? FPage->ColumnWidth() * kUnitsPerMm : FPageWidth / FPage->Columns();
    verticalLayouts_.push_back(std::move(layout));
    Band->SetOriginalObjectsCount(int(Band->Objects().size()));
    const double savedX = cursor_.X();
    // The band's own objects read its own line numbers, not those of the last vertical record.
    const int savedLine = FCurLine, savedLineThrough = FCurLineThrough;
    cursor_.SetX(parts.front()->Left());
    FCurBand = Band;
    FReport.SetCurrentBand(Band);
    RunVDataBands(FPage->VSubBands());
    VLayout().PageList.push_back(int(Band->Objects().size()));
    cursor_.SetX(savedX);
    FCurLine = savedLine;
    FCurLineThrough = savedLineThrough;
    UpdateSystemValues();
    // The originals stay out of this output; UnStretch brings them back.
    for (const VerticalObject &entry : VLayout().Objects) {
        entry.Object->SetVisible(false);
        VLayout().Hidden.emplace_back(entry.Object);
    }
}

void TqnvEngine::RunVDataBands(std::vector<TqnvGuard<TqnvBand>> &Bands)
{
    if (FReport.Terminated())
        return;
    std::vector<TqnvDataBand *> bands;
    for (const auto &guard : Bands)
        if (auto *data = dynamic_cast<TqnvDataBand *>(guard.get()); data && DataSetOf(data))
            bands.push_back(data);
    for (TqnvDataBand *band : bands) {
        // A vertical footer's end sees only what was filed while its own band ran, never the
        // values of the horizontal rows around it.
        TqnvPostProcessor &post = FPages.PostProcessor();
        post.EnterData();
        {
            const OnExit leave{[&post] { post.LeaveData(); }};
            RunVDataBand(band);
        }
        if (FReport.Terminated())
            return;
    }
}

void TqnvEngine::ShowVBand(TqnvBand *Band)
{
    if (!VLayout().MasterBand)
        return;
    OutputVBand(Band);
    if (dynamic_cast<TqnvFooter *>(Band) || dynamic_cast<TqnvGroupFooter *>(Band))
        FinishBand(Band, paDefault);
    // A vertical record counts for totals over its own band (a row total in the vertical
    // footer) as a horizontal one does, besides its column's totals of the row band.
    else if (dynamic_cast<TqnvDataBand *>(Band))
        FReport.Aggregates()->AddValue(Band, 0);
}

void TqnvEngine::RunVDataBand(TqnvDataBand *Band)
{
    TqnvDataSet *ds = DataSetOf(Band);
    TqnvBand *header = Band->Header();
    TqnvBand *footer = Band->Footer();
    TqnvBand *group = Band->Group();
    ds->First();
    RunOf(Band).StartRecords();
    FCurLine = FCurLineThrough = 1;
    ResetSuppressValues(Band);
    // Drill-down changes visibility for this run only: the horizontal band being put out keeps
    // what its own groups set.
    std::map<TqnvBand *, bool> outer;
    outer.swap(FDrillVisibility);
    const OnExit restoreDrill{[&] {
        RestoreDrillVisibility();
        FDrillVisibility.swap(outer);
    }};
    bool printed = false;
    for (; !ds->Eof() && !FReport.Terminated() && (Band->RowCount() == 0 || RunOf(Band).LineN <= Band->RowCount());
         ds->Next(), RecordDone(FReport)) {
        if (!PassesFilter(Band) || !HasDataToPrint(Band, Band->PrintIfDetailEmpty()))
            continue;
        // Header and footer stand only beside records that were printed.
        if (!printed && header)
            ShowVBand(header);
        if (group && !printed)
            InitGroups(Band, group, true, 0, TqnvOutputPhase::Body);
        else if (group)
            CheckGroups(Band, group, cursor_.Y(), -1, TqnvOutputPhase::Body);
        printed = true;
        FCurLine = RunOf(Band).LineN;
        FCurLineThrough = RunOf(Band).LineThrough;
        UpdateSystemValues();
        ShowVBand(Band);
        {
            // Groups of a detail level are told apart by the record of each level they stand in.
            FHBandNamesTree.emplace_back(Band->name(), RunOf(Band).LineThrough);
            const OnExit pop{[this] { FHBandNamesTree.pop_back(); }};
            RunOf(Band).NextRecord();
            RunVDataBands(Band->SubBands());
        }
        if (footer && Band->FooterAfterEach())
            ShowVBand(footer);
    }
    if (!printed)
        return;
    if (group)
        ShowGroupFooters(group, 0, Band, TqnvOutputPhase::Body);
    // A footer that moves to the next page has its header printed again there.
    if (footer && !Band->FooterAfterEach())
        ShowVBand(footer);
    if (header)
        LeaveVHeaderList(header);
}

void TqnvEngine::FinishVBands(TqnvReportComponent *Container)
{
    if (verticalLayouts_.empty() || !IsVerticalMaster(Container))
        return;
    for (auto &object : VLayout().Hidden)
        if (object)
            object->SetVisible(true);
    FVOutline.insert(FVOutline.end(), VLayout().Outline.begin(), VLayout().Outline.end());
    verticalLayouts_.pop_back();
}

} // namespace tarmin::report
