// Find in the preview: the panel's Find button, F3, FindText and the result tree.
#include "common/messages.h"
#include "common/rounding.h"
#include "report/base/resources.h"
#include "report/engine/previewpages.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/searchform.h"
#include "report/ui/preview/workspace.h"

#include <QScrollBar>

namespace tarmin::report {

namespace {
// The found text is scrolled this far above the view's bottom edge.
constexpr int kFoundMargin = 20;

// Hit bounds travel through the result tree as a QRect, which a QVariant holds directly;
// resultSelected turns them back into a Rect.
QRect toVariantRect(const Rect &r) { return r.toQRect(); }
} // namespace

void TqnvPreview::Find() { SetFindFmVisible(!FFindFmVisible); }

// Opening and closing both empty the result tree. The signal goes out even when the visibility
// stays the same, but the pages are laid out again only on a real change.
void TqnvPreview::SetFindFmVisible(bool Value)
{
    TqnvFindState &state = FindState();
    if (Value) {
        // Forgetting the searched text along with the tree keeps findClicked from taking the next
        // non-empty text for a list already shown.
        state.Text.clear();
        FSearchFrm->edtFind->clear();
    }
    FSearchFrm->CleartrvFind();
    FSearchFrm->setVisible(Value);
    if (!Value)
        state.Found = false;
    const bool changed = Value != FFindFmVisible;
    FFindFmVisible = Value;
    emit FindVisibilityChanged(Value);
    if (changed)
        panelsChanged();
    FWorkspace->viewport()->update();
}

// Turns the panel's settings into a starting point for RunSearch: LastFoundPage counts pages from
// 0, and LastFoundRecord is the last hit's record on that page, -1 for none.
void TqnvPreview::findClicked()
{
    if (!FPages || PageCount() == 0)
        return;
    TqnvFindState &state = FindState();
    const QString text = FSearchFrm->edtFind->text();
    const bool cs = FSearchFrm->chkCase->isChecked();
    const bool all = FSearchFrm->chkFindAll->isChecked();
    // The list of every hit is already there.
    if (all && state.FindAll && text == state.Text && cs == state.CaseSensitive)
        return;
    // Read before the page is overwritten below, to tell whether the user has since moved to
    // another page.
    const int previousFoundPage = FWorkspace->LastFoundPage;
    state.Text = text;
    state.CaseSensitive = cs;
    state.FindAll = all;
    state.FromBeginning = FSearchFrm->chkBeg->isChecked();
    if (FSearchFrm->trvFind->topLevelItemCount() > 0)
        FSearchFrm->CleartrvFind();
    if (!all) {
        if (state.FromBeginning || !FAllowF3) {
            FWorkspace->LastFoundPage = 0;
            state.LastFoundRecord = -1;
        } else {
            // FPageNo counts from 1. With the last hit on index 2 and page 3 still current, the
            // record is kept and the search goes on behind that hit; on page 5 it starts afresh at
            // index 4.
            FWorkspace->LastFoundPage = FPageNo - 1;
            // The record index counts on the page of the last hit only.
            if (FWorkspace->LastFoundPage != previousFoundPage)
                state.LastFoundRecord = -1;
        }
        FWorkspace->setFocus();
    } else {
        state.LastFoundRecord = -1;
        FAllowF3 = false;
    }
    RunSearch();
    if (all)
        FSearchFrm->trvFind->expandAll();
    else if (state.Found)
        SetPageNoKeepingView(FWorkspace->LastFoundPage + 1);
}

// Searches from LastFoundPage to the last page. A single search stops at the first hit and leaves
// its page, record and bounds in the state; a full listing fills the tree and leaves Found false.
void TqnvPreview::RunSearch()
{
    TqnvFindState &state = FindState();
    state.Found = false;
    if (!FPages)
        return;
    if (state.FindAll) {
        FSearchFrm->CleartrvFind();
        FWorkspace->LastFoundPage = 0;
    }
    for (int page = std::max(0, FWorkspace->LastFoundPage); page < PageCount(); ++page) {
        FWorkspace->LastFoundPage = page;
        const std::vector<TqnvTextRecord> &records = FTextCache.Records(*FPages, page);
        const std::vector<TqnvFindHit> hits = SearchRecords(records, state.Text, state.CaseSensitive, state.FindAll, state.LastFoundRecord);
        if (state.FindAll) {
            for (const TqnvFindHit &hit : hits) {
                // The page's node is the parent and so owns the hit's node. PageNode takes the
                // number from 1, while the stored role counts from 0.
                auto *node = new QTreeWidgetItem(FSearchFrm->PageNode(page + 1), QStringList(hit.Snippet));
                node->setData(0, kFindPageRole, page);
                node->setData(0, kFindRectRole, toVariantRect(hit.Bounds));
            }
        } else if (!hits.empty()) {
            state.FoundRect = hits.front().Bounds;
            state.Found = true;
            state.LastFoundRecord = hits.front().Record;
            showFound(false);
            FAllowF3 = true;
            return;
        }
        // Record indexes belong to one page, so the next page is searched from its first record.
        state.LastFoundRecord = -1;
    }
    // One past the last page: showFound rejects this index, and another run from here would visit
    // no page.
    FWorkspace->LastFoundPage = PageCount();
    if (!state.FindAll) {
        // The previous hit is forgotten: its mark leaves the page before the message shows.
        FWorkspace->viewport()->update();
        showPlainMessage(GlobalResources().Get(QStringLiteral("clStrNotFound")));
        FAllowF3 = false;
    }
}

// Scrolls the page view to the hit at LastFoundPage, and only in a direction where part of it lies
// outside.
void TqnvPreview::showFound(bool MakeCurrent)
{
    const TqnvFindState &state = FindState();
    const int page = FWorkspace->LastFoundPage;
    if (page < 0 || page >= FWorkspace->PageList().Count())
        return;
    const TqnvPageItem &item = FWorkspace->PageList().Items(page);
    const double z = FWorkspace->Zoom();
    // Bounds are in unzoomed page units: with a page offset of 1000, a top of 200 at zoom 1.5
    // lands at 1300.
    const int top = item.OffsetY + roundToInt(state.FoundRect.top * z);
    const int bottom = item.OffsetY + roundToInt(state.FoundRect.bottom * z);
    const int left = item.OffsetX + roundToInt(state.FoundRect.left * z);
    const int right = item.OffsetX + roundToInt(state.FoundRect.right * z);
    const int viewH = FWorkspace->viewport()->height();
    const int viewW = FWorkspace->viewport()->width();
    const int v = FWorkspace->VertPosition();
    const int h = FWorkspace->HorzPosition();
    // Must be cleared again below, so no return may come between the two assignments.
    FWorkspace->LockVScroll = true;
    // With a view 600 high and a hit ending at 900, the position becomes 320 and the hit ends 20
    // above the lower edge. A hit above the view is placed by the same formula.
    if (top < v || bottom > v + viewH)
        FWorkspace->SetVertPosition(bottom - viewH + kFoundMargin);
    if (left < h || right > h + viewW)
        FWorkspace->SetHorzPosition(right - viewW + kFoundMargin);
    FWorkspace->LockVScroll = false;
    FWorkspace->viewport()->update();
    if (MakeCurrent)
        SetPageNoKeepingView(page + 1);
}

void TqnvPreview::FindNext()
{
    TqnvFindState &state = FindState();
    if ((state.Found && !FAllowF3) || state.Text.isEmpty() || !FPages)
        return;
    // After a hit the search goes on from it, or from the top of the current page if the user has
    // moved. After a failed search Found is false, so the next call starts over at the first page.
    if (state.Found) {
        if (FWorkspace->LastFoundPage != FPageNo - 1) {
            FWorkspace->LastFoundPage = FPageNo - 1;
            state.LastFoundRecord = -1;
        }
    } else {
        FWorkspace->LastFoundPage = 0;
        state.LastFoundRecord = -1;
    }
    // F3 goes to the next hit even when the panel lists them all.
    const bool all = state.FindAll;
    // With FindAll off, RunSearch also leaves the listed results in the tree.
    state.FindAll = false;
    RunSearch();
    state.FindAll = all;
    if (state.Found)
        SetPageNoKeepingView(FWorkspace->LastFoundPage + 1);
}

bool TqnvPreview::FindText(const QString &SearchString, bool FromTop, bool IsCaseSensitive)
{
    TqnvFindState &state = FindState();
    state.Text = SearchString;
    state.CaseSensitive = IsCaseSensitive;
    // Without FromTop the search starts at the current page's first record, so it can return the
    // same hit again.
    FWorkspace->LastFoundPage = FromTop || !FAllowF3 ? 0 : FPageNo - 1;
    state.LastFoundRecord = -1;
    RunSearch();
    if (state.Found)
        SetPageNoKeepingView(FWorkspace->LastFoundPage + 1);
    return state.Found;
}

// The searched text stays, so FindNext can still run and then begins at the first page.
void TqnvPreview::FindTextClear()
{
    TqnvFindState &state = FindState();
    state.LastFoundRecord = -1;
    FWorkspace->LastFoundPage = 0;
    state.Found = false;
    FWorkspace->viewport()->update();
}

void TqnvPreview::resultSelected(QTreeWidgetItem *Item)
{
    if (!Item)
        return;
    // A hit's node carries both bounds and page; a node with the page alone just leads to that
    // page.
    if (Item->data(0, kFindRectRole).isValid()) {
        TqnvFindState &state = FindState();
        state.Found = true;
        state.FoundRect = Rect::fromQRect(Item->data(0, kFindRectRole).toRect());
        // Must be set before showFound, which reads the page from here and the bounds from the
        // find state.
        FWorkspace->LastFoundPage = Item->data(0, kFindPageRole).toInt();
        showFound(true);
    } else if (Item->data(0, kFindPageRole).isValid()) {
        SetPageNo(Item->data(0, kFindPageRole).toInt() + 1);
    }
}

} // namespace tarmin::report
