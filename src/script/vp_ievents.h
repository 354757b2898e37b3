#pragma once
// Event adapters: one per event signature of host controls and forms. The control calls the
// adapter's handler with the event's arguments in the order of the event's declaration; the
// adapter runs the script routine and copies its var parameters back into the arguments.
//
// Arguments that controls pass (std::vector<QVariant>):
//   TvpNotifyEvent      Sender (Object*)
//   TvpMouseEvent       Sender, Button (int: 0 left, 1 right, 2 middle), Shift (int), X, Y
//   TvpMouseMoveEvent   Sender, Shift, X, Y
//   TvpKeyEvent         Sender, var Key (int, virtual-key code), Shift
//   TvpKeyPressEvent    Sender, var Key (QChar)
//   TvpCloseEvent       Sender, var Action (int, caNone..caMinimize)
//   TvpCloseQueryEvent  Sender, var CanClose (bool)
//   TvpCanResizeEvent   Sender, var NewWidth (int), var NewHeight (int), var Resize (bool)
// Shift holds the bits ssShift 1, ssAlt 2, ssCtrl 4, ssLeft 8, ssRight 16, ssMiddle 32,
// ssDouble 64.
#include "script/vp_host.h"

namespace tarmin::script {

// One adapter class: which of the routine's parameters go back into which argument, and how.
enum class TvpBack { None, Int, Char, Bool };

class TvpEventAdapter : public TvpCustomEvent {
public:
    TvpEventAdapter(Object *instance, TvpProcVariable *handler, std::vector<TvpBack> back)
        : TvpCustomEvent(instance, handler), FBack(std::move(back))
    {
    }
    EventHandler GetMethod() override;
    // Runs the routine with the arguments and copies the written-back parameters.
    void DoEvent(std::vector<QVariant> &args);

private:
    std::vector<TvpBack> FBack; // per argument
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

TvpCustomEvent *TvpNotifyEvent(Object *instance, TvpProcVariable *handler);
TvpCustomEvent *TvpMouseEvent(Object *instance, TvpProcVariable *handler);
TvpCustomEvent *TvpMouseMoveEvent(Object *instance, TvpProcVariable *handler);
TvpCustomEvent *TvpKeyEvent(Object *instance, TvpProcVariable *handler);
TvpCustomEvent *TvpKeyPressEvent(Object *instance, TvpProcVariable *handler);
TvpCustomEvent *TvpCloseEvent(Object *instance, TvpProcVariable *handler);
TvpCustomEvent *TvpCloseQueryEvent(Object *instance, TvpProcVariable *handler);
TvpCustomEvent *TvpCanResizeEvent(Object *instance, TvpProcVariable *handler);

// Shift-state bits as the events pass them.
enum TvpShift { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

} // namespace tarmin::script
