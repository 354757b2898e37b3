/*
 * Edits the list of repeated bands and resets the flow position, in separate steps for a report
 * page, a page and a column.
 */
#include "report/engine/pagecursor.h"

#include "report/model/band.h"

namespace tarmin::report {

void TqnvHeaderList::AddItem(TqnvBand *Band, double Left, bool InKeepList)
{
    Item item;
    item.Band = Band;
    item.Left = Left;
    item.IsInKeepList = InKeepList;
    FItems.push_back(item);
}

void TqnvHeaderList::RemoveItem(TqnvBand *Band)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->Band.get() == Band) {
            FItems.erase(it);
            return;
        }
}

void TqnvPageCursor::StartReportPage()
{
    pos_.X = pos_.Y = pageX_ = 0;
    pos_.Column = 1;
    pos_.FirstPage = true;
    pos_.LastPage = false;
}

// X and Column keep their values here; BackToFirstColumn resets those, with X going to pageX_
// rather than 0.
void TqnvPageCursor::StartPage()
{
    pos_.PrevFooterHeight = 0;
    pos_.Y = 0;
    pos_.FirstColumnY = 0;
}

void TqnvPageCursor::BackToFirstColumn()
{
    pos_.X = pageX_;
    pos_.Column = 1;
}

} // namespace tarmin::report
