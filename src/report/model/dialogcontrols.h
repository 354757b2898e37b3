#pragma once
// The controls a template's dialog page asks the user with: a label, an edit, a button, a check
// box and a combo box. Each keeps its value itself, so that a report prepared without windows
// reads what the template says, and takes the user's changes back from the window's control.
#include "report/model/reportcomponent.h"

#include "common/stringlist.h"

#include <memory>

namespace tarmin::report {

class TqnvLabelControl : public TqnvDialogControl {
public:
    TqnvLabelControl();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    void PushValues() override;

private:
    QString FCaption;
};

class TqnvEditControl : public TqnvDialogControl {
public:
    TqnvEditControl();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    QString Text() const { return FText; }
    void SetText(const QString &Value);
    void PushValues() override;
    void PullValues() override;

private:
    QString FText;
};

class TqnvButtonControl : public TqnvDialogControl {
public:
    TqnvButtonControl();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    // A click closes the page's window with this result (0 leaves it open).
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value);
    void PushValues() override;
    void Click() override;

private:
    QString FCaption;
    int FModalResult = 0;
    bool FDefault = false;
    bool FCancel = false;
};

class TqnvCheckBoxControl : public TqnvDialogControl {
public:
    TqnvCheckBoxControl();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    void PushValues() override;
    void PullValues() override;

private:
    QString FCaption;
    bool FChecked = false;
};

class TqnvComboBoxControl : public TqnvDialogControl {
public:
    TqnvComboBoxControl();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    StringList *Items() const { return FItems.get(); }
    // -1 when no item is chosen; an index past the items chooses none.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    // The chosen item's text, empty when none is chosen.
    QString Text() const;
    void PushValues() override;
    void PullValues() override;

private:
    std::unique_ptr<StringList> FItems;
    int FItemIndex = -1;
};

} // namespace tarmin::report
