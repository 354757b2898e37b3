#pragma once
// Short ways to declare the published properties of report classes in the program's one
// class-description layer (common/classinfo): typed getters and setters by member pointer,
// declared defaults, stored rules, enumeration and set names, owned sub-objects.
#include "common/classinfo.h"

#include <QStringList>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace tarmin::report {

// An accessor named where the table is compiled: `held<&C::Visible>` in place of `&C::Visible`
// gives the writers of templates a reader with the accessor inlined into it, for a value read
// from a million objects. The property is otherwise the same.
template <auto Get>
struct Held {};
template <auto Get>
inline constexpr Held<Get> held{};

// Adds properties of class T to a class's list under construction, in declaration order (the
// order in which the serializer writes them).
template <class T>
class PropertyTable {
public:
    explicit PropertyTable(std::vector<PropInfo> &list) : list_(list) {}

    template <auto Get>
    PropertyTable &integer(const char *name, Held<Get>, void (T::*set)(int), QVariant def = QVariant())
    {
        integer(name, Get, set, def);
        return readsInline<Get>();
    }
    template <auto Get>
    PropertyTable &boolean(const char *name, Held<Get>, void (T::*set)(bool), QVariant def = QVariant())
    {
        boolean(name, Get, set, def);
        return readsInline<Get>();
    }
    template <auto Get>
    PropertyTable &enumeration(const char *name, const char *type, std::initializer_list<const char *> names, Held<Get>,
                               void (T::*set)(int), QVariant def = QVariant())
    {
        enumeration(name, type, names, Get, set, def);
        return readsInline<Get>();
    }
    template <auto Get>
    PropertyTable &set(const char *name, const char *type, std::initializer_list<const char *> names, Held<Get>, void (T::*set)(int),
                       QVariant def = QVariant())
    {
        this->set(name, type, names, Get, set, def);
        return readsInline<Get>();
    }
    template <auto Get>
    PropertyTable &number(const char *name, Held<Get>, void (T::*set)(double), QVariant def = QVariant())
    {
        number(name, Get, set, def);
        last().readFloat = [](const Object *o, const PropInfo::Accessor &) { return double((static_cast<const T *>(o)->*Get)()); };
        return *this;
    }

    // An owned part read without making it through Peek, inlined into the writers' part reader.
    template <class S, class C, auto Peek>
    PropertyTable &owned(const char *name, const char *type, S *(C::*get)() const, Held<Peek>)
    {
        owned<S, C>(name, type, get, Peek);
        last().readPart = [](const Object *o, const PropInfo::Accessor &) -> const Object * {
            return &(static_cast<const T *>(o)->*Peek)();
        };
        return *this;
    }

    // The last property added, for extra settings (stored rule, default).
    PropInfo &last() { return list_.back(); }

    // Names the last property's type where it says more than its kind (a colour, a cursor): the
    // property editors are chosen by it. The value is held and stored as its kind says.
    PropertyTable &ofType(const char *type)
    {
        last().typeName = QLatin1String(type);
        return *this;
    }

