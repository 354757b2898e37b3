// The form, the data module and the application object of the controls and forms module.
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

// ---- form ----

namespace {

// The Qt window behind a form. It holds a plain pointer back to the form, which the form's
// destructor clears, so the paint and close handlers test it before use.
class FormWidget : public QDialog {
public:
    explicit FormWidget(TvpForm *form) : FForm(form) {}
    TvpForm *FForm;
    // True while OnPaint runs. The canvas reads it in drawn() so that drawing done by the handler
    // does not ask for another paint.
    bool FPainting = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!FForm)
            return;
        // A reference, not a copy: the image() call below may replace the picture in this same
        // field when the form's size has changed, and the fill and the final draw must see the new
        // one.
        QImage &backing = FForm->FBacking;
        if (FForm->hasEvent("OnPaint")) {
            // A form with a paint handler is painted anew each time, like a window erased
            // to its colour before it is drawn.
            FForm->canvas()->image();
            // The image() call has just fitted the picture to the window, so the fill covers all
            // of it and nothing of the previous paint shows through.
            backing.fill(vpColorToQColor(FForm->color(), palette().color(QPalette::Window)));
            FPainting = true;
            FForm->fire("OnPaint");
            FPainting = false;
        }
        // Without an OnPaint handler the picture keeps what was drawn through the canvas earlier,
        // and it is shown again as it is. It is null until the canvas has been used, and then Qt's
        // own background remains.
        if (!backing.isNull()) {
            QPainter p(this);
            p.drawImage(0, 0, backing);
        }
    }
    // Runs for the title bar's close button and for TvpForm::close alike. The form's handlers
    // decide first; only then is the event accepted and the window ended as modal or merely
    // hidden.
    void closeEvent(QCloseEvent *e) override
    {
        if (!FForm) {
            e->accept();
            return;
        }
        bool allowed = true;
        // Script code runs inside queryClose, and an exception must not travel out through Qt's
        // event dispatch. The error is shown here and counts as a refusal, so the form stays open.
        try {
            allowed = FForm->queryClose();
        } catch (const Exception &x) {
            showMessage(QCoreApplication::applicationName(), MsgIcon::Error, x.message());
            allowed = false;
        }
        if (!allowed) {
            e->ignore();
            return;
        }
        e->accept();
        // FForm is tested again because the handlers just run may have freed the form, which sets
        // the pointer to null.
        if (FForm && FForm->FModal) {
            // Closing a modal form without having chosen a result counts as cancelling it, so
            // showModal returns 2 and not 0.
            if (FForm->FModalResult == 0)
                FForm->FModalResult = 2; // mrCancel
            QDialog::done(FForm->FModalResult);
        } else {
            // A form that is not modal is hidden, not destroyed, so a script can show it again.
            hide();
        }
    }
    // QDialog calls this for the Escape key. The base version is not called, as it would close the
    // dialog without asking the form. Each button's script control is reached through the
    // TvpControlEvents object among the button's children; the first enabled Cancel button found
    // is pressed.
    void reject() override
    {
        // Escape presses the form's Cancel button; a form without one stays open.
        for (QPushButton *b : findChildren<QPushButton *>())
            for (QObject *f : b->children())
                if (auto *events = dynamic_cast<TvpControlEvents *>(f))
                    if (vpIsCancelButton(events->FControl) && b->isEnabled()) {
                        b->click();
                        // Leave at once: the click can run script code that frees controls, and
                        // the lists being walked hold plain pointers to them.
                        return;
                    }
    }
};

} // namespace

TvpForm::TvpForm()
{
    auto *w = new FormWidget(this);
    init(w, 320, 240, clBtnFace);
    // A new form starts hidden and appears with Show or ShowModal.
    FVisible = false;
    w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                      | Qt::WindowCloseButtonHint);
}

