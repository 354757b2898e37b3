#include "report/engine/pagecache.h"

#include "common/exception.h"
#include "common/heapreserve.h"

#include <algorithm>

namespace tarmin::report {

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

} // namespace

TqnvPageCache::TqnvPageCache(TqnvXMLDocument &Document) : document_(Document) { document_.SetPageFile(&file_); }

TqnvPageCache::~TqnvPageCache()
{
    // The pages go before the document they were read from.
    pages_.clear();
    locked_.reset();
    document_.SetPageFile(nullptr);
}

void TqnvPageCache::UnloadOldPages(TqnvXMLItem &Pages)
{
    if (!UseFileCache || estimate_ <= qint64(MaxMemSize) * kMegabyte)
        return;
    for (int i = Pages.Count() - 2; i >= 0; --i) {
        TqnvXMLItem *item = Pages.Items(i);
        if (!item->Loaded())
            break;
        if (item->Unloadable()) {
            document_.UnloadItem(item);
            unloadedSincePreparation_ = true;
        }
    }
    estimate_ = 0;
}

void TqnvPageCache::PreparationFinished()
{
    if (!unloadedSincePreparation_)
        return;
    unloadedSincePreparation_ = false;
    releaseFreeHeap();
}

void TqnvPageCache::Load(TqnvXMLItem *Item)
{
    if (Item->Loaded())
        return;
    try {
        document_.LoadItem(Item);
    } catch (const Exception &e) {
        if (TqnvPageFile::Holds(Item) && readFailure_.isEmpty())
            readFailure_ = e.message();
        throw;
    }
    if (Item->Loaded())
        reloaded_.insert(Item);
}

void TqnvPageCache::ForgetReloaded()
{
    if (!reloaded_.empty())
        reloaded_.clear();
    held_.clear();
}

std::shared_ptr<TqnvComponent> TqnvPageCache::Find(int Index)
{
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        if (it->index == Index) {
            // A pinned page keeps the front; the page asked for comes right after it.
            auto at = pages_.begin();
            if (locked_ && at->page == locked_ && it != at)
                ++at;
            pages_.splice(at, pages_, it);
            return it->page;
        }
    return nullptr;
}

void TqnvPageCache::Insert(int Index, TqnvXMLItem *Item, std::shared_ptr<TqnvComponent> Page)
{
    auto at = pages_.begin();
    if (locked_ && at != pages_.end() && at->page == locked_)
        ++at;
    pages_.insert(at, Entry{Index, Item, std::move(Page)});
    // Holders of an evicted page keep it alive through their own share. The pinned page does
    // not count, so that the page just built is never the one evicted.
    const size_t limit = size_t(std::max(1, PagesInCache)) + (locked_ ? 1 : 0);
    while (pages_.size() > limit && pages_.back().page != locked_) {
        Entry old = std::move(pages_.back());
        pages_.pop_back();
        pageLeft(old.item, std::move(old.page));
    }
}

void TqnvPageCache::Clear()
{
    std::list<Entry> gone;
    for (auto it = pages_.begin(); it != pages_.end();) {
        const auto next = std::next(it);
        if (it->page != locked_)
            gone.splice(gone.end(), pages_, it);
        it = next;
    }
    for (Entry &entry : gone)
        pageLeft(entry.item, std::move(entry.page));
    ReleaseHeld();
}

void TqnvPageCache::Drop()
{
    // A pinned page would stand for another page now.
    locked_.reset();
    pages_.clear();
    ForgetReloaded();
}

void TqnvPageCache::Reset()
{
    Drop();
    estimate_ = 0;
    readFailure_.clear();
    file_.Drop();
}

void TqnvPageCache::Lock()
{
    if (!pages_.empty())
        locked_ = pages_.front().page;
}

bool TqnvPageCache::Holds(const TqnvComponent *Page) const
{
    return std::any_of(pages_.begin(), pages_.end(), [Page](const Entry &entry) { return entry.page.get() == Page; });
}

bool TqnvPageCache::cached(const TqnvXMLItem *Item) const
{
    return std::any_of(pages_.begin(), pages_.end(), [Item](const Entry &entry) { return entry.item == Item; });
}

bool TqnvPageCache::stillHeld(const TqnvXMLItem *Item) const
{
    return std::any_of(held_.begin(), held_.end(), [Item](const auto &entry) { return entry.first == Item && !entry.second.expired(); });
}

void TqnvPageCache::pageLeft(TqnvXMLItem *Item, std::shared_ptr<TqnvComponent> Page)
{
    // Only a page nobody else holds and no other cache entry rebuilt from the same element
    // lets its objects' links into the element go.
    const bool alone = Page.use_count() == 1;
    const std::weak_ptr<TqnvComponent> held = Page;
    Page.reset();
    if (!Item || !Item->Unloadable() || !reloaded_.count(Item) || cached(Item))
        return;
    if (!alone) {
        held_.emplace_back(Item, held);
        return;
    }
    // Another page built from the element before may still be read.
    if (stillHeld(Item))
        return;
    reloaded_.erase(Item);
    // The element's attributes stay; its objects are read back from where they still lie.
    Item->Clear();
}

void TqnvPageCache::ReleaseHeld()
{
    for (auto it = held_.begin(); it != held_.end();) {
        if (!it->second.expired()) {
            ++it;
            continue;
        }
        TqnvXMLItem *item = it->first;
        it = held_.erase(it);
        if (!stillHeld(item) && !cached(item) && reloaded_.erase(item) > 0)
            item->Clear();
    }
}

} // namespace tarmin::report
