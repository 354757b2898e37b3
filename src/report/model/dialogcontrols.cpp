/*
 * Implements dialog controls that hold their own values and mirror them to a window control when
 * one exists. Setters store the value first and then pass it on, PushValues sends the stored
 * values in one go, and PullValues reads back what the user may have changed. Control() may be
 * null, and then the stored value alone counts. Each class also publishes its properties through a
 * static ClassInfo, and a button click can end the dialog by setting the page's modal result.
 */
#include "report/model/dialogcontrols.h"

#include "common/modalresults.h"
#include "report/model/pages.h"

namespace tarmin::report {
namespace {

// The sizes a new control starts with, in units.
constexpr double kLabelWidth = 65, kLabelHeight = 16;
constexpr double kEditWidth = 121, kEditHeight = 21;
constexpr double kButtonWidth = 75, kButtonHeight = 25;
constexpr double kCheckBoxWidth = 97, kCheckBoxHeight = 17;
constexpr double kComboBoxWidth = 145, kComboBoxHeight = 21;

// Climbs from the control's parent to the nearest dialog page; null when the control is not placed
// on one.
TqnvDialogPage *pageOf(TqnvComponent *Control)
{
    for (TqnvComponent *c = Control->Parent(); c; c = c->Parent())
        if (auto *page = dynamic_cast<TqnvDialogPage *>(c))
            return page;
    return nullptr;
}

// Publishes OnClick as a plain string property, shared by the button and the check box.
template <class T>
void clickEvent(PropertyTable<T> &t)
{
    t.custom(typedProperty<T>("OnClick", PropKind::String, "String", [](T *o) { return QVariant(o->OnClick); },
                              [](T *o, const QVariant &v) { o->OnClick = v.toString(); }));
}

} // namespace

// ---- label

TqnvLabelControl::TqnvLabelControl() { SetBounds(Left(), Top(), kLabelWidth, kLabelHeight); }

const ClassInfo &TqnvLabelControl::staticClassInfo()
{
    using T = TqnvLabelControl;
    // The table is built once, at the first call, and lives as long as the process.
    static const ClassInfo info = makeClassInfo<T, TqnvDialogControl>(
        "TqnvLabelControl", [](PropertyTable<T> &t) { t.string("Caption", &T::Caption, &T::SetCaption, QString()); });
    return info;
}

const ClassInfo &TqnvLabelControl::classInfo() const { return staticClassInfo(); }

void TqnvLabelControl::SetCaption(const QString &Value)
{
    FCaption = Value;
    // Without a window control the caption just waits in FCaption until PushValues sends it.
    if (Control())
        Control()->SetCaption(Value);
}

void TqnvLabelControl::PushValues()
{
    TqnvDialogControl::PushValues();
    if (Control())
        Control()->SetCaption(FCaption);
}

// ---- edit

TqnvEditControl::TqnvEditControl() { SetBounds(Left(), Top(), kEditWidth, kEditHeight); }

const ClassInfo &TqnvEditControl::staticClassInfo()
{
    using T = TqnvEditControl;
    static const ClassInfo info =
        makeClassInfo<T, TqnvDialogControl>("TqnvEditControl", [](PropertyTable<T> &t) { t.string("Text", &T::Text, &T::SetText, QString()); });
    return info;
}

const ClassInfo &TqnvEditControl::classInfo() const { return staticClassInfo(); }

void TqnvEditControl::SetText(const QString &Value)
{
    FText = Value;
    if (Control())
        Control()->SetText(Value);
}

void TqnvEditControl::PushValues()
{
    TqnvDialogControl::PushValues();
    if (Control())
        Control()->SetText(FText);
}

void TqnvEditControl::PullValues()
{
    // Writes the field directly: going through SetText would send the text straight back to the
    // control it came from.
    if (Control())
        FText = Control()->Text();
}

// ---- button

TqnvButtonControl::TqnvButtonControl() { SetBounds(Left(), Top(), kButtonWidth, kButtonHeight); }

const ClassInfo &TqnvButtonControl::staticClassInfo()
{
    using T = TqnvButtonControl;
    static const ClassInfo info = makeClassInfo<T, TqnvDialogControl>("TqnvButtonControl", [](PropertyTable<T> &t) {
        t.string("Caption", &T::Caption, &T::SetCaption, QString())
            .boolean("Cancel", &T::Cancel, &T::SetCancel, false)
            .boolean("Default", &T::Default, &T::SetDefault, false)
            .enumeration("ModalResult", "TModalResult", kModalResultNames, &T::ModalResult, &T::SetModalResult, 0);
        clickEvent(t);
    });
    return info;
}

const ClassInfo &TqnvButtonControl::classInfo() const { return staticClassInfo(); }

void TqnvButtonControl::SetCaption(const QString &Value)
{
    FCaption = Value;
    if (Control())
        Control()->SetCaption(Value);
}

void TqnvButtonControl::SetDefault(bool Value)
{
    FDefault = Value;
    if (Control())
        Control()->SetDefault(Value);
}

void TqnvButtonControl::SetCancel(bool Value)
{
    FCancel = Value;
    if (Control())
        Control()->SetCancel(Value);
}

void TqnvButtonControl::PushValues()
{
    // The base class pushes its own values first; without a window control there is nothing more
    // to send.
    TqnvDialogControl::PushValues();
    if (!Control())
        return;
    Control()->SetCaption(FCaption);
    Control()->SetDefault(FDefault);
    Control()->SetCancel(FCancel);
}

// The script hears of the click first: it may still set the page's result itself.
void TqnvButtonControl::Click()
{
    TqnvDialogControl::Click();
    // Read after the base click, so a handler that changes ModalResult decides what is sent. With
    // 0 the page's result stays as the handler left it.
    if (FModalResult == 0)
        return;
    // A non-zero result replaces one set on the page during the base click. A button outside a
    // dialog page does nothing here.
    if (TqnvDialogPage *page = pageOf(this))
        page->SetModalResult(FModalResult);
}

// ---- check box

TqnvCheckBoxControl::TqnvCheckBoxControl() { SetBounds(Left(), Top(), kCheckBoxWidth, kCheckBoxHeight); }

const ClassInfo &TqnvCheckBoxControl::staticClassInfo()
{
    using T = TqnvCheckBoxControl;
    static const ClassInfo info = makeClassInfo<T, TqnvDialogControl>("TqnvCheckBoxControl", [](PropertyTable<T> &t) {
        t.string("Caption", &T::Caption, &T::SetCaption, QString()).boolean("Checked", &T::Checked, &T::SetChecked, false);
        clickEvent(t);
    });
    return info;
}

const ClassInfo &TqnvCheckBoxControl::classInfo() const { return staticClassInfo(); }

void TqnvCheckBoxControl::SetCaption(const QString &Value)
{
    FCaption = Value;
    if (Control())
        Control()->SetCaption(Value);
}

void TqnvCheckBoxControl::SetChecked(bool Value)
{
    FChecked = Value;
    if (Control())
        Control()->SetChecked(Value);
}

void TqnvCheckBoxControl::PushValues()
{
    TqnvDialogControl::PushValues();
    if (!Control())
        return;
    Control()->SetCaption(FCaption);
    Control()->SetChecked(FChecked);
}

// Only the check state is read back; the caption is not something the user edits.
void TqnvCheckBoxControl::PullValues()
{
    if (Control())
        FChecked = Control()->Checked();
}

// ---- combo box

TqnvComboBoxControl::TqnvComboBoxControl() : FItems(std::make_unique<StringList>())
{
    SetBounds(Left(), Top(), kComboBoxWidth, kComboBoxHeight);
}

const ClassInfo &TqnvComboBoxControl::staticClassInfo()
{
    using T = TqnvComboBoxControl;
    static const ClassInfo info = makeClassInfo<T, TqnvDialogControl>("TqnvComboBoxControl", [](PropertyTable<T> &t) {
        // The items come first: a template's chosen index refers to them.
        t.template owned<StringList, T>("Items", "TStrings", &T::Items).integer("ItemIndex", &T::ItemIndex, &T::SetItemIndex, -1);
        // Text is derived from Items and ItemIndex, so it has no setter and is never stored; it is
        // published for reading only.
        t.custom(typedProperty<T>("Text", PropKind::String, "String", [](T *o) { return QVariant(o->Text()); }, nullptr))
            .storedWhen([](const T *) { return false; });
    });
    return info;
}

const ClassInfo &TqnvComboBoxControl::classInfo() const { return staticClassInfo(); }

void TqnvComboBoxControl::SetItemIndex(int Value)
{
    // Every negative index becomes -1, but one past the items is kept. With three items, 5 stays 5
    // here while the control gets -1; once the list has six items, Text finds it and the next
    // PushValues sends it.
    FItemIndex = Value < 0 ? -1 : Value;
    if (Control())
        Control()->SetItemIndex(FItemIndex < FItems->count() ? FItemIndex : -1);
}

// Both bounds are checked at each call, because the items can change after the index was set.
QString TqnvComboBoxControl::Text() const { return FItemIndex >= 0 && FItemIndex < FItems->count() ? FItems->get(FItemIndex) : QString(); }

void TqnvComboBoxControl::PushValues()
{
    TqnvDialogControl::PushValues();
    if (!Control())
        return;
    // The items go first, as the index chooses among them; the index is checked against the
    // present count again, since changes to Items do not pass through SetItemIndex.
    Control()->SetItems(FItems->strings());
    Control()->SetItemIndex(FItemIndex < FItems->count() ? FItemIndex : -1);
}

void TqnvComboBoxControl::PullValues()
{
    // Whatever the control reports replaces the stored index, including a kept index past the
    // items that was pushed as -1.
    if (Control())
        FItemIndex = Control()->ItemIndex();
}

} // namespace tarmin::report