// The order matters: OnDestroy fires while the form is still whole, then the window is cut loose
// from it, and the canvas goes last because the handler may still draw.
TvpForm::~TvpForm()
{
    if (FWidget)
        fire("OnDestroy");
    // From here on a late paint or close event finds no form and does nothing with it.
    if (auto *w = dynamic_cast<FormWidget *>(FWidget.data()))
        w->FForm = nullptr;
    FCanvas.reset();
}

namespace {
// The canvas scripts draw on. Drawing goes to the form's FBacking picture, and drawn() then asks
// the window to repaint, which copies the picture to the screen.
class FormCanvas : public TvpCanvas {
public:
    explicit FormCanvas(TvpForm *form) : FForm(form) {}
    QImage *image() override
    {
        // The drawing of the form lives in an image of the form's size, shown when the form
        // paints; a grown form gets its colour in the new room.
        QWidget *w = FForm->widget();
        QImage &img = FForm->FBacking;
        // A window of zero width or height leaves the picture untouched, so the drawing survives
        // until there is room again. Growing from 320x240 to 400x300 makes a new picture, fills it
        // and copies the old one to the top left corner; shrinking cuts off the right and bottom.
        if (img.size() != w->size() && !w->size().isEmpty()) {
            QImage next(w->size(), QImage::Format_RGB32);
            next.fill(vpColorToQColor(FForm->color(), w->palette().color(QPalette::Window)));
            if (!img.isNull()) {
                QPainter p(&next);
                p.drawImage(0, 0, img);
            }
            // The painter on the new picture has ended with its block, so the picture is complete
            // when it replaces the old one.
            img = next;
        }
        return &img;
    }
    void drawn() override
    {
        auto *w = static_cast<FormWidget *>(FForm->widget());
        // During OnPaint the picture is copied to the window right after the handler. An update()
        // here would schedule another paint, which would fire OnPaint again, without end.
        if (!w->FPainting)
            w->update();
    }
    TvpForm *FForm;
};
} // namespace

// Made on first use and owned by the form; callers get a borrowed pointer that is good until the
// form is destroyed.
TvpCanvas *TvpForm::canvas()
{
    if (!FCanvas)
        FCanvas = std::make_unique<FormCanvas>(this);
    return FCanvas.get();
}

QString TvpForm::text() const { return widget()->windowTitle(); }

void TvpForm::setText(const QString &text) { widget()->setWindowTitle(text); }

// Shows the form and waits in the dialog's own event loop. The loop ends through done(), called
// from setModalResult when a script sets a result or from closeEvent when the window is closed.
int TvpForm::showModal()
{
    auto *w = static_cast<QDialog *>(widget());
    if (w->isVisible() && !FModal)
        throw Exception(QStringLiteral("Cannot make a visible window modal"), QStringLiteral("EInvalidOperation"));
    // A program with no one to answer the form (no display) refuses it rather than wait.
    requireAnswer(className() + QStringLiteral(".ShowModal") + (text().isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text())));
    // Zero means no result yet; a value left from an earlier run would otherwise be taken for this
    // one's.
    FModalResult = 0;
    FModal = true;
    // Centres on the part of the screen that is free for windows. With 1920x1040 free from 0,0 and
    // a 320x240 form, the centres are 959,519 and 159,119, so the form moves to 800,400.
    if (FPosition == 4 || FPosition == 5) // poScreenCenter, poDesktopCenter
        if (QScreen *s = QGuiApplication::primaryScreen())
            w->move(s->availableGeometry().center() - w->rect().center());
    // The handle is taken before the wait because a script may free the form meanwhile. Afterwards
    // it tells whether the form still exists without touching any member.
    const int32_t self = handle();
    w->setModal(true);
    const int r = execDialog(*w);
    // The form is gone, so only local values may be used. The dialog's code is returned, with 0
    // turned into 2 as for a cancelled form.
    if (!objectOfHandle(self))
        return r == 0 ? 2 : r;
    FModal = false;
    FVisible = false;
    if (FModalResult == 0)
        FModalResult = r == 0 ? 2 : r;
    return FModalResult;
}

