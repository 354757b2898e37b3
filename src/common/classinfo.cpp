/*
 * Implements run-time class descriptions, 32-bit object handles, and the ownership of components
 * and collection items. Descriptions are function statics linked by ancestor pointers, and a
 * property list may be left to a maker that fills it at first use under one shared lock. A
 * component joins its owner's slot list through setOwner and leaves it when it is freed or changes
 * owner. Names are looked up in a probed hash table that an owner builds at the first
 * findComponent, so a rename takes the component out under its old hash before entering it under
 * the new one.
 */
#include "common/classinfo.h"

#include "common/exception.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tarmin {

namespace {

// One lock for every list: lists are made once each, and a maker may read another class's list
// (an owned part's description) while its own is being made.
std::recursive_mutex &propertyListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

// The copy is taken before this list is touched, so a failure while copying leaves it as it was.
// Reading other through made() runs its maker if that is pending, so what arrives is finished
// properties.
PropertyList &PropertyList::operator=(const PropertyList &other)
{
    if (this != &other) {
        std::vector<PropInfo> copy = other.made();
        assignMade();
        list_ = std::move(copy);
    }
    return *this;
}

// Unlike a copy, a move runs no maker: a pending one comes over with its context and runs when
// this list is first used.
PropertyList &PropertyList::operator=(PropertyList &&other) noexcept
{
    if (this != &other) {
        list_ = std::move(other.list_);
        maker_ = other.maker_;
        context_ = other.context_;
        made_.store(other.made_.load(std::memory_order_relaxed), std::memory_order_release);
    }
    return *this;
}

// made_ goes false last and with release order, so a thread that sees the list as unmade also sees
// the maker and context it needs.
void PropertyList::makeLater(Maker maker, const void *context)
{
    assignMade();
    maker_ = maker;
    context_ = context;
    made_.store(false, std::memory_order_release);
}

// Reached when made_ was read as false without the lock, so it is tested again once the lock is
// held: another thread may have finished meanwhile. A maker that reads its own list comes back
// here on the recursive lock, finds maker_ already null and returns. made_ turns true only after
// the maker is done, which keeps other threads waiting at the lock instead of reading a
// half-filled list.
void PropertyList::make() const
{
    const std::lock_guard guard(propertyListLock());
    if (made_.load(std::memory_order_relaxed) || !maker_)
        return;
    // A maker that reads the list it is making sees what it has appended so far.
    const Maker maker = std::exchange(maker_, nullptr);
    maker(list_, context_);
    made_.store(true, std::memory_order_release);
}

// On return no maker is left, so nothing is appended later behind what the caller puts into list_.
void PropertyList::assignMade()
{
    made();
    maker_ = nullptr;
}

// A class inherits from itself, and a null other gives false. Descriptions are compared by
// address, which relies on one ClassInfo object per class.
bool ClassInfo::inheritsFrom(const ClassInfo *other) const
{
    for (const ClassInfo *c = this; c; c = c->ancestor)
        if (c == other)
            return true;
    return false;
}

// The chain is gathered from this class up to the root and then walked backwards. The pointers
// lead into the classes' own lists, so they hold only while those lists are not changed. A
// property declared again in a descendant appears once for each declaration.
std::vector<const PropInfo *> ClassInfo::allProperties() const
{
    std::vector<const ClassInfo *> chain;
    for (const ClassInfo *c = this; c; c = c->ancestor)
        chain.push_back(c);
    std::vector<const PropInfo *> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const PropInfo &p : (*it)->properties)
            out.push_back(&p);
    return out;
}

// The walk goes from this class towards the root, so a property declared again in a descendant
// hides the ancestor's.
const PropInfo *ClassInfo::findProperty(const QString &name) const
{
    for (const ClassInfo *c = this; c; c = c->ancestor)
        for (const PropInfo &p : c->properties)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}

