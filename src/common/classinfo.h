#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarmin {

class Object;
class Component;
struct ClassInfo;

// How a published property is read, written and stored. The kinds keep apart what a plain
// variant would mix up: 8-bit and wide texts, single characters, enumerations and sets.
enum class PropKind {
    Integer,    // 32-bit
    Int64,
    Float,
    Char,       // one character
    Enum,       // ordinal of an enumeration named by the type name
    Bool,       // an enumeration of two values
    Set,        // bits of the set named by the type name
    AnsiString, // 8-bit text
    String,     // UTF-16 text
    Class,      // an Object* in the value (null for none)
    Variant,
    Event,      // a handler; read and written through the event accessors, never stored
};

// Handler attached to an event property: the arguments come in and var parameters go back.
using EventHandler = std::function<void(std::vector<QVariant> &args)>;

struct PropInfo {
    QString name;
    PropKind kind = PropKind::Integer;
    QString typeName;
    std::function<QVariant(const Object *)> get;
    std::function<void(Object *, const QVariant &)> set; // empty: read-only
    QVariant defaultValue;                               // invalid: no default
    std::function<bool(const Object *)> stored;          // empty: always stored
    // The stored rule as a plain function, where the rule needs no state (null otherwise), and
    // whether it never holds: the writers of templates call the one straight and leave a
    // property of the other out of their plans. Set beside `stored` by the property tables.
    bool (*storedRule)(const Object *) = nullptr;
    bool neverStored = false;
    // Enum: the identifiers by ordinal; Set: the names of the bits from bit 0.
    QStringList enumNames;
    // Class: the value belongs to the object (a font, a frame, a nested options record), so it
    // is written as dotted attributes of the object's own element; otherwise the value is a
    // reference to another object, written by name.
    bool subObject = false;
    // Class, owned objects made on first use: the value for reading only (a shared default
    // while the object is not made); empty: get.
    std::function<QVariant(const Object *)> peek;
    std::function<void(Object *, EventHandler)> setEvent;
    std::function<bool(const Object *)> hasEvent;
    // The value as the object holds it, for the writers of templates: a million objects' values
    // are compared and written without each being boxed in a variant first. Set where the value's
    // type is known; empty: read through get.
    std::function<qint64(const Object *)> getOrdinal; // Integer, Int64, Enum, Set, Bool
    std::function<double(const Object *)> getFloat;   // Float
    std::function<QString(const Object *)> getText;   // String
    // The same readers as plain functions handed the accessor they were made for, which they
    // keep in `accessor` (a member function's pointer, copied in as bytes): a template's writer
    // calls them straight, without a std::function's check and second call around the accessor.
    // Set beside the readers above by the property tables; null: read through those. A property
    // described by hand that changes a reader above changes (or clears) these as well.
    struct Accessor {
        alignas(void *) unsigned char bytes[2 * sizeof(void *)] = {};
    };
    Accessor accessor;
    qint64 (*readOrdinal)(const Object *, const Accessor &) = nullptr;
    double (*readFloat)(const Object *, const Accessor &) = nullptr;
    QString (*readText)(const Object *, const Accessor &) = nullptr;
    // peekObject's plain form, kept the same way.
    const Object *(*readPart)(const Object *, const Accessor &) = nullptr;
    // The value given as the object holds it, for the readers of templates: a million objects'
    // values are set without each being boxed in a variant and unboxed again. Each does what set
    // does with the variant of that value; set where set is, for the kinds named; empty: set.
    std::function<void(Object *, qint64)> setOrdinal;        // Integer, Int64, Enum, Set, Bool
    std::function<void(Object *, double)> setFloat;          // Float
    std::function<void(Object *, const QString &)> setText;  // String
    // Class, owned objects made on first use: peek's object without a variant around it, for
    // the writers of templates; empty: peek.
    std::function<const Object *(const Object *)> peekObject;
    // Class: get's object without a variant around it (an owned object, made if it is made on
    // first use, or the object referred to), for the writers of templates; empty: get.
    std::function<Object *(const Object *)> getObject;
    // Whether the part of its object that holds the value (a part made on its first change) is
    // made, or null when the value is held elsewhere. While the part is unmade the value is the
    // part's shared default, which a save without defaults never writes: the writers of templates
    // then pass over all the part's properties after one question. Properties of one part answer
    // through the same function.
    bool (*partMade)(const Object *) = nullptr;
};

