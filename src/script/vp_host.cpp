/*
 * Connects script values and class items to the program's host objects, which scripts refer to by
 * integer handles. A member access takes the handle from the value of the previous designator
 * step, looks the object up, then converts through the property's descriptor or calls a handler.
 * Class items build their member lists when first looked into. Events run the other way: an
 * adapter added to the script program passes the host's arguments to a script routine and copies
 * var parameters back. One shared set records the objects scripts made, and vpFreeObject deletes
 * an object only if vpAdoptObject had entered it there. Automation objects are made by registered
 * name and called through their own Invoke.
 */
#include "script/vp_host.h"
#include "common/datetime.h"
#include "common/valuekinds.h"

#include "script/vp_errors.h"
#include "script/vp_messages.h"
#include "script/vp_script.h"
#include "script/vp_tools.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

namespace tarmin::script {

// Handle 0 gives a null pointer only with allowNil, so callers that pass it must test the result.
// A handle that no longer leads to an object raises in both cases.
Object *vpObject(int32_t handle, bool allowNil)
{
    if (handle == 0) {
        if (allowNil)
            return nullptr;
        throw Exception(QStringLiteral("Object reference is nil"), QStringLiteral("EAccessViolation"));
    }
    Object *o = objectOfHandle(handle);
    if (!o)
        throw Exception(QStringLiteral("Invalid object reference (%1): the object was freed or never existed").arg(handle),
                        QStringLiteral("EAccessViolation"));
    return o;
}

// Raises on every call and reads the class name from found, which must therefore not be null.
void vpWrongClass(const QString &expected, const Object *found)
{
    throw Exception(QStringLiteral("%1 expected, %2 found").arg(expected, found->className()), QStringLiteral("EInvalidCast"));
}

// Null and Empty both count as nil and give handle 0; whatever else comes in is converted as an
// integer.
int32_t vpHandleOfValue(const TvpValue &v)
{
    if (v.isNull() || v.isEmpty())
        return 0;
    return v.toInt();
}

namespace {
TvpGuiHook sGuiHook = nullptr;
} // namespace

void vpSetGuiHook(TvpGuiHook hook) { sGuiHook = hook; }

// The hook runs at most once for each vpSetGuiHook; later calls cost one test and do nothing.
void vpNeedGui()
{
    // Cleared before the call, so that what the hook itself binds does not call it again.
    if (TvpGuiHook hook = std::exchange(sGuiHook, nullptr))
        hook();
}

namespace {

// Each object a script makes counts this much in what scripts hold: about what a small host
// object and its places in the handle tables take, so that a loop making objects without end
// stops at the limit as one filling a list does.
constexpr qint64 kHeldObjectBytes = 256;
// The set is first looked through for objects gone another way at this size.
constexpr size_t kFirstSweep = 1024;

// The objects scripts made, by handle. Those that went another way (an owner freed them) are
// dropped whenever the set has doubled since it was last looked through, so that they neither
// hold a share nor a place for good.
class ScriptMade {
public:
    // Records a new handle and charges for it. The first sweep comes when 1024 handles are held,
    // twice the starting value of swept_.
    void adopt(int32_t handle)
    {
        if (handles_.size() >= 2 * swept_)
            sweep();
        // The new handle is not in the set yet, hence the one added to the size.
        held_.set(qint64(handles_.size() + 1) * kHeldObjectBytes);
        handles_.insert(handle);
    }
    // False means the handle was not in the set, which is how vpFreeObject recognises an object
    // that scripts did not make.
    bool release(int32_t handle)
    {
        if (!handles_.erase(handle))
            return false;
        held_.set(qint64(handles_.size()) * kHeldObjectBytes);
        return true;
    }

private:
    void sweep()
    {
        std::erase_if(handles_, [](int32_t h) { return !objectOfHandle(h); });
        held_.set(qint64(handles_.size()) * kHeldObjectBytes);
        // The floor of 512 keeps a small set from being swept over and over: with 100 handles left
        // the next sweep comes at 1024, with 1500 left at 3000. Waiting for the size to double
        // keeps the cost per adopted object roughly constant.
        swept_ = std::max(handles_.size(), kFirstSweep / 2);
    }

