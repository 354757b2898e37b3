/*
 * Turns a dialog page of a report into a live window and runs it modally. RunDialogPage finds or
 * makes the page's window, gives a toolkit widget to each dialog component that has none, lets the
 * page initialize and then shows the window. Each component receives an adapter that forwards its
 * calls to one widget, while the widget's signals call PullValues or Click on the component, so
 * values travel both ways. InstallDialogRunner hooks this path into the current report runner.
 */
#include "report/ui/forms/dialogrunner.h"

#include "report/canvas/reportcolor.h"
#include "report/model/dialogcontrols.h"
#include "report/model/report.h"
#include "report/model/reportrunner.h"
#include "report/ui/forms/dialogforms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace tarmin::report {
namespace {

// A toolkit control standing for one dialog control of the page. It is a child of the page's
// window (or of its parent control), so the window may free it first; the pointer tells.
class WidgetDialogControl final : public IqnvDialogControl {
public:
    explicit WidgetDialogControl(QWidget *Widget) : FWidget(Widget) {}
    // If the window has already freed the widget, the pointer reads null and the delete does
    // nothing. Otherwise the delete also takes the widget off its parent, so the parent does not
    // free it a second time.
    ~WidgetDialogControl() override { delete FWidget.data(); }

    QWidget *Widget() const { return FWidget; }
    void SetGeometry(int Left, int Top, int Width, int Height) override
    {
        if (FWidget)
            FWidget->setGeometry(Left, Top, Width, Height);
    }
    QRect Geometry() const override { return FWidget ? FWidget->geometry() : QRect(); }
    bool Enabled() const override { return FWidget && FWidget->isEnabled(); }
    void SetEnabled(bool Value) override
    {
        if (FWidget)
            FWidget->setEnabled(Value);
    }
    // isHidden tells the control's own setting; with isVisible a control would read as invisible
    // whenever its window is not on the screen.
    bool Visible() const override { return FWidget && !FWidget->isHidden(); }
    void SetVisible(bool Value) override
    {
        if (FWidget)
            FWidget->setHidden(!Value);
    }
    QString Hint() const override { return FHint; }
    void SetHint(const QString &Value) override
    {
        FHint = Value;
        updateToolTip();
    }
    bool ShowHint() const override { return FShowHint; }
    void SetShowHint(bool Value) override
    {
        FShowHint = Value;
        updateToolTip();
    }
    bool ShowsCaption() const override { return label() || button(); }
    QString Caption() const override
    {
        if (auto *l = label())
            return l->text();
        if (auto *b = button())
            return b->text();
        // Edits and combo boxes have no caption, so their text answers; a plain widget gives an
        // empty string.
        return Text();
    }
    void SetCaption(const QString &Value) override
    {
        if (auto *l = label())
            l->setText(Value);
        else if (auto *b = button())
            b->setText(Value);
    }
    Color ControlColor() const override { return FColor; }
    void SetControlColor(Color Value) override
    {
        FColor = Value;
        if (!FWidget || Value == clNone)
            return;
        QPalette p = FWidget->palette();
        // Kinds of widget paint their background from different palette entries, so the widget is
        // asked which role it uses.
        p.setColor(FWidget->backgroundRole(), toQColor(Value));
        FWidget->setPalette(p);
    }
    // A label draws on its parent and takes no focus.
    bool HasWindow() const override { return !label(); }
    bool TabStop() const override { return FWidget && (FWidget->focusPolicy() & Qt::TabFocus); }
    void SetTabStop(bool Value) override
    {
        // StrongFocus contains the Tab bit and ClickFocus does not, so TabStop reads back what was
        // set here. With false the mouse can still give the control the focus.
        if (FWidget)
            FWidget->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
    }
    bool AcceptsControls() const override { return false; }
    void SetAnchors(int) override {}
    void SetFont(const TqnvFont &Font) override
    {
        if (FWidget)
            FWidget->setFont(DialogFont(Font));
    }
    void SetParentControl(IqnvDialogControl *ParentControl, TqnvComponent *DialogPage) override;
    void CreateHandle() override {}
    void SetFocus() override
    {
        if (FWidget)
            FWidget->setFocus();
    }
    void PaintTo(QImage &Image) override
    {
        if (FWidget)
            FWidget->render(&Image);
    }

