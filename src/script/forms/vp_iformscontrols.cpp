// The control classes of the controls and forms module: their widgets, their events and
// their script members.
#include "script/forms/vp_iformsparts.h"

#include "common/exception.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "script/forms/vp_idialogsrtti.h"
#include "script/vp_host.h"
#include "script/vp_ievents.h"
#include "script/vp_iclassesrtti.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tarmin::script {

namespace {

// Events being handled just now: a widget is deleted later while one runs, since the
// handler may free the control whose event it serves.
int g_eventDepth = 0;

// Runs from the TvpControl constructor, before the constructor body of the concrete class creates
// its widget. That order matters: Qt ends the process when a QWidget is made without a
// QApplication, while an exception here leaves the program running.
void requireFormWindows()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("A script's form or control cannot be made: it needs a display (DISPLAY or WAYLAND_DISPLAY; "
                                       "run under one, e.g. xvfb-run -a)"),
                        QStringLiteral("EInvalidOperation"));
}

// Packs keys and mouse buttons into one set for the handlers. b holds the buttons that are down
// after the event, so releasing the left button comes without ssLeft, while Ctrl with a left press
// gives ssCtrl | ssLeft.
int shiftState(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton, bool dbl = false)
{
    return (m & Qt::ShiftModifier ? ssShift : 0) | (m & Qt::AltModifier ? ssAlt : 0) | (m & Qt::ControlModifier ? ssCtrl : 0)
           | (b & Qt::LeftButton ? ssLeft : 0) | (b & Qt::RightButton ? ssRight : 0) | (b & Qt::MiddleButton ? ssMiddle : 0)
           | (dbl ? ssDouble : 0);
}

// Left is 0, right 1 and middle 2; further buttons of a mouse count as 0 too.
int mouseButton(Qt::MouseButton b) { return b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : 0; }

// The parameter type matters: QVariant keeps the exact pointer type it is given, and the readers
// in this module ask for value<Object *>().
QVariant senderArg(Object *o) { return QVariant::fromValue<Object *>(o); }

} // namespace

int vpVirtualKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad keys come first because Qt reports them with the codes of the main keys plus a
    // modifier; the later test for digits would turn keypad 5 into 53. Here it becomes 96 + 5 =
    // 101. Keypad keys without a case, such as Enter or the arrows, go on to the table below.
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 96 + key - Qt::Key_0;
        switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    // For these keys Qt uses the ASCII codes of capitals and digits, and so do the virtual keys: A
    // is 65 in both, whether or not Shift is held.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    // F5 gives 112 + 4 = 116. F13 and higher find no entry in the table either and end as 0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + key - Qt::Key_F1;
    // Two Qt keys may share one code: Backtab is Tab with Shift and still reports 9, and both
    // Enter keys report 13.
    static const struct {
        int qt, vk;
    } keys[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},    {Qt::Key_Return, 13},    {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},     {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},    {Qt::Key_PageDown, 34},  {Qt::Key_End, 35},
        {Qt::Key_Home, 36},     {Qt::Key_Left, 37},     {Qt::Key_Up, 38},        {Qt::Key_Right, 39},     {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_Help, 47},      {Qt::Key_Meta, 91},      {Qt::Key_Menu, 93},
        {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145}, {Qt::Key_Cancel, 3},
    };
    for (const auto &k : keys)
        if (k.qt == key)
            return k.vk;
    return 0;
}

// ---- events of widgets ----


bool TvpControlEvents::eventFilter(QObject *watched, QEvent *event)
{
    // A handler may free the control (or its form): FControl is cleared then, and nothing of
    // the control is touched after that.
    TvpControl *c = FControl;
    // The control is gone while its widget still waits to be deleted; the event goes to the widget
    // unfiltered.
    if (!c)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // The filter also sits on the viewport of scroll areas, whose coordinates differ from those of
    // the control's widget. Handlers get positions relative to the control's widget.
    auto local = [&](const QPointF &p) { return w ? w->mapTo(c->widget(), p.toPoint()) : p.toPoint(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A double click counts as another press. On a control that is no button, Qt's left button
        // sequence of press, release, double click and release fires OnMouseDown, OnMouseUp,
        // OnClick, OnMouseDown, OnDblClick, OnMouseUp, OnClick.
        const bool dbl = event->type() == QEvent::MouseButtonDblClick;
        const QPoint p = local(e->position());
        const bool up = event->type() == QEvent::MouseButtonRelease;
        // button and inside are worked out before the first handler runs, since c may no longer be
        // valid after it.
        const bool button = qobject_cast<QAbstractButton *>(c->widget()) != nullptr;
        const bool inside = c->widget()->rect().contains(p);
        std::vector<QVariant> args{senderArg(c), mouseButton(e->button()), shiftState(e->modifiers(), e->buttons(), dbl), p.x(), p.y()};
        c->fire(up ? "OnMouseUp" : "OnMouseDown", args);
        if (dbl && FControl)
            FControl->fire("OnDblClick");
        // Buttons report clicks through their own signal, keyboard clicks included.
        if (up && FControl && e->button() == Qt::LeftButton && !button && inside)
            FControl->fire("OnClick");
        // True stops the event: once a handler has freed the control, its widget should not go on
        // to work on the click. The filter can still be read here, because the widget that owns it
        // is deleted later while an event is being handled.
        return !FControl;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint p = local(e->position());
        std::vector<QVariant> args{senderArg(c), shiftState(e->modifiers(), e->buttons()), p.x(), p.y()};
        c->fire("OnMouseMove", args);
        return !FControl;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A replaced character sent from below passes through this filter again. Without the flag
        // it would fire the key events a second time.
        if (FResending)
            break;
        auto *e = static_cast<QKeyEvent *>(event);
        const bool down = event->type() == QEvent::KeyPress;
        // With KeyPreview the form sees the keys of its controls first.
        std::vector<int32_t> targets;
        // Climbs the parents to the nearest form with KeyPreview; forms without it are passed
        // over. For an edit in a group box on such a form the targets are the form and then the
        // edit, not the group box. Handles are kept instead of pointers, so a target freed by an
        // earlier handler is found missing.
        for (TvpControl *p = c->parentControl(); p; p = p->parentControl())
            if (auto *f = dynamic_cast<TvpForm *>(p); f && f->FKeyPreview) {
                targets.push_back(f->handle());
                break;
            }
        targets.push_back(c->handle());
        const int vk = vpVirtualKey(e->key(), e->modifiers());
        for (int32_t h : targets) {
            TvpControl *t = objectAs<TvpControl>(h);
            if (!t)
                continue;
            std::vector<QVariant> args{senderArg(t), vk, shiftState(e->modifiers())};
            // args is passed by reference, so a handler takes the key by setting it to 0.
            // Returning true then keeps the key from the widget and from the targets that follow,
            // and OnKeyPress is not fired.
            if (t->fire(down ? "OnKeyDown" : "OnKeyUp", args) && args[1].toInt() == 0)
                return true; // the handler took the key
            if (!FControl)
                return true;
        }
        const QString text = e->text();
        // Releases, and keys without text such as the arrows or Shift, end here; they have no
        // OnKeyPress.
        if (!down || text.isEmpty())
            break;
        for (int32_t h : targets) {
            TvpControl *t = objectAs<TvpControl>(h);
            if (!t)
                continue;
            std::vector<QVariant> args{senderArg(t), QVariant(text.at(0))};
            if (!t->fire("OnKeyPress", args))
                continue;
            if (!FControl)
                return true;
            const QChar key = args[1].toChar();
            // Setting the character to #0 swallows the key. An unchanged character goes on to the
            // next target and in the end to the widget.
            if (key.isNull())
                return true;
            if (key != text.at(0)) {
                // Another character than typed: the control receives that one instead.
                QKeyEvent replaced(QEvent::KeyPress, 0, e->modifiers(), QString(key));
                // The new event has key code 0 and carries just the text, so a text field inserts
                // what the handler chose: a typed comma that became a point inserts a point. The
                // first target that changes the character ends the loop, so after a change by the
                // form the control's own OnKeyPress does not run. The typed event is stopped.
                FResending = true;
                QCoreApplication::sendEvent(watched, &replaced);
                FResending = false;
                return true;
            }
        }
        break;
    }
    case QEvent::FocusIn: c->fire("OnEnter"); break;
    case QEvent::FocusOut: c->fire("OnExit"); break;
    case QEvent::Resize:
        // The viewport sends its own resize, show and hide events through the same filter; this
        // test keeps them from firing the control's event once more.
        if (watched == c->widget())
            c->fire("OnResize");
        break;
    case QEvent::Show:
        if (watched == c->widget())
            c->fire("OnShow");
        break;
    case QEvent::Hide:
        if (watched == c->widget())
            c->fire("OnHide");
        break;
    case QEvent::WindowActivate: c->fire("OnActivate"); break;
    case QEvent::WindowDeactivate: c->fire("OnDeactivate"); break;
    default: break;
    }
    return false;
}