// With three names, ordinal 1 gives the second name and ordinal 7 gives "7". enumOrdinal compares
// names only, so it does not turn such a number back into its ordinal.
QString ClassInfo::enumName(const PropInfo &prop, int ordinal)
{
    if (ordinal >= 0 && ordinal < prop.enumNames.size())
        return prop.enumNames[ordinal];
    return QString::number(ordinal);
}

int ClassInfo::enumOrdinal(const PropInfo &prop, const QString &name)
{
    for (qsizetype i = 0; i < prop.enumNames.size(); ++i)
        if (prop.enumNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// ---- handles ----

namespace {

struct HandleTable {
    std::unordered_map<int32_t, Object *> objects;
    // Handles start far from small numbers, so that a counter or an index a script passes by
    // mistake is refused; they are not reused while the process runs.
    int32_t next = 0x00100000;
};

HandleTable &handles()
{
    static HandleTable table;
    return table;
}

} // namespace

Object::~Object()
{
    if (handle_)
        handles().objects.erase(handle_);
}

namespace {

// Numbers in the table are passed over, including reserved ones whose object is still null. At the
// top of the range counting starts again at 0x00100000, so the result is positive and 0 stays free
// to mean no handle.
int32_t nextFreeHandle(HandleTable &t)
{
    int32_t h = 0;
    do {
        if (t.next <= 0 || t.next == INT32_MAX)
            t.next = 0x00100000;
        h = t.next++;
    } while (t.objects.count(h));
    return h;
}

} // namespace

// Handing out a number does not count as changing the object, hence const and the mutable field.
// The cast is needed because the table gives out pointers that can be written through.
int32_t Object::handle() const
{
    if (!handle_) {
        HandleTable &t = handles();
        handle_ = nextFreeHandle(t);
        t.objects.emplace(handle_, const_cast<Object *>(this));
    }
    return handle_;
}

// Replaces the null entry that reserveHandle left under this number. An object that already has a
// handle keeps it.
void Object::takeHandle(int32_t reserved) const
{
    if (handle_ || !reserved)
        return;
    handle_ = reserved;
    handles().objects[reserved] = const_cast<Object *>(this);
}

// The null entry is what holds the number: nextFreeHandle skips it, and objectOfHandle answers
// null for it until takeHandle fills it in.
int32_t reserveHandle()
{
    HandleTable &t = handles();
    const int32_t h = nextFreeHandle(t);
    t.objects.emplace(h, nullptr);
    return h;
}

Object *objectOfHandle(int32_t handle)
{
    if (!handle)
        return nullptr;
    const auto &objects = handles().objects;
    const auto it = objects.find(handle);
    return it == objects.end() ? nullptr : it->second;
}

const ClassInfo &Object::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TObject"), nullptr, [] { return new Object; }, {}};
    return info;
}

const ClassInfo &Object::classInfo() const { return staticClassInfo(); }

const ClassInfo &Persistent::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TPersistent"), &Object::staticClassInfo(), [] { return new Persistent; }, {}};
    return info;
}

const ClassInfo &Persistent::classInfo() const { return staticClassInfo(); }

// className() goes through the virtual classInfo(), so the message names the actual classes of
// both objects; a null source is called nil.
void Persistent::assign(const Persistent *source)
{
    const QString from = source ? source->className() : QStringLiteral("nil");
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2").arg(from, className()), QStringLiteral("EConvertError"));
}

Component::Component(Component *owner) { setOwner(owner); }

// Each owned component's destructor calls setOwner(nullptr), which comes back to leave() here and
// shortens the list. That is why the loop reads back() afresh each round and holds no iterator.
// The name table is dropped first so that leave() has no names to take out, and this component
// leaves its own owner last.
Component::~Component()
{
    releaseOwnedNames();
    // Each one leaves its slot as it goes; a freed component may take others with it.
    while (owned_ && !owned_->components.empty()) {
        if (Component *last = owned_->components.back())
            delete last;
        else
            owned_->components.pop_back();
    }
    setOwner(nullptr);
}

