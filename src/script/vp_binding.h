#pragma once
// The one way host modules bind classes and functions to scripts. A bound class is a table:
// its script declarations next to their handlers, declared once, e.g.
//
//     vpBindClass(script, {StringList::staticClassInfo(), "TPersistent",
//         .methods = {{"function Add(const S: string): Integer",
//                      [](const TvpCall &c) { return c.self<StringList>()->add(c.strArg(0)); }}},
//         .properties = {{"Count", "Integer", [](const TvpCall &c) { return c.self<StringList>()->count(); }}}});
//
// A handler gets the call (instance, arguments, var parameters) and returns what the script
// sees: a TvpValue, or anything a TvpValue is made from, or nothing for a procedure (which
// gives 0, as every procedure does).
#include "common/classinfo.h"
#include "script/vp_host.h"
#include "script/vp_script.h"

#include <functional>
#include <type_traits>
#include <vector>

namespace tarmin::script {

// One call of a bound member, as its handler sees it.
class TvpCall {
public:
    TvpCall(int32_t instance, TvpMethodHelper *caller, const ClassInfo *bound, const QString &name = QString())
        : FInstance(instance), FCaller(caller), FBound(bound), FName(name)
    {
    }

    int32_t instance() const { return FInstance; }
    TvpMethodHelper *caller() const { return FCaller; }
    // The member's name upper-cased, for one handler serving several declarations.
    const QString &name() const { return FName; }
    // The declared parameters, those left out filled with their defaults.
    int argCount() const { return FCaller ? FCaller->Count() : 0; }
    // The instance as host type T; a script error names the bound class when it is another.
    template <class T> T *self() const
    {
        Object *o = vpObject(FInstance);
        if (T *t = dynamic_cast<T *>(o))
            return t;
        vpWrongClass(FBound->name, o);
    }

    TvpValue arg(int i) const { return FCaller->GetVParam(i); }
    int intArg(int i) const { return arg(i).toInt(); }
    int64_t int64Arg(int i) const { return arg(i).toInt64(); }
    double floatArg(int i) const { return arg(i).toDouble(); }
    bool boolArg(int i) const { return arg(i).toBool(); }
    QString strArg(int i) const { return arg(i).toString(); }
    // An object argument of host type T, named `expected` in the error for another one.
    template <class T> T *objArg(int i, const char *expected, bool allowNil = false) const
    {
        return vpObjectAs<T>(vpHandleOfValue(arg(i)), expected, allowNil);
    }
    // Writes a var parameter back.
    void setArg(int i, const TvpValue &value) const { FCaller->SetVParam(i, value); }

private:
    int32_t FInstance;
    TvpMethodHelper *FCaller;
    const ClassInfo *FBound;
    QString FName;
};

// A handler of any of the forms above, kept as one that returns a TvpValue.
class TvpHandler {
public:
    TvpHandler() = default;
    TvpHandler(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_v<F, const TvpCall &>>> TvpHandler(F f)
    {
        using R = std::invoke_result_t<F, const TvpCall &>;
        if constexpr (std::is_void_v<R>)
            FRun = [f](const TvpCall &c) {
                f(c);
                return TvpValue(0);
            };
        else if constexpr (std::is_same_v<R, TvpValue>)
            FRun = f;
        else
            FRun = [f](const TvpCall &c) { return TvpValue(f(c)); };
    }
    explicit operator bool() const { return bool(FRun); }
    TvpValue operator()(const TvpCall &c) const { return FRun(c); }

private:
    std::function<TvpValue(const TvpCall &)> FRun;
};

// Writes a property; the value comes as the script gave it.
using TvpSetter = std::function<void(const TvpCall &, const TvpValue &)>;

struct TvpBoundMethod {
    // "procedure Name(...)", "function Name(...): Type" or "constructor Create(...)".
    const char *declaration;
    TvpHandler run;
};

struct TvpBoundProperty {
    const char *name;
    const char *type;
    TvpHandler get;
    TvpSetter set = nullptr; // none: read-only
};

// A property with an index ("Items[I]"); the handlers see the index as argument 0 and, when
// writing, the value as argument 1.
struct TvpBoundIndexProperty {
    const char *name;
    const char *indexTypes; // comma-separated
    const char *type;
    TvpHandler get;
    TvpHandler set = nullptr; // none: read-only
    bool isDefault = false;   // reached as Object[I] as well
};

// One class as scripts see it. Its published properties come from its description; the
// members here are the rest. A constructor that fails frees the instance it was given.
struct TvpBoundClass {
    const ClassInfo &info;
    const char *ancestor; // empty for the root class
    std::vector<TvpBoundMethod> constructors = {};
    std::vector<TvpBoundMethod> methods = {};
    std::vector<TvpBoundProperty> properties = {};
    std::vector<TvpBoundIndexProperty> indexProperties = {};
};

// Binds a class: its members may be made when it is first looked into (see
// TvpClassVariable::DeferMembers). Null where the script already holds the name as something
// other than a class.
TvpClassVariable *vpBindClass(TvpScript *script, const TvpBoundClass &cls);
TvpClassVariable *vpBindClass(TvpScript *script, TvpBoundClass &&cls);

// Functions without an instance (the built-ins), each with its declaration, in a category.
void vpBindFunctions(TvpScript *script, const QString &category, const std::vector<TvpBoundMethod> &functions);
// One such function whose declaration is made at run time; an empty description shows its name.
TvpMethodHelper *vpBindFunction(TvpScript *script, const QString &declaration, const TvpHandler &run,
                                const QString &category = QString(), const QString &description = QString());

// While one lives, the classes and functions bound are marked as needing the window system's
// application (see vpNeedGui): the modules of windows, dialogs and graphics open one for the
// length of their registration.
class TvpGuiBindings {
public:
    TvpGuiBindings();
    ~TvpGuiBindings();
    TvpGuiBindings(const TvpGuiBindings &) = delete;
    TvpGuiBindings &operator=(const TvpGuiBindings &) = delete;

private:
    bool FWas;
};

// Integer constants in one go.
struct TvpBoundConst {
    const char *name;
    int value;
};
void vpBindConsts(TvpScript *script, std::initializer_list<TvpBoundConst> consts);

} // namespace tarmin::script

// The two accessors of a class description, declared in the class body; the description itself
// is defined once in a source file with TVP_DEFINE_CLASS_INFO.
#define TVP_CLASS_INFO                                                                                                 \
    const ::tarmin::ClassInfo &classInfo() const override { return staticClassInfo(); }                              \
    static const ::tarmin::ClassInfo &staticClassInfo();

// Defines Class's description: its script name, its ancestor's description and the rest of a
// ClassInfo (factory, properties), e.g. TVP_DEFINE_CLASS_INFO(TvpList, "TList", Object::staticClassInfo(),
// [] { return new TvpList; }).
#define TVP_DEFINE_CLASS_INFO(Class, Name, AncestorInfo, ...)                                                          \
    const ::tarmin::ClassInfo &Class::staticClassInfo()                                                                \
    {                                                                                                                  \
        static const ::tarmin::ClassInfo info{QStringLiteral(Name), &(AncestorInfo), __VA_ARGS__};                     \
        return info;                                                                                                   \
    }