// ---- control ----

TvpControl::TvpControl() { requireFormWindows(); }

TvpControl::~TvpControl()
{
    // The link is cut first. Hiding and deleting the widget send events through the filter, and
    // with FControl cleared no script handler runs for a control that is being destroyed. The same
    // null tells an eventFilter() call in progress that its control is gone.
    if (FEventFilter)
        FEventFilter->FControl = nullptr;
    if (FWidget) {
        FWidget->hide();
        if (g_eventDepth > 0)
            FWidget->deleteLater();
        else
            delete FWidget;
    }
}

QWidget *TvpControl::widget() const
{
    // Throws instead of returning null, so callers can use the result without a test. Code that
    // has to cope without a widget looks at FWidget itself, as fontChanged() does.
    if (!FWidget)
        throw Exception(QStringLiteral("The window of %1 was destroyed").arg(className()), QStringLiteral("EInvalidOperation"));
    return FWidget;
}

void TvpControl::init(QWidget *widget, int width, int height, int32_t color)
{
    // init() is called from the constructor body of the concrete class, where the virtual
    // backgroundRole() and textRole() already reach that class's overrides; from the TvpControl
    // constructor they would not. FWidget and FFont have to be set before setColor() and
    // fontChanged() below, which use them.
    FWidget = widget;
    FFont = std::make_unique<TvpFont>();
    FFont->FOnChange = [this] { fontChanged(); };
    FEventFilter = new TvpControlEvents(this);
    // The filter belongs to the widget, not to the control. So it outlives a control whose widget
    // is deleted later, and signal handlers can still ask it whether the control exists.
    FEventFilter->setParent(widget);
    widget->installEventFilter(FEventFilter);
    // In a scroll area the viewport is a widget of its own that receives the mouse, so the filter
    // has to sit there too.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->installEventFilter(FEventFilter);
    widget->resize(width, height);
    setColor(color);
    fontChanged();
}

// FParent is a handle, not a pointer, so a parent that no longer exists is found as null.
TvpControl *TvpControl::parentControl() const { return objectAs<TvpControl>(FParent); }

void TvpControl::setParentControl(TvpControl *parent)
{
    // Climbs from the new parent to the top. Meeting this control means that the parent is the
    // control itself or lies inside it; the link would close a ring that loops over
    // parentControl() could not leave. Nothing has been changed yet when it throws.
    for (TvpControl *p = parent; p; p = p->parentControl())
        if (p == this)
            throw Exception(QStringLiteral("A control cannot have itself as parent"), QStringLiteral("EInvalidOperation"));
    QWidget *w = widget();
    // Qt moves a widget to (0, 0) and hides it when its parent changes, so the geometry is saved
    // here and set again below, and the visibility is restored after that.
    const QRect geometry = w->geometry();
    // A form can be both: inside a parent it becomes a plain child widget, without one a window
    // with the dialog flag. Another control loses its window type bits when it gets a parent,
    // since a widget with them would stay a separate window.
    const bool window = dynamic_cast<TvpForm *>(this) != nullptr;
    if (parent)
        w->setParent(parent->clientWidget(), window ? Qt::Widget : w->windowFlags() & ~Qt::WindowType_Mask);
    else
        w->setParent(nullptr, window ? Qt::Dialog : w->windowFlags());
    w->setGeometry(geometry);
    FParent = handleOf(parent);
    // A control that is no form stays hidden while it has no parent; shown, it would appear as a
    // window of its own.
    if (parent || window)
        w->setVisible(FVisible && (parent || window));
    // A scroll box does not resize its inner widget by itself, so that widget is fitted to its
    // children when one arrives. setBounds() does the same when a child moves or grows.
    if (parent)
        if (auto *area = qobject_cast<QScrollArea *>(parent->widget()))
            area->widget()->adjustSize();
}

void TvpControl::setBounds(int left, int top, int width, int height)
{
    QWidget *w = widget();
    // A mere move does not ask OnCanResize. For a new size the handler gets the sender, width,
    // height and a flag that starts as true. It may refuse, and then the position stays as well,
    // or alter the numbers: asked for 200 by 100 it may set the width to 150, and the control
    // becomes 150 by 100.
    if (width != w->width() || height != w->height()) {
        std::vector<QVariant> args{senderArg(this), width, height, true};
        if (hasEvent("OnCanResize")) {
            // With propagate set, an exception in the handler reaches the code that asked for the
            // new size, and the control keeps its bounds.
            fire("OnCanResize", args, true);
            if (!args[3].toBool())
                return;
            width = args[1].toInt();
            height = args[2].toInt();
        }
    }
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    if (TvpControl *p = parentControl())
        if (auto *area = qobject_cast<QScrollArea *>(p->widget()))
            area->widget()->adjustSize();
}

void TvpControl::setVisible(bool visible)
{
    // Kept apart from the widget's own state, because setParentControl() needs to know what the
    // script wanted after Qt has hidden the widget.
    FVisible = visible;
    QWidget *w = widget();
    if (w->isWindow() || parentControl() || w->parentWidget())
        w->setVisible(visible);
}

void TvpControl::setColor(int32_t color)
{
    FColor = color;
    QWidget *w = widget();
    QPalette pal = w->palette();
    const QColor c = vpColorToQColor(color, QGuiApplication::palette().color(backgroundRole()));
    pal.setColor(backgroundRole(), c);
    w->setPalette(pal);
    // Controls drawn with the Window role fill their background only for a color of their own.
    // With clBtnFace or clDefault the parent shows through, as for a label on a colored form.
    // Edits, memos and lists use the Base role and are left out.
    if (backgroundRole() == QPalette::Window)
        w->setAutoFillBackground(color != clBtnFace && color != clDefault);
}

