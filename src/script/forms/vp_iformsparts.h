#pragma once
// What the parts of the controls and forms module share: the controls (vp_iformscontrols.cpp),
// the form, data module and application (vp_iformsform.cpp) and the module's registration
// (vp_iformsrtti.cpp). Only those files include it.
#include "script/forms/vp_iformsrtti.h"
#include "script/vp_binding.h"

#include <QObject>
#include <initializer_list>
#include <utility>

namespace tarmin::script {

// Watches a control's widget and turns its events into the control's script events.
class TvpControlEvents : public QObject {
public:
    explicit TvpControlEvents(TvpControl *control) : FControl(control) {}
    bool eventFilter(QObject *watched, QEvent *event) override;
    TvpControl *FControl;
    bool FResending = false;
};

// An event property of a control class description.
PropInfo vpControlEvent(const char *name, const char *type);
// The description of a class that scripts know but cannot make by name; built once.
const ClassInfo &vpAbstractClass(const char *name, const ClassInfo &ancestor, std::vector<PropInfo> props = {});
const ClassInfo &vpScrollingInfo();
// True for a button that Escape presses (its Cancel is set).
bool vpIsCancelButton(const TvpControl *control);

// The event adapters of a class, by event name.
using TvpEventAdapters = std::initializer_list<std::pair<const char *, TvpEventClass>>;
// Binds a class of the module: its table, then the adapters of all its events.
void vpBindFormsClass(TvpScript *script, const TvpBoundClass &cls, TvpEventAdapters events = {});
// The control classes; then the form, data module and application classes.
void vpBindControlClasses(TvpScript *script);
void vpBindFormClasses(TvpScript *script);

} // namespace tarmin::script