    QString Text() const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(FWidget.data()))
            return e->text();
        if (auto *c = qobject_cast<QComboBox *>(FWidget.data()))
            return c->currentText();
        return QString();
    }
    void SetText(const QString &Value) override
    {
        if (auto *e = qobject_cast<QLineEdit *>(FWidget.data()))
            e->setText(Value);
        else
            SetCaption(Value);
    }
    bool Checked() const override
    {
        auto *c = qobject_cast<QCheckBox *>(FWidget.data());
        return c && c->isChecked();
    }
    void SetChecked(bool Value) override
    {
        if (auto *c = qobject_cast<QCheckBox *>(FWidget.data()))
            c->setChecked(Value);
    }
    // Filling the list moves its choice; the component keeps its own until it is pushed.
    void SetItems(const QStringList &Items) override
    {
        auto *c = qobject_cast<QComboBox *>(FWidget.data());
        if (!c)
            return;
        // clear moves the index to -1 and filling the empty list moves it to 0. Both would raise
        // currentIndexChanged, which newWidget ties to PullValues, and the component's own index
        // would be overwritten before it is pushed.
        const QSignalBlocker quiet(c);
        c->clear();
        c->addItems(Items);
    }
    int ItemIndex() const override
    {
        auto *c = qobject_cast<QComboBox *>(FWidget.data());
        return c ? c->currentIndex() : -1;
    }
    void SetItemIndex(int Value) override
    {
        // Not blocked as in SetItems: an index that really changes goes back to the component
        // through PullValues.
        if (auto *c = qobject_cast<QComboBox *>(FWidget.data()))
            c->setCurrentIndex(Value);
    }
    void SetDefault(bool Value) override
    {
        if (auto *b = qobject_cast<QPushButton *>(FWidget.data()))
            b->setDefault(Value);
    }
    // Escape presses a cancel button, as Enter presses the default one.
    void SetCancel(bool Value) override
    {
        auto *b = qobject_cast<QPushButton *>(FWidget.data());
        if (!b)
            return;
        // The old shortcut goes first, also when the value is false. Two shortcuts on Escape in
        // one window would be ambiguous, and neither would be activated.
        delete FEscape.data();
        if (Value) {
            // The shortcut belongs to the window the button is in at this moment, so the button
            // must already have its place there. It works whichever control of that window has the
            // focus.
            FEscape = new QShortcut(QKeySequence(Qt::Key_Escape), b->window());
            QObject::connect(FEscape.data(), &QShortcut::activated, b, &QPushButton::click);
        }
    }

private:
    QLabel *label() const { return qobject_cast<QLabel *>(FWidget.data()); }
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(FWidget.data()); }
    // The hint text is kept apart from the switch, so turning hints off and on again brings the
    // same text back. An empty tool tip shows nothing.
    void updateToolTip()
    {
        if (FWidget)
            FWidget->setToolTip(FShowHint ? FHint : QString());
    }

    QPointer<QWidget> FWidget;
    QPointer<QShortcut> FEscape;
    QString FHint;
    bool FShowHint = false;
    // The last colour given, not one read from the widget.
    Color FColor = clBtnFace;
};

// Finds the widget that should hold a control; both arguments may be null. A parent control of
// this kind wins over the page, and if its widget is already gone the answer is null without
// asking the page.
QWidget *windowOf(IqnvDialogControl *Control, TqnvComponent *DialogPage)
{
    if (auto *control = dynamic_cast<WidgetDialogControl *>(Control))
        return control->Widget();
    if (auto *page = dynamic_cast<TqnvDialogPage *>(DialogPage))
        return dynamic_cast<QWidget *>(page->Form());
    return nullptr;
}

void WidgetDialogControl::SetParentControl(IqnvDialogControl *ParentControl, TqnvComponent *DialogPage)
{
    QWidget *parent = windowOf(ParentControl, DialogPage);
    // With no parent found the widget stays where it is; setParent(nullptr) would make it a window
    // of its own.
    if (FWidget && parent && FWidget->parentWidget() != parent)
        FWidget->setParent(parent);
}