    std::unordered_set<int32_t> handles_;
    HeldBytes held_;
    // The number of handles left by the last sweep, but not below 512.
    size_t swept_ = kFirstSweep / 2;
};

// One set for the whole process, built at first use, so the charge covers the objects of all
// scripts together.
ScriptMade &scriptMade()
{
    static ScriptMade made;
    return made;
}

} // namespace

// Has to be called for an object before a script may free it with vpFreeObject. A null pointer is
// ignored.
void vpAdoptObject(const Object *o)
{
    if (o)
        scriptMade().adopt(o->handle());
}

// Freeing nil does nothing, while a handle whose object is already gone raises in vpObject.
void vpFreeObject(int32_t handle)
{
    Object *o = vpObject(handle, true);
    if (!o)
        return;
    // The handle leaves the set before the object is deleted, so the charge drops at once. When
    // release refuses, the object is untouched and can still give its class name for the message.
    if (!scriptMade().release(handle))
        throw Exception(QStringLiteral("Cannot free %1: the object belongs to the program").arg(o->className()),
                        QStringLiteral("EInvalidOperation"));
    delete o;
}

// Walks from the object's own class up through its ancestors. A nil or dead handle answers false
// instead of raising.
bool vpHostInstanceOf(int32_t handle, TvpClassVariable *cls)
{
    Object *o = objectOfHandle(handle);
    if (!o || !cls)
        return false;
    for (const ClassInfo *c = &o->classInfo(); c; c = c->ancestor) {
        // The name is compared as well because a class item declared by name alone has no
        // descriptor, and its null FClassRef can match no step of the walk.
        if (cls->FClassRef == c || c->name.compare(cls->Name(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString vpHostClassNameOf(int32_t handle)
{
    Object *o = objectOfHandle(handle);
    return o ? o->className() : QString();
}

// ---- values ----

TvpValue vpFromVariant(const QVariant &value)
{
    // An invalid variant and a null one both become the script's Null, so the difference between
    // them is lost here.
    if (!value.isValid() || value.isNull())
        return TvpValue::null();
    switch (value.typeId()) {
    case QMetaType::Bool: return TvpValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar: return TvpValue(value.toInt());
    // An unsigned 32-bit value goes to 64 bits because it may not fit a signed int: 4000000000
    // stays 4000000000.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return TvpValue(int64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return TvpValue(value.toDouble());
    case QMetaType::QChar: return TvpValue(QString(value.toChar()));
    case QMetaType::QString: return TvpValue(value.toString());
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        // A plain date converts to midnight of that day, so both kinds share the encoding below.
        const QDateTime at = value.toDateTime();
        if (!at.isValid())
            return TvpValue::null();
        const QTime time = at.time();
        return TvpValue::date(encodeDateTime(at.date().year(), at.date().month(), at.date().day(), time.hour(),
                                             time.minute(), time.second(), time.msec()));
    }
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // Bounds run from 0 to size - 1, so three items give 0..2. Items are converted by the same
        // function, so a list inside a list becomes an array inside an array.
        TvpValue a = TvpValue::array({{0, int(list.size()) - 1}});
        for (int i = 0; i < list.size(); ++i)
            a.elementRef(&i, 1) = vpFromVariant(list[i]);
        return a;
    }
    default: break;
    }
    // These types get their ids when they are registered at run time, so they cannot be cases of
    // the switch above.
    if (isDateVariant(value))
        return TvpValue::date(value.value<DateValue>().days);
    if (isCurrencyVariant(value))
        return TvpValue::real(varCurrency, value.value<CurrencyValue>().amount);
    if (value.canConvert<Object *>() && value.typeId() == qMetaTypeId<Object *>())
        return vpObjectValue(value.value<Object *>());
    // Anything else is passed as its text, which is empty when Qt knows no conversion to a string.
    return TvpValue(value.toString());
}

// The way back from vpFromVariant. Null and Empty both become an invalid variant.
QVariant vpToVariant(const TvpValue &value)
{
    if (value.isNull() || value.isEmpty())
        return QVariant();
    if (value.isArray()) {
        // Lower bounds are not kept: an array 1..3 becomes a list with indices 0..2. An array of
        // more than one dimension gives an empty list.
        QVariantList list;
        if (value.dimCount() == 1)
            for (int i = value.lowBound(1); i <= value.highBound(1); ++i)
                list << vpToVariant(value.element(&i, 1));
        return list;
    }
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool();
    // Dates and currency amounts keep their kind: they print as dates and amounts, not numbers.
    if (value.type() == varDate)
        return dateVariant(value.toDouble());
    if (value.type() == varCurrency)
        return currencyVariant(value.toDouble());
    if (value.isFloat())
        return value.toDouble();
    // An unsigned 32-bit value is widened too, since 4294967295 would not fit the int returned
    // below.
    if (value.type() == varInt64 || value.type() == varUInt64 || value.type() == varLongWord)
        return qlonglong(value.toInt64());
    return value.toInt();
}

// The declared kind of the property decides the script type, not the type the variant happens to
// hold. Booleans leave here as integers; TvpPropertyHelper::GetValue turns them into script
// booleans when the member is declared boolean.
TvpValue vpFromProp(const PropInfo &prop, const QVariant &value)
{
    switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Enum:
    case PropKind::Set:
    case PropKind::Bool: return TvpValue(value.toInt());
    case PropKind::Class: return vpObjectValue(value.value<Object *>());
    case PropKind::Char: return TvpValue(value.toString().left(1));
    case PropKind::Float: return TvpValue(value.toDouble());
    case PropKind::AnsiString: return TvpValue::string(varString, value.toString());
    case PropKind::String: return TvpValue(value.toString());
    case PropKind::Variant: return vpFromVariant(value);
    case PropKind::Int64: return TvpValue(int64_t(value.toLongLong()));
    case PropKind::Event: break;
    }
    return TvpValue::null();
}

// The way back from vpFromProp: the value is shaped into what a setter of that kind receives, with
// booleans, enumerations and sets passed as int.
QVariant vpToProp(const PropInfo &prop, const TvpValue &value)
{
    switch (prop.kind) {
    case PropKind::Bool: {
        bool isTrue = false;
        try {
            // The script's own comparison decides what equals True. A value that cannot be
            // compared raises, and that counts as False instead of stopping the assignment.
            isTrue = vpCompare(TvpCmpOp::Eq, value, TvpValue(true));
        } catch (const Exception &) {
            isTrue = false;
        }
        return isTrue ? 1 : 0;
    }
    case PropKind::Set:
        if (value.isArray()) {
            // A set written as [a, b]: the sum of its members' values.
            int bits = 0;
            // Members are combined with a bitwise or, so a repeated one counts once: [1, 4, 4]
            // gives 5. A set given as a number skips this and is handled like an integer below.
            if (value.dimCount() == 1)
                for (int i = value.lowBound(1); i <= value.highBound(1); ++i)
                    bits |= value.element(&i, 1).toInt();
            return bits;
        }
        [[fallthrough]];
    case PropKind::Integer:
    case PropKind::Enum:
        // A 64-bit value keeps its low 32 bits and is read as signed, so 4294967295 is written as
        // -1.
        if (value.type() == varInt64 || value.type() == varUInt64)
            return int(int32_t(uint32_t(uint64_t(value.rawInt()))));
        return value.toInt();
    // Nil is allowed and writes a null pointer; a handle of a freed object raises before the
    // setter is reached.
    case PropKind::Class: return QVariant::fromValue<Object *>(vpObject(vpHandleOfValue(value), true));
    case PropKind::Char: {
        const QString s = value.toString();
        // Only the first character is used, and an empty text writes the character with code 0.
        return s.isEmpty() ? QChar(0) : s.at(0);
    }
    case PropKind::Float: return value.toDouble();
    case PropKind::AnsiString:
    case PropKind::String: return value.toString();
    case PropKind::Variant: return vpToVariant(value);
    case PropKind::Int64: return qlonglong(value.toInt64());
    case PropKind::Event: break;
    }
    return QVariant();
}

// ---- members ----

TvpValue TvpPropertyHelper::GetValue()
{
    // Null stays the result when nothing below can supply a value: a published member read through
    // nil with no handler, a property the object lacks, or one without a getter.
    TvpValue result = TvpValue::null();
    const int32_t handle = vpHandleOfValue(FParentValue);
    if (FIsPublished && handle) {
        Object *o = vpObject(handle);
        // Comes before the getter runs, because the properties of such a class need the window
        // system's application.
        if (FClassRef && FClassRef->FNeedsGui)
            vpNeedGui();
        // Looked up by name in the object's actual class, which may be a descendant of the class
        // that declared the member.
        if (const PropInfo *p = o->classInfo().findProperty(Name()); p && p->get)
            result = vpFromProp(*p, p->get(o));
    } else if (FOnGetValue) {
        result = FOnGetValue(handle, FClassRef, FUppercaseName);
    }
    // Getters may deliver a boolean as a number, as vpFromProp does with 1 and 0. Any value not
    // equal to 0 becomes True; Null and Empty pass unchanged.
    if (FTyp == fvtBool && !result.isNull() && !result.isEmpty())
        result = TvpValue(!vpCompare(TvpCmpOp::Eq, result, TvpValue(0)));
    return result;
}

void TvpPropertyHelper::SetValue(const TvpValue &value)
{
    // Assigning to a read-only property is ignored, not reported as an error.
    if (FIsReadOnly)
        return;
    const int32_t handle = vpHandleOfValue(FParentValue);
    if (FIsPublished) {
        if (!handle)
            return;
        Object *o = vpObject(handle);
        if (FClassRef && FClassRef->FNeedsGui)
            vpNeedGui();
        if (const PropInfo *p = o->classInfo().findProperty(Name()); p && p->set)
            p->set(o, vpToProp(*p, value));
    } else if (FOnSetValue) {
        // Unlike the published branch, this one also runs for nil: the handler receives handle 0
        // and decides what that means.
        FOnSetValue(handle, FClassRef, FUppercaseName, value);
    }
}

// The component is looked up by name on each read, because the member belongs to the class and
// serves all its instances. An owner without such a component raises, and so does nil or an object
// that is not a component.
TvpValue TvpComponentHelper::GetValue()
{
    auto *owner = dynamic_cast<Component *>(vpObject(vpHandleOfValue(FParentValue), true));
    Component *c = owner ? owner->findComponent(Name()) : nullptr;
    if (!c)
        throw Exception(QString(SComponentError()).replace(QLatin1String("%s"), Name()));
    return vpObjectValue(c);
}

void TvpComponentHelper::SetValue(const TvpValue &)
{
    throw Exception(QString(SComponentAssignError()).replace(QLatin1String("%s"), Name()));
}

// Finds an event that can be assigned, or raises, so callers may use the result and its setEvent
// without testing them.
static const PropInfo *eventProperty(Object *o, const QString &name)
{
    const PropInfo *p = o->classInfo().findProperty(name);
    if (!p || p->kind != PropKind::Event || !p->setEvent)
        throw Exception(QStringLiteral("%1 has no event %2").arg(o->className(), name));
    return p;
}

// The value is the name of a script routine, or the text 0 to detach the handler. The checks come
// before the adapter is made, so a wrong name leaves the current handler in place.
void TvpEventHelper::SetValue(const TvpValue &value)
{
    Object *o = vpObject(vpHandleOfValue(FParentValue));
    const PropInfo *p = eventProperty(o, Name());
    const QString text = value.toString();
    if (text == QLatin1String("0")) {
        p->setEvent(o, nullptr);
        return;
    }
    TvpCustomVariable *item = FProgram ? FProgram->Find(text) : nullptr;
    // The kind has to be tested first: the cast to TvpProcVariable below relies on it.
    if (!item || item->FItemKind != ikProc || !FEvent)
        throw Exception(SEventError());
    TvpCustomEvent *adapter = FEvent(o, static_cast<TvpProcVariable *>(item));
    FProgram->Add(QString(), adapter);
    // The adapter goes when its routine goes (ClearItems of the routine's owner), so that the
    // object's event never reaches a freed routine.
    adapter->FAddedBy = item->FAddedBy;
    // Attached last, when the program already holds the adapter and its lifetime is tied to that
    // of the routine.
    p->setEvent(o, adapter->GetMethod());
}

// The object is kept by handle and not by pointer, so freeing it leaves no dangling pointer here.
// FSelf points back at the adapter and dies with it, which GetMethod uses to tell whether the
// adapter still exists.
TvpCustomEvent::TvpCustomEvent(Object *instance, TvpProcVariable *handler)
    : TvpCustomVariable(QString(), fvtVariant, QString()), FHandler(handler), FInstance(handleOf(instance)),
      FSelf(std::make_shared<TvpCustomEvent *>(this))
{
}

TvpCustomEvent::~TvpCustomEvent() = default;

// The returned handler holds only a weak reference. It may outlive the adapter, and an event that
// fires afterwards does nothing.
EventHandler TvpCustomEvent::GetMethod()
{
    std::weak_ptr<TvpCustomEvent *> weak = FSelf;
    return [weak](std::vector<QVariant> &args) {
        if (auto self = weak.lock())
            (*self)->CallHandler(args);
    };
}

// Runs the routine with the event's arguments and writes var parameters back into args, where the
// host reads them.
void TvpCustomEvent::CallHandler(std::vector<QVariant> &args)
{
    TvpProcVariable *proc = FHandler;
    const bool executing = proc->FExecuting;
    // The routine may already be running, for instance when something it does fires the same
    // event. Its variables are then set aside so that this call does not overwrite those of the
    // outer one.
    const int saved = executing ? proc->SaveLocalVariables() : -1;
    // Only the pairs that exist on both sides are passed: three arguments to a routine with two
    // parameters fill two, and the third stays as it was.
    const int n = std::min(int(args.size()), proc->ParamCount());
    try {
        for (int i = 0; i < n; ++i)
            proc->GetParam(i)->SetValue(vpFromVariant(args[size_t(i)]));
        proc->GetValue();
        // Read before the saved variables are restored, while the parameters still hold the
        // results of this call.
        for (int i = 0; i < n; ++i)
            if (proc->GetParam(i)->FIsVarParam)
                args[size_t(i)] = vpToVariant(proc->GetParam(i)->FValue);
    } catch (...) {
        // The outer call needs its variables back after an error too, since a script may handle
        // the exception and carry on.
        if (executing)
            proc->RestoreLocalVariables(saved, true, nullptr);
        throw;
    }
    if (executing)
        proc->RestoreLocalVariables(saved, true, nullptr);
}

// ---- class members ----

static TvpPropertyHelper *publishedMember(const PropInfo &p)
{
    // Describes a property for scripts from its kind. Integer is the default, and Float, Set,
    // Class and most enumerations keep the type name of the descriptor.
    TvpVarType typ = fvtInt;
    QString typeName = p.typeName;
    switch (p.kind) {
    case PropKind::Char: typ = fvtChar; typeName = QStringLiteral("Char"); break;
    case PropKind::Bool: typ = fvtBool; typeName = QStringLiteral("Boolean"); break;
    case PropKind::Enum:
        // An enumeration whose type is named Boolean or bool, in any letter case, is treated as a
        // boolean, so reading it gives True or False and not a number.
        typ = (p.typeName.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0
               || p.typeName.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0) ? fvtBool : fvtEnum;
        break;
    case PropKind::Float: typ = fvtFloat; break;
    case PropKind::AnsiString:
    case PropKind::String: typ = fvtString; typeName = QStringLiteral("String"); break;
    case PropKind::Set: typ = fvtEnum; break;
    case PropKind::Class: typ = fvtClass; break;
    case PropKind::Variant: typ = fvtVariant; typeName = QStringLiteral("Variant"); break;
    case PropKind::Int64: typ = fvtInt64; typeName = QStringLiteral("Int64"); break;
    case PropKind::Integer: typeName = typeName.isEmpty() ? QStringLiteral("Integer") : typeName; break;
    case PropKind::Event: break;
    }
    auto *h = new TvpPropertyHelper(p.name, typ, typeName);
    h->FIsPublished = true;
    h->FIsReadOnly = !p.set;
    return h;
}

// Only notes that the published properties are still to be made; the first access to the members
// makes them.
TvpClassVariable::TvpClassVariable(const ClassInfo *classRef, const QString &ancestor)
    : TvpClassVariable(classRef->name, ancestor)
{
    FClassRef = classRef;
    FPublishedDeferred = true;
}

// Has to run after FPublishedDeferred is cleared, because AddEvent goes through members(), which
// would otherwise start the making again.
void TvpClassVariable::makePublishedMembers()
{
    for (const PropInfo *p : FClassRef->allProperties()) {
        if (p->kind == PropKind::Event) {
            // An event without a setter gets no member, so scripts cannot name it.
            if (p->setEvent)
                AddEvent(p->name, &TvpCustomEvent::Make);
            continue;
        }
        TvpPropertyHelper *h = publishedMember(*p);
        h->FClassRef = this;
        FMembers.Add(h);
    }
}

void TvpClassVariable::DeferMembers(std::function<void(TvpClassVariable *)> make, bool makesDefaultProperty)
{
    FDeferred.push_back(std::move(make));
    // A maker that adds the default property must be announced as such, since DefProperty makes
    // the members put off only when this flag is set. One such maker keeps it set, whatever is
    // deferred later.
    FDeferredDefault = FDeferredDefault || makesDefaultProperty;
}

void TvpClassVariable::makeDeferredMembers()
{
    // Taken out first: the makers add members through the usual calls, which must find nothing
    // put off any more, or a later maker would run before an earlier one is done.
    const bool published = std::exchange(FPublishedDeferred, false);
    std::vector<std::function<void(TvpClassVariable *)>> deferred = std::exchange(FDeferred, {});
    FDeferredDefault = false;
    // Published properties come before the makers' members. As Find takes the first match, a
    // published property wins over a maker's member of the same name.
    if (published)
        makePublishedMembers();
    for (const auto &make : deferred)
        make(this);
}

// Replaces the first word and adds the result type: "constructor Create(A: Integer);" becomes
// "function Create(A: Integer): Constructor". Trailing semicolons have to go first, or the result
// type would follow one.
static QString constructorSyntax(const QString &syntax)
{
    const QString s = syntax.trimmed();
    qsizetype i = 0;
    while (i < s.size() && !s.at(i).isSpace())
        ++i;
    QString out = QStringLiteral("function") + s.mid(i);
    while (out.endsWith(QLatin1Char(';')))
        out.chop(1);
    return out + QStringLiteral(": Constructor");
}

TvpMethodHelper *TvpClassVariable::AddConstructor(const QString &syntax, TvpCallMethodNewEvent callEvent)
{
    return AddMethod(constructorSyntax(syntax), std::move(callEvent));
}

TvpPropertyHelper *TvpClassVariable::AddProperty(const QString &name, const QString &typ, TvpGetValueEvent getEvent, TvpSetValueEvent setEvent)
{
    auto *h = new TvpPropertyHelper(name, VarTypeOfTypeName(typ, FProgram), typ);
    h->FClassRef = this;
    h->FOnGetValue = std::move(getEvent);
    h->FOnSetValue = std::move(setEvent);
    // Tested on the member, because the parameter has been moved from by now. A property given no
    // setter is read-only.
    h->FIsReadOnly = !h->FOnSetValue;
    members().Add(h);
    return h;
}

// Turns the index types into a declaration with made-up parameter names: Items with "Integer,
// String" and type Variant gives "function Items(p0: Integer; p1: String): Variant".
static QString indexSyntax(const QString &name, const QString &params, const QString &typ)
{
    QStringList list;
    int i = 0;
    for (const QString &t : params.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list << QStringLiteral("p%1: %2").arg(i++).arg(t.trimmed());
    return QStringLiteral("function ") + name + QStringLiteral("(") + list.join(QStringLiteral("; ")) + QStringLiteral("): ") + typ;
}

TvpMethodHelper *TvpClassVariable::AddIndexProperty(const QString &name, const QString &params, const QString &typ,
                                                    TvpCallMethodNewEvent callEvent, bool readOnly)
{
    TvpMethodHelper *m = AddMethod(indexSyntax(name, params, typ), std::move(callEvent));
    m->FIndexMethod = true;
    m->FIsReadOnly = readOnly;
    return m;
}

TvpMethodHelper *TvpClassVariable::AddDefaultProperty(const QString &name, const QString &params, const QString &typ,
                                                      TvpCallMethodNewEvent callEvent, bool readOnly)
{
    TvpMethodHelper *m = AddIndexProperty(name, params, typ, std::move(callEvent), readOnly);
    // A class has one default property, so a later call replaces an earlier one as the default,
    // though both remain members.
    FDefProperty = m;
    return m;
}

TvpCustomHelper *TvpClassVariable::AddEvent(const QString &name, TvpEventClass event)
{
    // Without an adapter maker of its own, the event uses the general one.
    auto *h = new TvpEventHelper(name, event ? event : &TvpCustomEvent::Make);
    h->FClassRef = this;
    members().Add(h);
    return h;
}

TvpCustomHelper *TvpClassVariable::AddComponent(const QString &name, const QString &className)
{
    // The search covers ancestors and component members, so a component already known there is
    // reused and not added twice.
    if (TvpCustomHelper *m = Find(name, true))
        return m->IsComponentHelper() ? m : nullptr;
    auto *h = new TvpComponentHelper(name, className);
    members().Add(h);
    return h;
}

// Asks the live object, so a component counts only if the owner has it now. The member takes the
// component's own name and class and stays in the class for later lookups. A dead handle or an
// owner that is no component gives nil.
TvpCustomHelper *TvpClassVariable::ComponentMember(int32_t handle, const QString &name)
{
    auto *owner = dynamic_cast<Component *>(objectOfHandle(handle));
    Component *c = owner ? owner->findComponent(name) : nullptr;
    return c ? AddComponent(c->name(), c->className()) : nullptr;
}

// ---- automation ----

const ClassInfo &TvpAutomationObject::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TvpAutomationObject"), &Object::staticClassInfo(), {}, {}};
    return info;
}

const ClassInfo &TvpAutomationObject::classInfo() const { return staticClassInfo(); }

// Held inside a function so that the map exists as soon as it is needed, even when a class is
// registered during static initialisation. Keys are lower-cased by everyone who uses them, which
// makes the names independent of letter case.
static std::map<QString, TvpAutomationFactory> &automationClasses()
{
    static std::map<QString, TvpAutomationFactory> classes;
    return classes;
}

// Registering a name again replaces its factory.
void vpRegisterAutomationClass(const QString &progId, TvpAutomationFactory factory)
{
    automationClasses()[progId.toLower()] = std::move(factory);
}

void vpUnregisterAutomationClass(const QString &progId) { automationClasses().erase(progId.toLower()); }

namespace {
// Keeps an automation object alive as long as the script that created it.
class AutomationHolder : public TvpObject {
public:
    explicit AutomationHolder(TvpAutomationObject *o) : object(o) {}
    std::unique_ptr<TvpAutomationObject> object;
};
} // namespace

TvpValue vpCreateOleObject(const QString &progId, TvpScript *owner)
{
    const auto &classes = automationClasses();
    const auto it = classes.find(progId.toLower());
    if (it == classes.end() || !it->second)
        throw Exception(QStringLiteral("Invalid class string: no automation object is registered as '%1'").arg(progId),
                        QStringLiteral("EOleSysError"));
    TvpAutomationObject *o = it->second();
    if (!o)
        throw Exception(QStringLiteral("The automation object '%1' could not be created").arg(progId), QStringLiteral("EOleSysError"));
    // The script takes the holder, and the holder deletes the object when it is destroyed itself.
    if (owner)
        owner->Add(QString(), new AutomationHolder(o));
    // The value carries just the handle and does not keep the object alive; TvpOLEHelper::call
    // looks it up again each time.
    return TvpValue::dispatch(o->handle());
}

// Arguments in one call: the member's own plus the assigned value.
constexpr int kMaxAutomationArgs = 64;

// Common path of reads, calls and assignments; putValue is null except for an assignment.
TvpValue TvpOLEHelper::call(int kind, const TvpValue *putValue)
{
    TvpValue parent = FParentValue;
    // The target is taken out before anything can raise, so the helper does not hold on to it
    // after the call.
    FParentValue = TvpValue::null();
    if (parent.type() != varDispatch)
        throw variantError(QStringLiteral("Invalid variant type conversion"));
    auto *o = dynamic_cast<TvpAutomationObject *>(objectOfHandle(int32_t(parent.rawInt())));
    if (!o)
        throw Exception(QStringLiteral("Invalid object reference: the automation object was freed"), QStringLiteral("EAccessViolation"));
    std::vector<TvpValue> args;
    for (int i = 0; i < Count(); ++i)
        args.push_back(GetParam(i)->FValue);
    // The assigned value goes last, after the indices.
    if (putValue)
        args.push_back(*putValue);
    // The assigned value counts too, so a read may have 64 arguments but an assignment only 63
    // indices.
    if (int(args.size()) > kMaxAutomationArgs)
        throw Exception(QStringLiteral("Too many arguments in the call of %1 (at most %2)").arg(Name()).arg(kMaxAutomationArgs));
    try {
        return o->Invoke(Name(), kind, args);
    } catch (const TvpAutomationError &e) {
        const QString systemText = e.code == 0x80020006u ? QStringLiteral("Unknown name.") : QStringLiteral("Exception occurred.");
        // The code is written as eight upper-case hex digits, as in "OLE error 80020006: Foo:
        // Unknown name." The source and description follow on lines of their own when the object
        // supplied them.
        QString text = QStringLiteral("OLE error %1: %2: %3")
                           .arg(QString::number(e.code, 16).toUpper().rightJustified(8, QLatin1Char('0')), Name(), systemText);
        if (!e.source.isEmpty())
            text += QStringLiteral("\r\nSource        ::  ") + e.source;
        if (!e.description.isEmpty())
            text += QStringLiteral("\r\nDescription ::  ") + e.description;
        throw Exception(text);
    }
}

// When a result is wanted, the syntax does not tell a function call from a property read, so both
// flags are passed and the object decides.
TvpValue TvpOLEHelper::GetValue() { return call(FNeedResult ? (ikMethod | ikPropertyGet) : ikMethod, nullptr); }

void TvpOLEHelper::SetValue(const TvpValue &value)
{
    // An assigned automation object is passed as a reference, any other value as a plain property
    // write.
    call(value.type() == varDispatch ? ikPropertyPutRef : ikPropertyPut, &value);
}

} // namespace tarmin::script