void TvpControl::fontChanged()
{
    // The font may report a change when there is no widget. That must not throw, so FWidget is
    // tested here instead of calling widget().
    if (!FWidget || !FFont)
        return;
    FWidget->setFont(FFont->font());
    QPalette pal = FWidget->palette();
    // A QFont has no color, so the font's color is set as the text color of the palette.
    pal.setColor(textRole(), vpColorToQColor(FFont->FColor, QGuiApplication::palette().color(textRole())));
    FWidget->setPalette(pal);
}

void TvpControl::setCursor(int cursor)
{
    static const std::map<int, Qt::CursorShape> shapes{
        {-1, Qt::BlankCursor},    {-2, Qt::ArrowCursor},  {-3, Qt::CrossCursor},     {-4, Qt::IBeamCursor},   {-6, Qt::SizeBDiagCursor},
        {-7, Qt::SizeVerCursor},  {-8, Qt::SizeFDiagCursor}, {-9, Qt::SizeHorCursor}, {-10, Qt::UpArrowCursor}, {-11, Qt::WaitCursor},
        {-12, Qt::DragCopyCursor}, {-13, Qt::ForbiddenCursor}, {-14, Qt::SplitHCursor}, {-15, Qt::SplitVCursor},
        {-16, Qt::DragMoveCursor}, {-17, Qt::WaitCursor}, {-18, Qt::ForbiddenCursor}, {-19, Qt::BusyCursor},
        {-20, Qt::WhatsThisCursor}, {-21, Qt::PointingHandCursor}, {-22, Qt::SizeAllCursor},
    };
    // The number is kept even if the table lacks it, so a script reads back what it set. Numbers
    // without an entry, 0 among them, unset the cursor, and the widget then shows the one of its
    // parent.
    FCursor = cursor;
    const auto it = shapes.find(cursor);
    if (it == shapes.end())
        widget()->unsetCursor();
    else
        widget()->setCursor(it->second);
}

bool TvpControl::hasEvent(const char *event) const
{
    // An entry may hold an empty handler, for example after an event was assigned and then
    // cleared, so finding the name is not enough.
    const auto it = FEvents.find(QLatin1String(event));
    return it != FEvents.end() && it->second;
}

bool TvpControl::fire(const char *event, std::vector<QVariant> &args, bool propagate)
{
    // The result true means that a handler ran, even if it failed, and args then hold what it left
    // there; without a handler they stay untouched. Once the handler has returned, no member of
    // the control is used, since the handler may have destroyed it.
    const auto it = FEvents.find(QLatin1String(event));
    if (it == FEvents.end() || !it->second)
        return false;
    const EventHandler handler = it->second; // the handler may assign the event anew
    ++g_eventDepth;
    // The destructor lowers the count on each way out, a propagated exception included. A count
    // left too high would send later deletions through deleteLater() although no event is running.
    struct Depth {
        ~Depth() { --g_eventDepth; }
    } depth;
    if (propagate) {
        handler(args);
        return true;
    }
    try {
        handler(args);
    } catch (const Exception &e) {
        // Like any failed event of the program: the message is shown and the windows go on.
        showMessage(QCoreApplication::applicationName(), MsgIcon::Error, e.message());
    } catch (const std::exception &e) {
        showMessage(QCoreApplication::applicationName(), MsgIcon::Error, QString::fromLocal8Bit(e.what()));
    }
    return true;
}

bool TvpControl::fire(const char *event)
{
    std::vector<QVariant> args{senderArg(this)};
    return fire(event, args);
}

// ---- the control classes ----

namespace {


QVariant objectVariant(const Object *o) { return QVariant::fromValue<Object *>(const_cast<Object *>(o)); }

} // namespace

const ClassInfo &TvpControl::staticClassInfo()
{
    static const ClassInfo info = [] {
        ClassInfo c{QStringLiteral("TControl"), &Component::staticClassInfo(), {}, {}};
        auto geom = [](const char *name, int which) {
            return typedProperty<TvpControl>(
                name, PropKind::Integer, "Integer",
                [which](TvpControl *c) {
                    const QRect r = c->widget()->geometry();
                    return QVariant(which == 0 ? r.x() : which == 1 ? r.y() : which == 2 ? r.width() : r.height());
                },
                [which](TvpControl *c, const QVariant &v) {
                    // One setter serves four properties: which picks the number to replace, and
                    // the other three come from the present geometry. Setting Width to 80 on a
                    // control at 10, 20 with 50 by 30 calls setBounds(10, 20, 80, 30), so
                    // OnCanResize is asked here as well.
                    QRect r = c->widget()->geometry();
                    const int n = v.toInt();
                    c->setBounds(which == 0 ? n : r.x(), which == 1 ? n : r.y(), which == 2 ? n : r.width(), which == 3 ? n : r.height());
                });
        };
        // Caption and Text are two names for one value, since both go through text() and
        // setText(), which the concrete classes override. Boolean getters give the int 0 or 1, and
        // the setters read an int back.
        c.properties = {
            geom("Left", 0),
            geom("Top", 1),
            geom("Width", 2),
            geom("Height", 3),
            typedProperty<TvpControl>("Visible", PropKind::Bool, "Boolean", [](TvpControl *c) { return QVariant(int(c->visible())); },
                             [](TvpControl *c, const QVariant &v) { c->setVisible(v.toInt() != 0); }),
            typedProperty<TvpControl>("Enabled", PropKind::Bool, "Boolean", [](TvpControl *c) { return QVariant(int(c->widget()->isEnabled())); },
                             [](TvpControl *c, const QVariant &v) { c->widget()->setEnabled(v.toInt() != 0); }),
            typedProperty<TvpControl>("Hint", PropKind::String, "String", [](TvpControl *c) { return QVariant(c->widget()->toolTip()); },
                             [](TvpControl *c, const QVariant &v) { c->widget()->setToolTip(v.toString()); }),
            typedProperty<TvpControl>("Cursor", PropKind::Integer, "TCursor", [](TvpControl *c) { return QVariant(c->cursor()); },
                             [](TvpControl *c, const QVariant &v) { c->setCursor(v.toInt()); }),
            typedProperty<TvpControl>("Color", PropKind::Integer, "TColor", [](TvpControl *c) { return QVariant(c->color()); },
                             [](TvpControl *c, const QVariant &v) { c->setColor(v.toInt()); }),
            typedProperty<TvpControl>("Font", PropKind::Class, "TFont", [](TvpControl *c) { return objectVariant(c->font()); },
                             [](TvpControl *c, const QVariant &v) {
                                 if (auto *f = dynamic_cast<TvpFont *>(v.value<Object *>()))
                                     c->font()->assign(f);
                             }),
            typedProperty<TvpControl>("Caption", PropKind::String, "String", [](TvpControl *c) { return QVariant(c->text()); },
                             [](TvpControl *c, const QVariant &v) { c->setText(v.toString()); }),
            typedProperty<TvpControl>("Text", PropKind::String, "String", [](TvpControl *c) { return QVariant(c->text()); },
                             [](TvpControl *c, const QVariant &v) { c->setText(v.toString()); }),
            vpControlEvent("OnCanResize", "TCanResizeEvent"),
            vpControlEvent("OnClick", "TNotifyEvent"),
            vpControlEvent("OnDblClick", "TNotifyEvent"),
            vpControlEvent("OnMouseDown", "TMouseEvent"),
            vpControlEvent("OnMouseMove", "TMouseMoveEvent"),
            vpControlEvent("OnMouseUp", "TMouseEvent"),
            vpControlEvent("OnResize", "TNotifyEvent"),
        };
        return c;
    }();
    return info;
}