const ClassInfo &Component::staticClassInfo()
{
    static const ClassInfo info = [] {
        ClassInfo c{QStringLiteral("TComponent"), &Persistent::staticClassInfo(), [] { return new Component; }, {}};
        PropInfo name;
        name.name = QStringLiteral("Name");
        name.kind = PropKind::String;
        name.typeName = QStringLiteral("TComponentName");
        // These accessors cast without a check, so the object handed to them must be a Component
        // or derived from it.
        name.get = [](const Object *o) { return QVariant(static_cast<const Component *>(o)->name()); };
        name.set = [](Object *o, const QVariant &v) { static_cast<Component *>(o)->setName(v.toString()); };
        name.getText = [](const Object *o) { return static_cast<const Component *>(o)->name(); };
        name.setText = [](Object *o, const QString &v) { static_cast<Component *>(o)->setName(v); };
        c.properties.push_back(name);
        PropInfo tag;
        tag.name = QStringLiteral("Tag");
        tag.kind = PropKind::Integer;
        tag.typeName = QStringLiteral("Integer");
        tag.get = [](const Object *o) { return QVariant(static_cast<const Component *>(o)->tag()); };
        tag.set = [](Object *o, const QVariant &v) { static_cast<Component *>(o)->setTag(v.toInt()); };
        tag.getOrdinal = [](const Object *o) { return qint64(static_cast<const Component *>(o)->tag()); };
        tag.setOrdinal = [](Object *o, qint64 v) { static_cast<Component *>(o)->setTag(int(v)); };
        tag.defaultValue = 0;
        c.properties.push_back(tag);
        return c;
    }();
    return info;
}

const ClassInfo &Component::classInfo() const { return staticClassInfo(); }

namespace {

thread_local uint64_t nameComparisonCount = 0;
thread_local uint64_t namesIndexedCount = 0;
thread_local Component *componentBeingNamed = nullptr;

// Calls unit(c) for each UTF-16 unit of the name case-folded, from the unit at From on (where
// no surrogate pair is split).
template <typename Unit>
void forEachFoldedUnit(const QString &name, Unit unit, qsizetype from = 0)
{
    for (qsizetype i = from; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u < 0x80) {
            unit(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
            continue;
        }
        // A surrogate pair is folded as one code point and may come back as a pair: U+10400 (D801
        // DC00) folds to U+10428 (D801 DC28). A surrogate without its partner is handled as a
        // single unit.
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, name[++i].unicode());
        const char32_t folded = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(folded)) {
            unit(QChar::highSurrogate(folded));
            unit(QChar::lowSurrogate(folded));
        } else {
            unit(char16_t(folded));
        }
    }
}

} // namespace

QString caseFoldedName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    forEachFoldedUnit(name, [&](char16_t u) { out += QChar(u); });
    return out;
}

// Names that are equal ignoring case must hash alike. Both loops feed the same folded units into
// the same mixing step, so the result does not depend on where the first one stops.
size_t FoldedNameHash::operator()(const QString &name) const noexcept
{
    constexpr uint64_t kFnvOffset = 14695981039346656037ull;
    constexpr uint64_t kFnvPrime = 1099511628211ull;
    uint64_t h = kFnvOffset;
    // Names are nearly always ASCII, folded here without the general walk's cases: a large
    // template's load hashes each of its million names.
    const auto *units = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype n = name.size();
    qsizetype i = 0;
    for (; i < n && units[i] < 0x80; ++i) {
        const char16_t u = units[i];
        // The unsigned subtraction tests both ends of A to Z at once: 'K' (75) gives 10 and
        // becomes 'k' (107), while '@' (64) wraps round to a huge number and stays as it is.
        h = (h ^ (unsigned(u) - u'A' < 26u ? u + ('a' - 'A') : u)) * kFnvPrime;
    }
    if (i < n)
        forEachFoldedUnit(name, [&](char16_t u) { h = (h ^ u) * kFnvPrime; }, i);
    return size_t(h);
}

