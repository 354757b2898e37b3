#include "report/engine/columns.h"

#include "common/cleanup.h"
#include "common/floatformat.h"
#include "report/engine/pagecursor.h"
#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/band.h"
#include "report/model/pages.h"

#include <algorithm>

namespace tarmin::report {

namespace {

constexpr double kColumnTolerance = 0.0001;
// A child chain that points back into itself would never end.
constexpr int kMaxColumnHeaderChain = 1000;

} // namespace

TqnvColumns::TqnvColumns(TqnvPreviewPages &Pages, TqnvPageCursor &Cursor, TqnvColumnsHost &Host)
    : pages_(Pages), cursor_(Cursor), host_(Host)
{
}

void TqnvColumns::CheckColumn(TqnvDataBand *Band, int ColumnPosition, double ColumnStartY, double RowStartY, TqnvOutputPhase Phase)
{
    if (Band->Columns() <= 1 || !Band->Visible())
        return;
    Band->SetMaxY(std::max(Band->MaxY(), cursor_.Y()));
    // The row's start in the store is needed until the row closes: the last column is the one
    // that finds the row past the body and moves it.
    const bool rowCloses = Band->CurColumn() >= Band->Columns();
    if (!rowCloses) {
        // The next record goes into the next column at the same height.
        cursor_.SetY(RowStartY);
    } else if (host_.PrintsOnParent()) {
        // Rows printed on a parent band end up here wherever they reach: they are the band's
        // content, which breaks across pages when the band is placed, and none of them is on
        // the page yet to be moved.
        cursor_.SetY(Band->MaxY());
    } else if (host_.BodyBottom() - Band->MaxY() <= kColumnTolerance && !host_.Page()->EndlessHeight()) {
        if (host_.KeepsBlockInColumn()) {
            NewColumn(Phase);
        } else {
            // The row ran past the body: it moves whole, with the header above it when the
            // two fit a page together.
            int position = FColumnRowPosition;
            double startY = RowStartY;
            if (ColumnPosition >= 0 && RowStartY - ColumnStartY + Band->MaxY() - RowStartY < host_.BodyBottom()) {
                position = ColumnPosition;
                startY = ColumnStartY;
                if (Band->KeepHeader()) {
                    cursor_.Headers().RemoveItem(Band->Group());
                    cursor_.Headers().RemoveItem(Band->Header());
                }
            }
            if (position < 0) {
                // Where the row began is unknown: cutting from there would take the whole page.
                cursor_.SetY(Band->MaxY());
            } else {
                const double rowHeight = Band->MaxY() - startY;
                pages_.CutObjects(position);
                NewColumn(Phase);
                pages_.PasteObjects(cursor_.X(), cursor_.Y());
                cursor_.MoveDown(rowHeight);
            }
        }
    } else {
        cursor_.SetY(Band->MaxY());
    }
    if (rowCloses)
        FColumnRowPosition = -1;
    Band->SetCurColumn(Band->CurColumn() + 1);
}

void TqnvColumns::RememberColumnRow(TqnvDataBand *Band)
{
    if (Band->Columns() > 1 && Band->CurColumn() == 1)
        FColumnRowPosition = pages_.GetCurPosition();
}

double TqnvColumns::ColumnOffset(int Column) const
{
    // A column without a position of its own follows the one before it by a column width.
    const TqnvReportPage *page = host_.Page();
    const StringList *positions = page->ColumnPositions();
    if (Column >= 1 && Column <= positions->count())
        if (const std::optional<double> mm = parseFloat(positions->get(Column - 1).trimmed().replace(QLatin1Char(','), QLatin1Char('.'))))
            return *mm * kUnitsPerMm;
    return (Column - 1) * page->ColumnWidth() * kUnitsPerMm;
}

void TqnvColumns::NewColumn(TqnvOutputPhase Phase)
{
    if (cursor_.Column() >= host_.Page()->Columns()) {
        host_.NewPage(Phase);
        return;
    }
    const bool lifted = host_.LiftKeptBlock();
    TqnvBand *moving = host_.CurrentBand();
    ShowColumnFooter();
    StartNextColumn(moving);
    host_.DropKeptBlock(lifted);
}

void TqnvColumns::ShowColumnFooter()
{
    TqnvBand *footer = host_.PageBand(TqnvColumnFooter::staticClassInfo());
    if (!footer)
        return;
    host_.Stretch(footer);
    runThenCleanUp(
        [&] {
            if (!footer->Visible())
                return;
            host_.PlaceBand(footer, cursor_.X() - cursor_.PageX(), cursor_.Y());
            cursor_.MoveDown(footer->Height());
        },
        [&] { host_.UnStretch(footer); });
    host_.FinishBand(footer, paColumnFinished);
}

void TqnvColumns::StartNextColumn(TqnvBand *Moving)
{
    // A merged or hidden repeat must not reach back into the column before.
    TqnvBand *current = host_.CurrentBand();
    pages_.PostProcessor().ResetDuplicates(current ? current->name() : QString());
    cursor_.SetColumn(cursor_.Column() + 1);
    const double offset = ColumnOffset(cursor_.Column());
    cursor_.SetY(cursor_.FirstColumnY());
    for (int i = 0; i < cursor_.Headers().Count(); ++i) {
        TqnvHeaderList::Item &item = cursor_.Headers().Items(i);
        TqnvBand *band = item.Band.get();
        if (!band || dynamic_cast<TqnvPageHeader *>(band) || band == Moving || item.IsInKeepList || host_.KeptBlockHoldsHeader())
            continue;
        cursor_.SetX(item.Left + offset);
        for (int depth = 0; band && depth < kMaxColumnHeaderChain; ++depth) {
            // Shown as an overflow of the column before, like headers on a new page.
            const bool overflow = band->Overflow();
            band->SetOverflow(true);
            host_.Stretch(band);
            host_.PlaceBand(band, cursor_.X(), cursor_.Y());
            cursor_.MoveDown(band->Height());
            host_.UnStretch(band);
            band->SetOverflow(overflow);
            if (!band->Visible() && !band->PrintChildIfInvisible())
                break;
            band = band->Child();
        }
    }
    cursor_.SetX(cursor_.PageX() + offset);
}

} // namespace tarmin::report