const ClassInfo &TvpWinControl::staticClassInfo()
{
    // Adds focus and key events to what TControl has. TGraphicControl, and with it TLabel,
    // descends from TControl directly and so does not offer them.
    static const ClassInfo info{QStringLiteral("TWinControl"),
                                &TvpControl::staticClassInfo(),
                                {},
                                {vpControlEvent("OnEnter", "TNotifyEvent"), vpControlEvent("OnExit", "TNotifyEvent"), vpControlEvent("OnKeyDown", "TKeyEvent"),
                                 vpControlEvent("OnKeyPress", "TKeyPressEvent"), vpControlEvent("OnKeyUp", "TKeyEvent")}};
    return info;
}

namespace {


// Takes the event filter instead of the control: the signal connection lasts as long as the
// widget, which may be longer than the control, and the filter knows when the control is gone.
void clicked(TvpControlEvents *ev)
{
    if (ev->FControl)
        ev->FControl->fire("OnClick");
}

void changed(TvpControlEvents *ev)
{
    if (ev->FControl)
        ev->FControl->fire("OnChange");
}

const ClassInfo &customControlInfo() { return vpAbstractClass("TCustomControl", TvpWinControl::staticClassInfo()); }
const ClassInfo &graphicControlInfo() { return vpAbstractClass("TGraphicControl", TvpControl::staticClassInfo()); }

// A control class with its own widget.
#define CONTROL_CLASS(Cls, Name, AncestorInfo, ...) \
    TVP_DEFINE_CLASS_INFO(Cls, Name, AncestorInfo, [] { return new Cls; }, {__VA_ARGS__})

class TvpGroupBox : public TvpWinControl {
public:
    // Width, height and color are what a new control starts with until a script sets them.
    TvpGroupBox() { init(new QGroupBox, 185, 105, clBtnFace); }
    TVP_CLASS_INFO
    QString text() const override { return static_cast<QGroupBox *>(widget())->title(); }
    void setText(const QString &t) override { static_cast<QGroupBox *>(widget())->setTitle(t); }
};
CONTROL_CLASS(TvpGroupBox, "TGroupBox", TvpWinControl::staticClassInfo())

class TvpLabel : public TvpControl {
public:
    TvpLabel()
    {
        auto *l = new QLabel;
        init(l, 65, 13, clBtnFace);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    TVP_CLASS_INFO
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
    QString text() const override { return label()->text(); }
    void setText(const QString &t) override
    {
        label()->setText(t);
        fit();
    }
    void fit()
    {
        // Resizes the widget directly and not through setBounds(), so fitting the text does not
        // fire OnCanResize. With word wrap the label keeps the size it was given.
        if (FAutoSize && !label()->wordWrap())
            label()->resize(label()->sizeHint());
    }
    void align()
    {
        // The tables follow the script's numbers, which put right before centre: alignment 1 is
        // right and 2 is centred. Numbers out of range are clamped for the lookup, so 7 counts as
        // 2.
        static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
        static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        label()->setAlignment(h[std::clamp(FAlignment, 0, 2)] | v[std::clamp(FLayout, 0, 2)]);
    }
    void fontChanged() override
    {
        // Runs for the first time inside init(), then with each change of the font, because the
        // same text needs another size in another font.
        TvpControl::fontChanged();
        if (FWidget)
            fit();
    }
    int FAlignment = 0;
    int FLayout = 0;
    bool FAutoSize = true;
};
CONTROL_CLASS(TvpLabel, "TLabel", graphicControlInfo(),
              typedProperty<TvpLabel>("Alignment", PropKind::Integer, "TAlignment", [](TvpLabel *l) { return QVariant(l->FAlignment); },
                             [](TvpLabel *l, const QVariant &v) { l->FAlignment = v.toInt(); l->align(); }),
              typedProperty<TvpLabel>("Layout", PropKind::Enum, "TTextLayout", [](TvpLabel *l) { return QVariant(l->FLayout); },
                             [](TvpLabel *l, const QVariant &v) { l->FLayout = v.toInt(); l->align(); }),
              typedProperty<TvpLabel>("AutoSize", PropKind::Bool, "Boolean", [](TvpLabel *l) { return QVariant(int(l->FAutoSize)); },
                             [](TvpLabel *l, const QVariant &v) { l->FAutoSize = v.toInt() != 0; l->fit(); }),
              typedProperty<TvpLabel>("WordWrap", PropKind::Bool, "Boolean", [](TvpLabel *l) { return QVariant(int(l->label()->wordWrap())); },
                             [](TvpLabel *l, const QVariant &v) { l->label()->setWordWrap(v.toInt() != 0); }),
              typedProperty<TvpLabel>("Transparent", PropKind::Bool, "Boolean", [](TvpLabel *l) { return QVariant(int(!l->label()->autoFillBackground())); },
                             [](TvpLabel *l, const QVariant &v) { l->label()->setAutoFillBackground(v.toInt() == 0); }))

class TvpEdit : public TvpWinControl {
public:
    TvpEdit() { init(new QLineEdit, 121, 21, clWindow); }
    TVP_CLASS_INFO
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    QString text() const override { return edit()->text(); }
    void setText(const QString &t) override { edit()->setText(cased(t)); }
    // 1 stands for upper case, 2 for lower case. It is applied to text set by a script and to the
    // present text when CharCase changes.
    QString cased(const QString &t) const { return FCharCase == 1 ? t.toUpper() : FCharCase == 2 ? t.toLower() : t; }
    // A line edit draws its background with Base and its text with Text, so setColor() and
    // fontChanged() have to change these roles.
    QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
    QPalette::ColorRole textRole() const override { return QPalette::Text; }
    int FCharCase = 0;
    QChar FPasswordChar;
};
// For MaxLength a script's 0 means no limit. QLineEdit's default of 32767 stands for it in both
// directions, so a new edit reads as 0 and setting 0 brings the default back.
CONTROL_CLASS(TvpEdit, "TEdit", TvpWinControl::staticClassInfo(),
              typedProperty<TvpEdit>("ReadOnly", PropKind::Bool, "Boolean", [](TvpEdit *e) { return QVariant(int(e->edit()->isReadOnly())); },
                            [](TvpEdit *e, const QVariant &v) { e->edit()->setReadOnly(v.toInt() != 0); }),
              typedProperty<TvpEdit>("MaxLength", PropKind::Integer, "Integer",
                            [](TvpEdit *e) { return QVariant(e->edit()->maxLength() == 32767 ? 0 : e->edit()->maxLength()); },
                            [](TvpEdit *e, const QVariant &v) { e->edit()->setMaxLength(v.toInt() > 0 ? v.toInt() : 32767); }),
              typedProperty<TvpEdit>("PasswordChar", PropKind::Char, "Char", [](TvpEdit *e) { return QVariant(e->FPasswordChar); },
                            [](TvpEdit *e, const QVariant &v) {
                                // A character other than null hides the input the way the Qt style
                                // does it; the character itself is kept just for reading back.
                                e->FPasswordChar = v.toChar();
                                e->edit()->setEchoMode(e->FPasswordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
                            }),
              typedProperty<TvpEdit>("CharCase", PropKind::Enum, "TEditCharCase", [](TvpEdit *e) { return QVariant(e->FCharCase); },
                            [](TvpEdit *e, const QVariant &v) {
                                e->FCharCase = std::clamp(v.toInt(), 0, 2);
                                e->edit()->setText(e->cased(e->edit()->text()));
                            }))

// Keeps a control's list and its widget's texts alike: the side that changed since the last
// match wins, the script's side when both did.
struct LinesSync {
    // The lines both sides had after the last match; comparing with them tells which side has
    // changed. With FLast [a], a script's list [a, b] is put in the widget. If the user then types
    // a third line, the list still equals FLast and takes over [a, b, c]. If both have changed,
    // the early return means that the widget's lines are not read and the user's change is lost.
    QStringList FLast;
    template <class Get, class Put>
    void sync(StringList &list, Get widgetLines, Put putWidget)
    {
        const QStringList mine = list.strings();
        if (mine != FLast) {
            putWidget(mine);
            FLast = mine;
            return;
        }
        const QStringList theirs = widgetLines();
        if (theirs != FLast) {
            list.setStrings(theirs);
            FLast = theirs;
        }
    }
};

class TvpMemo : public TvpWinControl {
public:
    TvpMemo()
    {
        init(new QPlainTextEdit, 185, 89, clWindow);
        FLines.FPull = [this] { sync(); };
    }
    TVP_CLASS_INFO
    QPlainTextEdit *memo() const { return static_cast<QPlainTextEdit *>(widget()); }
    void sync()
    {
        FSync.sync(
            FLines,
            [this] {
                // split() of an empty text would give one empty line, but an empty memo has to
                // have no lines.
                const QString t = memo()->toPlainText();
                return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
            },
            [this](const QStringList &lines) { memo()->setPlainText(lines.join(QLatin1Char('\n'))); });
    }
    QString text() const override
    {
        // Lines that the script has changed reach the widget first, so they are part of the text.
        // The widget works with LF alone, while scripts get CR LF; setText() turns it back.
        const_cast<TvpMemo *>(this)->sync();
        return memo()->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    }
    void setText(const QString &t) override
    {
        // The first sync settles changes of the list that have not reached the widget. Left open,
        // they would count as the script's side in the second sync and overwrite the text just
        // set. This way the widget is the one side that changed, and the list takes over the new
        // text.
        sync();
        QString plain = t;
        memo()->setPlainText(plain.replace(QLatin1String("\r\n"), QLatin1String("\n")));
        sync();
    }
    QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
    QPalette::ColorRole textRole() const override { return QPalette::Text; }
    TvpControlStrings FLines;
    LinesSync FSync;
    int FScrollBars = 0;
};
CONTROL_CLASS(TvpMemo, "TMemo", TvpWinControl::staticClassInfo(),
              typedProperty<TvpMemo>("Lines", PropKind::Class, "TStrings",
                            [](TvpMemo *m) {
                                m->sync();
                                return objectVariant(&m->FLines);
                            },
                            [](TvpMemo *m, const QVariant &v) {
                                if (auto *s = dynamic_cast<StringList *>(v.value<Object *>()))
                                    m->FLines.assign(s);
                                // The list now differs from the last match, so this sync writes it
                                // into the widget.
                                m->sync();
                            }),
              typedProperty<TvpMemo>("ReadOnly", PropKind::Bool, "Boolean", [](TvpMemo *m) { return QVariant(int(m->memo()->isReadOnly())); },
                            [](TvpMemo *m, const QVariant &v) { m->memo()->setReadOnly(v.toInt() != 0); }),
              typedProperty<TvpMemo>("WordWrap", PropKind::Bool, "Boolean",
                            [](TvpMemo *m) { return QVariant(int(m->memo()->lineWrapMode() != QPlainTextEdit::NoWrap)); },
                            [](TvpMemo *m, const QVariant &v) {
                                m->memo()->setLineWrapMode(v.toInt() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
                            }),
              typedProperty<TvpMemo>("ScrollBars", PropKind::Enum, "TScrollStyle", [](TvpMemo *m) { return QVariant(m->FScrollBars); },
                            [](TvpMemo *m, const QVariant &v) {
                                // The value works as two bits: 1 horizontal, 2 vertical, 3 both.
                                // With 0 both bars appear as needed.
                                m->FScrollBars = std::clamp(v.toInt(), 0, 3);
                                m->memo()->setHorizontalScrollBarPolicy(m->FScrollBars & 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
                                m->memo()->setVerticalScrollBarPolicy(m->FScrollBars & 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
                            }))

// Lists of items shown by combo and list boxes: the script's list is the source; the widget
// takes it over before it is shown or asked about its items.
struct ItemsSync {
    // The items last put in the widget. A sync runs on each paint event, so an unchanged list must
    // not rebuild the widget.
    QStringList FLast;
    template <class Put>
    void sync(const StringList &list, Put put)
    {
        const QStringList mine = list.strings();
        if (mine != FLast) {
            put(mine);
            FLast = mine;
        }
    }
};

class ComboWidget : public QComboBox {
public:
    // Called with true before the list opens and with false after it has closed. The first order
    // matters, as the owner then fills in new items in time to be shown.
    std::function<void(bool)> FOnPopup;
    void showPopup() override
    {
        if (FOnPopup)
            FOnPopup(true);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (FOnPopup)
            FOnPopup(false);
    }
};

class TvpComboBox : public TvpWinControl {
public:
    TvpComboBox()
    {
        auto *c = new ComboWidget;
        init(c, 145, 21, clWindow);
        // Needed although FStyle is 0 already: a new QComboBox is not editable, and this call
        // makes it so. It uses the widget and the event filter, so it has to follow init().
        setStyle(0);
        c->FOnPopup = [ev = FEventFilter.data()](bool shown) {
            if (auto *box = static_cast<TvpComboBox *>(ev->FControl)) {
                if (shown)
                    box->sync();
                box->fire(shown ? "OnDropDown" : "OnCloseUp");
            }
        };
        // activated comes from a choice by the user; setting the index from a script does not fire
        // OnChange.
        QObject::connect(c, &QComboBox::activated, c, [ev = FEventFilter.data()] { changed(ev); });
        FSyncFilter = std::make_unique<SyncFilter>(this);
        c->installEventFilter(FSyncFilter.get());
    }
    TVP_CLASS_INFO
    ComboWidget *combo() const { return static_cast<ComboWidget *>(widget()); }
    void sync()
    {
        FSync.sync(FItems, [this](const QStringList &items) {
            ComboWidget *c = combo();
            // Rebuilding the items loses the choice, so it is restored by text and not by
            // position: with b chosen in [a, b], the items [x, y, b] give index 2. A text that is
            // gone leaves no choice, but an editable box keeps it as its typed text. Signals are
            // blocked meanwhile, so the rebuild is not taken for a change.
            const QString text = c->currentText();
            QSignalBlocker block(c);
            c->clear();
            c->addItems(items);
            c->setCurrentIndex(c->isEditable() ? -1 : c->findText(text));
            if (c->isEditable())
                c->setEditText(text);
        });
    }
    void setStyle(int style)
    {
        FStyle = std::clamp(style, 0, 4);
        const bool editable = FStyle == 0 || FStyle == 1;
        ComboWidget *c = combo();
        // Going from not editable to editable makes a new line edit, which is connected below.
        // Leaving early when nothing changes keeps the existing one from being connected again,
        // which would fire OnChange twice for one key.
        if (c->isEditable() == editable)
            return;
        c->setEditable(editable);
        if (editable) {
            // Otherwise Enter would add the typed text to the widget's items, which would then no
            // longer match FItems.
            c->setInsertPolicy(QComboBox::NoInsert);
            QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [ev = FEventFilter.data()] { changed(ev); });
        }
    }
    QString text() const override { return combo()->currentText(); }
    void setText(const QString &t) override
    {
        // New items have to be in the widget before findText() looks for t. In a box that is not
        // editable an unknown text clears the choice.
        const_cast<TvpComboBox *>(this)->sync();
        ComboWidget *c = combo();
        if (c->isEditable())
            c->setEditText(t);
        else
            c->setCurrentIndex(c->findText(t));
    }
    QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
    QPalette::ColorRole textRole() const override { return QPalette::Text; }

    struct SyncFilter : QObject {
        explicit SyncFilter(TvpComboBox *box) : FBox(box) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            // These are the moments at which the user sees or uses the items. The sync runs before
            // the widget gets the event, and false lets the event go on.
            if (e->type() == QEvent::Show || e->type() == QEvent::Paint || e->type() == QEvent::MouseButtonPress
                || e->type() == QEvent::KeyPress)
                FBox->sync();
            return false;
        }
        TvpComboBox *FBox;
    };
    TvpControlStrings FItems;
    ItemsSync FSync;
    // Declared after FItems and FSync, so it is destroyed before them, and Qt drops a destroyed
    // filter from the widget. The events caused by the base destructor then no longer reach a
    // filter that would read these lists.
    std::unique_ptr<SyncFilter> FSyncFilter;
    int FStyle = 0;
};

const ClassInfo &customComboInfo()
{
    return vpAbstractClass("TCustomComboBox", TvpWinControl::staticClassInfo(),
                         {vpControlEvent("OnChange", "TNotifyEvent"), vpControlEvent("OnDropDown", "TNotifyEvent"), vpControlEvent("OnCloseUp", "TNotifyEvent")});
}

CONTROL_CLASS(TvpComboBox, "TComboBox", customComboInfo(),
              typedProperty<TvpComboBox>("Items", PropKind::Class, "TStrings", [](TvpComboBox *c) { return objectVariant(&c->FItems); },
                                [](TvpComboBox *c, const QVariant &v) {
                                    if (auto *s = dynamic_cast<StringList *>(v.value<Object *>()))
                                        c->FItems.assign(s);
                                }),
              typedProperty<TvpComboBox>("Style", PropKind::Enum, "TComboBoxStyle", [](TvpComboBox *c) { return QVariant(c->FStyle); },
                                [](TvpComboBox *c, const QVariant &v) { c->setStyle(v.toInt()); }),
              typedProperty<TvpComboBox>("DropDownCount", PropKind::Integer, "Integer", [](TvpComboBox *c) { return QVariant(c->combo()->maxVisibleItems()); },
                                [](TvpComboBox *c, const QVariant &v) { c->combo()->setMaxVisibleItems(std::max(1, v.toInt())); }),
              typedProperty<TvpComboBox>("Sorted", PropKind::Bool, "Boolean", [](TvpComboBox *c) { return QVariant(int(c->FItems.sorted())); },
                                [](TvpComboBox *c, const QVariant &v) { c->FItems.setSorted(v.toInt() != 0); }))

class TvpButton : public TvpWinControl {
public:
    TvpButton()
    {
        auto *b = new QPushButton;
        init(b, 75, 25, clBtnFace);
        // Qt would make push buttons in a dialog candidates for the Enter key. With this off, it
        // is left to the Default property.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, b, [ev = FEventFilter.data()] {
            if (ev->FControl)
                static_cast<TvpButton *>(ev->FControl)->click();
        });
    }
    TVP_CLASS_INFO
    QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
    QString text() const override { return button()->text(); }
    void setText(const QString &t) override { button()->setText(t); }
    TvpForm *form() const
    {
        // The nearest form counts: a button on a form that lies inside another form sets the modal
        // result of the inner one.
        for (TvpControl *p = parentControl(); p; p = p->parentControl())
            if (auto *f = dynamic_cast<TvpForm *>(p))
                return f;
        return nullptr;
    }
    void click()
    {
        // The form takes the button's modal result before the button's own handler runs.
        const int32_t self = handle();
        if (FModalResult != 0)
            if (TvpForm *f = form())
                f->setModalResult(FModalResult);
        // Setting the modal result may lead to code that frees the button. The handle tells
        // whether it still exists without touching the object.
        if (objectOfHandle(self))
            fire("OnClick");
    }
    // 0 means that a click leaves the form's modal result alone.
    int FModalResult = 0;
    bool FCancel = false;
};
CONTROL_CLASS(TvpButton, "TButton", TvpWinControl::staticClassInfo(),
              typedProperty<TvpButton>("Default", PropKind::Bool, "Boolean", [](TvpButton *b) { return QVariant(int(b->button()->isDefault())); },
                              [](TvpButton *b, const QVariant &v) { b->button()->setDefault(v.toInt() != 0); }),
              typedProperty<TvpButton>("Cancel", PropKind::Bool, "Boolean", [](TvpButton *b) { return QVariant(int(b->FCancel)); },
                              [](TvpButton *b, const QVariant &v) { b->FCancel = v.toInt() != 0; }),
              typedProperty<TvpButton>("ModalResult", PropKind::Integer, "TModalResult", [](TvpButton *b) { return QVariant(b->FModalResult); },
                              [](TvpButton *b, const QVariant &v) { b->FModalResult = v.toInt(); }))

class TvpCheckBox : public TvpWinControl {
public:
    TvpCheckBox()
    {
        auto *b = new QCheckBox;
        init(b, 97, 17, clBtnFace);
        // clicked is not sent when a script sets Checked or State, so these do not fire OnClick.
        QObject::connect(b, &QCheckBox::clicked, b, [ev = FEventFilter.data()] { clicked(ev); });
    }
    TVP_CLASS_INFO
    QCheckBox *box() const { return static_cast<QCheckBox *>(widget()); }
    QString text() const override { return box()->text(); }
    void setText(const QString &t) override { box()->setText(t); }
};
CONTROL_CLASS(TvpCheckBox, "TCheckBox", TvpWinControl::staticClassInfo(),
              typedProperty<TvpCheckBox>("Checked", PropKind::Bool, "Boolean", [](TvpCheckBox *b) { return QVariant(int(b->box()->checkState() == Qt::Checked)); },
                                [](TvpCheckBox *b, const QVariant &v) { b->box()->setCheckState(v.toInt() ? Qt::Checked : Qt::Unchecked); }),
              typedProperty<TvpCheckBox>("State", PropKind::Enum, "TCheckBoxState",
                                [](TvpCheckBox *b) {
                                    const Qt::CheckState s = b->box()->checkState();
                                    // 2 is the grayed state. Checked above reads a grayed box as
                                    // False, so State is needed to tell it from an empty one.
                                    return QVariant(s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0);
                                },
                                [](TvpCheckBox *b, const QVariant &v) {
                                    const int s = v.toInt();
                                    // Graying the box through State also turns on the setting that
                                    // AllowGrayed reads.
                                    if (s == 2)
                                        b->box()->setTristate(true);
                                    b->box()->setCheckState(s == 1 ? Qt::Checked : s == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
                                }),
              typedProperty<TvpCheckBox>("AllowGrayed", PropKind::Bool, "Boolean", [](TvpCheckBox *b) { return QVariant(int(b->box()->isTristate())); },
                                [](TvpCheckBox *b, const QVariant &v) { b->box()->setTristate(v.toInt() != 0); }))

class TvpRadioButton : public TvpWinControl {
public:
    TvpRadioButton()
    {
        // Qt switches off the other radio buttons of the same parent widget by itself, so a group
        // box is enough to keep two sets of choices apart.
        auto *b = new QRadioButton;
        init(b, 113, 17, clBtnFace);
        QObject::connect(b, &QRadioButton::clicked, b, [ev = FEventFilter.data()] { clicked(ev); });
    }
    TVP_CLASS_INFO
    QRadioButton *radio() const { return static_cast<QRadioButton *>(widget()); }
    QString text() const override { return radio()->text(); }
    void setText(const QString &t) override { radio()->setText(t); }
};
CONTROL_CLASS(TvpRadioButton, "TRadioButton", TvpWinControl::staticClassInfo(),
              typedProperty<TvpRadioButton>("Checked", PropKind::Bool, "Boolean", [](TvpRadioButton *b) { return QVariant(int(b->radio()->isChecked())); },
                                   [](TvpRadioButton *b, const QVariant &v) { b->radio()->setChecked(v.toInt() != 0); }))

class TvpListBox : public TvpWinControl {
public:
    TvpListBox()
    {
        auto *l = new QListWidget;
        init(l, 121, 97, clWindow);
        FSyncFilter = std::make_unique<SyncFilter>(this);
        l->installEventFilter(FSyncFilter.get());
        // Painting and mouse events arrive at the viewport, keys and showing at the list itself,
        // so both need the filter.
        l->viewport()->installEventFilter(FSyncFilter.get());
    }
    TVP_CLASS_INFO
    QListWidget *list() const
    {
        auto *l = static_cast<QListWidget *>(widget());
        // Each access through list() brings the items up to date first. sync() gets the widget as
        // an argument because a call of list() inside it would start the sync again without end.
        const_cast<TvpListBox *>(this)->sync(l);
        return l;
    }
    void sync(QListWidget *l)
    {
        FSync.sync(FItems, [l](const QStringList &items) {
            // The current row is kept by number, unlike the choice of the combo box: row 2 stays
            // current if the new list has at least three items, otherwise no row is restored.
            // Further selected rows are not carried over.
            const int row = l->currentRow();
            QSignalBlocker block(l);
            l->clear();
            l->addItems(items);
            if (row >= 0 && row < items.size())
                l->setCurrentRow(row);
        });
    }
    void checkIndex(int i) const
    {
        // The count is read through list(), so an item that the script has just added is already
        // valid.
        if (i < 0 || i >= list()->count())
            throw Exception(QStringLiteral("List index (%1) out of bounds").arg(i), QStringLiteral("EListError"));
    }
    QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
    QPalette::ColorRole textRole() const override { return QPalette::Text; }

    struct SyncFilter : QObject {
        explicit SyncFilter(TvpListBox *box) : FBox(box) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show || e->type() == QEvent::Paint || e->type() == QEvent::MouseButtonPress
                || e->type() == QEvent::KeyPress)
                FBox->list();
            return false;
        }
        TvpListBox *FBox;
    };
    TvpControlStrings FItems;
    ItemsSync FSync;
    std::unique_ptr<SyncFilter> FSyncFilter;
};

const ClassInfo &customListInfo() { return vpAbstractClass("TCustomListBox", TvpWinControl::staticClassInfo()); }

CONTROL_CLASS(TvpListBox, "TListBox", customListInfo(),
              typedProperty<TvpListBox>("Items", PropKind::Class, "TStrings", [](TvpListBox *l) { return objectVariant(&l->FItems); },
                               [](TvpListBox *l, const QVariant &v) {
                                   if (auto *s = dynamic_cast<StringList *>(v.value<Object *>()))
                                       l->FItems.assign(s);
                               }),
              typedProperty<TvpListBox>("MultiSelect", PropKind::Bool, "Boolean",
                               [](TvpListBox *l) { return QVariant(int(l->list()->selectionMode() == QAbstractItemView::ExtendedSelection)); },
                               [](TvpListBox *l, const QVariant &v) {
                                   l->list()->setSelectionMode(v.toInt() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
                               }),
              typedProperty<TvpListBox>("Sorted", PropKind::Bool, "Boolean", [](TvpListBox *l) { return QVariant(int(l->FItems.sorted())); },
                               [](TvpListBox *l, const QVariant &v) { l->FItems.setSorted(v.toInt() != 0); }))

class TvpControlScrollBar : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // No factory and no properties: the description gives scripts the type name and its
        // ancestor.
        static const ClassInfo info{QStringLiteral("TControlScrollBar"), &Persistent::staticClassInfo(), {}, {}};
        return info;
    }
};

