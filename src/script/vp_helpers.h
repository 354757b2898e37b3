#pragma once
#include "script/vp_items.h"

namespace tarmin {
struct ClassInfo;
class Object;
class Component;
}

namespace tarmin::script {

class TvpClassVariable;
class TvpMethodHelper;
class TvpPropertyHelper;
class TvpCustomEvent;
class TvpProcVariable;

// Handlers of host members. Instance is the object's handle (0 for nil and for global
// functions); ClassType is the class item that declared the member (nil for global functions);
// the name is the member's upper-cased name, with ".GET" or ".SET" for an indexed property.
// The handler reads its arguments from the caller (the value written to an indexed property
// comes after the indices) and writes var parameters back through it.
using TvpCallMethodNewEvent = std::function<TvpValue(int32_t instance, TvpClassVariable *classType, const QString &methodName, TvpMethodHelper *caller)>;

// Handlers of plain properties; the name is the property's upper-cased name.
using TvpGetValueEvent = std::function<TvpValue(int32_t instance, TvpClassVariable *classType, const QString &propName)>;
using TvpSetValueEvent = std::function<void(int32_t instance, TvpClassVariable *classType, const QString &propName, const TvpValue &value)>;

// Makes the adapter that bridges one event of an object to a script routine.
using TvpEventClass = TvpCustomEvent *(*)(Object *instance, TvpProcVariable *handler);

// Answers whether the host object behind a handle is an instance of the class or of a
// descendant; installed by the host-object layer (nil handles never are).
using TvpInstanceOfHook = bool (*)(int32_t handle, TvpClassVariable *cls);
extern TvpInstanceOfHook vpInstanceOf;
// The class name of the host object behind a handle, empty when the handle is not valid.
using TvpClassNameHook = QString (*)(int32_t handle);
extern TvpClassNameHook vpClassNameOf;

// A member used through the value of the previous designator step.
class TvpCustomHelper : public TvpCustomVariable {
public:
    TvpCustomHelper(const QString &name, TvpVarType typ, const QString &typeName)
        : TvpCustomVariable(name, typ, typeName), FUppercaseName(vpUpperName(name))
    {
        FItemKind = ikHelper;
    }
    // Members that stand for components owned by an object are found only on request.
    virtual bool IsComponentHelper() const { return false; }
    void SetName(const QString &name)
    {
        TvpCustomVariable::SetName(name);
        FUppercaseName = vpUpperName(name);
    }
    TvpCustomVariable *FParentRef = nullptr;
    TvpValue FParentValue;
    TvpScript *FProgram = nullptr;

protected:
    // The name host handlers are called with. Only members are called so: the other items, most
    // of a program's start, keep no second name.
    QString FUppercaseName;
};

// A method, constructor, indexed property or global host function.
class TvpMethodHelper : public TvpCustomHelper {
public:
    // Declared by a declaration text such as "function Copy(S: String; I, N: Integer): String".
    TvpMethodHelper(const QString &syntax, TvpScript *script);
    // Known by its name until MakeDeclaration, which reads the rest with the script's names as
    // they stood before the entry of serial typesAsOf: a program registers some hundred functions
    // at every start and a script calls a few.
    static TvpMethodHelper *Declared(const QString &syntax, TvpScript *script, quint32 typesAsOf);
    void MakeDeclaration();
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;
    TvpValue GetVParam(int index);
    void SetVParam(int index, const TvpValue &value);

    QString FCategory;
    TvpClassVariable *FClassRef = nullptr;
    QString FDescription;
    TvpCallMethodNewEvent FOnCallNew;
    TvpValue FSetValue = TvpValue::null();
    QString FSyntax;
    bool FIndexMethod = false;

private:
    TvpMethodHelper(const QString &syntax, TvpScript *script, quint32 typesAsOf);
    void declare();
    int32_t instance() const;

