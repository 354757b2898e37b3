#include "script/vp_xml.h"

#include "common/boundedread.h"
#include "common/exception.h"
#include "common/heldmemory.h"
#include "common/savefile.h"
#include "script/vp_limits.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARMIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARMIN_ASAN 1
#endif
#endif
#ifdef TARMIN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace tarmin::script {

namespace {

constexpr qsizetype kNotAscii = -2;
// Longer names (none that the interpreter asks for) go to the general search.
constexpr qsizetype kShortName = 32;

inline char16_t asciiFolded(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

// Where Name begins as an attribute of text (at the start or after a blank, `="` right after
// it, compared ignoring case), -1 when it is not there, or kNotAscii when a character outside
// ASCII takes part in a comparison: case folding may match such a character with an ASCII
// letter, so the general search decides then.
qsizetype findAsciiProp(QStringView text, QStringView name)
{
    const qsizetype len = name.size(), n = text.size();
    if (len > kShortName)
        return kNotAscii;
    // The name folded once; each place is then compared without folding the name again.
    char16_t folded[kShortName];
    for (qsizetype k = 0; k < len; ++k) {
        const char16_t c = name[k].unicode();
        if (c >= 0x80)
            return kNotAscii;
        folded[k] = asciiFolded(c);
    }
    if (len == 0)
        return -1;
    const char16_t *const t = text.utf16(), *const end = t + n;
    // Places to try: the start and every place right after a blank. Most fail on their first
    // character, which is looked at before the rest.
    for (const char16_t *at = t; end - at > len + 1;) {
        const char16_t c = *at;
        if (c >= 0x80)
            return kNotAscii;
        if (asciiFolded(c) == folded[0]) {
            qsizetype k = 1;
            for (; k < len; ++k) {
                const char16_t d = at[k];
                if (d >= 0x80)
                    return kNotAscii;
                if (asciiFolded(d) != folded[k])
                    break;
            }
            if (k == len && at[len] == u'=' && at[len + 1] == u'"')
                return at - t;
        }
        while (at < end && *at != u' ')
            ++at;
        if (at == end)
            break;
        ++at;
    }
    return -1;
}

// A compile makes the elements of its intermediate form by the ten thousand and frees them
// together, and the general heap spent more on them than the rest of building the tree. They
// come from blocks of elements instead; a freed element goes back to a list that the next one
// is taken from. The blocks are kept for the next compile: the pool holds as many elements as
// were ever alive at once. The elements alive count in what scripts hold (a script may add
// elements without end).
class ElementPool {
public:
    void *take()
    {
        checkHeldRoom(kHeldElementBytes);
        holdUnchecked(kHeldElementBytes);
        const Lock lock(FBusy);
        if (FreeItem *item = FFree) {
            FFree = item->next;
            unpoison(item);
            return item;
        }
        if (FFresh == FFreshEnd)
            grow();
        Slot *slot = FFresh++;
        unpoison(reinterpret_cast<FreeItem *>(slot->bytes));
        return slot->bytes;
    }
    void give(void *block)
    {
        holdUnchecked(-kHeldElementBytes);
        const Lock lock(FBusy);
        auto *item = static_cast<FreeItem *>(block);
        item->next = FFree;
        FFree = item;
        poison(item);
    }

private:
    struct FreeItem {
        FreeItem *next;
    };
    static constexpr std::size_t kItemSize = sizeof(TvpXMLItem);
    // What an element counts: itself, its place in its parent's list and the heap's share.
    static constexpr qint64 kHeldElementBytes = qint64(kItemSize) + 64;
    // A grammar or a one-line expression needs a few hundred elements, a large compile tens of
    // thousands: blocks start small and double up to the largest.
    static constexpr std::size_t kFirstBlockItems = 32;
    static constexpr std::size_t kMostItemsPerBlock = 256;
    static_assert(kItemSize >= sizeof(FreeItem) && kItemSize % alignof(TvpXMLItem) == 0);
    struct Slot {
        alignas(TvpXMLItem) unsigned char bytes[kItemSize];
    };

    // Slots of the newest block are handed out in order, never threaded onto the free list
    // ahead: a slot's memory is first touched when an element is made in it.
    void grow()
    {
        const std::size_t items = FBlocks.empty() ? kFirstBlockItems : std::min(2 * FLastBlockItems, kMostItemsPerBlock);
        FBlocks.push_back(std::make_unique_for_overwrite<Slot[]>(items));
        FLastBlockItems = items;
        FFresh = FBlocks.back().get();
        FFreshEnd = FFresh + items;
#ifdef TARMIN_ASAN
        ASAN_POISON_MEMORY_REGION(FFresh, items * kItemSize);
#endif
    }
    // A free element's memory is out of bounds to the address checker, as freed heap memory is;
    // only its link to the next free one is read, with the checker's leave.
    static void poison([[maybe_unused]] FreeItem *item)
    {
#ifdef TARMIN_ASAN
        ASAN_POISON_MEMORY_REGION(reinterpret_cast<char *>(item) + sizeof(FreeItem), kItemSize - sizeof(FreeItem));
#endif
    }
    static void unpoison([[maybe_unused]] FreeItem *item)
    {
#ifdef TARMIN_ASAN
        ASAN_UNPOISON_MEMORY_REGION(item, kItemSize);
#endif
    }

    // Held for a few instructions: a waiter spins rather than sleeps (a mutex cost as much as
    // the heap did).
    class Lock {
    public:
        explicit Lock(std::atomic_flag &busy) : FFlag(busy)
        {
            while (FFlag.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Lock() { FFlag.clear(std::memory_order_release); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        std::atomic_flag &FFlag;
    };
    std::atomic_flag FBusy;
    FreeItem *FFree = nullptr;
    Slot *FFresh = nullptr;
    Slot *FFreshEnd = nullptr;
    std::size_t FLastBlockItems = 0;
    std::vector<std::unique_ptr<Slot[]>> FBlocks;
};

ElementPool &elementPool()
{
    // Never freed: elements may outlive every static object of the program.
    static ElementPool *const pool = new ElementPool;
    return *pool;
}

} // namespace

void *TvpXMLItem::operator new(std::size_t Size)
{
    return Size == sizeof(TvpXMLItem) ? elementPool().take() : ::operator new(Size);
}

void TvpXMLItem::operator delete(void *Item, std::size_t Size)
{
    if (Size == sizeof(TvpXMLItem))
        elementPool().give(Item);
    else
        ::operator delete(Item);
}

TvpXMLItem::~TvpXMLItem() { holdUnchecked(-2 * int64_t(FHeldChars)); }

void TvpXMLItem::HoldTexts()
{
    const auto chars = uint32_t(Name().size() + Text().size() + Value().size());
    holdUnchecked(2 * (int64_t(chars) - int64_t(FHeldChars)));
    FHeldChars = chars;
}

bool TvpXMLItem::PropExists(const QString &Name) const
{
    const qsizetype at = findAsciiProp(Text(), Name);
    return at == kNotAscii ? XmlItem::PropExists(Name) : at >= 0;
}

std::optional<QStringView> TvpXMLItem::PropView(QStringView Name) const
{
    const qsizetype at = findAsciiProp(Text(), Name);
    if (at == kNotAscii)
        return std::nullopt;
    if (at < 0)
        return QStringView();
    const QString &text = Text();
    const qsizetype from = at + Name.size() + 2;
    // The value runs to the closing quote; only a reference in it changes when unescaped.
    qsizetype to = from;
    for (const qsizetype n = text.size(); to < n; ++to) {
        const char16_t c = text[to].unicode();
        if (c == u'"')
            break;
        if (c == u'&')
            return std::nullopt;
    }
    return QStringView(text).sliced(from, to - from);
}

QString TvpXMLItem::GetProp(const QString &Name) const
{
    if (const std::optional<QStringView> value = PropView(Name))
        return value->toString();
    const qsizetype at = findAsciiProp(Text(), Name);
    if (at == kNotAscii)
        return XmlItem::GetProp(Name);
    // The value holds a reference: it runs to the closing quote and is unescaped.
    const QString &text = Text();
    const qsizetype from = at + Name.size() + 2;
    const qsizetype quote = text.indexOf(QLatin1Char('"'), from);
    return xmlUnescape(text.mid(from, quote < 0 ? -1 : quote - from), Rules());
}

void TvpXMLItem::Assign(const TvpXMLItem *Item)
{
    Clear();
    if (!Item || Item == this)
        return;
    SetName(Item->Name());
    SetText(Item->Text());
    SetDataPointer(Item->Data());
    // Iterative copy: trees read from outside may be deep.
    std::vector<std::pair<const TvpXMLItem *, TvpXMLItem *>> work{{Item, this}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        for (int i = 0; i < from->Count(); ++i) {
            const TvpXMLItem *src = from->GetItems(i);
            TvpXMLItem *dst = to->Add();
            dst->SetName(src->Name());
            dst->SetText(src->Text());
            dst->SetDataPointer(src->Data());
            work.emplace_back(src, dst);
        }
    }
}

TvpXMLDocument::TvpXMLDocument() : FRoot(std::make_unique<TvpXMLItem>()) {}

TvpXMLDocument::~TvpXMLDocument() = default;

void TvpXMLDocument::Clear() { FRoot->Clear(); }

namespace {

// Counts the texts of every element of a tree read for a script.
void holdTexts(TvpXMLItem *root)
{
    std::vector<TvpXMLItem *> pending{root};
    while (!pending.empty()) {
        TvpXMLItem *item = pending.back();
        pending.pop_back();
        item->HoldTexts();
        for (int i = 0; i < item->Count(); ++i)
            pending.push_back(item->GetItems(i));
    }
}

} // namespace

void TvpXMLDocument::LoadFromStream(QIODevice &Stream)
{
    TvpXMLReader reader(Stream);
    FRoot->Clear();
    // The texts read take at most two bytes for each byte of the stream. What was read counts
    // once the reading ends, the part before an error as well.
    checkHeldRoom(2 * std::max<qint64>(0, Stream.size() - Stream.pos()));
    try {
        reader.ReadHeader();
        reader.ReadRootItem(FRoot.get());
    } catch (...) {
        holdTexts(FRoot.get());
        throw;
    }
    holdTexts(FRoot.get());
}

void TvpXMLDocument::SaveToStream(QIODevice &Stream) const
{
    TvpXMLWriter writer(Stream);
    writer.SetAutoIndent(FAutoIndent);
    writer.WriteHeader();
    writer.WriteRootItem(FRoot.get());
}

void TvpXMLDocument::LoadFromFile(const QString &FileName)
{
    // Scripts name the file: only a regular one is read, and nothing waits.
    QFile file;
    if (const BoundedRead opened = openRegularFile(FileName, file); opened != BoundedRead::Ok)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, boundedReadProblem(opened, 0)),
                        QStringLiteral("EFOpenError"));
    LoadFromStream(file);
}

void TvpXMLDocument::SaveToFile(const QString &FileName) const
{
    tarmin::SaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(file.failureMessage(), QStringLiteral("EFCreateError"));
    SaveToStream(file);
    if (!file.commit())
        throw Exception(file.failureMessage(), QStringLiteral("EFCreateError"));
}

} // namespace tarmin::script