class TvpScrollBox : public TvpWinControl {
public:
    TvpScrollBox()
    {
        auto *area = new QScrollArea;
        auto *inner = new QWidget;
        area->setWidget(inner);
        // The inner widget keeps its own size, so children beyond the edge bring up scroll bars.
        // setParentControl() and setBounds() fit it to the children.
        area->setWidgetResizable(false);
        init(area, 185, 41, clBtnFace);
    }
    TVP_CLASS_INFO
    QWidget *clientWidget() const override { return static_cast<QScrollArea *>(widget())->widget(); }
};
CONTROL_CLASS(TvpScrollBox, "TScrollBox", vpScrollingInfo())

} // namespace

// ---- shared with the form and the registration ----

PropInfo vpControlEvent(const char *name, const char *type)
{
    PropInfo p;
    p.name = QLatin1String(name);
    p.kind = PropKind::Event;
    p.typeName = QLatin1String(type);
    // The lambdas below keep a copy of the name, since they outlive this call.
    const QString key = p.name;
    p.setEvent = [key](Object *o, EventHandler h) {
        // The cast is not checked, so this suits descriptions of TvpControl and its descendants
        // only.
        auto *c = static_cast<TvpControl *>(o);
        c->FEvents[key] = std::move(h);
        // Qt sends moves without a pressed button only to widgets that track the mouse, so
        // tracking is switched on when a script first asks for them.
        if (key == QLatin1String("OnMouseMove"))
            c->widget()->setMouseTracking(true);
    };
    p.hasEvent = [key](const Object *o) { return static_cast<const TvpControl *>(o)->hasEvent(key.toLatin1().constData()); };
    return p;
}

