#pragma once
// Host objects in scripts: property, component and event members of host classes, the
// event adapter, and late-bound automation objects.
#include "common/classinfo.h"
#include "common/exception.h"
#include "script/vp_helpers.h"

#include <memory>

namespace tarmin::script {

class TvpProcVariable;

// The object behind a handle. 0 raises unless allowed; a freed or forged handle always raises.
Object *vpObject(int32_t handle, bool allowNil = false);
// Raises the script error for an object of another class than the one expected.
[[noreturn]] void vpWrongClass(const QString &expected, const Object *found);
// The same, checked to be of the host type T (a script error names the class expected).
template <class T>
T *vpObjectAs(int32_t handle, const char *expected, bool allowNil = false)
{
    Object *o = vpObject(handle, allowNil);
    if (!o)
        return nullptr;
    T *t = dynamic_cast<T *>(o);
    if (!t)
        vpWrongClass(QLatin1String(expected), o);
    return t;
}
// An object value for scripts: its handle as Integer (0 for none).
inline TvpValue vpObjectValue(const Object *o) { return TvpValue(int(handleOf(o))); }
int32_t vpHandleOfValue(const TvpValue &v);
// Objects made by scripts through a class item; only those may be freed by a script, since
// the program keeps its own pointers to the others. Each counts in what scripts may hold: one
// past the limit raises "Out of memory" and is not adopted.
void vpAdoptObject(const Object *o);
// Frees a script-made object (nil does nothing); raises for an object the program owns.
void vpFreeObject(int32_t handle);

// The window system's application. A tool that runs scripts may start without one and make
// it on first need: every binding that reaches windows, dialogs, fonts, pictures or the
// application calls vpNeedGui before it does. Without a hook (the program, which makes its
// application at start) the call does nothing.
using TvpGuiHook = void (*)();
void vpSetGuiHook(TvpGuiHook hook);
void vpNeedGui();

// A plain property: through the class description when published, else through handlers.
class TvpPropertyHelper : public TvpCustomHelper {
public:
    TvpPropertyHelper(const QString &name, TvpVarType typ, const QString &typeName) : TvpCustomHelper(name, typ, typeName) {}
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;

    TvpClassVariable *FClassRef = nullptr;
    bool FIsPublished = false;
    TvpGetValueEvent FOnGetValue;
    TvpSetValueEvent FOnSetValue;
};

// A component owned by the object, found by its name.
class TvpComponentHelper : public TvpCustomHelper {
public:
    TvpComponentHelper(const QString &name, const QString &className) : TvpCustomHelper(name, fvtClass, className) {}
    bool IsComponentHelper() const override { return true; }
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;
};

// An event property: a script routine's name written to it attaches that routine.
class TvpEventHelper : public TvpCustomHelper {
public:
    TvpEventHelper(const QString &name, TvpEventClass event) : TvpCustomHelper(name, fvtString, QStringLiteral("String")), FEvent(event) {}
    TvpValue GetValue() override { return TvpValue(QString()); }
    void SetValue(const TvpValue &value) override;

    TvpClassVariable *FClassRef = nullptr;
    TvpEventClass FEvent;
};

// Bridges an object's event to a script routine. Lives in the table of the script that
// attached it; once freed, the object's event calls nothing.
class TvpCustomEvent : public TvpCustomVariable {
public:
    TvpCustomEvent(Object *instance, TvpProcVariable *handler);
    ~TvpCustomEvent() override;
    static TvpCustomEvent *Make(Object *instance, TvpProcVariable *handler) { return new TvpCustomEvent(instance, handler); }
    // The handler to store in the object's event property.
    virtual EventHandler GetMethod();
    // Runs the routine with the event's arguments; var parameters come back in args.
    void CallHandler(std::vector<QVariant> &args);

    TvpProcVariable *FHandler;
    int32_t FInstance;

private:
    std::shared_ptr<TvpCustomEvent *> FSelf;
};

// Conversions between the class descriptions' values and script values.
TvpValue vpFromProp(const PropInfo &prop, const QVariant &value);
QVariant vpToProp(const PropInfo &prop, const TvpValue &value);
TvpValue vpFromVariant(const QVariant &value);
QVariant vpToVariant(const TvpValue &value);

// ---- late-bound automation objects ----

// A failure of an automation call: a result code, the source and a description.
struct TvpAutomationError {
    uint32_t code;
    QString source;
    QString description;
};

// Call kinds of an automation call.
enum TvpInvokeKind { ikMethod = 1, ikPropertyGet = 2, ikPropertyPut = 4, ikPropertyPutRef = 8 };

// An object whose members scripts call by name, found only when the call runs. Invoke
// raises TvpAutomationError for a member it does not know (code 0x80020006).
class TvpAutomationObject : public Object {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    virtual TvpValue Invoke(const QString &member, int kind, std::vector<TvpValue> &args) = 0;
};

using TvpAutomationFactory = std::function<TvpAutomationObject *()>;
// The program identifiers that CreateOleObject knows; hosts register theirs at start.
void vpRegisterAutomationClass(const QString &progId, TvpAutomationFactory factory);
void vpUnregisterAutomationClass(const QString &progId);
// A new object of the identifier, owned by the script's table; raises when none is registered.
TvpValue vpCreateOleObject(const QString &progId, TvpScript *owner);

// One member step on an automation object.
class TvpOLEHelper : public TvpCustomHelper {
public:
    explicit TvpOLEHelper(const QString &name) : TvpCustomHelper(name, fvtVariant, QStringLiteral("Variant")) {}
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;

private:
    TvpValue call(int kind, const TvpValue *putValue);
};

// The hooks of the interpreter that look at host objects behind handles.
bool vpHostInstanceOf(int32_t handle, TvpClassVariable *cls);
QString vpHostClassNameOf(int32_t handle);

} // namespace tarmin::script
