/*
 * Holds an ordered list of shared page sets in which place 0 is the main set and an index marks
 * the current one. Most access goes through ensureMain, which makes the main set on demand. A
 * switch to another set goes through makeCurrent, which tells the report; where only positions
 * shift, the index is corrected without telling it.
 */
#include "report/model/previewpageslist.h"

#include "report/model/report.h"

namespace tarmin::report {

bool TqnvPreviewPagesList::ensureMain()
{
    if (!FList.empty())
        return true;
    const auto &make = CurrentReportRunner().NewPages;
    if (!make)
        return false;
    std::shared_ptr<TqnvPreviewPages> main = make(*FReport);
    if (!main)
        return false;
    FList.push_back(std::move(main));
    FCurrentIndex = 0;
    return true;
}

std::shared_ptr<TqnvPreviewPages> TqnvPreviewPagesList::Add()
{
    // The main set comes first, so Add on an empty list leaves two sets: the main one at 0 and the
    // new one at 1.
    if (!ensureMain())
        return nullptr;
    std::shared_ptr<TqnvPreviewPages> pages = CurrentReportRunner().NewPages(*FReport);
    if (pages)
        FList.push_back(pages);
    return pages;
}

std::shared_ptr<TqnvPreviewPages> TqnvPreviewPagesList::AddAsCurrent()
{
    std::shared_ptr<TqnvPreviewPages> pages = Add();
    if (pages)
        makeCurrent(Count() - 1);
    return pages;
}

int TqnvPreviewPagesList::Count()
{
    ensureMain();
    return int(FList.size());
}

std::shared_ptr<TqnvPreviewPages> TqnvPreviewPagesList::Items(int Index)
{
    ensureMain();
    // An empty list gives null for index 0 too, which Current and Main rely on.
    return Index >= 0 && Index < int(FList.size()) ? FList[size_t(Index)] : nullptr;
}

int TqnvPreviewPagesList::IndexOf(const TqnvPreviewPages *Pages) const
{
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == Pages)
            return int(i);
    return -1;
}

std::shared_ptr<TqnvPreviewPages> TqnvPreviewPagesList::Current() { return Items(FCurrentIndex); }

std::shared_ptr<TqnvPreviewPages> TqnvPreviewPagesList::Main() { return Items(0); }

void TqnvPreviewPagesList::SetCurrent(const std::shared_ptr<TqnvPreviewPages> &Pages)
{
    if (!Pages)
        return;
    ensureMain();
    int index = IndexOf(Pages.get());
    // Choosing the set that is already current does not notify the report.
    if (index == FCurrentIndex && index >= 0)
        return;
    if (index < 0) {
        FList.push_back(Pages);
        index = int(FList.size()) - 1;
    }
    makeCurrent(index);
}

void TqnvPreviewPagesList::SetMain(const std::shared_ptr<TqnvPreviewPages> &Pages)
{
    if (!Pages)
        return;
    ensureMain();
    // The current set is remembered by address, since its index may shift. With A, B, C and B
    // current, SetMain(C) gives C, A, B and the index goes from 1 to 2.
    const TqnvPreviewPages *current = FList.empty() ? nullptr : FList[size_t(FCurrentIndex)].get();
    const int index = IndexOf(Pages.get());
    if (index >= 0)
        FList.erase(FList.begin() + index);
    FList.insert(FList.begin(), Pages);
    FCurrentIndex = current ? IndexOf(current) : 0;
}

void TqnvPreviewPagesList::Delete(const TqnvPreviewPages *Pages)
{
    const int index = IndexOf(Pages);
    if (index >= 0)
        Delete(index);
}

void TqnvPreviewPagesList::Delete(int Index)
{
    if (FList.size() <= 1 || Index < 0 || Index >= int(FList.size()))
        return;
    // Both are noted before the erase, after which the old index may name another set. With A, B,
    // C and C current, deleting A moves the index from 2 to 1.
    const bool wasCurrent = Index == FCurrentIndex;
    const TqnvPreviewPages *current = FList[size_t(FCurrentIndex)].get();
    FList.erase(FList.begin() + Index);
    if (wasCurrent)
        makeCurrent(int(FList.size()) - 1);
    else
        // The current set stays current: only its place in the list moved.
        FCurrentIndex = IndexOf(current);
}

void TqnvPreviewPagesList::Clear()
{
    if (FList.empty())
        return;
    // Shrinking drops sets from the end, so the main set at place 0 is the one kept. The report is
    // notified even if it was already current.
    FList.resize(1);
    makeCurrent(0);
}

void TqnvPreviewPagesList::makeCurrent(int Index)
{
    // The index is set first, so the report finds the new set when it asks for the current one.
    FCurrentIndex = Index;
    FReport->CurrentPreviewPagesChanged();
}

} // namespace tarmin::report
