#pragma once
// The controls and forms binding module: controls, forms, data modules and the application
// object on Qt Widgets, with their event properties, and the constants of modal results,
// cursors, border styles, virtual keys and text alignment.
#include "common/classinfo.h"
#include "script/vp_binding.h"
#include "common/stringlist.h"
#include "script/vp_igraphicsrtti.h"
#include "script/vp_script.h"

#include <QPointer>
#include <QWidget>
#include <map>

namespace tarmin::script {

class TvpControlEvents;

// A control: a component with a widget. The control deletes its widget; a widget deleted by
// its parent leaves the control without one, and using it then is a script error.
class TvpControl : public Component {
public:
    ~TvpControl() override;
    TVP_CLASS_INFO

    // The widget; raises when it is gone.
    QWidget *widget() const;
    // The widget that children are placed in.
    virtual QWidget *clientWidget() const { return widget(); }
    TvpControl *parentControl() const;
    void setParentControl(TvpControl *parent);
    void setBounds(int left, int top, int width, int height);
    void setVisible(bool visible);
    bool visible() const { return FVisible; }
    virtual QString text() const { return FText; }
    virtual void setText(const QString &text) { FText = text; }
    int32_t color() const { return FColor; }
    void setColor(int32_t color);
    TvpFont *font() const { return FFont.get(); }
    int cursor() const { return FCursor; }
    void setCursor(int cursor);

    // Runs the script handler of an event (the name as registered, "OnClick"); false when no
    // handler is attached. An error of the handler is shown through the message service.
    // With propagate, the error goes on to the caller (an event raised by a script's own call).
    bool fire(const char *event, std::vector<QVariant> &args, bool propagate = false);
    bool fire(const char *event);
    bool hasEvent(const char *event) const;
    std::map<QString, EventHandler> FEvents;

protected:
    // Raises when the program runs without a window system.
    TvpControl();
    // Takes the widget and sets up its events; called by every control's constructor.
    void init(QWidget *widget, int width, int height, int32_t color);
    virtual void fontChanged();
    virtual QPalette::ColorRole backgroundRole() const { return QPalette::Window; }
    virtual QPalette::ColorRole textRole() const { return QPalette::WindowText; }

    QPointer<QWidget> FWidget;
    QPointer<TvpControlEvents> FEventFilter; // a child of the widget
    int32_t FParent = 0; // handle
    bool FVisible = true;
    QString FText;
    int32_t FColor = clBtnFace;
    std::unique_ptr<TvpFont> FFont;
    int FCursor = 0;
};

// A list of texts shown by a control. The control takes the list's lines before it shows
// them and gives the user's changes back before the script reads them.
class TvpControlStrings : public StringList {
public:
    std::function<void()> FPull; // widget to list
};

class TvpWinControl : public TvpControl {
public:
    TVP_CLASS_INFO
};

class TvpForm;

// Every control class of the module, and the form.
TvpControl *vpMakeControl(const QString &className);

// The form: a dialog window with a canvas of its own.
class TvpForm : public TvpWinControl {
public:
    TvpForm();
    ~TvpForm() override;
    TVP_CLASS_INFO
    // A form's caption is its window's title.
    QString text() const override;
    void setText(const QString &text) override;
    int showModal();
    void close();
    int modalResult() const { return FModalResult; }
    void setModalResult(int result);
    TvpCanvas *canvas();
    // Runs OnCloseQuery and OnClose; true when the form may close.
    bool queryClose();

    int FModalResult = 0;
    int FBorderStyle = 2;
    int FBorderIcons = 7;
    int FPosition = 0;
    int FFormStyle = 0;
    bool FKeyPreview = false;
    bool FModal = false;
    QImage FBacking;

private:
    std::unique_ptr<TvpCanvas> FCanvas;
};

class TvpApplication : public Component {
public:
    TVP_CLASS_INFO
    // The program's one application object.
    static TvpApplication *instance();
};

// The binding module (entry 5 of the module list).
namespace vp_iformsrtti {
class TFunctions : public TvpRTTIModule {
public:
    explicit TFunctions(TvpScript *script);
    static TvpRTTIModule *Make(TvpScript *script) { return new TFunctions(script); }
};
} // namespace vp_iformsrtti

// Adds the dialog and forms binding modules at the end of the module list (once; later calls
// do nothing). The program and the tools that run scripts with windows call it at start.
void vpRegisterFormsBindings();

// Virtual-key code of a toolkit key (0 when it has none).
int vpVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace tarmin::script
