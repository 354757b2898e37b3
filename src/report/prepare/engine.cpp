/*
 * Turns the design pages of a report into prepared pages. Run first builds the band trees of all
 * pages and prints nothing if one has errors. RunReportPage then finds the title, summary, page
 * header and page footer, opens a page and walks the master bands, each data row showing its band
 * and then its details. A shown band goes through Stretch, PlaceBand and UnStretch in that order,
 * so its changes last only while it is put out. FCurY is the shared write position: OutputBand
 * moves it down, AddPage sets it back to 0, and FBodyTop tells whether the page holds more than
 * its headers.
 */
#include "report/prepare/engine.h"

#include "common/rounding.h"
#include "report/engine/previewpages.h"
#include "report/report/datasets.h"
#include "report/report/report.h"
#include "report/views/band.h"
#include "report/views/pages.h"
#include "report/views/view.h"

#include <QJsonArray>

#include <algorithm>
#include <map>

namespace tarmin::report {

namespace {

// A band fits while it overshoots the free space by no more than this.
constexpr double kFitTolerance = 0.0001;

// The order of the numbers matters: data levels run without gaps from 6 to 11, so the details of
// level n are the bands of level n + 1, and bkHeader to bkGroupFooter is the range BuildBandTree
// sorts.
enum BandKind {
    bkTitle = 0, bkSummary = 1, bkPageHeader = 2, bkPageFooter = 3, bkHeader = 4, bkFooter = 5,
    bkMaster = 6, bkData6 = 11, bkGroupHeader = 12, bkGroupFooter = 13
};

bool isDataKind(int Number) { return Number >= bkMaster && Number <= bkData6; }

QString bandError(const char *Text, const TqnvBand *Band) { return QString::fromLatin1(Text) + QLatin1Char(' ') + Band->name(); }

std::vector<TqnvBand *> pageBands(TqnvReportPage *Page)
{
    std::vector<TqnvBand *> bands;
    for (TqnvComponent *c : Page->Objects())
        if (auto *band = dynamic_cast<TqnvBand *>(c))
            bands.push_back(band);
    return bands;
}

} // namespace

TqnvEngine::TqnvEngine(TqnvReport &Report, TqnvPreviewPages &Pages) : FReport(Report), FPages(Pages) {}

std::vector<TqnvDataBand *> TqnvEngine::BuildBandTree(TqnvReportPage *Page, QStringList &Errors)
{
    // Ordered by top in hundredths: a text key would sort negative tops wrongly. A second
    // band on the same top cannot be placed in the order, so it is reported, not dropped
    // silently.
    std::map<qint64, TqnvBand *> byTop;
    for (TqnvBand *band : pageBands(Page)) {
        const int number = band->BandNumber();
        if (number < bkHeader || number > bkGroupFooter || band->Vertical())
            continue;
        // Run and RunReportPage both build the tree of a page, so old links go first; otherwise
        // the second build would list each detail twice under its master.
        band->SetHeader(nullptr);
        band->SetFooter(nullptr);
        band->SubBands().clear();
        // The key is in whole hundredths: tops of 20.001 and 20.004 both become 2000, and the
        // second band counts as lying on the first.
        if (!byTop.emplace(roundToInt64(band->Top() * 100), band).second)
            Errors << bandError("Incorrect band position:", band);
    }
    std::vector<TqnvBand *> list;
    for (const auto &entry : byTop)
        list.push_back(entry.second);

    std::vector<bool> used(list.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
        if (!isDataKind(list[i]->BandNumber()))
            continue;
        // Only the direct neighbour above can be the header, and only the one below the footer. In
        // the order master, detail, footer the footer therefore belongs to the detail.
        if (i > 0 && list[i - 1]->BandNumber() == bkHeader) {
            list[i]->SetHeader(list[i - 1]);
            used[i - 1] = true;
        }
        if (i + 1 < list.size() && list[i + 1]->BandNumber() == bkFooter) {
            list[i]->SetFooter(list[i + 1]);
            used[i + 1] = true;
        }
    }

    std::vector<TqnvDataBand *> masters;
    for (size_t i = 0; i < list.size(); ++i) {
        const int number = list[i]->BandNumber();
        if (!isDataKind(number))
            continue;
        if (number == bkMaster) {
            masters.push_back(static_cast<TqnvDataBand *>(list[i]));
            used[i] = true;
        }
        // Details follow their master; a band of a lower level ends the collection.
        for (size_t j = i + 1; j < list.size() && number < bkData6; ++j) {
            const int other = list[j]->BandNumber();
            if (!isDataKind(other))
                continue;
            if (other <= number)
                break;
            // For the levels 6, 7, 8, 7, 6 the first band takes both 7s, passes over the 8, which
            // the first 7 takes on its own turn, and stops at the second 6.
            if (other == number + 1) {
                auto *detail = static_cast<TqnvDataBand *>(list[j]);
                // A detail with neither data set nor rows would print nothing. It stays unlinked,
                // and the last loop leaves it unreported on the same test.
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
        // Masters are all marked by now, so the last branch sees only levels 7 to 11 and its cast
        // to a data band holds. A level 8 band with data but no level 7 above it ends up there.
        const int number = list[i]->BandNumber();
        if (number == bkHeader || number == bkFooter)
            Errors << bandError("Unconnected header/footer", list[i]);
        else if (number == bkGroupHeader)
            Errors << bandError("No data band for the group", list[i]);
        else if (number == bkGroupFooter)
            Errors << bandError("No group header for", list[i]);
        else if (static_cast<TqnvDataBand *>(list[i])->DataSet() || static_cast<TqnvDataBand *>(list[i])->RowCount() > 0)
            Errors << bandError("Incorrect band position:", list[i]);
    }
    return masters;
}

bool TqnvEngine::Run()
{
    std::vector<TqnvReportPage *> pages;
    for (TqnvComponent *c : FReport.Objects())
        if (auto *page = dynamic_cast<TqnvReportPage *>(c))
            pages.push_back(page);
    // Every page is checked before the first is printed, so one wrong band on a later page means
    // that no page is added at all. A report without pages also fails, but adds no error line.
    QStringList errors;
    for (TqnvReportPage *page : pages)
        BuildBandTree(page, errors);
    for (const QString &e : errors)
        FReport.AddError(e);
    if (!errors.isEmpty() || pages.empty())
        return false;
    for (TqnvReportPage *page : pages) {
        if (FReport.Terminated())
            break;
        RunReportPage(page);
    }
    return true;
}

// The footer's room is taken off whether or not EndPage will print the footer on the current page.
double TqnvEngine::FooterHeight() const { return FPageFooter && FPageFooter->Visible() ? FPageFooter->Height() : 0; }

double TqnvEngine::FreeSpace() const { return FPageHeight - FooterHeight() - FCurY; }

void TqnvEngine::RunReportPage(TqnvReportPage *Page)
{
    FPage = Page;
    FTitle = FSummary = FPageHeader = FPageFooter = nullptr;
    FReprintHeaders.clear();
    for (TqnvBand *band : pageBands(Page)) {
        TqnvBand **slot = nullptr;
        switch (band->BandNumber()) {
        case bkTitle: slot = &FTitle; break;
        case bkSummary: slot = &FSummary; break;
        case bkPageHeader: slot = &FPageHeader; break;
        case bkPageFooter: slot = &FPageFooter; break;
        default: break;
        }
        if (slot && !*slot)
            *slot = band;
    }
    // Run has already stopped if a tree had errors, so this second build only renews the links and
    // returns the masters.
    QStringList unused;
    const std::vector<TqnvDataBand *> masters = BuildBandTree(Page, unused);
    BeginReportPage(Page);
    ShowPageObjects();
    RunDataBands(masters);
    if (FSummary && !FReport.Terminated())
        ShowBand(FSummary);
    EndPage(true);
}

void TqnvEngine::BeginReportPage(TqnvReportPage *Page)
{
    // The height between the margins only, so FCurY counts from the top margin: paper of 297 mm
    // with margins of 10 and 10 leaves 277 mm.
    FPageHeight = (Page->PaperHeight() - Page->TopMargin() - Page->BottomMargin()) * kUnitsPerMm;
    FFirstPage = true;
    AddPage();
    if (FTitle)
        ShowBand(FTitle);
}

void TqnvEngine::AddPage()
{
    FPages.AddPage(FPage);
    ++FPagesAdded;
    FCurX = 0;
    FCurY = 0;
    // The store must have the new page before its number is read, and the page header must find
    // the new number when its objects fetch their data.
    UpdateSystemValues();
    auto *header = dynamic_cast<TqnvPageHeader *>(FPageHeader);
    if (header && (!FFirstPage || header->PrintOnFirstPage()))
        ShowBand(header);
    FBodyTop = FCurY;
}

void TqnvEngine::UpdateSystemValues()
{
    TqnvSystemValues &values = FReport.SystemValues();
    values.PageIndex = FPages.CurPage();
    values.Page = FPages.CurPage() + 1;
}

void TqnvEngine::ShowPageObjects()
{
    // Objects lying on the page outside every band print once, at the top of the first page.
    TqnvNullBand band;
    PlaceBand(&band, 0);
}

void TqnvEngine::EndPage(bool Last)
{
    auto *footer = dynamic_cast<TqnvPageFooter *>(FPageFooter);
    if (footer && footer->Visible()) {
        // On a report of one page FFirstPage and Last both hold: a footer with PrintOnFirstPage
        // off is refused here, and only PrintOnSinglePage brings it back.
        bool show = !(FFirstPage && !footer->PrintOnFirstPage()) && !(Last && !footer->PrintOnLastPage());
        if (FFirstPage && Last && footer->PrintOnSinglePage())
            show = true;
        if (show) {
            Stretch(footer);
            PlaceBand(footer, FPageHeight - footer->Height());
            UnStretch(footer);
        }
    }
    // Cleared only after the footer is decided. AddPage then prints the page header on the
    // following pages whatever PrintOnFirstPage says.
    FFirstPage = false;
}

void TqnvEngine::NewPage()
{
    EndPage(false);
    // While this is set OutputBand breaks no page. Without it, reprinted headers that together
    // overfill a page would call NewPage from inside NewPage without end.
    FInPageBreak = true;
    AddPage();
    for (TqnvBand *header : FReprintHeaders)
        ShowBand(header);
    FInPageBreak = false;
    // Set again after AddPage did, because reprinted headers count as headers of the page: a band
    // directly below them must not ask for yet another page.
    FBodyTop = FCurY;
}

void TqnvEngine::RunDataBands(const std::vector<TqnvDataBand *> &Bands)
{
    for (TqnvDataBand *band : Bands) {
        if (FReport.Terminated())
            return;
        RunDataBand(band);
    }
}

void TqnvEngine::RunDataBand(TqnvDataBand *Band)
{
    auto *ds = dynamic_cast<TqnvDataSet *>(Band->DataSet());
    const int rowCount = Band->RowCount();
    if (!ds && rowCount <= 0)
        return;
    std::vector<TqnvDataBand *> details;
    for (auto &sub : Band->SubBands())
        if (auto *detail = dynamic_cast<TqnvDataBand *>(sub.get()))
            details.push_back(detail);
    auto *header = dynamic_cast<TqnvHeader *>(Band->Header());
    // RunDataBands comes here anew for every row of a master, so a detail starts from its first
    // record each time.
    if (ds)
        ds->First();
    int lineN = 1;
    // Both limits apply: 10 records with RowCount 4 stop after 4 lines, 3 records after 3. Without
    // a data set RowCount alone decides.
    auto atEnd = [&] { return (ds && ds->Eof()) || (rowCount > 0 && lineN > rowCount) || FReport.Terminated(); };
    while (!atEnd()) {
        if (lineN == 1 && header) {
            ShowBand(header);
            // Listed only after it was shown; listed earlier, a page break caused by the header
            // itself would print it twice.
            if (header->ReprintOnNewPage())
                FReprintHeaders.push_back(header);
        }
        FReport.SystemValues().Line = lineN;
        FReport.SystemValues().LineN = lineN;
        if (lineN > 1 && Band->StartNewPage() && Band->Visible())
            NewPage();
        ShowBand(Band);
        RunDataBands(details);
        ++lineN;
        if (ds)
            ds->Next();
    }
    // Taken off before the footer is shown, so a footer that moves to a new page does not bring
    // this header along.
    if (header)
        FReprintHeaders.erase(std::remove(FReprintHeaders.begin(), FReprintHeaders.end(), header), FReprintHeaders.end());
    // A line number above 1 means at least one row was run; an empty data set prints neither
    // header nor footer.
    if (lineN > 1 && Band->Footer())
        ShowBand(Band->Footer());
}

void TqnvEngine::ShowBand(TqnvBand *Band)
{
    // A child chain that points back into itself would never end.
    for (int depth = 0; Band && depth < 1000; ++depth) {
        const bool visible = Band->Visible();
        if (visible)
            OutputBand(Band);
        // A hidden band takes its children with it unless PrintChildIfInvisible is set; then the
        // chain goes on without it.
        if (!visible && !Band->PrintChildIfInvisible())
            return;
        Band = Band->Child();
    }
}

void TqnvEngine::OutputBand(TqnvBand *Band)
{
    Stretch(Band);
    // A band that does not fit goes to a new page and is placed there without a second
    // test: a band taller than the page is placed once and preparation moves on. On a page
    // that holds only its headers a new page would not give more room, so it stays.
    if (!FInPageBreak && FCurY > FBodyTop && Band->Height() - FreeSpace() > kFitTolerance) {
        // Undone and repeated around the page break, so that the objects fetch their data again
        // under the new page number. With 50 units free a band of 60 gets here, one of 50.00005
        // does not.
        UnStretch(Band);
        NewPage();
        Stretch(Band);
    }
    PlaceBand(Band, FCurY);
    // The stretched height has to be added before UnStretch, whose AfterPrint calls may change it.
    FCurY += Band->Height();
    UnStretch(Band);
}

void TqnvEngine::PlaceBand(TqnvBand *Band, double Top)
{
    // The design corner is put back after the output, since the same band prints again for later
    // rows and BuildBandTree orders bands by Top.
    const double left = Band->Left(), top = Band->Top();
    Band->SetLeft(FCurX);
    Band->SetTop(Top);
    FPages.AddObject(Band);
    Band->SetLeft(left);
    Band->SetTop(top);
}

namespace {

// One object of a stretched band: its design top and bottom, how much it grew, how far it
// has to move down.
struct ShiftItem {
    TqnvReportComponent *Object;
    double Top, Bottom, Grown;
    // ShiftedTo is the distance to move, negative for upwards. MinDist is the lowest final bottom
    // so far among the objects that push this one.
    double ShiftedTo = 0, MinDist = 0;
    bool Shifted = false;
};

int shiftModeOf(const TqnvReportComponent *Object)
{
    const auto *view = dynamic_cast<const TqnvView *>(Object);
    return view ? view->ShiftMode() : smDontShift;
}

// Touching edges do not count: spans 0 to 50 and 50 to 90 share min(50, 90) - max(0, 50) = 0.
bool overlapsHorizontally(const TqnvReportComponent *A, const TqnvReportComponent *B)
{
    return std::min(A->Left() + A->Width(), B->Left() + B->Width()) - std::max(A->Left(), B->Left()) > kFitTolerance;
}

// Objects below a grown (or shrunk) object follow it, in the order of their tops; an object
// below several ends below the lowest of them. The positions change only at the end.
void shiftLinear(std::vector<ShiftItem> &Items)
{
    std::stable_sort(Items.begin(), Items.end(), [](const ShiftItem &a, const ShiftItem &b) { return a.Top < b.Top; });
    // Sorting by top means an object's own shift is settled before it pushes others. An object
    // from 0 to 20 that grew by 10 ends at 30; one designed at 30 gets ShiftedTo 10 and lands on
    // 40, so the gap of 10 between them stays.
    for (size_t i = 0; i < Items.size(); ++i) {
        const ShiftItem &a = Items[i];
        const double b = a.Grown, c = a.ShiftedTo;
        const double finalBottom = a.Bottom + b + c;
        for (size_t j = i + 1; j < Items.size(); ++j) {
            ShiftItem &item = Items[j];
            const int mode = shiftModeOf(item.Object);
            if (mode == smDontShift || item.Top < a.Bottom - kFitTolerance)
                continue;
            if (mode == smWhenOverlapped && !overlapsHorizontally(a.Object, item.Object))
                continue;
            // Growths of 10 and 3 above an object move it by 10, not 13. After a move of -5, an
            // object at 30 stands at 25; if another one above it shrank by 2 and ends at 23, the
            // result is max(-5, -2) = -2.
            const bool larger = b > 0 || (item.Shifted && finalBottom < item.Top + item.ShiftedTo);
            const double t = larger ? std::max(item.ShiftedTo, b + c) : std::min(item.ShiftedTo, b + c);
            if (item.Shifted && item.MinDist > item.Top + t)
                break;
            item.MinDist = std::max(item.MinDist, finalBottom);
            item.ShiftedTo = t;
            item.Shifted = true;
        }
    }
    for (const ShiftItem &item : Items)
        if (item.ShiftedTo != 0)
            item.Object->SetTop(item.Object->Top() + item.ShiftedTo);
}

} // namespace

void TqnvEngine::Stretch(TqnvBand *Band)
{
    FReport.SetCurrentObject(Band);
    Band->BeforePrint();
    std::vector<ShiftItem> items;
    bool grown = false;
    for (TqnvComponent *c : Band->Objects()) {
        auto *object = dynamic_cast<TqnvReportComponent *>(c);
        if (!object)
            continue;
        object->BeforePrint();
        if (object->Visible()) {
            FReport.SetCurrentObject(object);
            object->GetData();
        }
        // Measured after GetData and before CalcHeight, so Grown holds only what the stretching
        // changed and is negative for a shrunk object.
        const double height = object->Height();
        auto *stretcheable = dynamic_cast<TqnvStretcheable *>(object);
        if (Band->Stretched() && stretcheable && (stretcheable->StretchMode() != smDontStretch || stretcheable->CanShrink()))
            stretcheable->SetHeight(stretcheable->CalcHeight());
        items.push_back({object, object->Top(), object->Top() + height, object->Height() - height});
        grown = grown || items.back().Grown != 0;
    }
    if (grown && Band->ShiftEngine() != seDontShift)
        shiftLinear(items);
    double lowest = 0;
    // Tops are read again here because shiftLinear may have moved the objects. A stretched band
    // ends at its lowest object, so it can also become smaller, down to 0 when empty.
    for (const ShiftItem &item : items)
        lowest = std::max(lowest, item.Object->Top() + item.Object->Height());
    if (Band->Stretched())
        Band->SetHeight(lowest);
    Band->SetStretchedHeight(Band->Height());
}

void TqnvEngine::UnStretch(TqnvBand *Band)
{
    // Picks the same objects as Stretch, so that each BeforePrint there is answered by an
    // AfterPrint here.
    for (TqnvComponent *c : Band->Objects())
        if (auto *object = dynamic_cast<TqnvReportComponent *>(c))
            object->AfterPrint();
    Band->AfterPrint();
}

bool PrepareReport(TqnvReport &Report, TqnvPreviewPages &Pages)
{
    Pages.Clear();
    for (TqnvComponent *c : Report.Objects())
        if (dynamic_cast<TqnvReportPage *>(c))
            Pages.AddSourcePage(c);
    Pages.EngineRunning = true;
    Pages.BeginPass();
    TqnvEngine engine(Report, Pages);
    bool ok = false;
    try {
        ok = engine.Run();
    } catch (...) {
        // An exception from the run must not leave the store marked as running; it is finished as
        // after a normal run before the exception goes on to the caller.
        Pages.EngineRunning = false;
        Pages.Finish();
        throw;
    }
    Pages.EngineRunning = false;
    Pages.Finish();
    return ok;
}

void FillUserDataSets(TqnvReport &Report, const QJsonObject &Rows)
{
    for (TqnvComponent *c : Report.AllObjects()) {
        auto *ds = dynamic_cast<TqnvUserDataSet *>(c);
        if (!ds)
            continue;
        const QJsonArray list = Rows.value(ds->UserName()).toArray();
        ds->SetRangeEnd(reCount);
        ds->SetRangeEndCount(int(list.size()));
        // The handler lives in the data set it points to and keeps its own copy of the list, so
        // Rows may be gone when it is called. Row numbers count from 0, and a row outside the list
        // or without the field leaves Value as it was.
        ds->OnGetValue = [ds, list](const QString &Field, QVariant &Value) {
            const int row = ds->RecNo();
            if (row >= 0 && row < list.size() && list[row].toObject().contains(Field))
                Value = list[row].toObject().value(Field).toVariant();
        };
    }
}

} // namespace tarmin::report
