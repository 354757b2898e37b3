/*
 * Moves a run of already stored bands to the next page or column so that they stay together. Begin
 * marks the place in the store and has the aggregates start keeping. At a page break Cut takes the
 * block out and Paste puts it back at the cursor, while LiftForColumn and DropInColumn do the same
 * across columns. Each pair shares the mark and the active flag, so the first half has to run
 * before the second.
 */
#include "report/engine/keptblock.h"

#include "report/engine/pagecursor.h"
#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/band.h"
#include "report/model/report.h"

#include <cmath>

namespace tarmin::report {

namespace {

constexpr double kKeepTolerance = 0.0001;

} // namespace

TqnvKeptBlock::TqnvKeptBlock(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvPageCursor &Cursor)
    : report_(Report), pages_(Pages), cursor_(Cursor)
{
}

void TqnvKeptBlock::Begin(TqnvBand *Band, int Position)
{
    // A child band may open a block even while the page's first band is still due.
    if (active_ || (firstBand_ && !dynamic_cast<TqnvChild *>(Band)))
        return;
    startY_ = cursor_.Y();
    pageX_ = cursor_.PageX();
    active_ = true;
    band_ = Band;
    mark_.Set(pages_, Position);
    report_.Aggregates()->StartKeep();
}

void TqnvKeptBlock::KeepHeaderWithFirstRow()
{
    // With the title already out this clears firstBand_, on which a later Begin would refuse the
    // header's block.
    if (firstBand_)
        firstBand_ = !titlePrinted_;
    header_ = !firstBand_;
}

void TqnvKeptBlock::End(TqnvBand *Band)
{
    // The null test matters: with no block band_ is null too, and a null Band would match it.
    if (!Band || Band != band_.get())
        return;
    Break();
}

void TqnvKeptBlock::Break()
{
    startY_ = 0;
    active_ = false;
    band_ = nullptr;
    report_.Aggregates()->EndKeep();
    header_ = false;
}

bool TqnvKeptBlock::TallerThan(TqnvBand *Current, double Room) const
{
    TqnvBand *kept = band_.get();
    // A group's block ends with the band being put out, which the group header is not.
    const TqnvBand *measured = dynamic_cast<TqnvGroupHeader *>(kept) && Current ? Current : kept;
    const double height = measured ? measured->Height() : 0;
    // With a start at 100, the cursor at 700 and a band 50 high, the block needs 650: too tall for
    // a room of 600, but not for 650.
    return cursor_.Y() - startY_ + height > Room;
}

void TqnvKeptBlock::Cut(TqnvBand *Current, double Room)
{
    headerOut_ = nullptr;
    if (!active_)
        return;
    // A block that is taller than any page would move forever: it is not kept.
    if (TallerThan(Current, Room) || mark_.Page() != pages_.CurPage()) {
        // With the flag down, the Paste that follows moves nothing and just resets the state.
        active_ = false;
        report_.Aggregates()->EndKeep();
        if (auto *group = dynamic_cast<TqnvGroupHeader *>(band_.get()); group && group->ReprintOnNewPage()) {
            cursor_.Headers().RemoveItem(group);
            cursor_.Headers().AddItem(group, cursor_.PageX(), false);
        }
        return;
    }
    auto *keptData = dynamic_cast<TqnvDataBand *>(band_.get());
    if (keptData && footer_ && !header_)
        report_.Aggregates()->DeleteValue(keptData);
    mark_.Cut(pages_);
    auto *current = dynamic_cast<TqnvDataBand *>(Current);
    if (current && current->KeepHeader() && current->Header() && std::abs(pages_.GetLastY() - cursor_.Y()) >= kKeepTolerance) {
        headerOut_ = current->Header();
        cursor_.Headers().RemoveItem(current->Header());
    }
}

void TqnvKeptBlock::Paste()
{
    if (active_) {
        report_.Aggregates()->EndKeep();
        // Recorded before SetY and the reset below, which overwrite both the landing Y and the old
        // start.
        moved_ = {pages_.CurPage(), cursor_.Y(), startY_};
        mark_.Paste(pages_, pageX_, cursor_.Y());
        cursor_.SetY(pages_.GetLastY());
        auto *keptData = dynamic_cast<TqnvDataBand *>(band_.get());
        if (keptData && footer_ && !header_)
            report_.Aggregates()->AddValue(keptData, 0);
        if (TqnvBand *header = headerOut_.get())
            cursor_.Headers().AddItem(header, cursor_.PageX(), false);
    }
    headerOut_ = nullptr;
    active_ = false;
    header_ = false;
    startY_ = 0;
    band_ = nullptr;
}

bool TqnvKeptBlock::LiftForColumn()
{
    if (!active_)
        return false;
    if (auto *data = dynamic_cast<TqnvDataBand *>(band_.get()); data && footer_)
        report_.Aggregates()->DeleteValue(data);
    // The block stays active until DropInColumn, which needs the mark set here.
    mark_.Cut(pages_);
    cursor_.SetY(pages_.GetLastY(cursor_.X()));
    return true;
}

void TqnvKeptBlock::DropInColumn(bool Lifted)
{
    if (Lifted) {
        report_.Aggregates()->EndKeep();
        mark_.Paste(pages_, cursor_.X(), cursor_.Y());
        cursor_.SetY(pages_.GetLastY(cursor_.X()));
        if (auto *data = dynamic_cast<TqnvDataBand *>(band_.get()); data && footer_)
            report_.Aggregates()->AddValue(data, 0);
    }
    active_ = false;
    header_ = false;
}

} // namespace tarmin::report