// Goes through the window so that closeEvent asks OnCloseQuery and OnClose, as when the user
// closes it.
void TvpForm::close() { widget()->close(); }

void TvpForm::setModalResult(int result)
{
    FModalResult = result;
    // On a form that is not modal the value is only stored, and setting 0 closes nothing.
    if (!FModal || result == 0)
        return;
    // A modal form that gets a result closes as the user would close it: its OnCloseQuery and
    // OnClose may keep it open, and then it has no result yet.
    const int32_t self = handle();
    // The handlers may free the form even when they refuse, hence the handle test before the
    // result is taken back to 0.
    if (!queryClose()) {
        if (objectOfHandle(self))
            FModalResult = 0;
        return;
    }
    // done() ends the wait in showModal directly. Calling close() instead would send a close event
    // and run both handlers a second time.
    if (objectOfHandle(self))
        static_cast<QDialog *>(widget())->done(result);
}

// Asks whether the form may close: OnCloseQuery first, and OnClose only if that agrees. True means
// the caller should now end or hide the window; this method only records FVisible as false.
bool TvpForm::queryClose()
{
    // The first value is the sender, the second is the answer, read back after the event. It
    // starts as true, so a form without a handler may close.
    std::vector<QVariant> query{QVariant::fromValue<Object *>(this), true};
    fire("OnCloseQuery", query);
    if (!query[1].toBool())
        return false;
    // Starts as hide, so a form without an OnClose handler is hidden.
    std::vector<QVariant> close{QVariant::fromValue<Object *>(this), 1}; // caHide
    fire("OnClose", close);
    switch (close[1].toInt()) {
    case 0: return false; // caNone
    case 2: {             // caFree: the form goes once its events are over
        // The handle is captured, not the pointer, because the form may already be freed when the
        // timer fires. Freeing waits for the event loop since the form's own methods are still
        // running here.
        const int32_t h = handle();
        QTimer::singleShot(0, qApp, [h] {
            if (objectOfHandle(h)) {
                try {
                    vpFreeObject(h);
                } catch (const Exception &) {
                    // A form of the program's own is only hidden.
                }
            }
        });
        FVisible = false;
        return true;
    }
    // Minimizing counts as a refusal: the window stays open, and a modal form goes on waiting with
    // its result set back to 0.
    case 3: widget()->showMinimized(); return false; // caMinimize
    default: FVisible = false; return true;
    }
}

