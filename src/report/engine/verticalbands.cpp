// Vertical bands: the objects of a horizontal band that lie under a vertical data band repeat
// across the page once per record of that band's data set, each copy taking the record's
// values, after the objects under its vertical header and before those under its footer; the
// records of a vertical detail level follow each record of their master to its right, and
// vertical groups frame their records. The copies go when the band has been put out.
#include "report/engine/verticalbands.h"

#include "common/classcast.h"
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
        auto *data = ClassCast<TqnvDataBand>(band);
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

TqnvVerticalBands::TqnvVerticalBands(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvVerticalHost &Host)
    : report_(Report), pages_(Pages), host_(Host)
{
}

void TqnvVerticalBands::AddAggregateItems(TqnvReportPage *Page)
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
                report_.Aggregates()->ScanObjectFor(object, under, footer->second);
        }
    }
}

void TqnvVerticalBands::CopyUnderVertical(TqnvReportComponent *Source, TqnvBand *Under)
{
    if (!Source->classInfo().factory)
        return;
    // The source takes the record's values and its events, as any object being printed, and
    // the copy keeps what it became; the source then goes back to its design.
    report_.SetCurrentObject(Source);
    Source->BeforePrint();
    const OnExit restore{[Source] { Source->AfterPrint(); }};
    report_.DoBeforePrint(Source);
    host_.SetCurrentBand(host_.CurrentBand());
    auto *view = dynamic_cast<TqnvView *>(Source);
    if (Source->Visible() && !(view && view->Processing()->ProcessAt() != paDefault)) {
        Source->GetData();
        report_.DoNotifyEvent(Source, Source->OnAfterData());
    }
    std::unique_ptr<Object> made(Source->classInfo().factory());
    auto *copy = dynamic_cast<TqnvReportComponent *>(made.get());
    if (!copy)
        return;
    made.release();
    copy->SetParent(VLayout().MasterBand);
    copy->AssignAllWithOriginals(Source);
    copy->SetLeft(host_.Cursor().X() + Source->Left() - Under->Left());
}

bool TqnvVerticalBands::IsVerticalMaster(const TqnvComponent *Band) const { return VLayout().MasterBand == Band; }

bool TqnvVerticalBands::IsVerticalSource(const TqnvComponent *Object) const
{
    const std::vector<VerticalObject> &objects = VLayout().Objects;
    return std::any_of(objects.begin(), objects.end(), [Object](const VerticalObject &entry) { return entry.Object == Object; });
}

void TqnvVerticalBands::OutputVBand(TqnvBand *Part)
{
    auto *data = dynamic_cast<TqnvDataBand *>(Part);
    const bool record = data != nullptr;
    TqnvAggregateList *aggregates = report_.Aggregates();
    if (record)
        ++VLayout().CurVColumn;
    const bool footer = dynamic_cast<TqnvFooter *>(Part) || dynamic_cast<TqnvGroupFooter *>(Part);
    host_.SetCurrentBand(footer ? Part : VLayout().MasterBand);
    // The band's events may hide it for this record.
    report_.SetCurrentObject(Part);
    Part->BeforePrint();
    report_.DoBeforePrint(Part);
    if (Part->Visible()) {
        const double width = std::max(Part->Width(), kMinVerticalWidth);
        if (VerticalPageBreakDue(Part, width)) {
            if (!MoveKeptVerticalGroup())
                StartNextVerticalPage(int(VLayout().MasterBand->Objects().size()));
            // The headers printed again there were the current band for a while: a footer
            // still reads its own totals.
            host_.SetCurrentBand(footer ? Part : VLayout().MasterBand);
        }
        auto *group = dynamic_cast<TqnvGroupHeader *>(Part);
        if (group && group->KeepTogether() && !VLayout().Keep.Header && !VLayout().Reprinting)
            VLayout().Keep = {Part, int(VLayout().MasterBand->Objects().size()), host_.Cursor().X(), VLayout().RecordsOnPage,
                              VLayout().PageList.size() - 1, VLayout().Outline.size()};
        JoinVHeaderList(Part);
        {
            // Values the objects under a record read from totals are the record's column's.
            const ColumnScope scope{aggregates, record ? VLayout().CurVColumn : 0};
            for (const VerticalObject &entry : VLayout().Objects)
                if (entry.Under == Part)
                    CopyUnderVertical(entry.Object, Part);
        }
        host_.Cursor().MoveRight(width);
        VLayout().Right = std::max(VLayout().Right, host_.Cursor().X());
        VLayout().SliceRights.back() = std::max(VLayout().SliceRights.back(), host_.Cursor().X());
        if (record)
            ++VLayout().RecordsOnPage;
    }
    report_.SetCurrentObject(Part);
    report_.DoAfterPrint(Part);
    Part->AfterPrint();
    if (record)
        aggregates->AddValue(VLayout().MasterBand, VLayout().CurVColumn);
}