// A property of class T from typed accessors; an empty setter makes it read-only. A getter
// written for `const T *` fits as well.
template <class T>
PropInfo typedProperty(const char *name, PropKind kind, const char *type, std::function<QVariant(T *)> get,
                       std::function<void(T *, const QVariant &)> set)
{
    PropInfo p;
    p.name = QLatin1String(name);
    p.kind = kind;
    p.typeName = QLatin1String(type);
    p.get = [get](const Object *o) { return get(static_cast<T *>(const_cast<Object *>(o))); };
    if (set)
        p.set = [set](Object *o, const QVariant &v) { set(static_cast<T *>(o), v); };
    return p;
}

// A class's own properties in declaration order. A list given a maker is made by it the first
// time anything reads or changes it: a program registers every report class at its start, and
// describing the properties of classes that a run never touches took a twentieth of a small
// command's start. Made once, under a lock, for every thread; made, it is a plain vector.
class PropertyList {
public:
    // Appends the properties; handed the context given with it. A plain function: a function
    // object per class added a handler, a manager and type names to the program for each.
    using Maker = void (*)(std::vector<PropInfo> &list, const void *context);

    PropertyList() = default;
    PropertyList(std::initializer_list<PropInfo> list) : list_(list) {}
    PropertyList(std::vector<PropInfo> list) : list_(std::move(list)) {}
    PropertyList(const PropertyList &other) : list_(other.made()) {}
    // Taken from a list nobody else reads yet (a description being returned by its maker).
    PropertyList(PropertyList &&other) noexcept
        : list_(std::move(other.list_)), maker_(other.maker_), context_(other.context_), made_(other.made_.load(std::memory_order_relaxed))
    {
    }
    PropertyList &operator=(const PropertyList &other);
    PropertyList &operator=(PropertyList &&other) noexcept;
    PropertyList &operator=(std::initializer_list<PropInfo> list)
    {
        assignMade();
        list_ = list;
        return *this;
    }

    // Leaves the list to `maker`, which appends to it when the list is first used.
    void makeLater(Maker maker, const void *context);

    const std::vector<PropInfo> &made() const
    {
        if (!made_.load(std::memory_order_acquire)) [[unlikely]]
            make();
        return list_;
    }
    std::vector<PropInfo> &made()
    {
        std::as_const(*this).made();
        return list_;
    }

    auto begin() const { return made().begin(); }
    auto end() const { return made().end(); }
    auto begin() { return made().begin(); }
    auto end() { return made().end(); }
    size_t size() const { return made().size(); }
    bool empty() const { return made().empty(); }
    const PropInfo &operator[](size_t i) const { return made()[i]; }
    PropInfo &operator[](size_t i) { return made()[i]; }
    const PropInfo &back() const { return made().back(); }
    PropInfo &back() { return made().back(); }
    void push_back(const PropInfo &p) { made().push_back(p); }
    void push_back(PropInfo &&p) { made().push_back(std::move(p)); }
    void clear() { assignMade(); list_.clear(); }

private:
    void make() const;
    // Drops a maker not yet run: what is assigned replaces what it would have made.
    void assignMade();

    mutable std::vector<PropInfo> list_;
    mutable Maker maker_ = nullptr;
    const void *context_ = nullptr;
    mutable std::atomic<bool> made_{true};
};

// One description per class: its name, its ancestor, how to make an instance and its own
// published properties in declaration order. Built once per class, read by the scripts' host
// classes, the serializer, the class registry and the property editors.
struct ClassInfo {
    QString name;
    const ClassInfo *ancestor = nullptr;
    std::function<Object *()> factory; // empty for classes that cannot be made by name
    PropertyList properties;

    bool inheritsFrom(const ClassInfo *other) const;
    // Own and inherited properties, the ancestors' first.
    std::vector<const PropInfo *> allProperties() const;
    // By name, ignoring case; own properties before inherited ones. Null when none.
    const PropInfo *findProperty(const QString &name) const;
    // The identifier of an enumeration value, or its ordinal in decimal when it has none.
    static QString enumName(const PropInfo &prop, int ordinal);
    // The ordinal of an identifier (ignoring case), or -1.
    static int enumOrdinal(const PropInfo &prop, const QString &name);
};

