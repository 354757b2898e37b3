#pragma once
// Property editors: a published property of one or more objects as a display text and back,
// with the list of values an inspector offers. They work on the class descriptions, so any
// object with published properties can be edited.
#include "common/classinfo.h"
#include "report/canvas/canvas.h"
#include "report/model/component.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tarmin::report {

enum TqnvPropertyAttribute {
    paValueList = 1,
    paSortList = 2,
    paDialog = 4,
    paMultiSelect = 8,
    paSubProperties = 16,
    paReadOnly = 32,
    paOwnerDraw = 64
};
using TqnvPropertyAttributes = unsigned;

// What the editors need of a designer: told when a written value should show in its inspector.
class TqnvCustomDesigner {
public:
    virtual ~TqnvCustomDesigner() = default;
    virtual void UpdateInspector() = 0;
    virtual void DisableInspectorUpdate() = 0;
    virtual void EnableInspectorUpdate() = 0;
};

// The colour and font dialogs the editors open. The window layer installs them; each edits the
// value in place and answers whether the user accepted it. Without them Edit answers false.
struct TqnvPropertyDialogs {
    std::function<bool(int &Color)> ChooseColor;
    std::function<bool(TqnvFont &Font)> ChooseFont;
};
TqnvPropertyDialogs &PropertyDialogs();

class TqnvPropertyEditor {
public:
    // Objects and their property of the same name; at least one.
    TqnvPropertyEditor(std::vector<Object *> Components, const QString &PropertyName);
    virtual ~TqnvPropertyEditor() = default;

    // Moves to the next value of the list (the first after the last or an unknown one).
    virtual bool Edit();
    virtual TqnvPropertyAttributes GetAttributes() const { return paMultiSelect; }
    QString GetName() const { return PropInfo() ? PropInfo()->name : QString(); }
    int GetExtraLBSize() const { return ItemHeight + 2; }
    virtual QString GetValue() const { return QStringLiteral("(Unknown)"); }
    virtual void GetValues();
    virtual void SetValue(const QString &) {}
    // Owner drawing: row Index of a value list whose texts are Items, and the value cell.
    // Both leave the pen grey.
    virtual void OnDrawLBItem(Canvas &Canvas, const QStringList &Items, int Index, const Rect &ARect, int State);
    virtual void OnDrawItem(Canvas &Canvas, const Rect &ARect);

    Object *Component() const { return FCompList.front(); }
    TqnvCustomDesigner *Designer() const { return FDesigner; }
    void SetDesigner(TqnvCustomDesigner *Value) { FDesigner = Value; }
    const tarmin::PropInfo *PropInfo() const { return FPropList.front(); }
    const QStringList &Values() const { return FValues; }
    int ItemHeight = 0;

protected:
    double ReadFloatValue() const;
    int ReadOrdValue() const;
    QString ReadStrValue() const;
    void WriteFloatValue(double Value);
    void WriteOrdValue(int Value);
    void WriteStrValue(const QString &Value);
    void AddValueItem(const QString &Text) { FValues.append(Text); }
    void WriteValue(const QVariant &Value);

    QStringList FValues;

private:
    TqnvCustomDesigner *FDesigner = nullptr;
    std::vector<const tarmin::PropInfo *> FPropList;
    std::vector<Object *> FCompList;
};

class TqnvIntegerProperty : public TqnvPropertyEditor {
public:
    using TqnvPropertyEditor::TqnvPropertyEditor;
    QString GetValue() const override { return QString::number(ReadOrdValue()); }
    // A text that is no integer raises EConvertError; nothing is written then.
    void SetValue(const QString &Value) override;
};

class TqnvStringProperty : public TqnvPropertyEditor {
public:
    using TqnvPropertyEditor::TqnvPropertyEditor;
    QString GetValue() const override { return ReadStrValue(); }
    void SetValue(const QString &Value) override { WriteStrValue(Value); }
};

class TqnvClassProperty : public TqnvPropertyEditor {
public:
    using TqnvPropertyEditor::TqnvPropertyEditor;
    TqnvPropertyAttributes GetAttributes() const override { return paMultiSelect | paSubProperties | paReadOnly; }
    QString GetValue() const override;
};

class TqnvNameProperty : public TqnvStringProperty {
public:
    using TqnvStringProperty::TqnvStringProperty;
    TqnvPropertyAttributes GetAttributes() const override { return 0; }
};

// An integer shown by the name of a table entry where it has one.
class TqnvNamedIntegerProperty : public TqnvIntegerProperty {
public:
    struct Entry {
        const char *Name;
        int Value;
    };
    TqnvNamedIntegerProperty(std::vector<Object *> Components, const QString &PropertyName, const Entry *Table,
                             int Count, int Offered);
    QString GetValue() const override;
    void SetValue(const QString &Value) override;
    void GetValues() override;

private:
    const Entry *FTable;
    int FCount;
    int FOffered;
};

class TqnvModalResultProperty : public TqnvNamedIntegerProperty {
public:
    TqnvModalResultProperty(std::vector<Object *> Components, const QString &PropertyName);
    TqnvPropertyAttributes GetAttributes() const override { return paValueList | paMultiSelect; }
    void SetValue(const QString &Value) override;
};

class TqnvCursorProperty : public TqnvNamedIntegerProperty {
public:
    TqnvCursorProperty(std::vector<Object *> Components, const QString &PropertyName);
    TqnvPropertyAttributes GetAttributes() const override { return paValueList | paSortList | paMultiSelect; }
};

