#include "common/classinfo.h"

#include "common/exception.h"

#include <algorithm>
#include <unordered_map>

namespace tarmin {

bool ClassInfo::inheritsFrom(const ClassInfo *other) const
{
    for (const ClassInfo *c = this; c; c = c->ancestor)
        if (c == other)
            return true;
    return false;
}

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

const PropInfo *ClassInfo::findProperty(const QString &name) const
{
    for (const ClassInfo *c = this; c; c = c->ancestor)
        for (const PropInfo &p : c->properties)
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}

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

int32_t Object::handle() const
{
    if (!handle_) {
        HandleTable &t = handles();
        do {
            if (t.next <= 0 || t.next == INT32_MAX)
                t.next = 0x00100000;
            handle_ = t.next++;
        } while (t.objects.count(handle_));
        t.objects.emplace(handle_, const_cast<Object *>(this));
    }
    return handle_;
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

void Persistent::assign(const Persistent *source)
{
    const QString from = source ? source->className() : QStringLiteral("nil");
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2").arg(from, className()), QStringLiteral("EConvertError"));
}

Component::Component(Component *owner) { setOwner(owner); }

Component::~Component()
{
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
        name.typeName = QStringLiteral("String");
        name.get = [](const Object *o) { return QVariant(static_cast<const Component *>(o)->name()); };
        name.set = [](Object *o, const QVariant &v) { static_cast<Component *>(o)->setName(v.toString()); };
        c.properties.push_back(name);
        PropInfo tag;
        tag.name = QStringLiteral("Tag");
        tag.kind = PropKind::Integer;
        tag.typeName = QStringLiteral("Integer");
        tag.get = [](const Object *o) { return QVariant(static_cast<const Component *>(o)->tag()); };
        tag.set = [](Object *o, const QVariant &v) { static_cast<Component *>(o)->setTag(v.toInt()); };
        tag.defaultValue = 0;
        c.properties.push_back(tag);
        return c;
    }();
    return info;
}

const ClassInfo &Component::classInfo() const { return staticClassInfo(); }

namespace {

thread_local uint64_t nameComparisonCount = 0;

// Calls unit(c) for each UTF-16 unit of the name case-folded.
template <typename Unit>
void forEachFoldedUnit(const QString &name, Unit unit)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        if (u < 0x80) {
            unit(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
            continue;
        }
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

size_t FoldedNameHash::operator()(const QString &name) const noexcept
{
    constexpr uint64_t kFnvOffset = 14695981039346656037ull;
    constexpr uint64_t kFnvPrime = 1099511628211ull;
    uint64_t h = kFnvOffset;
    forEachFoldedUnit(name, [&](char16_t u) { h = (h ^ u) * kFnvPrime; });
    return size_t(h);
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
            if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z')
                return false;
        }
        if (ascii)
            return true;
    }
    return caseFoldedName(a) == caseFoldedName(b);
}

uint64_t nameComparisons() { return nameComparisonCount; }

void countNameComparisons(uint64_t n) { nameComparisonCount += n; }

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

void Component::setName(const QString &name)
{
    if (owner_)
        owner_->unindexName(this);
    name_ = name;
    if (owner_)
        owner_->indexName(this);
}

void Component::indexName(Component *owned)
{
    if (!owned->name_.isEmpty())
        owned_->byName.emplace(owned->name_, owned);
}

void Component::unindexName(Component *owned)
{
    if (owned->name_.isEmpty())
        return;
    auto [it, end] = owned_->byName.equal_range(owned->name_);
    for (; it != end; ++it)
        if (it->second == owned) {
            owned_->byName.erase(it);
            return;
        }
}

void Component::join(Component *owned)
{
    if (!owned_)
        owned_ = std::make_unique<Owned>();
    owned->slot_ = owned_->components.size();
    owned_->components.push_back(owned);
    indexName(owned);
}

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

Component *Component::component(int index) const
{
    compact();
    return owned_ ? owned_->components[size_t(index)] : nullptr;
}

Component *Component::findComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    countNameComparisons();
    Component *first = nullptr;
    if (!owned_)
        return first;
    auto [it, end] = owned_->byName.equal_range(name);
    for (; it != end; ++it) {
        Component *c = it->second;
        // Slots keep the owning order, closed up or not.
        if (first)
            countNameComparisons();
        if (!first || c->slot_ < first->slot_)
            first = c;
    }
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
    item(newIndex);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, moving);
}

void Collection::clear()
{
    while (!items_.empty())
        delete items_.back();
}

} // namespace tarmin