// Folding the upper half into the lower lets all 64 bits take part. Hashes handed to a NameTable
// or to setName must come from here, or lookups start at the wrong slot.
uint32_t foldedNameHash32(const QString &name) noexcept
{
    const uint64_t h = FoldedNameHash()(name);
    return uint32_t(h ^ (h >> 32));
}

// ---- name tables

namespace {
constexpr size_t kFewestSlots = 16;
// Grown past seven tenths full: a lookup that misses then probes a few slots of one or two
// cache lines.
constexpr size_t kFullTenths = 7;
// From this size on a table asked for ahead is made on a thread of its own; a smaller one is
// cleared in less time than a thread takes to start.
constexpr size_t kAheadBytes = size_t(4) << 20;
} // namespace

// Kept on the heap so that the thread's plain pointer to it stays good when the table that owns it
// is moved. The destructor waits for the thread, which writes into these members.
struct NameTable::Ahead {
    std::vector<Slot> table;
    std::atomic<bool> ready{false};
    std::thread thread;
    ~Ahead()
    {
        if (thread.joinable())
            thread.join();
    }
};

NameTable::NameTable() = default;
NameTable::~NameTable() = default;
NameTable::NameTable(const NameTable &other) : slots_(other.slots_), count_(other.count_), shift_(other.shift_) {}
NameTable::NameTable(NameTable &&other) noexcept = default;
NameTable &NameTable::operator=(NameTable &&other) noexcept = default;

NameTable &NameTable::operator=(const NameTable &other)
{
    if (this != &other) {
        ahead_.reset();
        slots_ = other.slots_;
        count_ = other.count_;
        shift_ = other.shift_;
    }
    return *this;
}

std::vector<NameTable::Slot> NameTable::clearedSlots(size_t slotCount)
{
    // Small pages, though the table of a large template is looked up at random places: a large
    // page is cleared whole when first touched, and where another program has just used and
    // freed memory the system is slow to gather one; that cost the round trip of a million
    // objects a sixth of its time, more than the page-table walks it saves.
    return std::vector<Slot>(slotCount, Slot{});
}

void NameTable::resize(size_t slotCount) { adopt(clearedSlots(slotCount)); }

// home() keeps the top bits of a 32-bit product: 16 slots give a shift of 28 and so a slot from 0
// to 15. Entries are placed again by their stored hash, without touching the components. The new
// table must be a power of two long and larger than the number of entries, or the probe would find
// no empty slot.
void NameTable::adopt(std::vector<Slot> table)
{
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::move(table);
    shift_ = 32 - std::countr_zero(slots_.size());
    for (const Slot &s : old) {
        if (!s.object)
            continue;
        size_t i = home(s.hash);
        while (slots_[i].object)
            i = next(i);
        slots_[i] = s;
    }
}

// Eleven components fit 16 slots (110 against 112); a twelfth gives 120 and doubles the table to
// 32. The search starts from the present size, so a table does not shrink here.
size_t NameTable::slotsFor(size_t count) const
{
    size_t wanted = std::max(kFewestSlots, slots_.size());
    while (count * 10 > wanted * kFullTenths)
        wanted *= 2;
    return wanted;
}

size_t NameTable::capacity() const { return slots_.size() * kFullTenths / 10; }

void NameTable::reserve(size_t count)
{
    if (ahead_) [[unlikely]]
        adoptAheadWhenReady();
    const size_t wanted = slotsFor(count);
    if (wanted != slots_.size())
        resize(wanted);
}