class TqnvFontCharsetProperty : public TqnvNamedIntegerProperty {
public:
    TqnvFontCharsetProperty(std::vector<Object *> Components, const QString &PropertyName);
    TqnvPropertyAttributes GetAttributes() const override { return paValueList | paSortList | paMultiSelect; }
};

// A colour by its name, else "$" and eight lower-case hexadecimal digits; names in table order.
class TqnvColorProperty : public TqnvNamedIntegerProperty {
public:
    TqnvColorProperty(std::vector<Object *> Components, const QString &PropertyName);
    TqnvPropertyAttributes GetAttributes() const override { return paValueList | paMultiSelect | paOwnerDraw; }
    QString GetValue() const override;
    // The colour dialog; the chosen colour goes to every object.
    bool Edit() override;
    // A swatch of the colour after the text.
    void OnDrawLBItem(Canvas &Canvas, const QStringList &Items, int Index, const Rect &ARect, int State) override;
    void OnDrawItem(Canvas &Canvas, const Rect &ARect) override;
};

// A font edited in the font dialog. A symbol character set the dialog leaves behind is taken
// back to the one the font had, whatever the answer.
class TqnvFontProperty : public TqnvClassProperty {
public:
    using TqnvClassProperty::TqnvClassProperty;
    TqnvPropertyAttributes GetAttributes() const override { return paDialog | paMultiSelect | paSubProperties | paReadOnly; }
    bool Edit() override;
};

// The names of the screen's fonts.
class TqnvFontNameProperty : public TqnvStringProperty {
public:
    using TqnvStringProperty::TqnvStringProperty;
    TqnvPropertyAttributes GetAttributes() const override { return paValueList | paSortList | paMultiSelect; }
    void GetValues() override;
};

// What an object offers as the classes its class-name property may take; an empty entry
// (nullptr) stands for "none" when it comes first.
class ClassListProvider {
public:
    virtual ~ClassListProvider() = default;
    virtual const std::vector<const ClassInfo *> *ClassList() const = 0;
};

class TqnvClassNameProperty : public TqnvStringProperty {
public:
    using TqnvStringProperty::TqnvStringProperty;
    TqnvPropertyAttributes GetAttributes() const override { return paValueList | paSortList | paReadOnly; }
    void GetValues() override;
    // Called after a write, so an inspector shows the object's new properties.
    std::function<void()> UpdateInspector;
    void SetValue(const QString &Value) override;
};

// A date value (days since 30.12.1899, time as the fraction) as text; 0 shows empty and an
// empty text writes 0. A text that does not parse raises EConvertError before anything is written.
class TqnvDateTimeProperty : public TqnvPropertyEditor {
public:
    using TqnvPropertyEditor::TqnvPropertyEditor;
    QString GetValue() const override;
    void SetValue(const QString &Value) override;

protected:
    virtual QString ToText(double Value) const;
    virtual double FromText(const QString &Text) const;
};

class TqnvDateProperty : public TqnvDateTimeProperty {
public:
    using TqnvDateTimeProperty::TqnvDateTimeProperty;

protected:
    QString ToText(double Value) const override;
    double FromText(const QString &Text) const override;
};

class TqnvTimeProperty : public TqnvDateTimeProperty {
public:
    using TqnvDateTimeProperty::TqnvDateTimeProperty;

protected:
    QString ToText(double Value) const override;
    double FromText(const QString &Text) const override;
};

// A shortcut: the key code in the low byte, Shift 0x2000, Ctrl 0x4000, Alt 0x8000; shown as
// "Ctrl+A", 0 as "(None)".
class TqnvShortCutProperty : public TqnvPropertyEditor {
public:
    using TqnvPropertyEditor::TqnvPropertyEditor;
    TqnvPropertyAttributes GetAttributes() const override { return paValueList | paMultiSelect; }
    QString GetValue() const override;
    // An unknown text sets 0.
    void SetValue(const QString &Value) override;
    void GetValues() override;
};

QString ShortCutToText(int ShortCut);
int TextToShortCut(const QString &Text);

// An editor class as a registry holds it: its name, and how it makes an editor for a property
// of one or more objects.
struct TqnvPropertyEditorClass {
    QString Name;
    std::unique_ptr<TqnvPropertyEditor> (*Create)(std::vector<Object *> Components, const QString &PropertyName);
};

// The classes the program registers at its start.
extern const TqnvPropertyEditorClass kNamePropertyClass;
extern const TqnvPropertyEditorClass kColorPropertyClass;
extern const TqnvPropertyEditorClass kFontPropertyClass;
extern const TqnvPropertyEditorClass kFontNamePropertyClass;
extern const TqnvPropertyEditorClass kFontCharsetPropertyClass;
extern const TqnvPropertyEditorClass kModalResultPropertyClass;
extern const TqnvPropertyEditorClass kShortCutPropertyClass;
extern const TqnvPropertyEditorClass kCursorPropertyClass;
extern const TqnvPropertyEditorClass kDateTimePropertyClass;
extern const TqnvPropertyEditorClass kDatePropertyClass;
extern const TqnvPropertyEditorClass kTimePropertyClass;
extern const TqnvPropertyEditorClass kClassNamePropertyClass;

} // namespace tarmin::report