bool TqnvVerticalBands::VerticalPageBreakDue(TqnvBand *Part, double Width)
{
    // Every page holds at least one record, so a band wider than the page cannot break for ever.
    if (VLayout().Reprinting || VLayout().RecordsOnPage == 0)
        return false;
    auto *data = dynamic_cast<TqnvDataBand *>(Part);
    const bool startNewPage = Part->StartNewPage() && ((data && host_.RecordNumberThrough(data) > 1) || dynamic_cast<TqnvGroupHeader *>(Part));
    return startNewPage || (!VLayout().Page->EndlessWidth() && host_.Cursor().X() + Width - VLayout().Limit > kUnderTolerance);
}

void TqnvVerticalBands::StartNextVerticalPage(int SplitAt, const TqnvBand *Moving)
{
    VLayout().PageList.push_back(SplitAt);
    VLayout().SliceRights.push_back(VLayout().StartX);
    host_.Cursor().SetX(VLayout().StartX);
    VLayout().RecordsOnPage = 0;
    VLayout().Reprinting = true;
    const OnExit done{[this] { VLayout().Reprinting = false; }};
    // Placing a header may change the list it is read from.
    const std::vector<TqnvBand *> headers = VLayout().HeaderList;
    for (TqnvBand *header : headers)
        if (header != Moving)
            OutputVBand(header);
}

bool TqnvVerticalBands::MoveKeptVerticalGroup()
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
    const double keptWidth = host_.Cursor().X() - keep.X;
    const int keptRecords = VLayout().RecordsOnPage - keep.RecordsBefore;
    VLayout().SliceRights.back() = keep.X;
    StartNextVerticalPage(keep.From, keep.Header);
    // The group's copies follow the headers printed again there, in the order they were made.
    const double shift = host_.Cursor().X() - keep.X;
    for (TqnvComponent *c : kept) {
        c->SetParent(nullptr);
        c->SetParent(master);
        c->SetLeft(c->Left() + shift);
    }
    host_.Cursor().MoveRight(keptWidth);
    VLayout().RecordsOnPage += keptRecords;
    VLayout().SliceRights.back() = std::max(VLayout().SliceRights.back(), host_.Cursor().X());
    VLayout().Right = std::max(VLayout().Right, host_.Cursor().X());
    for (size_t i = keep.OutlineFrom; i < VLayout().Outline.size(); ++i)
        VLayout().Outline[i].Slice = VLayout().PageList.size() - 1;
    return true;
}

void TqnvVerticalBands::GroupStarted(TqnvBand *Header)
{
    if (Header->OutlineText().isEmpty())
        return;
    report_.SetCurrentObjectName(Header->name());
    const QVariant value = report_.Calc(Header->OutlineText());
    if (!Header->Visible())
        return;
    VLayout().Outline.push_back({false, value.toString(), VLayout().PageList.size() - 1});
    VLayout().OutlineOpen.push_back(Header);
}

void TqnvVerticalBands::GroupEnded(TqnvBand *Header)
{
    LeaveVHeaderList(Header);
    if (VLayout().Keep.Header == Header)
        VLayout().Keep = {};
    std::vector<TqnvBand *> &open = VLayout().OutlineOpen;
    if (auto found = std::find(open.begin(), open.end(), Header); found != open.end()) {
        open.erase(found);
        VLayout().Outline.push_back({true, QString(), VLayout().PageList.size() - 1});
    }
}

void TqnvVerticalBands::ResolveVerticalOutline(size_t Slice, double Top)
{
    // An entry points at the row on the page its group's header went to.
    for (VerticalOutlineStep &step : VLayout().Outline)
        if (step.Slice == Slice) {
            step.Page = pages_.CurPage();
            step.Top = int(roundToInt64(Top));
        }
}

void TqnvVerticalBands::ReplayVerticalOutline()
{
    if (outline_.empty())
        return;
    const std::vector<VerticalOutlineStep> steps = std::move(outline_);
    outline_.clear();
    const int page = pages_.CurPage();
    // A slice never written (the row was hidden) has no page for its entries: they are left
    // out, and so are their steps back up.
    std::vector<bool> added;
    for (const VerticalOutlineStep &step : steps) {
        if (!step.Up) {
            added.push_back(step.Page >= 0);
            if (step.Page >= 0) {
                pages_.SetCurPage(step.Page);
                pages_.Outline().AddItem(step.Text, step.Top);
            }
        } else if (!added.empty()) {
            if (added.back())
                pages_.Outline().LevelUp();
            added.pop_back();
        }
    }
    pages_.SetCurPage(page);
}

