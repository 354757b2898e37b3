/*
 * Gives scripts access to host methods, array elements, string characters and host classes through
 * variable-like objects that are read with GetValue and written with SetValue. A method helper
 * parses its declaration text into a name, type and parameters, then forwards each access to its
 * callback, which reads the arguments back through GetVParam. The array and string helpers take
 * their indices from their own parameters and work on the parent value or the variable behind it.
 * A class variable holds the method helpers, looks them up along its ancestor chain, and yields
 * either a cast value or a new instance.
 */
#include "script/vp_helpers.h"

#include "script/vp_errors.h"
#include "script/vp_host.h"
#include "script/vp_script.h"
#include "script/vp_tools.h"

#include <memory>

namespace tarmin::script {

TvpInstanceOfHook vpInstanceOf = &vpHostInstanceOf;
TvpClassNameHook vpClassNameOf = &vpHostClassNameOf;

TvpMethodHelper::TvpMethodHelper(const QString &syntax, TvpScript *script)
    : TvpCustomHelper(QString(), fvtVariant, QString()), FSyntax(syntax)
{
    FProgram = script;
    FIsReadOnly = true;
    declare();
}

// Deferred form: only the name is extracted here, so the type and parameters are not filled in
// until MakeDeclaration runs.
TvpMethodHelper::TvpMethodHelper(const QString &syntax, TvpScript *script, quint32 typesAsOf)
    : TvpCustomHelper(MemberDeclarationName(syntax), fvtVariant, QString()), FSyntax(syntax), FDeclarationAsOf(typesAsOf)
{
    FProgram = script;
    FIsReadOnly = true;
    FDeclarationPending = true;
}

TvpMethodHelper *TvpMethodHelper::Declared(const QString &syntax, TvpScript *script, quint32 typesAsOf)
{
    return new TvpMethodHelper(syntax, script, typesAsOf);
}

void TvpMethodHelper::MakeDeclaration()
{
    if (!FDeclarationPending)
        return;
    // Cleared before parsing, so a nested call made while the declaration is being parsed returns
    // at once.
    FDeclarationPending = false;
    // Must be constructed before declare() and stay in scope until it returns, because the parse
    // is meant to run under it.
    const TvpTableAsOf asOf(FProgram, FDeclarationAsOf);
    declare();
}

void TvpMethodHelper::declare()
{
    std::unique_ptr<TvpCustomVariable> decl(ParseMemberDeclaration(FSyntax, FProgram));
    SetName(decl->Name());
    FTyp = decl->FTyp;
    FTypeName = decl->FTypeName;
    FIsMacro = decl->FIsMacro;
    // Takes the parsed parameters over from the temporary declaration, which is destroyed on
    // return.
    SwapChildren(*decl);
}

int32_t TvpMethodHelper::instance() const
{
    if (FParentValue.isNull() || FParentValue.isEmpty())
        return 0;
    return FParentValue.toInt();
}

TvpValue TvpMethodHelper::GetValue()
{
    // An index method shares one callback for both directions, told apart by suffix: ITEMS is read
    // as ITEMS.GET and written as ITEMS.SET.
    const QString name = FIndexMethod ? FUppercaseName + QStringLiteral(".GET") : FUppercaseName;
    if (FOnCallNew)
        return FOnCallNew(instance(), FClassRef, name, this);
    return TvpValue(0);
}

void TvpMethodHelper::SetValue(const TvpValue &value)
{
    if (!FIndexMethod || !FOnCallNew)
        return;
    const QString name = FUppercaseName + QStringLiteral(".SET");
    // Parked here so the callback can fetch it through GetVParam. It is reset on both the normal
    // and the throwing path, so a later call cannot see a stale value.
    FSetValue = value;
    try {
        FOnCallNew(instance(), FClassRef, name, this);
    } catch (...) {
        FSetValue = TvpValue::null();
        throw;
    }
    FSetValue = TvpValue::null();
}

TvpValue TvpMethodHelper::GetVParam(int index)
{
    if (index >= 0 && index < Count())
        return GetParam(index)->FValue;
    // The slot just past the arguments is the value being assigned. With two parameters, 0 and 1
    // are arguments, 2 is the assigned value and 3 throws.
    if (index == Count())
        return FSetValue;
    throw rangeError(QStringLiteral("Parameter index out of bounds (%1)").arg(index));
}

void TvpMethodHelper::SetVParam(int index, const TvpValue &value)
{
    if (index < 0 || index >= Count())
        throw rangeError(QStringLiteral("Parameter index out of bounds (%1)").arg(index));
    GetParam(index)->FValue = value;
}

// ---- arrays and strings ----

TvpArrayHelper::TvpArrayHelper(const QString &name, int dimCount, TvpVarType typ, const QString &typeName)
    : TvpCustomHelper(name, typ, typeName)
{
    // A negative dimCount means the rank is unknown: p0, p1 and p2 are created, and only p1 and p2
    // get the flag set. The real rank is read from the value on each access.
    const int n = dimCount < 0 ? 3 : dimCount;
    for (int i = 0; i < n; ++i) {
        auto *p = new TvpParamItem(QStringLiteral("p%1").arg(i), fvtInt, QStringLiteral("Integer"), dimCount < 0 && i > 0, false);
        Add(p);
    }
}

// The caller's buffer must hold dims entries; both callers limit dims to 3 first.
int TvpArrayHelper::indices(int *out, int dims)
{
    if (dims > Count())
        throw rangeError(QStringLiteral("Array needs %1 indices").arg(dims));
    for (int i = 0; i < dims; ++i)
        out[i] = GetParam(i)->FValue.toInt();
    return dims;
}

// For a variable or parameter this returns its own storage, so an element write changes it in
// place instead of changing the helper's FParentValue.
static TvpValue *storageOf(TvpCustomVariable *ref, TvpValue &fallback)
{
    if (ref && (ref->FItemKind == TvpCustomVariable::ikVariable || ref->FItemKind == TvpCustomVariable::ikParam))
        return ref->PValue();
    return &fallback;
}

TvpValue TvpArrayHelper::GetValue()
{
    TvpValue *target = storageOf(FParentRef, FParentValue);
    const int dims = target->dimCount();
    if (dims < 1 || dims > 3)
        return TvpValue::null();
    int idx[3];
    indices(idx, dims);
    return target->element(idx, dims);
}

void TvpArrayHelper::SetValue(const TvpValue &value)
{
    TvpValue *target = storageOf(FParentRef, FParentValue);
    const int dims = target->dimCount();
    if (dims < 1 || dims > 3)
        return;
    int idx[3];
    indices(idx, dims);
    target->elementRef(idx, dims) = value;
}

TvpStringHelper::TvpStringHelper() : TvpCustomHelper(QStringLiteral("__StringHelper"), fvtChar, QStringLiteral("Char"))
{
    Add(new TvpParamItem(QStringLiteral("Index"), fvtInt, QStringLiteral("Integer"), false, false));
}

// Converts a 1-based script index to a 0-based one: for "abc", 1 to 3 become 0 to 2. Empty text
// has no valid index and throws.
static int charIndex(const QString &text, const TvpValue &index)
{
    const int i = index.toInt();
    if (i < 1 || i > text.size())
        throw rangeError(QStringLiteral("String index out of bounds (%1)").arg(i));
    return i - 1;
}

TvpValue TvpStringHelper::GetValue()
{
    const QString text = FParentValue.toString();
    return TvpValue(QString(text.at(charIndex(text, GetParam(0)->FValue))));
}

void TvpStringHelper::SetValue(const TvpValue &value)
{
    QString text = FParentValue.toString();
    const int i = charIndex(text, GetParam(0)->FValue);
    const QString v = value.toString();
    if (v.isEmpty())
        return;
    // Only the first character is used: assigning "xy" at index 2 of "abc" gives "axc". The whole
    // string is then written back, since text is a local copy.
    text[i] = v.at(0);
    if (FParentRef)
        FParentRef->SetValue(TvpValue(text));
}

// ---- host classes ----

TvpClassVariable::TvpClassVariable(const QString &className, const QString &ancestor)
    : TvpCustomVariable(className, fvtClass, className), FAncestor(ancestor)
{
    FItemKind = ikClass;
    Add(new TvpParamItem(QString(), fvtVariant, QStringLiteral("Variant"), true, false));
}

TvpClassVariable::~TvpClassVariable() = default;

TvpCustomHelper *TvpClassVariable::Find(const QString &name, bool includeComponentHelper)
{
    TvpClassVariable *cls = this;
    // The depth limit ends the walk if ancestors form a cycle.
    for (int depth = 0; cls && depth < 256; ++depth) {
        for (int i = 0; i < cls->MembersCount(); ++i) {
            TvpCustomHelper *m = cls->GetMembers(i);
            // The nearest name match settles the search: an excluded component helper returns null
            // and does not fall through to an ancestor's member.
            if (m->Name().compare(name, Qt::CaseInsensitive) == 0)
                return (!m->IsComponentHelper() || includeComponentHelper) ? m : nullptr;
        }
        if (cls->FAncestor.isEmpty() || !cls->FProgram)
            break;
        TvpClassVariable *next = cls->FProgram->FindClass(cls->FAncestor);
        cls = next == cls ? nullptr : next;
    }
    return nullptr;
}

TvpValue TvpClassVariable::GetValue()
{
    TvpParamItem *cast = GetParam(0);
    TvpValue v = cast->FValue;
    // The argument is consumed on reading, so the next evaluation does not mistake it for a new
    // cast. A null argument counts as none and leads to the factory.
    cast->FValue = TvpValue::null();
    if (!v.isNull())
        return v;
    // An instance that no constructor has set up yet: the constructor member that follows
    // receives it and sets it up.
    if (FClassRef && FClassRef->factory) {
        if (FNeedsGui)
            vpNeedGui();
        // Made, then adopted: an object past what scripts may hold goes at once.
        std::unique_ptr<Object> made(FClassRef->factory());
        vpAdoptObject(made.get());
        return vpObjectValue(made.release());
    }
    return TvpValue(0);
}

TvpMethodHelper *TvpClassVariable::AddMethod(const QString &syntax, TvpCallMethodNewEvent callEvent)
{
    // FProgram must be set beforehand, because this constructor parses the syntax immediately.
    auto *m = new TvpMethodHelper(syntax, FProgram);
    m->FClassRef = this;
    m->FOnCallNew = std::move(callEvent);
    members().Add(m);
    return m;
}

} // namespace tarmin::script
