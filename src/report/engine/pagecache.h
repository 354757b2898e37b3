#pragma once
// Where the prepared pages live: each page element in memory or in the page file, and the page
// objects rebuilt from the elements, most recently used first. A page element leaves memory
// only once the page file holds it; one read back for a rebuild goes back there when its page
// leaves the cache, unless something changed it since. Page objects are shared, so that
// evicting a page never frees one that a painter, the find panel or an export still holds.
#include "report/base/pagefile.h"
#include "report/base/xml.h"

#include <QString>
#include <list>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tarmin::report {

class TqnvComponent;

class TqnvPageCache {
public:
    // Keeps the page file for Document: the document reads unloaded pages back from it.
    explicit TqnvPageCache(TqnvXMLDocument &Document);
    ~TqnvPageCache();
    TqnvPageCache(const TqnvPageCache &) = delete;
    TqnvPageCache &operator=(const TqnvPageCache &) = delete;

    // Page objects kept alive (at least one).
    int PagesInCache = 50;
    // Page elements move to the page file once this many megabytes of page text were written
    // (with UseFileCache); the last page and the first two always stay.
    bool UseFileCache = false;
    int MaxMemSize = 10;
    // Where the page file is made (the system's temporary folder when empty or missing), and
    // the file once pages went there.
    void SetTempDir(const QString &Dir) { file_.SetFolder(Dir); }
    QString TempFile() const { return file_.FileName(); }
    TqnvPageFile &PageFile() { return file_; }

    // ---- page elements
    // An element was written: its share of the memory estimate.
    void Written(const TqnvXMLItem &Item) { estimate_ += elementMemory(Item); }
    void ResetEstimate() { estimate_ = 0; }
    // Once the estimate passes MaxMemSize (with UseFileCache), moves the elements of Pages
    // before the last, from the last back to the first still in memory, to the page file. A
    // page the file cannot take stays in memory, and the disk's reason is raised.
    void UnloadOldPages(TqnvXMLItem &Pages);
    // The preparation ended. When pages went to the page file during it, the memory they held
    // goes back to the system: what comes next (an output, the preview) reads them a page at a
    // time, and its buffers would otherwise be placed above memory nothing uses any more.
    void PreparationFinished();
    // Brings a page element back from where it lies, to go back there when its page leaves the
    // cache; raises when it cannot be read.
    void Load(TqnvXMLItem *Item);
    // Why a page could not be read back from the page file; empty while none failed. Such a
    // page cannot be built, and printing or writing the pages must not go on without it.
    const QString &ReadFailure() const { return readFailure_; }
    // The elements read back are being changed: they stay in memory from now on.
    void ForgetReloaded();

    // ---- page objects
    // The cached page of a page index, moved to the front (after the pinned page); null when
    // none is cached.
    std::shared_ptr<TqnvComponent> Find(int Index);
    // Caches the page built from Item, evicting the least recently used beyond PagesInCache.
    void Insert(int Index, TqnvXMLItem *Item, std::shared_ptr<TqnvComponent> Page);
    // Frees every cached page but the pinned one.
    void Clear();
    // Page indexes moved: nothing cached stands for its index any longer, the pinned page
    // included.
    void Drop();
    // The store is emptied: no page, no estimate, no page file.
    void Reset();
    // Pins the page built or used last: it stays at the front and survives Clear.
    void Lock();
    void Unlock() { locked_.reset(); }
    bool Holds(const TqnvComponent *Page) const;
    int Count() const { return int(pages_.size()); }
    // Pages read back whose holders let go since they left the cache go back to the page file.
    void ReleaseHeld();

    // An element's share of the memory estimate of page text: the record and its attribute
    // text as they are in memory, so that the estimate meets MaxMemSize near the memory the
    // pages really take. A text holds two bytes a character and its terminator after a block
    // header; the allocator adds its own header to each block, and the parent lists the
    // element in a slot.
    static qint64 elementMemory(const TqnvXMLItem &Item)
    {
        constexpr qint64 kHeapBlockOverhead = 16;
        constexpr qint64 kTextBlockHeader = 16;
        const qint64 text =
            Item.Text().isEmpty() ? 0 : kTextBlockHeader + kHeapBlockOverhead + qint64(sizeof(char16_t)) * (Item.Text().size() + 1);
        return qint64(sizeof(TqnvXMLItem)) + kHeapBlockOverhead + qint64(sizeof(TqnvXMLItem *)) + text;
    }

private:
    struct Entry {
        int index;
        TqnvXMLItem *item;
        std::shared_ptr<TqnvComponent> page;
    };
    void pageLeft(TqnvXMLItem *Item, std::shared_ptr<TqnvComponent> Page);
    bool stillHeld(const TqnvXMLItem *Item) const;
    bool cached(const TqnvXMLItem *Item) const;

    TqnvXMLDocument &document_;
    TqnvPageFile file_;
    qint64 estimate_ = 0;
    bool unloadedSincePreparation_ = false;
    QString readFailure_;
    std::list<Entry> pages_;
    std::shared_ptr<TqnvComponent> locked_;
    // Page elements read back whose objects nothing changed since: they go back when their
    // page leaves the cache, so that reading every page once (a print job, an export) does not
    // end with all of them in memory.
    std::unordered_set<TqnvXMLItem *> reloaded_;
    // Those whose page left the cache while its reader still held it (a print or export job
    // holds the page it is on while it clears the cache): they go back once it let go.
    std::vector<std::pair<TqnvXMLItem *, std::weak_ptr<TqnvComponent>>> held_;
};

} // namespace tarmin::report