const ClassInfo &vpAbstractClass(const char *name, const ClassInfo &ancestor, std::vector<PropInfo> props)
{
    // Kept for the program's life: the descriptions are built once and read by every script.
    static std::map<QString, std::unique_ptr<ClassInfo>> classes;
    // The name is the key: a later call with the same name returns the first description and
    // ignores its own ancestor and props. The address of ancestor is kept, so it has to last as
    // long as this one. Behind its unique_ptr a description stays at one address, so others can
    // name it as their ancestor.
    auto &slot = classes[QLatin1String(name)];
    if (!slot)
        slot = std::make_unique<ClassInfo>(ClassInfo{QLatin1String(name), &ancestor, {}, std::move(props)});
    return *slot;
}

const ClassInfo &vpScrollingInfo() { return vpAbstractClass("TScrollingWinControl", TvpWinControl::staticClassInfo()); }

bool vpIsCancelButton(const TvpControl *control)
{
    // TvpButton is local to this source file, so code elsewhere has to ask here. Null and other
    // classes give false.
    const auto *button = dynamic_cast<const TvpButton *>(control);
    return button && button->FCancel;
}

TvpControl *vpMakeControl(const QString &className)
{
    // A new control class has to be added to this list before it can be made by name. Case is
    // ignored, so tbutton finds TButton. The factory makes a new object that nothing here keeps,
    // so it passes to the caller. A name that is not listed, such as TWinControl, gives null.
    for (const ClassInfo *c : {&TvpGroupBox::staticClassInfo(), &TvpLabel::staticClassInfo(), &TvpEdit::staticClassInfo(),
                               &TvpMemo::staticClassInfo(), &TvpComboBox::staticClassInfo(), &TvpButton::staticClassInfo(),
                               &TvpCheckBox::staticClassInfo(), &TvpRadioButton::staticClassInfo(), &TvpListBox::staticClassInfo(),
                               &TvpScrollBox::staticClassInfo(), &TvpForm::staticClassInfo()})
        if (c->name.compare(className, Qt::CaseInsensitive) == 0)
            return static_cast<TvpControl *>(c->factory());
    return nullptr;
}

