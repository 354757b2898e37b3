#pragma once
// The dialog binding module: the common dialogs (open, save, colour, font, print, printer
// set-up) and the functions MessageDlg, InputBox and InputQuery. Every dialog runs through the
// program's dialog hook or file chooser, and MessageDlg through the message service where its
// buttons allow, so that tests answer them.
#include "common/classinfo.h"
#include "script/vp_binding.h"
#include "script/vp_script.h"

namespace tarmin::script {

class TvpCommonDialog : public Component {
public:
    TVP_CLASS_INFO
    // Shows the dialog modally; true when the user confirmed it.
    virtual bool execute() = 0;
};

// MessageDlg: DlgType mtWarning 0 .. mtCustom 4; Buttons the set of mbYes 1, mbNo 2, mbOK 4,
// mbCancel 8, mbAbort 16, mbRetry 32, mbIgnore 64, mbAll 128, mbNoToAll 256, mbYesToAll 512,
// mbHelp 1024. The result is the modal result of the button pressed.
int vpMessageDlg(const QString &msg, int dlgType, int buttons);

// The binding module (entry 3 of the module list).
namespace vp_idialogsrtti {
class TFunctions : public TvpRTTIModule {
public:
    explicit TFunctions(TvpScript *script);
    static TvpRTTIModule *Make(TvpScript *script) { return new TFunctions(script); }
};
} // namespace vp_idialogsrtti

} // namespace tarmin::script