    PropertyTable &integer(const char *name, int (T::*get)() const, void (T::*set)(int), QVariant def = QVariant())
    {
        PropInfo p = direct(name, PropKind::Integer, "Integer", [get](const T *o) { return QVariant((o->*get)()); });
        readsOrdinal(p, get);
        if (set) {
            setter(p, [set](T *o, const QVariant &v) { (o->*set)(v.toInt()); });
            p.setOrdinal = ordinalSetter<int>(set);
        }
        add(std::move(p), def);
        return *this;
    }
    PropertyTable &int64(const char *name, qint64 (T::*get)() const, void (T::*set)(qint64), QVariant def = QVariant())
    {
        PropInfo p = direct(name, PropKind::Int64, "Int64", [get](const T *o) { return QVariant((o->*get)()); });
        readsOrdinal(p, get);
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(v.toLongLong()); });
        p.setOrdinal = ordinalSetter<qint64>(set);
        add(std::move(p), def);
        return *this;
    }
    PropertyTable &boolean(const char *name, bool (T::*get)() const, void (T::*set)(bool), QVariant def = QVariant())
    {
        PropInfo p = direct(name, PropKind::Bool, "Boolean", [get](const T *o) { return QVariant((o->*get)()); });
        readsOrdinal(p, get);
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(v.toBool()); });
        p.setOrdinal = [set](Object *o, qint64 v) { (static_cast<T *>(o)->*set)(v != 0); };
        p.enumNames = QStringList{QStringLiteral("False"), QStringLiteral("True")};
        add(std::move(p), def);
        return *this;
    }
    PropertyTable &number(const char *name, double (T::*get)() const, void (T::*set)(double), QVariant def = QVariant())
    {
        PropInfo p = direct(name, PropKind::Float, "Extended", [get](const T *o) { return QVariant((o->*get)()); });
        p.getFloat = [get](const Object *o) { return (static_cast<const T *>(o)->*get)(); };
        keepAccessor(p, get);
        p.readFloat = [](const Object *o, const PropInfo::Accessor &a) { return (static_cast<const T *>(o)->*accessorOf<decltype(get)>(a))(); };
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(v.toDouble()); });
        p.setFloat = [set](Object *o, double v) { (static_cast<T *>(o)->*set)(v); };
        add(std::move(p), def);
        return *this;
    }
    PropertyTable &string(const char *name, QString (T::*get)() const, void (T::*set)(const QString &), QVariant def = QVariant())
    {
        PropInfo p = direct(name, PropKind::String, "String", [get](const T *o) { return QVariant((o->*get)()); });
        p.getText = [get](const Object *o) { return (static_cast<const T *>(o)->*get)(); };
        keepAccessor(p, get);
        p.readText = [](const Object *o, const PropInfo::Accessor &a) { return (static_cast<const T *>(o)->*accessorOf<decltype(get)>(a))(); };
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(v.toString()); });
        p.setText = [set](Object *o, const QString &v) { (static_cast<T *>(o)->*set)(v); };
        add(std::move(p), def);
        return *this;
    }
    PropertyTable &variant(const char *name, QVariant (T::*get)() const, void (T::*set)(const QVariant &))
    {
        PropInfo p = direct(name, PropKind::Variant, "Variant", [get](const T *o) { return (o->*get)(); });
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(v); });
        add(std::move(p), QVariant());
        return *this;
    }
    // An enumeration held as its ordinal.
    PropertyTable &enumeration(const char *name, const char *type, std::initializer_list<const char *> names, int (T::*get)() const,
                               void (T::*set)(int), QVariant def = QVariant())
    {
        PropInfo p = direct(name, PropKind::Enum, type, [get](const T *o) { return QVariant((o->*get)()); });
        readsOrdinal(p, get);
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(v.toInt()); });
        p.setOrdinal = ordinalSetter<int>(set);
        for (const char *n : names)
            p.enumNames << QLatin1String(n);
        add(std::move(p), def);
        return *this;
    }
    // A set held as its bit mask (bit 0 is the first name).
    PropertyTable &set(const char *name, const char *type, std::initializer_list<const char *> names, int (T::*get)() const,
                       void (T::*set)(int), QVariant def = QVariant())
    {
        PropInfo p = direct(name, PropKind::Set, type, [get](const T *o) { return QVariant((o->*get)()); });
        readsOrdinal(p, get);
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(v.toInt()); });
        p.setOrdinal = ordinalSetter<int>(set);
        for (const char *n : names)
            p.enumNames << QLatin1String(n);
        add(std::move(p), def);
        return *this;
    }
    // An object T owns (written as dotted attributes); the setter copies what it is given. An
    // object made on first use names `peek` as well, which reads it without making it.
    template <class S, class C>
    PropertyTable &owned(const char *name, const char *type, S *(C::*get)() const, const S &(C::*peek)() const = nullptr)
    {
        static_assert(std::is_base_of_v<C, T>);
        PropInfo p = direct(name, PropKind::Class, type, [get](const T *o) { return QVariant::fromValue<Object *>((o->*get)()); });
        p.getObject = objectReader(get);
        setter(p, [get](T *o, const QVariant &v) {
            if (auto *src = dynamic_cast<Persistent *>(v.value<Object *>()))
                if (S *dst = (o->*get)())
                    dst->assign(src);
        });
        if (peek) {
            p.peek = [peek](const Object *o) {
                // Only read: the writers of templates compare and write it.
                return QVariant::fromValue<Object *>(const_cast<S *>(&(static_cast<const T *>(o)->*peek)()));
            };
            p.peekObject = [peek](const Object *o) -> const Object * { return &(static_cast<const T *>(o)->*peek)(); };
            keepAccessor(p, peek);
            p.readPart = [](const Object *o, const PropInfo::Accessor &a) -> const Object * {
                return &(static_cast<const T *>(o)->*accessorOf<decltype(peek)>(a))();
            };
        }
        p.subObject = true;
        add(std::move(p), QVariant());
        return *this;
    }
    // A reference to another object, written by name and resolved after loading.
    template <class S, class C>
    PropertyTable &reference(const char *name, const char *type, S *(C::*get)() const, void (C::*set)(S *))
    {
        static_assert(std::is_base_of_v<C, T>);
        PropInfo p = direct(name, PropKind::Class, type, [get](const T *o) { return QVariant::fromValue<Object *>((o->*get)()); });
        p.getObject = objectReader(get);
        setter(p, [set](T *o, const QVariant &v) { (o->*set)(dynamic_cast<S *>(v.value<Object *>())); });
        add(std::move(p), QVariant());
        return *this;
    }
    // A property described by hand (kinds without a helper, such as Char).
    PropertyTable &custom(PropInfo p)
    {
        list_.push_back(std::move(p));
        return *this;
    }
    // Written only while the rule holds.
    template <class Rule>
    PropertyTable &storedWhen(Rule rule)
    {
        last().stored = [rule](const Object *o) { return rule(static_cast<const T *>(o)); };
        // A rule without state is made again where it is called, and inlined there.
        if constexpr (std::is_empty_v<Rule> && std::is_default_constructible_v<Rule>)
            last().storedRule = [](const Object *o) { return bool(Rule{}(static_cast<const T *>(o))); };
        else
            last().storedRule = nullptr;
        last().neverStored = false;
        return *this;
    }
    // Never written (a value that another property carries in templates).
    PropertyTable &neverStored()
    {
        last().stored = [](const Object *) { return false; };
        last().storedRule = [](const Object *) { return false; };
        last().neverStored = true;
        return *this;
    }