// ---- binding ----

namespace {

TvpControl *control(const TvpCall &c) { return c.self<TvpControl>(); }
TvpComboBox *comboBox(const TvpCall &c)
{
    // Items the script has changed are put in the widget before it is asked, so that ItemIndex
    // counts in the new list.
    auto *box = c.self<TvpComboBox>();
    box->sync();
    return box;
}
TvpListBox *listBox(const TvpCall &c) { return c.self<TvpListBox>(); }

// An index of a list box's items, checked.
QListWidgetItem *listItem(const TvpCall &c)
{
    TvpListBox *l = listBox(c);
    const int i = c.intArg(0);
    // Checked first, because item() gives null for an index out of range and the Selected property
    // uses the result directly.
    l->checkIndex(i);
    return l->list()->item(i);
}

} // namespace

void vpBindControlClasses(TvpScript *script)
{
    // Ancestors are bound before the classes that name them. The plain classes further down pass
    // just their description, which already holds their properties.
    vpBindFormsClass(script, {.info = TvpControl::staticClassInfo(),
          .ancestor = "TComponent",
          .methods = {{"procedure Hide", [](const TvpCall &c) { control(c)->setVisible(false); }},
                      {"procedure Show",
                       [](const TvpCall &c) {
                           TvpControl *ctl = control(c);
                           ctl->setVisible(true);
                           ctl->widget()->raise();
                       }},
                      {"procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)",
                       [](const TvpCall &c) { control(c)->setBounds(c.intArg(0), c.intArg(1), c.intArg(2), c.intArg(3)); }}},
          .properties = {{"Parent", "TWinControl", [](const TvpCall &c) { return vpObjectValue(control(c)->parentControl()); },
                          [](const TvpCall &c, const TvpValue &v) {
                              control(c)->setParentControl(vpObjectAs<TvpControl>(vpHandleOfValue(v), "TWinControl", true));
                          }}}},
         {{"OnCanResize", &TvpCanResizeEvent},
          {"OnClick", &TvpNotifyEvent},
          {"OnDblClick", &TvpNotifyEvent},
          {"OnMouseDown", &TvpMouseEvent},
          {"OnMouseMove", &TvpMouseMoveEvent},
          {"OnMouseUp", &TvpMouseEvent},
          {"OnResize", &TvpNotifyEvent}});
    vpBindFormsClass(script, {.info = TvpWinControl::staticClassInfo(),
          .ancestor = "TControl",
          .methods = {{"procedure SetFocus",
                       [](const TvpCall &c) {
                           QWidget *w = c.self<TvpControl>()->widget();
                           // isVisible() is also false while a parent is hidden, so asking for the
                           // focus on a form that is not shown yet ends in this error.
                           if (!w->isVisible() || !w->isEnabled())
                               throw Exception(QStringLiteral("Cannot focus a disabled or invisible window"), QStringLiteral("EInvalidOperation"));
                           w->setFocus();
                       }},
                      {"procedure Invalidate", [](const TvpCall &c) { c.self<TvpControl>()->widget()->update(); }}}},
         {{"OnEnter", &TvpNotifyEvent}, {"OnExit", &TvpNotifyEvent}, {"OnKeyDown", &TvpKeyEvent}, {"OnKeyPress", &TvpKeyPressEvent}, {"OnKeyUp", &TvpKeyEvent}});
    vpBindFormsClass(script, {.info = customControlInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = graphicControlInfo(), .ancestor = "TControl"});
    vpBindFormsClass(script, {.info = TvpGroupBox::staticClassInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = TvpLabel::staticClassInfo(), .ancestor = "TControl"});
    vpBindFormsClass(script, {.info = TvpEdit::staticClassInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = TvpMemo::staticClassInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = customComboInfo(),
          .ancestor = "TWinControl",
          .properties = {{"DroppedDown", "Boolean", [](const TvpCall &c) { return comboBox(c)->combo()->view()->isVisible(); },
                          [](const TvpCall &c, const TvpValue &v) {
                              if (v.toBool())
                                  comboBox(c)->combo()->showPopup();
                              else
                                  comboBox(c)->combo()->hidePopup();
                          }},
                         {"ItemIndex", "Integer", [](const TvpCall &c) { return comboBox(c)->combo()->currentIndex(); },
                          [](const TvpCall &c, const TvpValue &v) {
                              QComboBox *box = comboBox(c)->combo();
                              const int i = v.toInt();
                              // An index out of range is no error here; it clears the choice.
                              box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1);
                          }}}},
         {{"OnChange", &TvpNotifyEvent}, {"OnDropDown", &TvpNotifyEvent}, {"OnCloseUp", &TvpNotifyEvent}});
    vpBindFormsClass(script, {.info = TvpComboBox::staticClassInfo(), .ancestor = "TCustomComboBox"});
    vpBindFormsClass(script, {.info = TvpButton::staticClassInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = TvpCheckBox::staticClassInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = TvpRadioButton::staticClassInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = customListInfo(),
          .ancestor = "TWinControl",
          .properties = {{"ItemIndex", "Integer", [](const TvpCall &c) { return listBox(c)->list()->currentRow(); },
                          [](const TvpCall &c, const TvpValue &v) {
                              QListWidget *list = listBox(c)->list();
                              const int i = v.toInt();
                              list->setCurrentRow(i >= 0 && i < list->count() ? i : -1);
                              // With MultiSelect, rows can stay selected without a current row, so
                              // a negative index drops the selection as well.
                              if (i < 0)
                                  list->clearSelection();
                          }},
                         {"SelCount", "Integer", [](const TvpCall &c) { return int(listBox(c)->list()->selectedItems().size()); }}},
          .indexProperties = {{"Selected", "Integer", "Boolean", [](const TvpCall &c) { return listItem(c)->isSelected(); },
                               [](const TvpCall &c) { listItem(c)->setSelected(c.boolArg(1)); }}}});
    vpBindFormsClass(script, {.info = TvpListBox::staticClassInfo(), .ancestor = "TCustomListBox"});
    vpBindFormsClass(script, {.info = TvpControlScrollBar::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindFormsClass(script, {.info = vpScrollingInfo(), .ancestor = "TWinControl"});
    vpBindFormsClass(script, {.info = TvpScrollBox::staticClassInfo(), .ancestor = "TScrollingWinControl"});
}

} // namespace tarmin::script
