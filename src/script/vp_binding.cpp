#include "script/vp_binding.h"

#include "script/vp_script.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tarmin::script {

namespace {

bool sGuiBindings = false;

// A handler or setter as bound: one of a module that needs the application makes it first.
template <typename Handler>
Handler guarded(const Handler &run)
{
    if (!sGuiBindings || !run)
        return run;
    return [run](const auto &...args) {
        vpNeedGui();
        return run(args...);
    };
}

bool isProcedure(const QString &declaration) { return declaration.trimmed().startsWith(QLatin1String("procedure"), Qt::CaseInsensitive); }

// The script-facing event of one method: the call as the handler sees it, and a fixed
// value for a procedure whatever its handler returned (0 from a method, Null from a function
// without an instance).
TvpCallMethodNewEvent methodEvent(const QString &declaration, const TvpHandler &run, const ClassInfo *bound,
                                  const TvpValue &procedureResult)
{
    if (isProcedure(declaration))
        return [run, bound, procedureResult](int32_t instance, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
            run(TvpCall(instance, caller, bound, name));
            return procedureResult;
        };
    return [run, bound](int32_t instance, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
        return run(TvpCall(instance, caller, bound, name));
    };
}

// A constructor answers with its instance; when it fails the instance goes, since no script
// can reach it any more.
TvpCallMethodNewEvent constructorEvent(const TvpBoundMethod &m, const ClassInfo *bound)
{
    TvpHandler run = guarded(m.run);
    return [run, bound](int32_t instance, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
        try {
            if (run)
                run(TvpCall(instance, caller, bound));
        } catch (...) {
            vpFreeObject(instance);
            throw;
        }
        return TvpValue(int(instance));
    };
}

// Reading and writing an index property arrive as one event whose name ends in ".GET" or
// ".SET".
TvpCallMethodNewEvent indexEvent(const TvpBoundIndexProperty &p, const ClassInfo *bound)
{
    TvpHandler get = guarded(p.get), set = guarded(p.set);
    return [get, set, bound](int32_t instance, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
        const TvpCall call(instance, caller, bound);
        if (name.endsWith(QLatin1String(".SET"))) {
            if (set)
                set(call);
            return TvpValue(0);
        }
        return get ? get(call) : TvpValue(0);
    };
}

// The state of sGuiBindings as it was when a binding was made, while its members are made.
class GuiBindingsAsThen {
public:
    explicit GuiBindingsAsThen(bool gui) : FWas(std::exchange(sGuiBindings, gui)) {}
    ~GuiBindingsAsThen() { sGuiBindings = FWas; }
    GuiBindingsAsThen(const GuiBindingsAsThen &) = delete;
    GuiBindingsAsThen &operator=(const GuiBindingsAsThen &) = delete;

private:
    bool FWas;
};

void bindMembers(TvpClassVariable *c, const TvpBoundClass &cls)
{
    const ClassInfo *bound = &cls.info;
    for (const TvpBoundMethod &m : cls.constructors)
        c->AddConstructor(QLatin1String(m.declaration), constructorEvent(m, bound));
    for (const TvpBoundMethod &m : cls.methods)
        c->AddMethod(QLatin1String(m.declaration), methodEvent(QLatin1String(m.declaration), guarded(m.run), bound, TvpValue(0)));
    for (const TvpBoundProperty &p : cls.properties) {
        TvpHandler get = guarded(p.get);
        TvpGetValueEvent getEvent = [get, bound](int32_t instance, TvpClassVariable *, const QString &) {
            return get(TvpCall(instance, nullptr, bound));
        };
        TvpSetValueEvent setEvent;
        if (p.set) {
            TvpSetter set = guarded(p.set);
            setEvent = [set, bound](int32_t instance, TvpClassVariable *, const QString &, const TvpValue &value) {
                set(TvpCall(instance, nullptr, bound), value);
            };
        }
        c->AddProperty(QLatin1String(p.name), QLatin1String(p.type), getEvent, setEvent);
    }
    for (const TvpBoundIndexProperty &p : cls.indexProperties) {
        if (p.isDefault)
            c->AddDefaultProperty(QLatin1String(p.name), QLatin1String(p.indexTypes), QLatin1String(p.type), indexEvent(p, bound), !p.set);
        else
            c->AddIndexProperty(QLatin1String(p.name), QLatin1String(p.indexTypes), QLatin1String(p.type), indexEvent(p, bound), !p.set);
    }
}

// The class itself now; its members when it is first looked into, as they would have been made
// now, where the script allows it. A binding the caller is done with (movable) is kept by moving
// its handlers rather than copying them.
TvpClassVariable *bindClass(TvpScript *script, const TvpBoundClass &cls, TvpBoundClass *movable)
{
    TvpClassVariable *c = script->AddClass(cls.info, QLatin1String(cls.ancestor));
    if (!c) // the name is a variable's, a function's or a constant's: it keeps it
        return nullptr;
    if (sGuiBindings)
        c->FNeedsGui = true;
    if (!script->BindsLazily()) {
        bindMembers(c, cls);
        return c;
    }
    const bool makesDefault = std::any_of(cls.indexProperties.begin(), cls.indexProperties.end(),
                                          [](const TvpBoundIndexProperty &p) { return p.isDefault; });
    std::shared_ptr<const TvpBoundClass> kept =
        movable ? std::make_shared<const TvpBoundClass>(std::move(*movable)) : std::make_shared<const TvpBoundClass>(cls);
    c->DeferMembers(
        [kept = std::move(kept), gui = sGuiBindings, serial = script->NextSerial()](TvpClassVariable *made) {
            const TvpTableAsOf asOf(made->FProgram, serial);
            const GuiBindingsAsThen asThen(gui);
            bindMembers(made, *kept);
        },
        makesDefault);
    return c;
}

} // namespace

TvpClassVariable *vpBindClass(TvpScript *script, const TvpBoundClass &cls) { return bindClass(script, cls, nullptr); }

TvpClassVariable *vpBindClass(TvpScript *script, TvpBoundClass &&cls) { return bindClass(script, cls, &cls); }

void vpBindFunctions(TvpScript *script, const QString &category, const std::vector<TvpBoundMethod> &functions)
{
    for (const TvpBoundMethod &f : functions)
        vpBindFunction(script, QLatin1String(f.declaration), f.run, category);
}

TvpMethodHelper *vpBindFunction(TvpScript *script, const QString &declaration, const TvpHandler &run, const QString &category,
                                const QString &description)
{
    return script->AddMethod(declaration, methodEvent(declaration, guarded(run), nullptr, TvpValue::null()), category, description);
}

TvpGuiBindings::TvpGuiBindings() : FWas(std::exchange(sGuiBindings, true)) {}

TvpGuiBindings::~TvpGuiBindings() { sGuiBindings = FWas; }

void vpBindConsts(TvpScript *script, std::initializer_list<TvpBoundConst> consts)
{
    for (const TvpBoundConst &c : consts)
        script->AddConst(QLatin1String(c.name), QStringLiteral("Integer"), TvpValue(c.value));
}

} // namespace tarmin::script