void TqnvVerticalBands::OutputVBands(TqnvBand *Band, double Left, double Top, TqnvOutputPhase Phase)
{
    if (VLayout().PageList.size() <= 2) {
        host_.PlaceBand(Band, Left, Top);
        NoteSliceRight(0, Left);
        ResolveVerticalOutline(0, Top);
        return;
    }
    // Each slice goes to a page of its own at the master band's place: the current page, then
    // the pages after it, written over where they exist. The horizontal flow then goes on
    // where it stood, and its next page comes after all of these.
    // A block spread over several pages cannot move as a whole: only its first page's part
    // would move, away from the rest.
    host_.BreakKeptBlock();
    const int page = pages_.CurPage();
    if (spillPage_ != page) {
        spillPage_ = lastPage_ = page;
        shift_ = 0;
    }
    const TqnvPagePosition position = host_.SavePagePosition();
    const double bodyTop = host_.Cursor().BodyTop();
    const std::vector<TqnvComponent *> objects(Band->Objects().begin(), Band->Objects().end());
    std::vector<bool> visible;
    visible.reserve(objects.size());
    for (TqnvComponent *object : objects)
        visible.push_back(object->Visible());
    pages_.SetAddPageAction(apWriteOver);
    writingSlices_ = true;
    host_.Cursor().SetLastPage(false);
    const OnExit restore{[&] {
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->SetVisible(visible[i]);
        writingSlices_ = false;
        pages_.SetAddPageAction(apAdd);
        host_.RestorePagePosition(position);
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
            shift_ = std::max(shift_, host_.Cursor().BodyTop() - bodyTop);
        host_.PlaceBand(Band, Left, Top + (slice > 0 ? shift_ : 0));
        NoteSliceRight(slice, Left);
        ResolveVerticalOutline(slice, Top + (slice > 0 ? shift_ : 0));
        // The page ends below the band, as it would after any band.
        host_.Cursor().SetY(Top + (slice > 0 ? shift_ : 0) + Band->Height());
        if (slice + 2 < VLayout().PageList.size()) {
            host_.EndPage(Phase);
            host_.AddPage(Phase);
        } else {
            lastPage_ = std::max(lastPage_, pages_.CurPage());
            host_.EndPage(Phase);
        }
    }
}

std::optional<double> TqnvVerticalBands::PageRight(int Page) const
{
    const auto right = pageRights_.find(Page);
    return right == pageRights_.end() ? std::nullopt : std::optional<double>(right->second);
}

void TqnvVerticalBands::NoteSliceRight(size_t Slice, double Left)
{
    if (!VLayout().Page->EndlessWidth() || Slice >= VLayout().SliceRights.size())
        return;
    double &right = pageRights_[pages_.CurPage()];
    right = std::max(right, Left + VLayout().SliceRights[Slice]);
}

void TqnvVerticalBands::EndVerticalPages(TqnvOutputPhase Phase, bool EndsReportPage)
{
    const int page = pages_.CurPage();
    if (spillPage_ != page || lastPage_ <= page)
        return;
    const TqnvPagePosition position = host_.SavePagePosition();
    endingPages_ = true;
    host_.Cursor().SetFirstPage(false);
    host_.Cursor().SetLastPage(false);
    // The totals of these footers stay for the footer of the page the rows started on.
    const bool lockResetAggregates = host_.LockResetAggregates(true);
    const OnExit restore{[&] {
        endingPages_ = false;
        host_.LockResetAggregates(lockResetAggregates);
        host_.RestorePagePosition(position);
    }};
    for (int next = page + 1; next <= lastPage_ && next < pages_.Count(); ++next) {
        pages_.SetCurPage(next);
        host_.UpdateSystemValues();
        host_.Cursor().SetY(pages_.GetLastY());
        host_.Cursor().SetLastPage(EndsReportPage && next == lastPage_);
        host_.EndPage(Phase);
    }
    spillPage_ = lastPage_ = -1;
}

void TqnvVerticalBands::JoinVHeaderList(TqnvBand *Part)
{
    const bool header = dynamic_cast<TqnvHeader *>(Part) != nullptr;
    auto *group = dynamic_cast<TqnvGroupHeader *>(Part);
    std::vector<TqnvBand *> &list = VLayout().HeaderList;
    if ((header || (group && group->ReprintOnNewPage())) && std::find(list.begin(), list.end(), Part) == list.end())
        list.push_back(Part);
}

void TqnvVerticalBands::LeaveVHeaderList(TqnvBand *Header)
{
    std::vector<TqnvBand *> &list = VLayout().HeaderList;
    if (auto found = std::find(list.begin(), list.end(), Header); found != list.end())
        list.erase(found);
}

void TqnvVerticalBands::PrepareVBands(TqnvBand *Band, TqnvReportPage *Page, double PageWidth)
{
    if (Band == VLayout().MasterBand || dynamic_cast<TqnvPageHeader *>(Band) || Band->IsNullBand() || !Band->Visible())
        return;
    std::vector<TqnvBand *> parts;
    collectVerticalParts(Page->VSubBands(), parts);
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
    layout.Page = Page;
    layout.Limit = PageWidth;
    if (Page->Columns() > 1)
        layout.Limit = Page->ColumnWidth() > 0 ? Page->ColumnWidth() * kUnitsPerMm : PageWidth / Page->Columns();
    layouts_.push_back(std::move(layout));
    Band->SetOriginalObjectsCount(int(Band->Objects().size()));
    const double savedX = host_.Cursor().X();
    // The band's own objects read its own line numbers, not those of the last vertical record.
    const int savedLine = host_.CurLine(), savedLineThrough = host_.CurLineThrough();
    host_.Cursor().SetX(parts.front()->Left());
    host_.SetCurrentBand(Band);
    RunVDataBands(Page->VSubBands());
    VLayout().PageList.push_back(int(Band->Objects().size()));
    host_.Cursor().SetX(savedX);
    host_.SetLines(savedLine, savedLineThrough);
    // The originals stay out of this output; UnStretch brings them back.
    for (const VerticalObject &entry : VLayout().Objects) {
        entry.Object->SetVisible(false);
        VLayout().Hidden.emplace_back(entry.Object);
    }
}

void TqnvVerticalBands::RunVDataBands(std::vector<TqnvGuard<TqnvBand>> &Bands)
{
    if (report_.Terminated())
        return;
    std::vector<TqnvDataBand *> bands;
    for (const auto &guard : Bands)
        if (auto *data = dynamic_cast<TqnvDataBand *>(guard.get()); data && host_.DataSetOf(data))
            bands.push_back(data);
    for (TqnvDataBand *band : bands) {
        // A vertical footer's end sees only what was filed while its own band ran, never the
        // values of the horizontal rows around it.
        TqnvPostProcessor &post = pages_.PostProcessor();
        post.EnterData();
        {
            const OnExit leave{[&post] { post.LeaveData(); }};
            RunVDataBand(band);
        }
        if (report_.Terminated())
            return;
    }
}

void TqnvVerticalBands::ShowVBand(TqnvBand *Band)
{
    if (!VLayout().MasterBand)
        return;
    OutputVBand(Band);
    if (dynamic_cast<TqnvFooter *>(Band) || dynamic_cast<TqnvGroupFooter *>(Band))
        host_.FinishFooter(Band);
    // A vertical record counts for totals over its own band (a row total in the vertical
    // footer) as a horizontal one does, besides its column's totals of the row band.
    else if (dynamic_cast<TqnvDataBand *>(Band))
        report_.Aggregates()->AddValue(Band, 0);
}

void TqnvVerticalBands::RunVDataBand(TqnvDataBand *Band)
{
    TqnvDataSet *ds = host_.DataSetOf(Band);
    TqnvBand *header = Band->Header();
    TqnvBand *footer = Band->Footer();
    TqnvBand *group = Band->Group();
    ds->First();
    host_.StartRecords(Band);
    // Drill-down changes visibility for this run only: the horizontal band being put out keeps
    // what its own groups set.
    host_.WithOwnDrillDown([&] {
        bool printed = false;
        for (; !ds->Eof() && !report_.Terminated() && (Band->RowCount() == 0 || host_.RecordNumber(Band) <= Band->RowCount());
             ds->Next(), RecordDone(report_)) {
            if (!host_.PrintsRecord(Band))
                continue;
            // Header and footer stand only beside records that were printed.
            if (!printed && header)
                ShowVBand(header);
            if (group && !printed)
                host_.StartGroups(Band, group);
            else if (group)
                host_.CheckGroups(Band, group);
            printed = true;
            host_.SetLines(host_.RecordNumber(Band), host_.RecordNumberThrough(Band));
            ShowVBand(Band);
            {
                // Groups of a detail level are told apart by the record of each level they stand in.
                host_.EnterRecord(Band);
                const OnExit leave{[this, Band] { host_.LeaveRecord(Band); }};
                RunVDataBands(Band->SubBands());
            }
            if (footer && Band->FooterAfterEach())
                ShowVBand(footer);
        }
        if (!printed)
            return;
        if (group)
            host_.EndGroups(Band, group);
        // A footer that moves to the next page has its header printed again there.
        if (footer && !Band->FooterAfterEach())
            ShowVBand(footer);
        if (header)
            LeaveVHeaderList(header);
    });
}

void TqnvVerticalBands::FinishVBands(const TqnvComponent *Band)
{
    if (layouts_.empty() || !IsVerticalMaster(Band))
        return;
    for (auto &object : VLayout().Hidden)
        if (object)
            object->SetVisible(true);
    outline_.insert(outline_.end(), VLayout().Outline.begin(), VLayout().Outline.end());
    layouts_.pop_back();
}

} // namespace tarmin::report