// With 16-byte slots, 91,750 components fit 131,072 slots, which take 2 MiB and are made at once.
// One more needs 262,144 slots, exactly 4 MiB, and goes to a thread.
void NameTable::reserveAhead(size_t count)
{
    const size_t wanted = slotsFor(count);
    if (wanted == slots_.size())
        return;
    // Dropping an earlier request joins its thread, so this line can wait until that table is
    // cleared.
    ahead_.reset();
    if (wanted * sizeof(Slot) < kAheadBytes) {
        resize(wanted);
        return;
    }
    auto ahead = std::make_unique<Ahead>();
    Ahead *const made = ahead.get();
    try {
        made->thread = std::thread([made, wanted] {
            // Without the memory the table grows by doubling as it always could.
            try {
                made->table = clearedSlots(wanted);
            } catch (const std::bad_alloc &) {
                made->table.clear();
            }
            // Pairs with the acquire load in adoptAheadWhenReady, so that whoever sees ready also
            // sees the finished table.
            made->ready.store(true, std::memory_order_release);
        });
    } catch (const std::system_error &) {
        resize(wanted);
        return;
    }
    ahead_ = std::move(ahead);
}

// While the table is not ready this returns at once, so an insertion does not wait for it. If the
// thread ran out of memory the table is empty and fails the size test below.
void NameTable::adoptAheadWhenReady()
{
    if (!ahead_->ready.load(std::memory_order_acquire))
        return;
    ahead_->thread.join();
    std::vector<Slot> table = std::move(ahead_->table);
    ahead_.reset();
    // The table may have grown past it meanwhile.
    if (table.size() > slots_.size())
        adopt(std::move(table));
}

// Equal names are not looked for: each component gets its own slot. The probe ends because reserve
// leaves at least three tenths of the slots empty.
void NameTable::insert(Component *c)
{
    reserve(count_ + 1);
    size_t i = home(c->nameHash());
    while (slots_[i].object)
        i = next(i);
    slots_[i] = Slot{c, c->nameHash()};
    ++count_;
    if (c != componentBeingNamed)
        ++namesIndexedCount;
}