namespace {

const ClassInfo &customFormInfo()
{
    return vpAbstractClass(
        "TCustomForm", vpScrollingInfo(),
        {typedProperty<TvpForm>("BorderStyle", PropKind::Integer, "TFormBorderStyle", [](TvpForm *f) { return QVariant(f->FBorderStyle); },
                       [](TvpForm *f, const QVariant &v) {
                           f->FBorderStyle = std::clamp(v.toInt(), 0, 5);
                           QWidget *w = f->widget();
                           // Qt hides a window when its flags are set, so whether it was visible
                           // is noted first and it is shown again at the end.
                           const bool shown = w->isVisible();
                           Qt::WindowFlags flags = Qt::Dialog;
                           if (f->FBorderStyle == 0)
                               flags |= Qt::FramelessWindowHint;
                           else if (f->FBorderStyle == 4 || f->FBorderStyle == 5)
                               flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
                           else
                               flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                                        | (f->FBorderStyle == 2 ? Qt::WindowMinMaxButtonsHint : Qt::WindowFlags());
                           // The flags were built afresh from the border style, so staying on top
                           // has to be added again or a style change would lose it.
                           if (f->FFormStyle == 3)
                               flags |= Qt::WindowStaysOnTopHint;
                           w->setWindowFlags(flags);
                           // Only styles 2 and 5 can be resized by the user; the others are fixed
                           // at their present size. The other branch lifts the limits that an
                           // earlier fixed style left behind.
                           if (f->FBorderStyle != 2 && f->FBorderStyle != 5)
                               w->setFixedSize(w->size());
                           else
                               w->setMinimumSize(0, 0), w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                           if (shown)
                               w->show();
                       }),
         typedProperty<TvpForm>("BorderIcons", PropKind::Set, "TBorderIcons", [](TvpForm *f) { return QVariant(f->FBorderIcons); },
                       [](TvpForm *f, const QVariant &v) { f->FBorderIcons = v.toInt() & 15; }),
         typedProperty<TvpForm>("Position", PropKind::Enum, "TPosition", [](TvpForm *f) { return QVariant(f->FPosition); },
                       [](TvpForm *f, const QVariant &v) { f->FPosition = std::clamp(v.toInt(), 0, 5); }),
         typedProperty<TvpForm>("FormStyle", PropKind::Enum, "TFormStyle", [](TvpForm *f) { return QVariant(f->FFormStyle); },
                       [](TvpForm *f, const QVariant &v) {
                           f->FFormStyle = std::clamp(v.toInt(), 0, 3);
                           QWidget *w = f->widget();
                           // Changing a single flag hides the window too, so the same show-again
                           // step is needed here.
                           const bool shown = w->isVisible();
                           w->setWindowFlag(Qt::WindowStaysOnTopHint, f->FFormStyle == 3);
                           if (shown)
                               w->show();
                       }),
         typedProperty<TvpForm>("WindowState", PropKind::Enum, "TWindowState",
                       [](TvpForm *f) {
                           // Minimized is tested first, so a maximized window that has been
                           // minimized reads as 1, not 2.
                           const Qt::WindowStates s = f->widget()->windowState();
                           return QVariant(s & Qt::WindowMinimized ? 1 : s & Qt::WindowMaximized ? 2 : 0);
                       },
                       [](TvpForm *f, const QVariant &v) {
                           const int s = v.toInt();
                           f->widget()->setWindowState(s == 1 ? Qt::WindowMinimized : s == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
                       }),
         typedProperty<TvpForm>("ClientWidth", PropKind::Integer, "Integer", [](TvpForm *f) { return QVariant(f->widget()->width()); },
                       [](TvpForm *f, const QVariant &v) { f->widget()->resize(std::max(0, v.toInt()), f->widget()->height()); }),
         typedProperty<TvpForm>("ClientHeight", PropKind::Integer, "Integer", [](TvpForm *f) { return QVariant(f->widget()->height()); },
                       [](TvpForm *f, const QVariant &v) { f->widget()->resize(f->widget()->width(), std::max(0, v.toInt())); }),
         typedProperty<TvpForm>("KeyPreview", PropKind::Bool, "Boolean", [](TvpForm *f) { return QVariant(int(f->FKeyPreview)); },
                       [](TvpForm *f, const QVariant &v) { f->FKeyPreview = v.toInt() != 0; }),
         vpControlEvent("OnActivate", "TNotifyEvent"), vpControlEvent("OnClose", "TCloseEvent"), vpControlEvent("OnCloseQuery", "TCloseQueryEvent"),
         vpControlEvent("OnCreate", "TNotifyEvent"), vpControlEvent("OnDestroy", "TNotifyEvent"), vpControlEvent("OnDeactivate", "TNotifyEvent"),
         vpControlEvent("OnHide", "TNotifyEvent"), vpControlEvent("OnPaint", "TNotifyEvent"), vpControlEvent("OnShow", "TNotifyEvent")});
}

} // namespace

const ClassInfo &TvpForm::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TForm"), &customFormInfo(), [] { return new TvpForm; }, {}};
    return info;
}

// ---- application ----