    quint32 FDeclarationAsOf = 0;
};

// Element access of a script array; its parameters are the indices.
class TvpArrayHelper : public TvpCustomHelper {
public:
    // dimCount -1: three parameters, the second and third optional.
    TvpArrayHelper(const QString &name, int dimCount, TvpVarType typ, const QString &typeName);
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;

private:
    int indices(int *out, int dims);
};

// Character access of a text; one parameter, the 1-based index.
class TvpStringHelper : public TvpCustomHelper {
public:
    TvpStringHelper();
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;
};

// A host class: the members scripts may use on its objects.
class TvpClassVariable : public TvpCustomVariable {
public:
    TvpClassVariable(const QString &className, const QString &ancestor);
    // A class with a description: its published properties become members.
    TvpClassVariable(const ClassInfo *classRef, const QString &ancestor);
    ~TvpClassVariable() override;
    // The first member of that name (ASCII letters compared without case), else the ancestors'.
    TvpCustomHelper *Find(const QString &name, bool includeComponentHelper);
    TvpValue GetValue() override;
    int MembersCount() const { return members().Count(); }
    TvpCustomHelper *GetMembers(int index) const { return static_cast<TvpCustomHelper *>(members().Child(index)); }
    void AddMember(TvpCustomHelper *member) { members().Add(member); }
    // Members are made when the class is first looked into, in the order they were given: a
    // program binds some hundred classes at every start and a script uses a few. Whatever
    // reads or adds members makes those put off first.
    void DeferMembers(std::function<void(TvpClassVariable *)> make, bool makesDefaultProperty);
    // The default property, made first when members put off bring one.
    TvpCustomHelper *DefProperty()
    {
        if (FDeferredDefault)
            makeDeferredMembers();
        return FDefProperty;
    }
    // Declares a method by its declaration text.
    TvpMethodHelper *AddMethod(const QString &syntax, TvpCallMethodNewEvent callEvent);
    // "constructor Create(...)" declared as a function of result type Constructor.
    TvpMethodHelper *AddConstructor(const QString &syntax, TvpCallMethodNewEvent callEvent);
    TvpPropertyHelper *AddProperty(const QString &name, const QString &typ, TvpGetValueEvent getEvent, TvpSetValueEvent setEvent = nullptr);
    // Params: the index types, comma-separated.
    TvpMethodHelper *AddIndexProperty(const QString &name, const QString &params, const QString &typ, TvpCallMethodNewEvent callEvent, bool readOnly = false);
    TvpMethodHelper *AddDefaultProperty(const QString &name, const QString &params, const QString &typ, TvpCallMethodNewEvent callEvent, bool readOnly = false);
    TvpCustomHelper *AddEvent(const QString &name, TvpEventClass event);
    // The member for a component of that name and class, added when missing; nil when the
    // name is taken by another kind of member.
    TvpCustomHelper *AddComponent(const QString &name, const QString &className);
    // A member standing for a component that the object behind the handle owns, or nil.
    virtual TvpCustomHelper *ComponentMember(int32_t handle, const QString &name);

    QString FAncestor;
    const ClassInfo *FClassRef = nullptr;
    TvpCustomHelper *FDefProperty = nullptr;
    TvpScript *FProgram = nullptr;

private:
    TvpItemList &members() const
    {
        if (FPublishedDeferred || !FDeferred.empty()) [[unlikely]]
            const_cast<TvpClassVariable *>(this)->makeDeferredMembers();
        return FMembers;
    }
    void makeDeferredMembers();
    void makePublishedMembers();

    mutable TvpItemList FMembers;

public:
    // Its instances and published properties need the window system's application.
    bool FNeedsGui = false;

private:
    // The published properties of FClassRef, not yet made.
    bool FPublishedDeferred = false;
    // Whether a member put off is the default property.
    bool FDeferredDefault = false;
    std::vector<std::function<void(TvpClassVariable *)>> FDeferred;
};

} // namespace tarmin::script