// The key under which names equal ignoring case meet: QString::compare's case folding, one
// code point at a time.
QString caseFoldedName(const QString &name);
// Hash and equality of names under that folding, without building the folded copy: a name
// lookup in a large tree then allocates nothing.
struct FoldedNameHash {
    size_t operator()(const QString &name) const noexcept;
};
struct FoldedNameEqual {
    bool operator()(const QString &a, const QString &b) const;
};
// The same hash in 32 bits, as the name tables keep it beside each entry.
uint32_t foldedNameHash32(const QString &name) noexcept;
// Names compared by the name lookups of component owners and trees on this thread so far: a
// lookup in a large tree must stay a comparison or two, which tests count here.
uint64_t nameComparisons();
void countNameComparisons(uint64_t n = 1);
// Names entered into name tables on this thread so far, leaving out those of the one component
// a reader has just made and is naming: a reader that saw no other name enter since it began
// knows that any name it meets belongs to an object it made itself, and need not look it up.
uint64_t namesIndexedBesidesNaming();
// Sets the component whose names are left out of that count (null for none); returns the
// previous one, to be set again when the naming ends.
Component *setComponentBeingNamed(Component *c);

// Base of every object that scripts, the serializer or the property editors handle. Scripts
// hold objects as 32-bit handles from one table; a freed or forged handle finds nothing.
class Object {
public:
    Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;
    virtual ~Object();
    virtual const ClassInfo &classInfo() const;
    static const ClassInfo &staticClassInfo();

    QString className() const { return classInfo().name; }
    bool inheritsFrom(const ClassInfo &cls) const { return classInfo().inheritsFrom(&cls); }
    // The object's handle; given on first request and kept until the object is freed.
    int32_t handle() const;
    // Gives the object a handle kept for it by reserveHandle, unless it has one.
    void takeHandle(int32_t reserved) const;

private:
    mutable int32_t handle_ = 0;
};

// The object behind a handle, or null for 0, a freed object's handle or a number that was
// never a handle.
Object *objectOfHandle(int32_t handle);
// Takes the next handle for an object that is made later but must be numbered as if it had
// been made now; no other object gets it.
int32_t reserveHandle();
inline int32_t handleOf(const Object *object) { return object ? object->handle() : 0; }
template <class T>
T *objectAs(int32_t handle)
{
    return dynamic_cast<T *>(objectOfHandle(handle));
}

// Persistent objects can copy one another's state.
class Persistent : public Object {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // Copies Source's state; the default refuses ("Cannot assign a X to a Y").
    virtual void assign(const Persistent *source);
};

// Components by their names ignoring case: the name index of an owner or of a tree. One flat
// array probed from the name's hash; a slot holds the component and that hash, the name is read
// from the component. A lookup compares names only where the hashes agree, taking a component
// out compares pointers, and a table of a million names allocates once per doubling instead of
// once per name. A component must leave under the name (and hash) it joined with.
class NameTable {
public:
    NameTable();
    ~NameTable();
    // A copy holds the same components; a table being made ahead stays with the original.
    NameTable(const NameTable &other);
    NameTable &operator=(const NameTable &other);
    NameTable(NameTable &&other) noexcept;
    NameTable &operator=(NameTable &&other) noexcept;

    void insert(Component *c);
    // Enters c unless a component of a name equal to c's is in already, and gives that one
    // (null when c entered): the check and the entry take one probe of the table.
    Component *insertUnique(Component *c);
    // False when c is not in the table.
    bool erase(const Component *c);
    // Each component whose name equals Name ignoring case, in no particular order.
    template <class Visit>
    void forEachNamed(const QString &name, Visit visit) const;
    template <class Visit>
    void forEachNamed(const QString &name, uint32_t hash, Visit visit) const;
    // One of them, or null.
    Component *find(const QString &name) const;
    // The same with the name's foldedNameHash32 known already.
    Component *find(const QString &name, uint32_t hash) const;
    // Asks for the slot where a name of this foldedNameHash32 is looked for first: a reader that
    // knows the name to come hides the cache miss of a large table behind its other work.
    void prefetch(uint32_t hash) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[home(hash)]);
    }
    // Every component, in no particular order.
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const Slot &s : slots_)
            if (s.object)
                visit(s.object);
    }
    size_t size() const { return count_; }
    // How many components fit before the table grows.
    size_t capacity() const;
    void clear();
    // Room for count components without growing.
    void reserve(size_t count);
    // The same for a table that is filled from now on: a large one is made and cleared on a
    // thread of its own while this table goes on growing as it must, and the components move
    // into it at the first insertion after it is ready. Clearing tens of MiB of pages that are
    // new to the process takes a loader's thread a fifth of a second where the memory is cold.
    void reserveAhead(size_t count);

