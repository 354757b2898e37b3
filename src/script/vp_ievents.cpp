/*
 * Connects the events of host controls to script routines. The factory functions choose, for each
 * event signature, which arguments the routine may change, and the adapter they make hands the
 * control a callable through GetMethod. When the control fires, DoEvent loads the arguments into
 * the routine's parameters, runs it and converts the changeable ones back into the same argument
 * vector.
 */
#include "script/vp_ievents.h"

#include "script/vp_items.h"
#include "script/vp_script.h"

namespace tarmin::script {

EventHandler TvpEventAdapter::GetMethod()
{
    // The adapter belongs to the script's table; once it is freed the control's event calls
    // nothing.
    std::weak_ptr<bool> alive = FAlive;
    // The closure holds a raw pointer to the adapter, so the weak pointer is tested first; FAlive
    // goes with the adapter and the test then fails.
    return [alive, this](std::vector<QVariant> &args) {
        if (alive.lock())
            DoEvent(args);
    };
}

void TvpEventAdapter::DoEvent(std::vector<QVariant> &args)
{
    TvpProcVariable *proc = FHandler;
    const bool executing = proc->FExecuting;
    // A routine can set off an event that leads back to itself. Its locals are saved then, because
    // the inner run uses the same variables.
    const int saved = executing ? proc->SaveLocalVariables() : -1;
    const int n = std::min(int(args.size()), proc->ParamCount());
    auto restore = [&] {
        if (executing)
            proc->RestoreLocalVariables(saved, true, nullptr);
    };
    try {
        for (int i = 0; i < n; ++i) {
            const QVariant &a = args[size_t(i)];
            // A key character arrives as QChar and is handed to the script as a one-character
            // string.
            proc->GetParam(i)->SetValue(a.typeId() == QMetaType::QChar ? TvpValue(QString(a.toChar())) : vpFromVariant(a));
        }
        proc->GetValue();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // A routine that declares fewer parameters than the event writes back simply leaves the
    // host's variables as they were.
    for (int i = 0; i < n && i < int(FBack.size()); ++i) {
        const TvpValue v = proc->GetParam(i)->FValue;
        switch (FBack[size_t(i)]) {
        case TvpBack::None: break;
        case TvpBack::Int: args[size_t(i)] = v.toInt(); break;
        case TvpBack::Bool: args[size_t(i)] = v.toBool(); break;
        case TvpBack::Char: {
            const QString s = v.toString();
            // An emptied string becomes character 0; a longer one gives its first character.
            args[size_t(i)] = QVariant(s.isEmpty() ? QChar(0) : s.at(0));
            break;
        }
        }
    }
}

namespace {

TvpCustomEvent *make(Object *instance, TvpProcVariable *handler, std::vector<TvpBack> back)
{
    return new TvpEventAdapter(instance, handler, std::move(back));
}

constexpr TvpBack N = TvpBack::None;

} // namespace

TvpCustomEvent *TvpNotifyEvent(Object *instance, TvpProcVariable *handler) { return make(instance, handler, {}); }
TvpCustomEvent *TvpMouseEvent(Object *instance, TvpProcVariable *handler) { return make(instance, handler, {}); }
TvpCustomEvent *TvpMouseMoveEvent(Object *instance, TvpProcVariable *handler) { return make(instance, handler, {}); }
TvpCustomEvent *TvpKeyEvent(Object *instance, TvpProcVariable *handler) { return make(instance, handler, {N, TvpBack::Int}); }
TvpCustomEvent *TvpKeyPressEvent(Object *instance, TvpProcVariable *handler) { return make(instance, handler, {N, TvpBack::Char}); }
TvpCustomEvent *TvpCloseEvent(Object *instance, TvpProcVariable *handler) { return make(instance, handler, {N, TvpBack::Int}); }
TvpCustomEvent *TvpCloseQueryEvent(Object *instance, TvpProcVariable *handler) { return make(instance, handler, {N, TvpBack::Bool}); }
TvpCustomEvent *TvpCanResizeEvent(Object *instance, TvpProcVariable *handler)
{
    // One entry per argument in order, with the sender never written back.
    return make(instance, handler, {N, TvpBack::Int, TvpBack::Int, TvpBack::Bool});
}

} // namespace tarmin::script