// The toolkit control for a component, wired so that the user's changes and clicks reach it.
QWidget *newWidget(TqnvDialogControl &Component, QWidget *Parent)
{
    // Both handlers hold the component by reference. The widget is the context object of each
    // connection, so they end when the adapter held by the component deletes the widget.
    const auto pull = [&Component] { Component.PullValues(); };
    const auto click = [&Component] { Component.Click(); };
    if (dynamic_cast<TqnvLabelControl *>(&Component))
        return new QLabel(Parent);
    if (dynamic_cast<TqnvEditControl *>(&Component)) {
        auto *edit = new QLineEdit(Parent);
        // textChanged also comes for text set by code, so SetText leads to PullValues just as
        // typing does.
        QObject::connect(edit, &QLineEdit::textChanged, edit, pull);
        return edit;
    }
    if (dynamic_cast<TqnvButtonControl *>(&Component)) {
        auto *button = new QPushButton(Parent);
        // In a QDialog a push button is auto-default and would take Enter while focused. Turned
        // off, the button marked through SetDefault keeps that role.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, button, click);
        return button;
    }
    if (dynamic_cast<TqnvCheckBoxControl *>(&Component)) {
        auto *box = new QCheckBox(Parent);
        // On a user's click toggled comes before clicked, so the component has pulled the new
        // state when its Click runs. A change made by code raises toggled alone.
        QObject::connect(box, &QCheckBox::toggled, box, pull);
        QObject::connect(box, &QCheckBox::clicked, box, click);
        return box;
    }
    if (dynamic_cast<TqnvComboBoxControl *>(&Component)) {
        auto *combo = new QComboBox(Parent);
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, pull);
        return combo;
    }
    // A control of a kind this window does not know keeps its place and takes children.
    return new QWidget(Parent);
}

// Every dialog control of the page without a control of its own gets one, parents first.
void attachControls(TqnvDialogPage &Page, TqnvDialogForm &Form)
{
    for (TqnvComponent *c : Page.AllObjects()) {
        auto *component = dynamic_cast<TqnvDialogControl *>(c);
        // Components that have a control are skipped, so showing the page again keeps the widgets
        // and what was entered in them.
        if (!component || component->Control())
            continue;
        auto *parentControl = dynamic_cast<TqnvDialogControl *>(component->Parent());
        // A parent without a control of this kind yields null, and the child then goes on the form
        // itself. The list must therefore name parents before their children, or a nested control
        // would lose its place.
        QWidget *parent = parentControl ? windowOf(parentControl->Control(), nullptr) : &Form;
        if (!parent)
            parent = &Form;
        QWidget *widget = newWidget(*component, parent);
        Form.PreviewKeysOf(widget);
        component->SetControl(std::make_unique<WidgetDialogControl>(widget));
    }
}

// Returns the window the page already has, or makes one and hands its ownership to the page. A
// page without a report counts as not thread-safe.
TqnvDialogForm &formOf(TqnvDialogPage &Page)
{
    if (auto *form = dynamic_cast<TqnvDialogForm *>(Page.Form()))
        return *form;
    const auto *report = dynamic_cast<const TqnvReport *>(Page.Report());
    const bool threadSafe = report && report->EngineOptions()->EnableThreadSafe;
    auto form = std::make_unique<TqnvDialogForm>(&Page, threadSafe);
    // Taken before the move below, which leaves the local pointer null.
    TqnvDialogForm &shown = *form;
    // Without this handler the form refuses to close.
    shown.OnCloseQuery = [&Page] { return Page.DoCloseQuery(); };
    Page.SetForm(std::move(form));
    return shown;
}

} // namespace

int RunDialogPage(TqnvDialogPage &Page)
{
    // The window comes first because the widgets are made as its children. The border style is
    // read after Initialize, so a style changed during that call still counts.
    TqnvDialogForm &form = formOf(Page);
    attachControls(Page, form);
    Page.Initialize();
    form.SetBorderStyle(Page.BorderStyle());
    return form.ShowModal();
}

void InstallDialogRunner() { CurrentReportRunner().RunDialog = RunDialogPage; }

// Clears the handler instead of bringing back one that was set before InstallDialogRunner.
void UninstallDialogRunner() { CurrentReportRunner().RunDialog = nullptr; }

} // namespace tarmin::report