// The search starts from the component's current hash, so it must run before the name changes.
// Meeting an empty slot proves that c is not in.
bool NameTable::erase(const Component *c)
{
    if (slots_.empty())
        return false;
    size_t i = home(c->nameHash());
    for (; slots_[i].object != c; i = next(i))
        if (!slots_[i].object)
            return false;
    // Later slots of the same run move back into the gap when their home lies at or before
    // it, so that every entry stays reachable from its home without tombstones.
    const size_t mask = slots_.size() - 1;
    for (size_t j = next(i); slots_[j].object; j = next(j)) {
        const size_t h = home(slots_[j].hash);
        // An entry moves when it lies at least as far from its home as from the gap, counted round
        // the end. With 16 slots, a gap at 15 and an entry at 1, home 14 gives 3 against 2 and
        // moves; home 0 gives 1 against 2 and stays, since a move would put it before its home.
        if (((j - h) & mask) >= ((j - i) & mask)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --count_;
    return true;
}

// Room is made before the probe, so the empty slot where the search ends can be used directly. A
// duplicate is found on the way there and returned, leaving the entries as they were.
Component *NameTable::insertUnique(Component *c)
{
    reserve(count_ + 1);
    const uint32_t hash = c->nameHash();
    const FoldedNameEqual equal;
    size_t i = home(hash);
    for (; slots_[i].object; i = next(i))
        if (slots_[i].hash == hash && equal(slots_[i].object->name(), c->name()))
            return slots_[i].object;
    slots_[i] = Slot{c, hash};
    ++count_;
    if (c != componentBeingNamed)
        ++namesIndexedCount;
    return nullptr;
}

Component *NameTable::find(const QString &name) const
{
    return slots_.empty() || name.isEmpty() ? nullptr : find(name, foldedNameHash32(name));
}

// Among equal names this gives the one met first on the probe, which need not be the first one
// owned; findComponent compares slots for that.
Component *NameTable::find(const QString &name, uint32_t hash) const
{
    Component *found = nullptr;
    forEachNamed(name, hash, [&](Component *c) {
        if (!found)
            found = c;
    });
    return found;
}

// Waits for a table still being made. A shift of 32 is no valid shift for home(), so lookups test
// for an empty table before calling it.
void NameTable::clear()
{
    ahead_.reset();
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
    shift_ = 32;
}

namespace {

bool isAscii(const QString &name)
{
    for (QChar c : name)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

bool FoldedNameEqual::operator()(const QString &a, const QString &b) const
{
    // Names are nearly always ASCII, where folding keeps the length; anything else takes the
    // folded copies.
    if (a.size() != b.size() && isAscii(a) && isAscii(b))
        return false;
    if (a.size() == b.size()) {
        bool ascii = true;
        for (qsizetype i = 0; i < a.size() && ascii; ++i) {
            const char16_t x = a[i].unicode();
            const char16_t y = b[i].unicode();
            if (x >= 0x80 || y >= 0x80) {
                ascii = false;
                break;
            }
            if (x == y)
                continue;
            // 'K' and 'k' differ only in bit 0x20, but so do '[' and '{'; the range test refuses
            // the latter.
            if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')
                return false;
        }
        if (ascii)
            return true;
    }
    // A name outside ASCII can equal an ASCII one: the Kelvin sign U+212A folds to 'k'.
    return caseFoldedName(a) == caseFoldedName(b);
}

uint64_t nameComparisons() { return nameComparisonCount; }

void countNameComparisons(uint64_t n) { nameComparisonCount += n; }

uint64_t namesIndexedBesidesNaming() { return namesIndexedCount; }

Component *setComponentBeingNamed(Component *c) { return std::exchange(componentBeingNamed, c); }

// The old owner must be left first: leave() finds the component by slot_, which join() then
// overwrites. Setting the same owner again keeps its place in the order.
void Component::setOwner(Component *owner)
{
    if (owner == owner_)
        return;
    if (owner_)
        owner_->leave(this);
    owner_ = owner;
    if (owner)
        owner->join(this);
}

void Component::setName(const QString &name) { setName(name, name.isEmpty() ? 0 : foldedNameHash32(name)); }

void Component::setName(const QString &name, uint32_t hash) { setName(QString(name), hash); }

// The old name leaves the table while name_ and nameHash_ still match its entry; after the
// assignment erase would probe from the wrong slot and leave a stale entry behind.
void Component::setName(QString &&name, uint32_t hash)
{
    if (owner_)
        owner_->unindexName(this);
    name_ = std::move(name);
    nameHash_ = hash;
    if (owner_)
        owner_->indexName(this);
}

void Component::indexName(Component *owned)
{
    if (owned->name_.isEmpty() || owned_->released)
        return;
    if (owned_->indexed)
        owned_->byName.insert(owned);
    else if (owned != componentBeingNamed)
        ++namesIndexedCount; // entered as far as the readers that watch for names can tell
}

void Component::unindexName(Component *owned)
{
    if (!owned->name_.isEmpty() && !owned_->released && owned_->indexed)
        owned_->byName.erase(owned);
}

// Needs owned_ to exist, which findComponent checks first. The named components are counted
// beforehand so that the table gets its size once and does not grow during the insertions.
void Component::buildNameIndex() const
{
    Owned &o = *owned_;
    if (o.indexed || o.released)
        return;
    // The names are in already as the watchers count them: the table only catches up.
    const uint64_t counted = namesIndexedCount;
    size_t named = 0;
    for (const Component *c : o.components)
        named += c && !c->name_.isEmpty() ? 1 : 0;
    o.byName.reserve(named);
    for (Component *c : o.components)
        if (c && !c->name_.isEmpty())
            o.byName.insert(c);
    o.indexed = true;
    namesIndexedCount = counted;
}

// From here on the table stays empty: indexName and unindexName do nothing, and findComponent
// walks the slots.
void Component::releaseOwnedNames()
{
    if (!owned_)
        return;
    owned_->released = true;
    owned_->byName.clear();
}

// The count is a total, not an addition. A table not built yet is left alone, since buildNameIndex
// sizes it itself.
void Component::reserveComponents(size_t count)
{
    if (!owned_)
        owned_ = std::make_unique<Owned>();
    owned_->components.reserve(count);
    if (owned_->indexed && !owned_->released)
        owned_->byName.reserve(count);
}

void Component::join(Component *owned)
{
    if (!owned_)
        owned_ = std::make_unique<Owned>();
    owned->slot_ = owned_->components.size();
    owned_->components.push_back(owned);
    indexName(owned);
}

// The slot is emptied rather than erased, so the other components' slot_ values stay right. With
// 10 slots left, the sixth vacant one (6 > 5) closes the list up, which spreads that cost over the
// departures before it.
void Component::leave(Component *owned)
{
    unindexName(owned);
    auto &list = owned_->components;
    list[owned->slot_] = nullptr;
    ++owned_->vacant;
    // Freed from the back, the list just gets shorter.
    while (!list.empty() && !list.back()) {
        list.pop_back();
        --owned_->vacant;
    }
    if (owned_->vacant > list.size() / 2)
        compact();
}

// The order is kept, and the write position does not pass the read position, so no pointer is
// overwritten before it is read.
void Component::compact() const
{
    if (!owned_ || !owned_->vacant)
        return;
    auto &list = owned_->components;
    size_t to = 0;
    for (Component *c : list)
        if (c) {
            c->slot_ = to;
            list[to++] = c;
        }
    list.resize(to);
    owned_->vacant = 0;
}

int Component::componentCount() const
{
    compact();
    return owned_ ? int(owned_->components.size()) : 0;
}

// The index must lie in 0..componentCount()-1. Closing up first makes it count components rather
// than slots, so it can mean another component after one has left.
Component *Component::component(int index) const
{
    compact();
    return owned_ ? owned_->components[size_t(index)] : nullptr;
}

// The table yields equal names in probe order, so the lowest slot_ decides which is first. Once
// the names are released the list is walked instead, and its order gives the same answer.
Component *Component::findComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    countNameComparisons();
    Component *first = nullptr;
    if (!owned_)
        return first;
    if (owned_->released) {
        const FoldedNameEqual equal;
        for (Component *c : owned_->components)
            if (c && equal(c->name_, name))
                return c;
        return nullptr;
    }
    buildNameIndex();
    owned_->byName.forEachNamed(name, [&](Component *c) {
        // Slots keep the owning order, closed up or not.
        if (first)
            countNameComparisons();
        if (!first || c->slot_ < first->slot_)
            first = c;
    });
    return first;
}

const ClassInfo &CollectionItem::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TCollectionItem"), &Persistent::staticClassInfo(), [] { return new CollectionItem; }, {}};
    return info;
}

const ClassInfo &CollectionItem::classInfo() const { return staticClassInfo(); }

CollectionItem::CollectionItem(Collection *collection) : collection_(collection)
{
    if (collection)
        collection->items_.push_back(this);
}

// Taking itself out of the list is what lets Collection::clear come to an end, as that deletes the
// last item until none is left.
CollectionItem::~CollectionItem()
{
    if (collection_) {
        auto &list = collection_->items_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

int CollectionItem::index() const
{
    if (!collection_)
        return -1;
    const auto &list = collection_->items_;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

const ClassInfo &Collection::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TCollection"), &Persistent::staticClassInfo(), [] { return new Collection; }, {}};
    return info;
}

const ClassInfo &Collection::classInfo() const { return staticClassInfo(); }

CollectionItem *Collection::item(int index) const
{
    if (index < 0 || index >= count())
        throw Exception(QStringLiteral("List index (%1) out of bounds").arg(index), QStringLiteral("EListError"));
    return items_[size_t(index)];
}

void Collection::move(int curIndex, int newIndex)
{
    CollectionItem *moving = item(curIndex);
    // Called only for its range check, so that a bad target raises before the list is changed.
    item(newIndex);
    items_.erase(items_.begin() + curIndex);
    // newIndex is the final position: in a, b, c, d, move(0, 2) first leaves b, c, d and then
    // gives b, c, a, d.
    items_.insert(items_.begin() + newIndex, moving);
}

void Collection::clear()
{
    while (!items_.empty())
        delete items_.back();
}

} // namespace tarmin