private:
    // The accessors are called straight from the description, without a second wrapper between:
    // a template's million objects are read and written through them property by property.
    template <class Get>
    static PropInfo direct(const char *name, PropKind kind, const char *type, Get get)
    {
        PropInfo p;
        p.name = QLatin1String(name);
        p.kind = kind;
        p.typeName = QLatin1String(type);
        p.get = [get](const Object *o) { return get(static_cast<const T *>(o)); };
        return p;
    }
    // The last property's plain reader with Get inlined into it.
    template <auto Get>
    PropertyTable &readsInline()
    {
        last().readOrdinal = [](const Object *o, const PropInfo::Accessor &) { return qint64((static_cast<const T *>(o)->*Get)()); };
        return *this;
    }
    // The typed reader as a std::function and as a plain function of the accessor kept beside it.
    template <class V>
    static void readsOrdinal(PropInfo &p, V (T::*get)() const)
    {
        p.getOrdinal = [get](const Object *o) { return qint64((static_cast<const T *>(o)->*get)()); };
        keepAccessor(p, get);
        p.readOrdinal = [](const Object *o, const PropInfo::Accessor &a) {
            return qint64((static_cast<const T *>(o)->*accessorOf<V (T::*)() const>(a))());
        };
    }
    // An accessor kept as its bytes, and read back as its own type (see PropInfo::accessor).
    template <class Get>
    static void keepAccessor(PropInfo &p, Get get)
    {
        static_assert(std::is_trivially_copyable_v<Get> && sizeof(Get) <= sizeof(PropInfo::Accessor::bytes));
        std::memcpy(p.accessor.bytes, &get, sizeof get);
    }
    template <class Get>
    static Get accessorOf(const PropInfo::Accessor &a)
    {
        Get get;
        std::memcpy(&get, a.bytes, sizeof get);
        return get;
    }
    template <class S, class C>
    static std::function<Object *(const Object *)> objectReader(S *(C::*get)() const)
    {
        return [get](const Object *o) -> Object * { return (static_cast<const T *>(o)->*get)(); };
    }
    // An ordinal read as a V, as the variant's toInt or toLongLong gives it.
    template <class V>
    static std::function<void(Object *, qint64)> ordinalSetter(void (T::*set)(V))
    {
        return [set](Object *o, qint64 v) { (static_cast<T *>(o)->*set)(V(v)); };
    }
    template <class Set>
    static void setter(PropInfo &p, Set set)
    {
        p.set = [set](Object *o, const QVariant &v) { set(static_cast<T *>(o), v); };
    }
    void add(PropInfo &&p, const QVariant &def)
    {
        p.defaultValue = def;
        list_.push_back(std::move(p));
    }
    std::vector<PropInfo> &list_;
};

// The properties `build` (the context, a builder of T's table) describes.
template <class T>
void describeProperties(std::vector<PropInfo> &list, const void *build)
{
    PropertyTable<T> table(list);
    // The context only carries the builder: nothing of it is data, so const means nothing here.
    reinterpret_cast<void (*)(PropertyTable<T> &)>(const_cast<void *>(build))(table);
    // Grown one property at a time, the list kept room for up to twice its size for the
    // program's whole run, and a property's description is large.
    list.shrink_to_fit();
}

// A ClassInfo for T with ancestor A, made by `build` once.
template <class T, class A>
ClassInfo makeClassInfo(const char *name, void (*build)(PropertyTable<T> &), bool creatable = true)
{
    ClassInfo c;
    c.name = QLatin1String(name);
    c.ancestor = &A::staticClassInfo();
    if constexpr (std::is_default_constructible_v<T>)
        if (creatable)
            c.factory = [] { return static_cast<Object *>(new T); };
    // The properties are described when first asked for.
    if (build)
        c.properties.makeLater(&describeProperties<T>, reinterpret_cast<const void *>(build));
    return c;
}

} // namespace tarmin::report