private:
    struct Slot {
        Component *object = nullptr;
        uint32_t hash = 0;
    };
    struct Ahead;
    size_t home(uint32_t hash) const { return size_t(uint32_t(hash * 2654435769u) >> shift_); }
    size_t next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    size_t slotsFor(size_t count) const;
    static std::vector<Slot> clearedSlots(size_t slotCount);
    void resize(size_t slotCount);
    void adopt(std::vector<Slot> table);
    void adoptAheadWhenReady();

    std::vector<Slot> slots_; // a power of two long, or empty
    size_t count_ = 0;
    int shift_ = 32;
    std::unique_ptr<Ahead> ahead_; // the larger table being made, if any
};

// A named object that may own others: it frees what it owns.
class Component : public Persistent {
public:
    explicit Component(Component *owner = nullptr);
    ~Component() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    // Called by the scripts' constructor on a freshly made instance.
    virtual void create(Component *owner) { setOwner(owner); }
    const QString &name() const { return name_; }
    void setName(const QString &name);
    // foldedNameHash32 of the name, kept with it.
    uint32_t nameHash() const { return nameHash_; }
    Component *owner() const { return owner_; }
    void setOwner(Component *owner);
    int componentCount() const;
    Component *component(int index) const;
    // An owned component by name, ignoring case (the first of equal names in owning order);
    // null when none.
    Component *findComponent(const QString &name) const;
    // Room for count owned components in all, so that a load that knows how many will join
    // grows nothing on the way.
    void reserveComponents(size_t count);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    // setName with the name's foldedNameHash32 known already (0 for an empty name).
    void setName(const QString &name, uint32_t hash);
    // The same taking the text over, where the caller has no further use for it.
    void setName(QString &&name, uint32_t hash);
    // Called when the component is about to free all it owns: the name index goes at once
    // instead of one name per component freed; names are then found by walking the list.
    void releaseOwnedNames();

private:
    void join(Component *owned);
    void leave(Component *owned);
    void indexName(Component *owned);
    void unindexName(Component *owned);
    void buildNameIndex() const;
    void compact() const;

    // Owned components in the order they joined. One that leaves only empties its slot, so
    // that freeing a large owner's components one by one costs each of them a constant; the
    // slots are closed up when more are empty than taken, or before an index is read.
    struct Owned {
        std::vector<Component *> components;
        size_t vacant = 0;
        // Those with a name, by that name ignoring case; not kept once released. Made when a
        // name is first looked for: a load of a million components into one owner that is saved
        // and freed without a lookup then never probes a table far larger than the cache.
        NameTable byName;
        bool indexed = false;
        bool released = false;
    };

    QString name_;
    int tag_ = 0;
    uint32_t nameHash_ = 0;
    Component *owner_ = nullptr;
    size_t slot_ = 0; // this component's index in its owner's list
    // Made when the first component joins: most components of a large tree own none.
    std::unique_ptr<Owned> owned_;
};


template <class Visit>
void NameTable::forEachNamed(const QString &name, Visit visit) const
{
    if (!slots_.empty() && !name.isEmpty())
        forEachNamed(name, foldedNameHash32(name), visit);
}

template <class Visit>
void NameTable::forEachNamed(const QString &name, uint32_t hash, Visit visit) const
{
    if (slots_.empty() || name.isEmpty())
        return;
    const FoldedNameEqual equal;
    for (size_t i = home(hash); slots_[i].object; i = next(i))
        if (slots_[i].hash == hash && equal(slots_[i].object->name(), name))
            visit(slots_[i].object);
}

class Collection;

// An item of a collection; the collection owns it.
class CollectionItem : public Persistent {
public:
    explicit CollectionItem(Collection *collection = nullptr);
    ~CollectionItem() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    Collection *collection() const { return collection_; }
    int index() const;

private:
    friend class Collection;
    Collection *collection_ = nullptr;
};

// An owned list of items of one class.
class Collection : public Persistent {
public:
    Collection() = default;
    ~Collection() override { clear(); }
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    int count() const { return int(items_.size()); }
    // Raises "List index (N) out of bounds" outside 0..count-1.
    CollectionItem *item(int index) const;
    // Moves an item to another position (both 0..count-1, else EListError).
    void move(int curIndex, int newIndex);
    void clear();

private:
    friend class CollectionItem;
    std::vector<CollectionItem *> items_;
};

} // namespace tarmin


Q_DECLARE_METATYPE(tarmin::Object *)
