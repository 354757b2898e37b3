#include "report/engine/engine.h"
#include "report/engine/engine_hosts.h"
#include "common/classcast.h"

#include "common/cleanup.h"
#include "common/scopedvalue.h"

#include "report/engine/enginescript.h"

#include "common/datetime.h"
#include "common/rounding.h"
#include "report/base/messagepump.h"
#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "report/model/reportrunner.h"
#include "report/model/band.h"
#include "report/model/dmp.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/view.h"
#include "report/model/responsive.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <map>
#include <utility>

namespace tarmin::report {

namespace {

// A band fits while it overshoots the free space by no more than this.
constexpr double kFitTolerance = 0.0001;
// A child chain longer than this points back into itself.
constexpr int kMaxChildChain = 1000;

QString bandError(const char *Text, const TqnvBand *Band) { return QString::fromLatin1(Text) + QLatin1Char(' ') + Band->name(); }

std::vector<TqnvBand *> pageBands(TqnvReportPage *Page)
{
    std::vector<TqnvBand *> bands;
    for (TqnvComponent *c : Page->Objects())
        if (auto *band = dynamic_cast<TqnvBand *>(c))
            bands.push_back(band);
    return bands;
}

std::vector<TqnvReportPage *> reportPages(TqnvReport &Report)
{
    std::vector<TqnvReportPage *> pages;
    for (TqnvComponent *c : Report.Objects())
        if (auto *page = dynamic_cast<TqnvReportPage *>(c))
            pages.push_back(page);
    return pages;
}

// The top-level data bands of a page or the detail bands of a data band.
std::vector<TqnvBand *> subBandsOf(TqnvComponent *Container)
{
    std::vector<TqnvBand *> bands;
    std::vector<TqnvGuard<TqnvBand>> *list = nullptr;
    if (auto *page = ClassCast<TqnvReportPage>(Container))
        list = &page->SubBands();
    else if (auto *band = ClassCast<TqnvBand>(Container))
        list = &band->SubBands();
    if (list)
        for (const auto &guard : *list)
            if (TqnvBand *b = guard.get())
                bands.push_back(b);
    return bands;
}

bool isMaxHeightStretch(const TqnvComponent *Object)
{
    const auto *s = ClassCast<const TqnvStretcheable>(Object);
    return s && (s->StretchMode() == smMaxHeight || s->StretchMode() == smPartMaxHeight);
}

// A dot-matrix memo with a bottom frame line.
bool hasBottomCellLine(const TqnvComponent *Object)
{
    const auto *memo = ClassCast<const TqnvDMPMemoView>(Object);
    return memo && (memo->FrameValues().Typ() & ftBottom);
}

// Links the page's horizontal bands (or its vertical ones) among themselves: headers and footers
// to their data bands, details to their masters. The first-level data bands are returned.
std::vector<TqnvDataBand *> linkBands(TqnvReportPage *Page, bool Vertical, QStringList &Errors)
{
    // Ordered by position in hundredths: a text key would sort negative positions wrongly. A
    // second band on the same position cannot be placed in the order, so it is reported, not
    // dropped silently.
    std::map<qint64, TqnvBand *> byPosition;
    std::vector<TqnvGuard<TqnvBand>> &top = Vertical ? Page->VSubBands() : Page->SubBands();
    top.clear();
    for (TqnvBand *band : pageBands(Page)) {
        const TqnvBandKind kind = band->BandKind();
        if (kind < TqnvBandKind::Header || kind > TqnvBandKind::GroupFooter || band->Vertical() != Vertical)
            continue;
        const double position = Vertical ? band->Left() : band->Top();
        const auto [at, placed] = byPosition.emplace(roundToInt64(position * 100), band);
        if (!placed)
            Errors << bandError("Incorrect band position:", band) +
                          QStringLiteral("; %1 stands at the same %2, and the engine takes the bands in the order of their %2: give "
                                         "each band a %2 of its own")
                              .arg(at->second->name(), Vertical ? QStringLiteral("Left") : QStringLiteral("Top"));
    }
    std::vector<TqnvBand *> list;
    for (const auto &entry : byPosition)
        list.push_back(entry.second);
    TqnvGroups::LinkGroups(list, Errors);

    std::vector<bool> used(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
        if (!isDataKind(list[i]->BandKind()))
            continue;
        if (i > 0 && list[i - 1]->BandKind() == TqnvBandKind::Header) {
            list[i]->SetHeader(list[i - 1]);
            used[i - 1] = true;
        }
        if (i + 1 < list.size() && list[i + 1]->BandKind() == TqnvBandKind::Footer) {
            list[i]->SetFooter(list[i + 1]);
            used[i + 1] = true;
        }
    }

    std::vector<TqnvDataBand *> masters;
    for (size_t i = 0; i < list.size(); ++i) {
        const TqnvBandKind kind = list[i]->BandKind();
        if (!isDataKind(kind))
            continue;
        if (kind == TqnvBandKind::MasterData) {
            auto *master = static_cast<TqnvDataBand *>(list[i]);
            masters.push_back(master);
            top.emplace_back(master);
            used[i] = true;
        }
        // Details follow their master; a band of a lower level ends the collection.
        for (size_t j = i + 1; j < list.size() && kind < TqnvBandKind::Data6; ++j) {
            const TqnvBandKind other = list[j]->BandKind();
            if (!isDataKind(other))
                continue;
            if (other <= kind)
                break;
            if (other == nextDataLevel(kind)) {
                auto *detail = static_cast<TqnvDataBand *>(list[j]);
                if (!detail->DataSet() && detail->RowCount() <= 0)
                    continue;
                list[i]->SubBands().emplace_back(detail);
                used[j] = true;
            }
        }
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (used[i])
            continue;
        const TqnvBandKind kind = list[i]->BandKind();
        if (kind == TqnvBandKind::Header || kind == TqnvBandKind::Footer)
            Errors << bandError("Unconnected header/footer", list[i]);
        else if (kind == TqnvBandKind::GroupHeader)
            Errors << bandError("No data band for the group", list[i]);
        else if (kind == TqnvBandKind::GroupFooter)
            Errors << bandError("No group header for", list[i]);
        else if (static_cast<TqnvDataBand *>(list[i])->DataSet() || static_cast<TqnvDataBand *>(list[i])->RowCount() > 0)
            Errors << bandError("Incorrect band position:", list[i]) +
                          QStringLiteral("; a detail band prints under the data band one level above it and must stand below it");
    }
    return masters;
}

// A band's error as the report lists it: with the band's place in the template before it. The
// error names its band last, or before its advice.
QString placedBandError(const TqnvReport &Report, const std::vector<TqnvReportPage *> &Pages, const QString &Error)
{
    for (TqnvReportPage *page : Pages)
        for (const TqnvBand *band : pageBands(page)) {
            const QString named = QLatin1Char(' ') + band->name();
            if (Error.endsWith(named) || Error.contains(named + QLatin1Char(';')))
                return Report.ObjectPlace(band) + QStringLiteral(": ") + Error;
        }
    return Error;
}

// A data set walked by the report, a page and a band at once would be stepped by each of them.
void checkDataSetConflicts(TqnvReport &Report, const std::vector<TqnvReportPage *> &Pages)
{
    TqnvDataSet *reportDs = Report.DataSet();
    for (TqnvReportPage *page : Pages) {
        TqnvComponent *pageDs = page->DataSet();
        if (reportDs && pageDs == reportDs) {
            Report.AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Page.DataSet"));
            return;
        }
        for (TqnvBand *band : subBandsOf(page)) {
            TqnvComponent *bandDs = static_cast<TqnvDataBand *>(band)->DataSet();
            if (reportDs && bandDs == reportDs) {
                Report.AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Band.DataSet"));
                break;
            }
            if (pageDs && bandDs == pageDs) {
                Report.AddError(QStringLiteral("Cannot use the same dataset for Page.DataSet and Band.DataSet"));
                break;
            }
        }
    }
}

// The totals in the footers of a data band, of its groups and of its details.
void scanDataBandForAggregates(TqnvAggregateList *List, TqnvBand *Band)
{
    List->ScanBand(Band->Footer(), Band);
    // A group without a footer ends with its header: the header holds the group's totals.
    if (TqnvBand *group = Band->Group())
        for (TqnvBand *header : subBandsOf(group))
            List->ScanBand(header->Footer() ? header->Footer() : header, Band);
    for (TqnvBand *detail : subBandsOf(Band))
        scanDataBandForAggregates(List, detail);
}

} // namespace

TqnvEngine::TqnvEngine(TqnvReport &Report, TqnvPreviewPages &Pages)
    : FReport(Report), FPages(Pages), space_(cursor_), kept_(Report, Pages, cursor_), host_(std::make_unique<Host>(*this)), vbands_(Report, Pages, *host_),
      rows_(Report, Pages, cursor_, *host_), columns_(Pages, cursor_, *host_),
      groups_(Report, Pages, cursor_, *host_), subreports_(Report, Pages, cursor_, *host_)
{
}

TqnvEngine::~TqnvEngine() = default;

// ---- the band tree

std::vector<TqnvDataBand *> TqnvEngine::BuildBandTree(TqnvReportPage *Page, QStringList &Errors)
{
    for (TqnvBand *band : pageBands(Page)) {
        band->SetHeader(nullptr);
        band->SetFooter(nullptr);
        band->SetGroup(nullptr);
        band->SubBands().clear();
    }
    // Horizontal bands stack down the page by their tops; vertical ones run across it by
    // their lefts and form a tree of their own.
    std::vector<TqnvDataBand *> masters = linkBands(Page, false, Errors);
    linkBands(Page, true, Errors);
    return masters;
}

// ---- the run

bool TqnvEngine::Run(bool ARunDialogs, TqnvReportPage *Page)
{
    const TqnvRunningEngineScope running(this);
    if (!Initialize()) {
        Finalize();
        return false;
    }
    auto stopReport = [this] {
        FReport.DoNotifyEvent(&FReport, FReport.OnStopReport());
    };
    bool result = false;
    try {
        FReport.DataSets()->Initialize();
        FReport.DoNotifyEvent(&FReport, FReport.OnStartReport());
        if (!ARunDialogs || RunDialogs()) {
            result = true;
            const std::vector<TqnvReportPage *> pages = Page ? std::vector<TqnvReportPage *>{Page} : reportPages(FReport);
            for (TqnvReportPage *page : pages) {
                space_.SetPage(page);
                FPages.AddSourcePage(page);
                AddAggregateItems(page);
            }
            RunPasses(Page);
        }
    } catch (...) {
        try {
            stopReport();
        } catch (...) {
            // The first failure is the one the caller hears of.
        }
        Finalize();
        throw;
    }
    runThenCleanUp(stopReport, [this] { Finalize(); });
    return result;
}

bool TqnvEngine::RunDialogs()
{
    if (!FReport.OnRunDialogs().trimmed().isEmpty()) {
        QVariantList params{true};
        FReport.DoParamEvent(FReport.OnRunDialogs(), params);
        return params.value(0).toBool();
    }
    const DialogRunner runner = OnRunDialog ? OnRunDialog : CurrentDialogRunner();
    for (TqnvComponent *c : FReport.Objects()) {
        auto *page = dynamic_cast<TqnvDialogPage *>(c);
        // Without a window to show them in (a headless run) dialogs pass as they are.
        if (!page || !page->ShowsBeforePreparing() || !runner)
            continue;
        page->SetModalResult(runner(*page));
        if (page->ModalResult() == kModalCancel)
            return false;
    }
    return true;
}

bool TqnvEngine::Initialize()
{
    cursor_.SetPrevFooterHeight(0);
    FPages.SetAddPageAction(apAdd);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    TqnvSystemValues &values = FReport.SystemValues();
    values.StartDate = encodeDateTime(date.year(), date.month(), date.day());
    values.StartTime = encodeDateTime(1899, 12, 30, time.hour(), time.minute(), time.second(), time.msec());
    run_.FRunning = true;
    run_.FOutlineTooDeepTold = false;
    run_.FHeldGroupEnds.clear();
    FReport.Aggregates()->Clear();
    const std::vector<TqnvReportPage *> pages = reportPages(FReport);
    QStringList errors;
    for (TqnvReportPage *page : pages) {
        page->AlignChildren(false, 0);
        BuildBandTree(page, errors);
        for (const TqnvBand *band : pageBands(page))
            runs_.Add(band);
    }
    for (const QString &e : errors)
        FReport.AddError(placedBandError(FReport, pages, e));
    checkDataSetConflicts(FReport, pages);
    return FReport.Errors().isEmpty();
}

void TqnvEngine::Finalize()
{
    runThenCleanUp([this] { FReport.DataSets()->Finalize(); },
                [this] {
                    run_.FRunning = false;
                    FShiftEngine.Clear();
                    runs_.Clear();
                });
}

void TqnvEngine::RunPass(TqnvReportPage *Page)
{
    run_.FFirstReportPage = true;
    vbands_.StartPass();
    TqnvDataSet *ds = FReport.DataSet();
    if (!ds) {
        RunPages(Page);
        return;
    }
    for (ds->First(); !ds->Eof() && !FReport.Terminated(); ds->Next()) {
        RunPages(Page);
        RecordDone(FReport);
    }
}

void TqnvEngine::RunPages(TqnvReportPage *Page)
{
    if (Page) {
        space_.SetPage(Page);
        RunReportPage(Page, TqnvOutputPhase::Body);
        run_.FFirstReportPage = false;
        return;
    }
    for (TqnvReportPage *page : reportPages(FReport)) {
        if (FReport.Terminated())
            return;
        space_.SetPage(page);
        if (!page->IsSubReport() && page->Visible())
            RunReportPage(page, TqnvOutputPhase::Body);
        run_.FFirstReportPage = false;
    }
}

void TqnvEngine::RunReportPage(TqnvReportPage *Page, TqnvOutputPhase Phase)
{
    // A subreport's bands run on the page that shows it, in the phase of the band showing it:
    // its footers and columns stay.
    if (Page->IsSubReport()) {
        RunDataBands(Page, Phase);
        return;
    }
    space_.SetPage(Page);
    kept_.StartReportPage();
    FReport.DoNotifyEvent(Page, Page->OnBeforePrint());
    if (auto *ds = dynamic_cast<TqnvDataSet *>(Page->DataSet())) {
        for (ds->First(); !ds->Eof() && !FReport.Terminated(); ds->Next()) {
            RunPageInstance(Page);
            RecordDone(FReport);
        }
    } else {
        for (int i = 0; i < Page->PageCount() && !FReport.Terminated(); ++i) {
            RunPageInstance(Page);
            RecordDone(FReport);
        }
    }
    FReport.DoNotifyEvent(Page, Page->OnAfterPrint());
}

bool TqnvEngine::HasDataToPrint(TqnvComponent *Container, bool Force)
{
    if (Force)
        return true;
    const std::vector<TqnvBand *> bands = subBandsOf(Container);
    if (bands.empty() && !Container->IsPage())
        return true;
    for (TqnvBand *band : bands) {
        TqnvDataSet *ds = runs_.DataSetOf(band);
        if (!ds)
            continue;
        auto *data = static_cast<TqnvDataBand *>(band);
        FReport.DoNotifyEvent(band, data->OnMasterDetail());
        for (ds->First(); !ds->Eof(); ds->Next())
            if (HasDataToPrint(band, data->PrintIfDetailEmpty()))
                return true;
    }
    return false;
}

void TqnvEngine::RunPageInstance(TqnvReportPage *Page)
{
    if (!HasDataToPrint(Page, Page->PrintIfEmpty() && FReport.EngineOptions()->PrintIfEmpty))
        return;
    BeginReportPage(Page);
    ShowPageObjects();
    if (OnManualBuild)
        OnManualBuild(Page);
    else if (!Page->OnManualBuild().trimmed().isEmpty())
        FReport.DoNotifyEvent(Page, Page->OnManualBuild());
    else
        RunDataBands(Page, TqnvOutputPhase::Body);
    cursor_.SetLastPage(true);
    EndPage(TqnvOutputPhase::Body);
    ResizeEndlessPage();
    cursor_.SetLastPage(false);
    FinishBand(nullptr, paReportPageFinished);
}

void TqnvEngine::BeginReportPage(TqnvReportPage *Page)
{
    auto *title = space_.PageBand(TqnvReportTitle::staticClassInfo());
    auto *header = space_.PageBand(TqnvPageHeader::staticClassInfo());
    cursor_.Headers().Clear();
    if (Page->TitleBeforeHeader()) {
        cursor_.Headers().AddItem(title, 0, false);
        cursor_.Headers().AddItem(header, 0, false);
    } else {
        cursor_.Headers().AddItem(header, 0, false);
        cursor_.Headers().AddItem(title, 0, false);
    }
    space_.TakePageSize();
    cursor_.StartReportPage();
    vbands_.StartReportPage();
    FPages.Outline().LevelRoot();
    if (Page->ResetPageNumbers())
        FPages.ResetLogicalPageNumber();
    if (FPages.Count() > 0 && Page->PrintOnPreviousPage()) {
        // The page goes on below the last band of the page before.
        FPages.SetCurPage(FPages.Count() - 1);
        int column = 0;
        double lastX = cursor_.X();
        FPages.GetLastColumnPos(column, lastX);
        cursor_.SetX(lastX);
        const bool restart = Page->Columns() < 2 || (title && Page->ShowTitleOnPreviousPage());
        if (restart) {
            cursor_.SetX(0);
            column = 0;
        }
        cursor_.SetY(FPages.GetLastY(cursor_.X()));
        if (column != 0)
            cursor_.SetColumn(column);
        else
            cursor_.SetFirstColumnY(cursor_.Y());
        cursor_.Headers().RemoveItem(title);
        if (restart) {
            cursor_.SetColumn(std::max(1, Page->Columns()));
            ShowBand(title, TqnvOutputPhase::Body);
            cursor_.SetColumn(1);
            cursor_.SetFirstColumnY(cursor_.Y());
        }
    } else {
        AddPageWithHeaders(TqnvOutputPhase::Body);
        cursor_.SetFirstColumnY(cursor_.Y());
    }
    if (run_.FFirstReportPage)
        FPages.SetFirstPage(FPages.CurPage());
    auto *columnHeader = space_.PageBand(TqnvColumnHeader::staticClassInfo());
    ShowBand(columnHeader, TqnvOutputPhase::Body);
    if (columnHeader)
        cursor_.Headers().AddItem(columnHeader, 0, false);
    cursor_.SetBodyTop(cursor_.Y());
    cursor_.Headers().RemoveItem(title);
    AddPageOutline();
}

bool TqnvEngine::SkipHeaderItem(TqnvBand *Band) const
{
    if (!Band || Band == run_.FStartNewPageBand.get())
        return true;
    if (ClassCast<TqnvHeader>(Band) && (vbands_.WritingSlices() || Band == run_.FLastBandOnPage.get()))
        return true;
    return ClassCast<TqnvGroupHeader>(Band) && vbands_.WritingSlices();
}

void TqnvEngine::AddPageWithHeaders(TqnvOutputPhase Phase)
{
    cursor_.StartPage();
    FPages.AddPage(space_.Page());
    UpdateSystemValues();
    // A page written over again already has its overlay.
    if (auto *overlay = dynamic_cast<TqnvOverlay *>(space_.PageBand(TqnvOverlay::staticClassInfo()));
        overlay && !overlay->PrintOnTop() && !FPages.BandExists(overlay)) {
        // Under everything else.
        ShowBand(overlay, Phase);
        cursor_.SetY(0);
    }
    cursor_.SetFirstColumnY(0);
    const double savedX = cursor_.X();
    for (int i = 0; i < cursor_.Headers().Count(); ++i) {
        TqnvHeaderList::Item &item = cursor_.Headers().Items(i);
        TqnvBand *band = item.Band.get();
        if (SkipHeaderItem(band))
            continue;
        cursor_.SetX(item.Left);
        auto *pageHeader = dynamic_cast<TqnvPageHeader *>(band);
        if (pageHeader && cursor_.FirstPage() && !pageHeader->PrintOnFirstPage()) {
            if (pageHeader->PrintChildIfInvisible())
                band = pageHeader->Child();
            else
                continue;
            if (!band)
                continue;
        }
        const bool isTitle = dynamic_cast<TqnvReportTitle *>(item.Band.get()) != nullptr;
        const int saveLine = run_.FCurLine, saveLineThrough = run_.FCurLineThrough;
        run_.FCurLine = runs_.Of(band).LineN;
        run_.FCurLineThrough = runs_.Of(band).LineThrough;
        band->SetOverflow(true);
        if (isTitle)
            item.Band = nullptr; // the title prints once
        runThenCleanUp([&] { ShowBand(band, TqnvOutputPhase::PageStart); },
                    [&] {
                        band->SetOverflow(false);
                        run_.FCurLine = saveLine;
                        run_.FCurLineThrough = saveLineThrough;
                    });
        if (pageHeader)
            cursor_.SetFirstColumnY(runs_.Of(pageHeader).StretchedHeight);
        if (isTitle)
            kept_.TitleShown();
    }
    cursor_.SetX(savedX);
    cursor_.SetBodyTop(cursor_.Y());
}

void TqnvEngine::UpdateSystemValues()
{
    TqnvSystemValues &values = FReport.SystemValues();
    values.PageIndex = FPages.CurPage();
    values.Page = FPages.GetLogicalPageNo();
    values.TotalPagesN = run_.FTotalPages;
    values.TotalPages = FPages.GetLogicalTotalPages(run_.FTotalPages);
    values.Line = run_.FCurLine;
    values.LineN = run_.FCurLineThrough;
}

void TqnvEngine::ShowPageObjects()
{
    // Objects lying on the page outside every band print once, at their page coordinates,
    // from a container that takes no height. They are lent to it and given back in their
    // order.
    TqnvReportPage *page = space_.Page();
    std::vector<TqnvComponent *> objects;
    for (TqnvComponent *c : page->Objects())
        if (!c->IsBand() && dynamic_cast<TqnvReportComponent *>(c))
            objects.push_back(c);
    auto band = std::make_unique<TqnvNullBand>();
    band->SetFont(page->Font());
    band->SetBounds(0, 0, space_.PageWidth(), space_.PageHeight());
    band->SetParent(page);
    for (TqnvComponent *c : objects)
        c->SetParent(band.get());
    const double savedY = cursor_.Y();
    runThenCleanUp(
        [&] {
            band->AlignChildren(false, 0);
            cursor_.SetY(0);
            ShowBand(band.get(), TqnvOutputPhase::Body);
        },
        [&] {
            cursor_.SetY(savedY);
            for (TqnvComponent *c : objects)
                c->SetParent(page);
            band->SetParent(nullptr);
            runs_.Drop(band.get());
        });
}

void TqnvEngine::EndPage(TqnvOutputPhase Phase)
{
    // A page the summary breaks is not the report page's last one.
    const bool summaryOut = Phase == TqnvOutputPhase::Summary;
    // The pages a row's vertical bands ran onto end with the page the rows started on, first,
    // so that their footers count the same rows.
    // When the report page's last rows ran onto later pages, the last of those ends it.
    const bool writingSlices = vbands_.WritingSlices(), endingPages = vbands_.EndingPages();
    const bool endsOnLaterPage = cursor_.LastPage() && !summaryOut && !writingSlices && !endingPages &&
                                 vbands_.EndsOnLaterPage(FPages.CurPage(), FPages.Count());
    if (!writingSlices && !endingPages)
        vbands_.EndVerticalPages(Phase, endsOnLaterPage);
    // While a row's slices are written the page's rows go on: its footers wait.
    if (!summaryOut && !writingSlices)
        columns_.ShowColumnFooter();
    if (!cursor_.LastPage()) {
        cursor_.BackToFirstColumn();
    }
    if (cursor_.LastPage() && !summaryOut && !endingPages) {
        if (TqnvBand *summary = space_.PageBand(TqnvReportSummary::staticClassInfo()))
            ShowBand(summary, TqnvOutputPhase::Summary);
        // The summary's own moment is the report page's: the values due when the report is
        // finished come after it, or they would wait for ever on a page that has a summary.
        FinishBand(nullptr, paReportFinished);
    }
    auto *footer = writingSlices ? nullptr : dynamic_cast<TqnvPageFooter *>(space_.PageBand(TqnvPageFooter::staticClassInfo()));
    if (footer) {
        // The footer of a page that other pages follow is no last page's footer.
        const bool lastPage = cursor_.LastPage();
        if (endsOnLaterPage)
            cursor_.SetLastPage(false);
        cursor_.SetY(space_.PageHeight() - footer->Height());
        cursor_.SetPrevFooterHeight(cursor_.LastPage() && footer->PrintOnLastPage() && !summaryOut ? footer->Height() : 0);
        runThenCleanUp([&] { ShowPageFooter(footer, Phase); }, [&] { cursor_.SetLastPage(lastPage); });
    }
    if (auto *overlay = dynamic_cast<TqnvOverlay *>(space_.PageBand(TqnvOverlay::staticClassInfo())); overlay && overlay->PrintOnTop()) {
        cursor_.SetY(0);
        ShowPageFooter(overlay, Phase);
    }
    cursor_.SetFirstPage(false);
    // The progress of a page lets the window work; without a listener the engine does.
    if (OnProgress)
        OnProgress(FPages.Count());
    else
        PumpMessages();
}

void TqnvEngine::ShowPageFooter(TqnvBand *Band, TqnvOutputPhase Phase)
{
    if (!Band)
        return;
    Stretch(Band);
    bool skipped = false;
    runThenCleanUp(
        [&] {
            if (!Band->Visible())
                return;
            if (auto *footer = ClassCast<TqnvPageFooter>(Band)) {
                const bool hidden = (cursor_.FirstPage() && !footer->PrintOnFirstPage()) ||
                                    (cursor_.LastPage() && !footer->PrintOnLastPage() && Phase != TqnvOutputPhase::Summary);
                if (hidden && !(footer->PrintOnSinglePage() && cursor_.FirstPage() && cursor_.LastPage())) {
                    skipped = true;
                    return;
                }
            }
            if (!FPages.BandExists(Band))
                PlaceBand(Band, 0, cursor_.Y());
            cursor_.MoveDown(Band->Height());
        },
        [&] { UnStretch(Band); });
    if (!skipped)
        FinishBand(Band, paDefault);
}

void TqnvEngine::FinishBand(TqnvBand *Band, int Moment)
{
    if (Moment == paDefault) {
        if (ClassCast<TqnvGroupFooter>(Band))
            Moment = paGroupFinished;
        else if (ClassCast<TqnvFooter>(Band))
            Moment = paDataFinished;
        else if (ClassCast<TqnvPageFooter>(Band))
            Moment = paPageFinished;
        else if (ClassCast<TqnvReportSummary>(Band))
            Moment = paReportPageFinished;
    }
    if (run_.FLockResetAggregates) {
        // A group still ends while the totals are held: its values and its level wait for the
        // hold to lift, or they would stay empty and the level would creep up.
        if (Moment == paGroupFinished && Band)
            run_.FHeldGroupEnds.emplace_back(Band);
        return;
    }
    if (Moment != paDefault) {
        // Values due at this moment are evaluated with the band as the one being output.
        TqnvBand *saved = FCurBand.get();
        FCurBand = Band;
        FReport.SetCurrentBand(Band);
        runThenCleanUp([&] { FPages.PostProcessor().ProcessExpressions(&FReport, Band, Moment); },
                    [&] {
                        FCurBand = saved;
                        FReport.SetCurrentBand(saved);
                    });
    }
    // The totals a group header holds run over its whole group: the header printed again on
    // a new page starts none of them, only its group's end does.
    if (Band && !(Moment == paDefault && ClassCast<TqnvGroupHeader>(Band)))
        FReport.Aggregates()->Reset(Band);
}

void TqnvEngine::FinishHeldGroupEnds()
{
    std::vector<TqnvGuard<TqnvBand>> held;
    held.swap(run_.FHeldGroupEnds);
    for (const TqnvGuard<TqnvBand> &band : held)
        if (band)
            FinishBand(band.get(), paGroupFinished);
}

void TqnvEngine::ProcessObject(TqnvView *ReportObject)
{
    if (ReportObject && ReportObject->Processing()->ProcessAt() == paCustom)
        FPages.PostProcessor().ProcessObject(&FReport, ReportObject);
}

void TqnvEngine::AddAggregateItems(TqnvReportPage *Page)
{
    TqnvAggregateList *list = FReport.Aggregates();
    const std::vector<TqnvBand *> bands = subBandsOf(Page);
    for (TqnvBand *band : bands)
        scanDataBandForAggregates(list, band);
    vbands_.AddAggregateItems(Page);
    if (bands.empty())
        return;
    for (const ClassInfo *kind : {&TqnvPageFooter::staticClassInfo(), &TqnvColumnFooter::staticClassInfo(), &TqnvReportSummary::staticClassInfo()})
        if (TqnvBand *band = Page->FindBand(*kind))
            list->ScanBand(band, bands.front());
}

double TqnvEngine::FreeSpace() const
{
    // Rows whose vertical bands ran onto pages with taller headers stand lower there; this
    // page keeps the room they need above those pages' footers.
    return space_.FreeSpace(vbands_.SpillShift(FPages.CurPage()));
}

// ---- data bands

void TqnvEngine::RunDataBands(TqnvComponent *Container, TqnvOutputPhase Phase)
{
    PumpMessages();
    if (FReport.Terminated())
        return;
    for (TqnvBand *band : subBandsOf(Container)) {
        auto *data = ClassCast<TqnvDataBand>(band);
        if (!data || !runs_.DataSetOf(data))
            continue;
        TqnvPostProcessor &post = FPages.PostProcessor();
        post.EnterData();
        runThenCleanUp([&] { RunDataBand(data, Phase); }, [&] { post.LeaveData(); });
        if (FReport.Terminated())
            return;
        kept_.FirstBandOut();
    }
}

bool TqnvEngine::PassesFilter(TqnvDataBand *Band)
{
    if (Band->Filter().trimmed().isEmpty())
        return true;
    FReport.SetCurrentObject(Band);
    const QVariant value = FReport.Calc(Band->Filter());
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void TqnvEngine::RunDataBand(TqnvDataBand *Band, TqnvOutputPhase Phase)
{
    TqnvDataSet *ds = runs_.DataSetOf(Band);
    auto *header = Band->Header();
    auto *footer = Band->Footer();
    TqnvBand *group = Band->Group();
    // Columns move the band sideways while it runs; the template keeps its own place.
    const double designLeft = Band->Left();
    ds->First();
    runs_.Of(Band).StartRecords();
    Band->SetCurColumn(1);
    ResetSuppressValues(Band);
    bool firstRow = true;
    bool printed = false;
    bool headerKept = false;
    double rowStartY = cursor_.Y(), columnStartY = cursor_.Y();
    int columnPosition = -1, footerPosition = 0;
    TqnvBand *repeat = nullptr;
    while (!ds->Eof() && !FReport.Terminated()) {
        if (Band->RowCount() != 0 && runs_.Of(Band).LineN > Band->RowCount())
            break;
        if (headerKept && Band->KeepHeader() && header) {
            kept_.End(Band);
            headerKept = false;
        }
        if (PassesFilter(Band) && HasDataToPrint(Band, Band->PrintIfDetailEmpty())) {
            if (firstRow) {
                if (header) {
                    if (Band->KeepHeader()) {
                        kept_.KeepHeaderWithFirstRow();
                        if (Band->Columns() > 1 && Band->CurColumn() == 1) {
                            columnPosition = FPages.GetCurPosition();
                            columnStartY = cursor_.Y();
                        }
                        kept_.Begin(Band, 0);
                        headerKept = true;
                    }
                    if (auto *h = ClassCast<TqnvHeader>(header); h && h->ReprintOnNewPage())
                        cursor_.Headers().AddItem(header, cursor_.PageX(), false);
                    ShowBand(header, Phase);
                }
                if (Band->KeepTogether() && !headerKept)
                    kept_.Begin(Band, 0);
            } else if (!group && Band->KeepTogether() && !headerKept) {
                kept_.Begin(Band, 0);
            }
            if (group && firstRow)
                groups_.InitGroups(Band, group, Phase);
            else if (group)
                groups_.CheckGroups(Band, group, rowStartY, columnPosition, Phase);
            if (Band->KeepFooter()) {
                footerPosition = FPages.GetCurPosition();
                if (Band->Columns() > 1 && Band->CurColumn() == 1)
                    columnPosition = footerPosition;
            }
            columns_.RememberColumnRow(Band);
            rowStartY = cursor_.Y();
            run_.FCurLine = runs_.Of(Band).LineN;
            run_.FCurLineThrough = runs_.Of(Band).LineThrough;
            repeat = ShowBand(Band, Phase);
            kept_.SetHoldsHeader(false);
            if (firstRow && Band->KeepHeader() && header && !(Band->KeepFooter() && footer)) {
                kept_.End(Band);
                headerKept = false;
            }
            firstRow = false;
            printed = true;
            groups_.EnterRecord(Band->name(), runs_.Of(Band).LineThrough);
            runs_.Of(Band).NextRecord();
            columns_.CheckColumn(Band, columnPosition, columnStartY, rowStartY, Phase);
            const bool outlined = AddBandOutline(Band);
            // The row's vertical groups come under its own entry.
            vbands_.ReplayVerticalOutline();
            runThenCleanUp([&] { RunDataBands(Band, Phase); }, [&] { groups_.LeaveRecord(); });
            // A hidden band added no entry: stepping up would leave the page's level.
            if (outlined)
                FPages.Outline().LevelUp();
            kept_.FirstBandOut();
            if (Band->FooterAfterEach() && footer) {
                if (Band->KeepFooter()) {
                    kept_.Begin(Band, footerPosition);
                    kept_.SetHoldsFooter(true);
                    ShowBand(footer, Phase);
                    kept_.End(Band);
                    kept_.SetHoldsFooter(false);
                } else {
                    ShowBand(footer, Phase);
                }
            }
        }
        if (!group && Band->KeepTogether() && !headerKept)
            kept_.End(Band);
        ds->Next();
        RecordDone(FReport);
    }
    if (printed && Band->Columns() > 1) {
        Band->SetCurColumn(Band->Columns());
        columns_.CheckColumn(Band, columnPosition, columnStartY, rowStartY, Phase);
        if (!Band->Visible() && Band->Columns() > 1)
            cursor_.SetY(std::max(cursor_.Y(), Band->MaxY()));
    }
    rows_.Remember(repeat);
    // Printed on a parent band the rows follow at once: nothing is cut from pages there.
    if (repeat && subreports_.PrintsOnParent())
        rows_.Show(Band, false, true, Phase);
    if (printed) {
        if (group)
            groups_.ShowGroupFooters(group, Band, Phase);
        if (kept_.Active() && header)
            cursor_.Headers().RemoveItem(header);
        if (!Band->FooterAfterEach() && footer) {
            if (Band->KeepFooter() && !headerKept)
                kept_.Begin(Band, footerPosition);
            kept_.SetHoldsFooter(true);
            ShowBand(footer, Phase);
            if (Band->KeepFooter())
                kept_.End(Band);
            kept_.SetHoldsFooter(false);
        }
        if (group && Band->KeepTogether())
            kept_.End(Band);
    }
    if (header)
        cursor_.Headers().RemoveItem(header);
    if (repeat && !subreports_.PrintsOnParent())
        rows_.Show(Band, true, !space_.PageEnds(), Phase);
    if (group)
        groups_.RestoreDrillVisibility();
    Band->SetLeft(designLeft);
}

void TqnvEngine::ResetSuppressValues(TqnvBand *Band)
{
    FPages.PostProcessor().ResetDuplicates(Band->name());
    for (TqnvComponent *c : Band->Objects())
        if (auto *memo = ClassCast<TqnvCustomMemoView>(c))
            memo->ResetSuppress();
}

void TqnvEngine::AddPageOutline()
{
    const QString text = space_.Page() ? space_.Page()->OutlineText() : QString();
    if (text.isEmpty())
        return;
    FPages.Outline().LevelRoot();
    FReport.SetCurrentObjectName(space_.Page()->name());
    const QVariant value = FReport.Calc(text);
    FPages.Outline().AddItem(value.toString(), 0);
}

bool TqnvEngine::AddBandOutline(TqnvBand *Band)
{
    if (Band->OutlineText().isEmpty())
        return false;
    FReport.SetCurrentObjectName(Band->name());
    const QVariant value = FReport.Calc(Band->OutlineText());
    if (!Band->Visible())
        return false;
    const double height = Band->Stretched() ? runs_.Of(Band).StretchedHeight : Band->Height();
    if (!FPages.Outline().AddItem(value.toString(), int(roundToInt64(cursor_.Y() - height))))
        OutlineTooDeep();
    return true;
}

void TqnvEngine::OutlineTooDeep()
{
    if (std::exchange(run_.FOutlineTooDeepTold, true))
        return;
    // Where: the band being put out and its row; before any band, the report's own script.
    const QString where = FCurBand ? QStringLiteral("%1, row %2").arg(FReport.ObjectPlace(FCurBand.get())).arg(run_.FCurLineThrough)
                                   : QStringLiteral("the report's script");
    FReport.AddError(QStringLiteral("%1: the outline goes deeper than %2 levels (each heading added goes one level down until "
                                    "LevelUp); the headings below that level stand side by side at it")
                         .arg(where)
                         .arg(TqnvOutline::kMaxDepth));
}

void TqnvEngine::AddAnchor(const QString &Text) { FPages.AddAnchor(Text, cursor_.Y()); }

int TqnvEngine::GetAnchorPage(const QString &Text) { return FPages.GetAnchorPage(Text); }

// ---- band output

void TqnvEngine::ShowBandByName(const QString &BandName) { ShowBand(dynamic_cast<TqnvBand *>(FReport.FindObject(BandName))); }

void TqnvEngine::StopReport() { FReport.SetTerminated(true); }

TqnvBand *TqnvEngine::ShowBand(TqnvBand *Band, TqnvOutputPhase Phase)
{
    if (!Band)
        return nullptr;
    // A vertical band stands across the horizontal band being put out, never on the page by
    // itself.
    if (Band->Vertical()) {
        vbands_.ShowVBand(Band);
        return nullptr;
    }
    TqnvBand *repeat = nullptr;
    TqnvBand *band = Band;
    // A child chain that points back into itself would never end.
    // Bands that keep their child with them: each block ends when the chain under it is out
    // (blocks do not nest, so only the outermost one opens).
    std::vector<TqnvBand *> keepingChild;
    for (int depth = 0; band && depth < kMaxChildChain; ++depth) {
        if (band->KeepChild()) {
            kept_.Begin(band, 0);
            keepingChild.push_back(band);
        }
        OutputBand(band, Phase);
        TqnvChild *child = band->Child();
        if (!child)
            break;
        // A child repeated to a row count is shown by the caller after the last row.
        if (child->ToNRowsMode() == rmTillPageEnds || child->ToNRows() > 0) {
            repeat = band;
            break;
        }
        auto *data = ClassCast<TqnvDataBand>(band);
        if (!(band->Visible() || band->PrintChildIfInvisible()) || (data && data->CurColumn() > 1))
            break;
        band = child;
    }
    for (auto it = keepingChild.rbegin(); it != keepingChild.rend(); ++it)
        kept_.End(*it);
    if (ClassCast<TqnvDataBand>(Band))
        FReport.Aggregates()->AddValue(Band, 0);
    return repeat == Band ? Band : nullptr;
}

void TqnvEngine::MoveBandOn(TqnvBand *Band, TqnvOutputPhase Phase)
{
    FCurBand = Band;
    // The copies under vertical bands were made for this row and move with it. Any other band
    // is worked out again where it lands, so what it shows (the page number, a subreport printed
    // on it) belongs to that page.
    const bool vertical = vbands_.IsVerticalMaster(Band);
    if (!vertical)
        UnStretch(Band);
    columns_.NewColumn(Phase);
    if (!kept_.Active())
        ResetSuppressRepeated(Band);
    if (vertical) {
        FCurBand = Band;
        FReport.SetCurrentBand(Band);
    } else {
        Stretch(Band);
        runs_.Of(Band).StretchedHeight = Band->Height();
    }
}

void TqnvEngine::OutputBand(TqnvBand *Band, TqnvOutputPhase Phase)
{
    // A vertical band shown by name stands only across the band being put out, never as a row.
    if (Band->Vertical()) {
        vbands_.ShowVBand(Band);
        return;
    }
    const ScopedValue phase(scriptPhase_, Phase);
    const bool pageStart = Phase == TqnvOutputPhase::PageStart;
    auto *data = ClassCast<TqnvDataBand>(Band);
    const bool firstRowOfData = (data || ClassCast<TqnvGroupHeader>(Band)) && runs_.Of(Band).LineN == 1;
    if (!pageStart && Band->Visible() && Band->StartNewPage() && !firstRowOfData && !subreports_.PrintsOnParent()) {
        run_.FStartNewPageBand = Band;
        if (auto *group = ClassCast<TqnvGroupHeader>(Band); group && group->ResetPageNumbers())
            FPages.ResetLogicalPageNumber();
        NewPage(Phase);
        run_.FStartNewPageBand = nullptr;
    }
    if (!subreports_.PrintsOnParent())
        vbands_.PrepareVBands(Band, space_.Page(), space_.PageWidth());
    Stretch(Band);
    runs_.Of(Band).StretchedHeight = Band->Height();
    bool placed = true;
    runThenCleanUp(
        [&] {
            const bool visible = Band->Visible();
            const bool tested =
                visible && !subreports_.PrintsOnParent() && !ClassCast<TqnvOverlay>(Band) && !Band->IsNullBand() && !(data && data->Columns() > 1);
            // A band that does not fit goes to a new page and is placed there without a
            // second test: a band taller than the page is placed once and preparation moves
            // on. On a page that holds only its headers a new page would not give more room,
            // so it stays; so do the headers that open a page.
            // Rows that fill the page stop where the page ends.
            if (tested && Band->Height() - FreeSpace() > kFitTolerance && rows_.StopsAtPageEnd(Band)) {
                placed = false;
                return;
            }
            if (tested && Band->Height() - FreeSpace() > kFitTolerance && !pageStart && ShouldSplit(Band)) {
                if (!Band->AllowSplit() && runs_.Of(Band).LineThrough > 1 && !Band->StartNewPage() && cursor_.Y() > cursor_.BodyTop() + kFitTolerance)
                    MoveBandOn(Band, Phase);
                kept_.End(Band);
                SplitBand(Band, Phase);
                return;
            }
            if (tested && Band->Height() - FreeSpace() > kFitTolerance && !pageStart && cursor_.Y() > cursor_.BodyTop() + kFitTolerance) {
                MoveBandOn(Band, Phase);
            }
            if (!visible)
                return;
            MoveToBottom(Band);
            const double left = data && data->Columns() > 1 ? Band->Left() + cursor_.X() : cursor_.X();
            if (subreports_.PrintsOnParent()) {
                subreports_.OutputToParent(Band, left, cursor_.Y());
                cursor_.MoveDown(Band->Height());
                return;
            }
            if (vbands_.IsVerticalMaster(Band))
                vbands_.OutputVBands(Band, left, cursor_.Y(), Phase);
            else if (!pageStart || !FPages.BandExists(Band))
                PlaceBand(Band, left, cursor_.Y());
            if (!Band->IsNullBand())
                cursor_.MoveDown(Band->Height());
        },
        [&] { UnStretch(Band); });
    if (placed)
        FinishBand(Band, paDefault);
    if (placed && Band->Visible())
        subreports_.RunBelow(Band, Phase);
    // A row of data gives its vertical groups' entries under its own; any other band has none.
    if (!data)
        vbands_.ReplayVerticalOutline();
}

void TqnvEngine::PlaceBand(TqnvBand *Band, double Left, double Top)
{
    if (!Band->Visible())
        return;
    const double left = Band->Left(), top = Band->Top();
    Band->SetLeft(Left);
    Band->SetTop(Top);
    if (run_.FFinalPass)
        Band->CreateFillMemo();
    runThenCleanUp([&] { FPages.AddObject(Band); },
                [&] {
                    Band->DisposeFillMemo();
                    Band->SetLeft(left);
                    Band->SetTop(top);
                });
}

void TqnvEngine::NewPage(TqnvOutputPhase Phase)
{
    kept_.Cut(FCurBand.get(), space_.PageHeight() - space_.FooterHeight() - space_.HeaderHeight(false));
    run_.FLastBandOnPage = FCurBand.get();
    EndPage(Phase);
    ResizeEndlessPage();
    AddPageWithHeaders(Phase);
    run_.FLastBandOnPage = nullptr;
    kept_.Paste();
    AddPageOutline();
}

void TqnvEngine::Stretch(TqnvReportComponent *Container, bool SkipGetData)
{
    auto *band = ClassCast<TqnvBand>(Container);
    if (band) {
        FCurBand = band;
        FReport.SetCurrentBand(band);
    }
    FShiftEngine.PrepareShiftTree(Container);
    FReport.SetCurrentObject(Container);
    if (band) {
        band->BeforePrint();
        FReport.DoBeforePrint(band);
    }
    UpdateSystemValues();
    const bool visible = Container->Visible();
    bool changed = false;
    // Copies under vertical bands took their record's values when they were made.
    const int copiesFrom = vbands_.IsVerticalMaster(Container) ? Container->OriginalObjectsCount() : -1;
    int index = 0;
    for (TqnvComponent *c : Container->Objects()) {
        auto *object = ClassCast<TqnvReportComponent>(c);
        // Objects under vertical bands were evaluated record by record, and their copies with them.
        const bool copy = (copiesFrom >= 0 && index++ >= copiesFrom) || vbands_.IsVerticalSource(object);
        if (!object)
            continue;
        if (!SkipGetData && !copy) {
            FReport.SetCurrentObject(object);
            object->BeforePrint();
            if (visible) {
                FReport.DoBeforePrint(object);
                if (band)
                    FReport.SetCurrentBand(band);
                auto *view = ClassCast<TqnvView>(object);
                if (object->Visible() && !(view && view->Processing()->ProcessAt() != paDefault)) {
                    object->GetData();
                    FReport.DoNotifyEvent(object, object->OnAfterData());
                }
            }
        }
        TqnvShiftEngine::InitShiftAmount(object, 0);
        auto *stretcheable = ClassCast<TqnvStretcheable>(object);
        if (!visible || !stretcheable || !stretcheable->Visible())
            continue;
        if (stretcheable->StretchMode() == smDontStretch && !stretcheable->CanShrink())
            continue;
        const double before = stretcheable->Height();
        const double difference = stretcheable->CalcHeight() - before;
        const bool grew = difference > 0 && stretcheable->StretchMode() != smDontStretch;
        const bool shrank = difference < 0 && stretcheable->CanShrink();
        // A shrinking object gives its room back as well: the tolerance holds both ways.
        if ((grew || shrank) && std::abs(difference) > kFitTolerance) {
            TqnvShiftEngine::InitShiftAmount(object, difference);
            stretcheable->SetHeight(before + difference);
            changed = true;
        }
    }
    if (!visible)
        return;
    if (changed)
        FShiftEngine.ShiftObjects(Container);
    subreports_.ShowOnParent(Container);
    double lowest = 0;
    TqnvComponent *lowestObject = nullptr;
    for (TqnvComponent *c : Container->Objects())
        if (c->Top() + c->Height() >= lowest) {
            lowest = c->Top() + c->Height();
            lowestObject = c;
        }
    // A character printer's frame line lies between cells, below the text's last one.
    if (hasBottomCellLine(lowestObject))
        lowest += kDMPCharHeight;
    if (!band || band->Stretched())
        Container->SetHeight(lowest);
    FReport.SetCurrentObject(Container);
    if (band)
        FReport.DoNotifyEvent(band, band->OnAfterCalcHeight());
    for (TqnvComponent *c : Container->Objects())
        if (isMaxHeightStretch(c))
            c->SetHeight(lowest - c->Top() - (hasBottomCellLine(c) ? kDMPCharHeight : 0));
}

void TqnvEngine::UnStretch(TqnvReportComponent *Container)
{
    auto *band = ClassCast<TqnvBand>(Container);
    // Of the band with vertical bands only its own objects were printed as such: the copies
    // and their sources had their events record by record.
    std::vector<TqnvReportComponent *> printed;
    printed.reserve(Container->Objects().size());
    const int copiesFrom = vbands_.IsVerticalMaster(Container) ? Container->OriginalObjectsCount() : -1;
    int index = 0;
    for (TqnvComponent *c : Container->Objects()) {
        if (copiesFrom >= 0 && index++ >= copiesFrom)
            break;
        if (auto *object = ClassCast<TqnvReportComponent>(c); object && !vbands_.IsVerticalSource(object))
            printed.push_back(object);
    }
    if (Container->Visible())
        for (TqnvReportComponent *object : printed) {
            FReport.SetCurrentObject(object);
            FReport.DoAfterPrint(object);
        }
    // The design bounds come back without re-anchoring the children to the band's own.
    Container->BeginAnchorsUpdate();
    runThenCleanUp(
        [&] {
            for (TqnvReportComponent *object : printed)
                object->AfterPrint();
            FReport.SetCurrentObject(Container);
            FReport.DoAfterPrint(Container);
            if (band)
                band->AfterPrint();
        },
        [&] { Container->EndAnchorsUpdate(); });
    TqnvSubreports::FreeOutputCopies(Container);
    vbands_.FinishVBands(Container);
}

void TqnvEngine::PumpMessages()
{
    if (!FReport.EngineOptions()->EnableThreadSafe)
        ProcessPendingMessages(PumpTurn::WhenDue);
}

// ---- entry points

namespace {

// The store keeps pages as the report asks: how many built pages stay in memory, whether page
// XML goes to a file (in TempDir) past MaxMemSize, and what a saved prepared report records of the report.
void GiveStoreTheReportSettings(const TqnvReport &Report, TqnvPreviewPages &Pages)
{
    TqnvPageCache &cache = Pages.PageCache();
    cache.PagesInCache = Report.PreviewOptions()->PagesInCache;
    cache.UseFileCache = Report.EngineOptions()->UseFileCache;
    cache.MaxMemSize = Report.EngineOptions()->MaxMemSize;
    cache.SetTempDir(Report.EngineOptions()->TempDir);
    Pages.ReportInfo.DotMatrixReport = Report.DotMatrixReport();
    Pages.ReportInfo.OutlineVisible = Report.PreviewOptions()->OutlineVisible;
    Pages.ReportInfo.OutlineWidth = Report.PreviewOptions()->OutlineWidth;
    Pages.ReportInfo.Name = Report.ReportOptions()->Name;
    // Both are fixed once the picture cache holds its first picture.
    Pages.PictureCache().SetUseFileCache(Report.PreviewOptions()->PictureCacheInFile);
    Pages.PictureCache().SetTempDir(Report.EngineOptions()->TempDir);
}

} // namespace

bool RunPreparation(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvReportPage *Page, bool RunDialogs)
{
    // Script events run only while the report prepares.
    const bool wasPreparing = Report.IsReportActionRunning();
    if (!wasPreparing)
        Report.SetPreparing(true);
    GiveStoreTheReportSettings(Report, Pages);
    Pages.EngineRunning = true;
    Pages.FinalPass = true;
    Report.SetEngineRunning(true);
    Report.SetEngineFinalPass(true);
    NameScriptPages(Report, Pages);
    const TqnvResponsiveRun responsive(Report);
    TqnvEngine engine(Report, Pages);
    engine.OnProgress = [&Report](int Done) { Report.InternalOnProgress(ptRunning, Done); };
    bool ok = false;
    Report.InternalOnProgressStart(ptRunning);
    runThenCleanUp([&] { ok = engine.Run(RunDialogs, Page); },
                [&] {
                    // A stopped first pass leaves the store as a finished one, not awaiting a second pass.
                    Pages.DoublePass = false;
                    Pages.FinalPass = true;
                    Report.SetEngineFinalPass(true);
                    Pages.EngineRunning = false;
                    Pages.Finish();
                    Report.SetEngineRunning(false);
                    if (!wasPreparing)
                        Report.SetPreparing(false);
                    Report.InternalOnProgressStop(ptRunning);
                });
    return ok;
}

namespace {
constexpr const char *kPreparerStep = "preparer";
} // namespace

bool PrepareReport(TqnvReport &Report, TqnvPreviewPages &Pages)
{
    Pages.Clear();
    return RunPreparation(Report, Pages, nullptr);
}

void InstallPreparer()
{
    ReportEnvironment &env = ReportEnvironment::current();
    const bool begun = env.beginStep(kPreparerStep, [&env] {
        ReportRunner &runner = env.reportRunner();
        runner.NewPages = nullptr;
        runner.ClearPages = nullptr;
        runner.PictureCacheOptions = nullptr;
        runner.Prepare = nullptr;
        UninstallEngineScript();
    });
    if (!begun)
        return;
    ReportRunner &runner = env.reportRunner();
    runner.NewPages = [](TqnvReport &Report) {
        auto pages = std::make_shared<TqnvPreviewPages>();
        // A new set reduces and de-duplicates its pictures as the report's main set does.
        if (Report.PreviewPagesList()->HasMain())
            pages->PictureCache().Options().assign(&Report.MainPreviewPages()->PictureCache().Options());
        return pages;
    };
    runner.PictureCacheOptions = [](TqnvPreviewPages &Pages) { return &Pages.PictureCache().Options(); };
    runner.ClearPages = [](TqnvPreviewPages &Pages) { Pages.Clear(); };
    runner.Prepare = [](TqnvReport &Report, TqnvPreviewPages &Pages, TqnvComponent *Page, bool RunDialogs) {
        auto *page = dynamic_cast<TqnvReportPage *>(Page);
        if (Page && !page) {
            Report.AddError(QStringLiteral("%1 is no report page").arg(Page->name()));
            return false;
        }
        return RunPreparation(Report, Pages, page, RunDialogs) && !Report.Terminated();
    };
    InstallEngineScript();
}

void UninstallPreparer() { ReportEnvironment::current().undoStep(kPreparerStep); }

void FillUserDataSet(TqnvUserDataSet &DataSet, const QJsonArray &Rows)
{
    DataSet.SetRangeEnd(reCount);
    DataSet.SetRangeEndCount(int(Rows.size()));
    DataSet.OnGetValue = [ds = &DataSet, Rows](const QString &Field, QVariant &Value) {
        const int row = ds->RecNo();
        if (row >= 0 && row < Rows.size() && Rows[row].toObject().contains(Field))
            Value = Rows[row].toObject().value(Field).toVariant();
    };
}

void FillUserDataSets(TqnvReport &Report, const QJsonObject &Rows)
{
    for (TqnvComponent *c : Report.AllObjects()) {
        auto *ds = dynamic_cast<TqnvUserDataSet *>(c);
        if (!ds)
            continue;
        // A data set the rows do not name keeps the number of records its template gives it;
        // one that would end only when a handler says so has none (nothing here would end it).
        if (!Rows.contains(ds->UserName()) && ds->RangeEnd() == reCount)
            continue;
        FillUserDataSet(*ds, Rows.value(ds->UserName()).toArray());
    }
}

} // namespace tarmin::report