const ClassInfo &TvpApplication::staticClassInfo()
{
    // Title reads and writes Qt's display name for the application, so the object keeps no copy of
    // its own.
    static const ClassInfo info{
        QStringLiteral("TApplication"),
        &Component::staticClassInfo(),
        {},
        {typedProperty<TvpApplication>("Title", PropKind::String, "String", [](TvpApplication *) { return QVariant(QGuiApplication::applicationDisplayName()); },
                              [](TvpApplication *, const QVariant &v) { QGuiApplication::setApplicationDisplayName(v.toString()); })}};
    return info;
}

TvpApplication *TvpApplication::instance()
{
    // One for the program's life, like the application it stands for.
    static TvpApplication *app = new TvpApplication;
    return app;
}

// ---- data module ----

namespace {

// Adds nothing to Component but its own class name and a factory, so that scripts can create it.
class TvpDataModule : public Component {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info{QStringLiteral("TDataModule"), &Component::staticClassInfo(), [] { return new TvpDataModule; }, {}};
        return info;
    }
};

// ---- binding ----

TvpForm *form(const TvpCall &c) { return c.self<TvpForm>(); }

// Showing a window minimized also makes it visible, so hidden forms are passed over. Restoring
// touches only minimized windows, so a maximized one keeps its state.
void showTopLevel(bool minimize)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (minimize && w->isVisible())
            w->showMinimized();
        else if (!minimize && w->isMinimized())
            w->showNormal();
    }
}

} // namespace

// Ancestors are bound before the classes that name them: TCustomForm carries the methods,
// properties and events, and TForm follows with no table of its own.
void vpBindFormClasses(TvpScript *script)
{
    vpBindFormsClass(script, {.info = customFormInfo(),
          .ancestor = "TScrollingWinControl",
          .methods = {{"procedure Close", [](const TvpCall &c) { form(c)->close(); }},
                      {"procedure Hide", [](const TvpCall &c) { form(c)->setVisible(false); }},
                      {"procedure Show",
                       [](const TvpCall &c) {
                           // Showing alone would not bring forward a form that is already visible
                           // behind others, so it is also raised and activated.
                           TvpForm *f = form(c);
                           f->setVisible(true);
                           f->widget()->raise();
                           f->widget()->activateWindow();
                       }},
                      {"function ShowModal: Integer", [](const TvpCall &c) { return form(c)->showModal(); }}},
          .properties = {{"Canvas", "TCanvas", [](const TvpCall &c) { return vpObjectValue(form(c)->canvas()); }},
                         {"ModalResult", "Integer", [](const TvpCall &c) { return form(c)->FModalResult; },
                          [](const TvpCall &c, const TvpValue &v) { form(c)->setModalResult(v.toInt()); }}}},
         {{"OnActivate", &TvpNotifyEvent},
          {"OnCreate", &TvpNotifyEvent},
          {"OnDestroy", &TvpNotifyEvent},
          {"OnDeactivate", &TvpNotifyEvent},
          {"OnHide", &TvpNotifyEvent},
          {"OnPaint", &TvpNotifyEvent},
          {"OnShow", &TvpNotifyEvent},
          {"OnClose", &TvpCloseEvent},
          {"OnCloseQuery", &TvpCloseQueryEvent}});
    vpBindFormsClass(script, {.info = TvpForm::staticClassInfo(), .ancestor = "TCustomForm"});
    vpBindFormsClass(script, {.info = TvpDataModule::staticClassInfo(), .ancestor = "TComponent"});
    vpBindFormsClass(script, {.info = TvpApplication::staticClassInfo(),
          .ancestor = "TComponent",
          .methods = {{"procedure Minimize", [](const TvpCall &) { showTopLevel(true); }},
                      {"procedure ProcessMessages", [](const TvpCall &) { QCoreApplication::processEvents(); }},
                      {"procedure Restore", [](const TvpCall &) { showTopLevel(false); }}},
          .properties = {{"ExeName", "String", [](const TvpCall &) { return QCoreApplication::applicationFilePath(); }}}});
}

} // namespace tarmin::script
