/*
 * Keeps its values in plain public fields and describes them in a run-time property table, so that
 * a test can write one side and read the other. The table is built once, on the first request, and
 * shared by every instance. Its accessors therefore receive the object as a base pointer and cast
 * it down. Handlers assigned through the event entry land in a field, from which fire calls them.
 */
#pragma once
// A small host class for the host-side tests: published properties of every kind and an event.
#include "common/classinfo.h"
#include "script/vp_host.h"

namespace tarmin::script::test {

class TTestObj : public Component {
public:
    using Component::Component;
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = [] {
            ClassInfo c{QStringLiteral("TTestObj"), &Component::staticClassInfo(), [] { return new TTestObj; }, {}};
            // The accessors are generic parameters so that a plain nullptr can stand in for a
            // setter.
            auto add = [&c](const char *name, PropKind kind, const char *type, auto get, auto set) {
                PropInfo p;
                p.name = QLatin1String(name);
                p.kind = kind;
                p.typeName = QLatin1String(type);
                p.get = get;
                p.set = set;
                c.properties.push_back(p);
            };
            add("Count", PropKind::Integer, "Integer", [](const Object *o) { return QVariant(static_cast<const TTestObj *>(o)->count); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->count = v.toInt(); });
            // Crosses as 0 or 1, and a non-zero value sets it: writing 2 stores true, which reads
            // back as 1.
            add("Flag", PropKind::Bool, "Boolean", [](const Object *o) { return QVariant(int(static_cast<const TTestObj *>(o)->flag)); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->flag = v.toInt() != 0; });
            add("Caption", PropKind::String, "String", [](const Object *o) { return QVariant(static_cast<const TTestObj *>(o)->caption); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->caption = v.toString(); });
            add("Ratio", PropKind::Float, "Double", [](const Object *o) { return QVariant(static_cast<const TTestObj *>(o)->ratio); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->ratio = v.toDouble(); });
            add("Letter", PropKind::Char, "Char", [](const Object *o) { return QVariant(static_cast<const TTestObj *>(o)->letter); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->letter = v.toChar(); });
            // The variant holds exactly an Object pointer, the type the setter asks for. Null or
            // an object of another class fails the cast and clears the partner.
            add("Partner", PropKind::Class, "TTestObj",
                [](const Object *o) { return QVariant::fromValue<Object *>(static_cast<const TTestObj *>(o)->partner); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->partner = dynamic_cast<TTestObj *>(v.value<Object *>()); });
            add("Big", PropKind::Int64, "Int64", [](const Object *o) { return QVariant(qlonglong(static_cast<const TTestObj *>(o)->big)); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->big = v.toLongLong(); });
            add("Code", PropKind::AnsiString, "AnsiString", [](const Object *o) { return QVariant(static_cast<const TTestObj *>(o)->code); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->code = v.toString(); });
            add("Styles", PropKind::Set, "TFontStyles", [](const Object *o) { return QVariant(static_cast<const TTestObj *>(o)->styles); },
                [](Object *o, const QVariant &v) { static_cast<TTestObj *>(o)->styles = v.toInt(); });
            // Without a setter the entry is read-only; it gives 77 whatever the object holds.
            add("Fixed", PropKind::Integer, "Integer", [](const Object *) { return QVariant(77); }, nullptr);
            PropInfo ev;
            ev.name = QStringLiteral("OnChange");
            ev.kind = PropKind::Event;
            // There is one slot, so a new handler replaces the one before.
            ev.setEvent = [](Object *o, EventHandler h) { static_cast<TTestObj *>(o)->onChange = std::move(h); };
            c.properties.push_back(ev);
            return c;
        }();
        return info;
    }
    // Lets code holding only a base reference reach this class's table.
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    // Calls the handler before returning, with the sender first: fire(5) passes this object and 5.
    // Without a handler it does nothing.
    void fire(int value)
    {
        if (onChange) {
            std::vector<QVariant> args{QVariant::fromValue<Object *>(this), value};
            onChange(args);
        }
    }

    int count = 0;
    bool flag = false;
    QString caption;
    double ratio = 0;
    QChar letter = QLatin1Char('x');
    EventHandler onChange;
    // Not owned: this class never deletes it, so the partner must outlive its use here.
    TTestObj *partner = nullptr;
    qint64 big = 0;
    QString code;
    int styles = 0;
};

} // namespace tarmin::script::test
