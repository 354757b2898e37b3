/*
 * Supplies small component, record and fill classes that carry just enough state to put a report
 * template through saving and loading. Each class hands out one static ClassInfo whose property
 * table ties published names to getters and setters, so the model can work on an object knowing
 * only its base type. Data outside those tables takes other routes: binary data goes through
 * property records, report variables through a nested element, and memo text through virtual
 * accessors. Call registerTestClasses before loading, then pass a tree to saveTemplate and the
 * resulting bytes to loadTemplate.
 */
#pragma once
// Test-only report classes: one property of every kind, a report stand-in, a band, a memo
// with text, style and alignment, and simple fills for the style sheet.
#include "report/base/core_support.h"

#include "common/stringlist.h"
#include "report/model/component.h"
#include "report/model/coreinit.h"
#include "report/model/variables.h"
#include "report/model/options.h"
#include "report/model/propdata.h"
#include "report/model/reflect.h"
#include "report/model/registry.h"
#include "report/model/serializer.h"
#include "report/model/styles.h"

namespace tarmin::test {

using namespace tarmin::report;

// A nested record (written as dotted attributes).
class TTestSub : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    // The function-local static is built on the first call and then shared by every object, so its
    // address stays valid for the rest of the program. The virtual classInfo returns the same
    // record, which lets code holding a base pointer reach the table of the real class.
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TTestSub, Persistent>("TTestSub", [](PropertyTable<TTestSub> &t) {
            t.integer("Typ", &TTestSub::Typ, &TTestSub::SetTyp, 0).string("Caption", &TTestSub::Caption, &TTestSub::SetCaption);
        });
        return info;
    }
    // Copies only from another TTestSub. A null source or one of a different type fails the cast
    // and leaves both fields as they were.
    void assign(const Persistent *s) override
    {
        if (auto *o = dynamic_cast<const TTestSub *>(s)) {
            typ_ = o->typ_;
            caption_ = o->caption_;
        }
    }
    int Typ() const { return typ_; }
    void SetTyp(int v) { typ_ = v; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &v) { caption_ = v; }

private:
    int typ_ = 0;
    QString caption_;
};

// Geometry and font published the way views publish them.
template <class T>
void publishView(PropertyTable<T> &t)
{
    // The accessors are members of TqnvComponent, so T has to derive from it; T itself is needed
    // for the table and for the lambda's argument. The storedWhen condition belongs to the Font
    // entry just before it, so inserting a property between the two would move the condition to
    // the wrong one. A component that takes its parent's font does not store its own.
    t.number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
        .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
        .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
        .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight)
        .owned("Font", "TFont", &TqnvComponent::Font)
        .storedWhen([](const T *o) { return !o->ParentFont(); })
        .boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true)
        .boolean("Visible", &TqnvComponent::Visible, &TqnvComponent::SetVisible, true);
}

class TTestKinds : public TqnvComponent, public TqnvPropDataObject {
public:
    // Both owned objects exist from construction on, so Lines() and Sub() do not return null. They
    // are published without setters, which means a reader fills the existing objects and cannot
    // replace them.
    TTestKinds() : lines_(std::make_unique<StringList>()), sub_(std::make_unique<TTestSub>()) {}
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        using T = TTestKinds;
        // Only TqnvComponent is named as the parent class here; the TqnvPropDataObject base is
        // reached through its virtual functions.
        static const ClassInfo info = makeClassInfo<T, TqnvComponent>("TTestKinds", [](PropertyTable<T> &t) {
            publishView(t);
            // Where a default is declared it has to equal the member's initialiser, so that a new
            // object really stands at its defaults: Int declares 7 and int_ starts at 7.
            // NoDefault, Num, Str and Var declare none.
            t.integer("Int", &T::Int, &T::SetInt, 7)
                .integer("NoDefault", &T::NoDefault, &T::SetNoDefault)
                .int64("Big", &T::Big, &T::SetBig, 0)
                .enumeration("Kind", "TTestKind", {"tkOne", "tkTwo", "tkThree"}, &T::Kind, &T::SetKind, 0)
                .boolean("Flag", &T::Flag, &T::SetFlag, false)
                .set("Bits", "TTestBits", {"bA", "bB", "bC"}, &T::Bits, &T::SetBits, 0)
                .number("Num", &T::Num, &T::SetNum)
                .string("Str", &T::Str, &T::SetStr)
                .variant("Var", &T::Var, &T::SetVar)
                .owned("Lines", "TStrings", &T::Lines)
                .owned("Sub", "TTestSub", &T::Sub)
                .reference("Link", "TqnvComponent", &T::Link, &T::SetLink);
            // Built by hand from two lambdas, which may touch the private ch_ because they are
            // written inside the class. The setter keeps the whole string it is given and does not
            // cut it to one character.
            PropInfo ch = typedProperty<T>("Ch", PropKind::Char, "Char", [](T *o) { return QVariant(o->ch_); },
                                           [](T *o, const QVariant &v) { o->ch_ = v.toString(); });
            // 65 is the character code of "A", the value ch_ starts with, so the two must change
            // together.
            ch.defaultValue = 65;
            t.custom(ch);
        });
        return info;
    }
    int Int() const { return int_; }
    void SetInt(int v) { int_ = v; }
    int NoDefault() const { return noDefault_; }
    void SetNoDefault(int v) { noDefault_ = v; }
    qint64 Big() const { return big_; }
    void SetBig(qint64 v) { big_ = v; }
    int Kind() const { return kind_; }
    void SetKind(int v) { kind_ = v; }
    bool Flag() const { return flag_; }
    void SetFlag(bool v) { flag_ = v; }
    int Bits() const { return bits_; }
    void SetBits(int v) { bits_ = v; }
    double Num() const { return num_; }
    void SetNum(double v) { num_ = v; }
    QString Str() const { return str_; }
    void SetStr(const QString &v) { str_ = v; }
    QVariant Var() const { return var_; }
    void SetVar(const QVariant &v) { var_ = v; }
    StringList *Lines() const { return lines_.get(); }
    TTestSub *Sub() const { return sub_.get(); }
    TqnvComponent *Link() const { return link_.get(); }
    void SetLink(TqnvComponent *v) { link_ = v; }
    // Missing from the property table on purpose of the record route: it travels only through
    // WritePropData and ReadPropData.
    QByteArray Blob;

    // An empty Blob writes no record, so empty and absent look the same to a reader.
    void WritePropData(TqnvPropDataWriter &w) const override
    {
        if (!Blob.isEmpty())
            w.WriteBytes(QStringLiteral("Blob"), Blob);
    }
    // The name must match exactly, including case, and other records are skipped. If the name
    // occurs twice the last record wins; if it does not occur, Blob keeps its earlier value.
    void ReadPropData(const std::vector<TqnvPropRecord> &records) override
    {
        for (const TqnvPropRecord &r : records)
            if (r.Name == QLatin1String("Blob"))
                Blob = r.BytesValue;
    }

private:
    int int_ = 7;
    int noDefault_ = 0;
    qint64 big_ = 0;
    int kind_ = 0;
    bool flag_ = false;
    int bits_ = 0;
    double num_ = 0;
    QString str_;
    QVariant var_;
    QString ch_ = QStringLiteral("A");
    std::unique_ptr<StringList> lines_;
    std::unique_ptr<TTestSub> sub_;
    TqnvGuard<TqnvComponent> link_;
};

// The report stand-in: options as dotted attributes, variables as a child element.
class TTestReport : public TqnvComponent {
public:
    // Adds the flag to the style already set by the base class, keeping its other bits. The flag
    // goes with the two nested-property overrides below.
    TTestReport() { SetComponentStyle(ComponentStyle() | csHandlesNestedProperties); }
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        using T = TTestReport;
        static const ClassInfo info = makeClassInfo<T, TqnvComponent>("TTestReport", [](PropertyTable<T> &t) {
            // The published names differ from the accessors, for example "EngineOptions" is read
            // through Engine(). Templates depend on the published names, so the accessors can be
            // renamed freely but the strings cannot.
            t.owned("EngineOptions", "TqnvEngineOptions", &T::Engine)
                .owned("PreviewOptions", "TqnvPreviewOptions", &T::Preview)
                .owned("PrintOptions", "TqnvPrintOptions", &T::Print)
                .owned("ReportOptions", "TqnvReportOptions", &T::Options);
        });
        return info;
    }
    bool IsReport() const override { return true; }
    TqnvEngineOptions *Engine() const { return engine_.get(); }
    TqnvPreviewOptions *Preview() const { return preview_.get(); }
    TqnvPrintOptions *Print() const { return print_.get(); }
    TqnvReportOptions *Options() const { return options_.get(); }
    TqnvVariables Variables;

    void WriteNestedProperties(TqnvXMLItem *Item, TqnvComponent *) override
    {
        TqnvXMLSerializer s;
        // Without variables no "Variables" element is written at all.
        if (Variables.count() > 0)
            WriteCollectionXML(s, &Variables, QStringLiteral("Variables"), Item);
    }
    // Returns false for an element it does not handle, leaving that element untouched, and true
    // once it has read the variables. Case does not matter, so "variables" is accepted as well.
    bool ReadNestedProperty(TqnvXMLItem *Item) override
    {
        if (Item->Name().compare(QLatin1String("Variables"), Qt::CaseInsensitive) != 0)
            return false;
        TqnvXMLSerializer s;
        // Emptying the collection first keeps variables from before the load from mixing with
        // those read. This happens only when the element is present; a template without it leaves
        // the current variables in place.
        Variables.clear();
        ReadCollectionXML(s, &Variables, Item);
        return true;
    }

private:
    // The four option objects are created and destroyed with the report, so their accessors can be
    // used without a null check.
    std::unique_ptr<TqnvEngineOptions> engine_ = std::make_unique<TqnvEngineOptions>();
    std::unique_ptr<TqnvPreviewOptions> preview_ = std::make_unique<TqnvPreviewOptions>();
    std::unique_ptr<TqnvPrintOptions> print_ = std::make_unique<TqnvPrintOptions>();
    std::unique_ptr<TqnvReportOptions> options_ = std::make_unique<TqnvReportOptions>();
};

// Adds nothing to the shared view properties except the answer to IsBand, which makes it the
// plainest component for tests that need a parent or a page.
class TTestBand : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TTestBand, TqnvComponent>("TTestBand", [](PropertyTable<TTestBand> &t) { publishView(t); });
        return info;
    }
    bool IsBand() const override { return true; }
};

class TqnvTestMemoView : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        using T = TqnvTestMemoView;
        static const ClassInfo info = makeClassInfo<T, TqnvComponent>("TqnvTestMemoView", [](PropertyTable<T> &t) {
            publishView(t);
            // The text is not published here; it is reachable only through GetMemoText and
            // SetMemoText, with HasMemoText announcing it.
            t.enumeration("Align", "TqnvAlign", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient", "baHidden"},
                          &T::Align, &T::SetAlign, 0)
                .boolean("AutoWidth", &T::IsAutoWidth, &T::SetAutoWidth, false)
                .string("Style", &T::Style, &T::SetStyle);
        });
        return info;
    }
    int Align() const override { return align_; }
    // Unlike the getter this is no override, so it is called on this class or through the property
    // table.
    void SetAlign(int v) { align_ = v; }
    bool IsAutoWidth() const override { return autoWidth_; }
    void SetAutoWidth(bool v) { autoWidth_ = v; }
    QString Style() const { return style_; }
    void SetStyle(const QString &v) { style_ = v; }
    bool HasMemoText() const override { return true; }
    QString GetMemoText() const override { return text_; }
    void SetMemoText(const QString &v) override { text_ = v; }

private:
    int align_ = 0;
    bool autoWidth_ = false;
    QString style_;
    QString text_;
};

// Fills as the views layer will register them, reduced to what a style needs.
class TTestBrushFill : public TqnvCustomFill {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // Registered as "TqnvBrushFill", not under its C++ name, so that templates naming that
        // fill create this class.
        static const ClassInfo info = makeClassInfo<TTestBrushFill, TqnvCustomFill>("TqnvBrushFill", [](PropertyTable<TTestBrushFill> &t) {
            t.integer("BackColor", &TTestBrushFill::GetColor, &TTestBrushFill::SetColor, clTransparent);
        });
        return info;
    }
    void assign(const Persistent *s) override
    {
        // A fill of another kind, such as a gradient, fails the cast and the colour stays
        // unchanged.
        if (auto *o = dynamic_cast<const TTestBrushFill *>(s))
            color_ = o->color_;
    }
    TqnvFillType FillType() const override { return ftBrush; }
    int GetColor() const override { return color_; }
    void SetColor(int v) override { color_ = v; }

private:
    int color_ = clTransparent;
};

class TTestGradientFill : public TqnvCustomFill {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // The null callback means the class publishes no properties of its own.
        static const ClassInfo info = makeClassInfo<TTestGradientFill, TqnvCustomFill>("TqnvGradientFill", nullptr);
        return info;
    }
    // There is no state to copy, as the colour is a constant.
    void assign(const Persistent *) override {}
    TqnvFillType FillType() const override { return ftGradient; }
    int GetColor() const override { return 0x808080; }
};

inline void registerTestClasses()
{
    InitReportCore();
    // The registry receives addresses of function-local statics, which outlive every test. A new
    // test class has to be added to this list to be found by name.
    RegisterClasses({&TTestKinds::staticClassInfo(), &TTestReport::staticClassInfo(), &TTestBand::staticClassInfo(),
                     &TqnvTestMemoView::staticClassInfo(), &TTestBrushFill::staticClassInfo(), &TTestGradientFill::staticClassInfo()});
}

// Saves a tree as a template (the bytes of SaveToStream).
inline QByteArray saveTemplate(TqnvComponent *root)
{
    QByteArray out;
    // The buffer writes straight into the array, so the bytes are complete without a flush. It is
    // declared after the array and therefore destroyed before it.
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    root->SaveToStream(buf);
    return out;
}

// The caller owns the returned tree, and messages go into the caller's list.
inline std::unique_ptr<TqnvComponent> loadTemplate(const QByteArray &bytes, QStringList &errors)
{
    // QBuffer needs a non-const array. The copy shares its data until written to, so it costs
    // little, and it must outlive the buffer.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    return LoadTemplate(buf, errors);
}

} // namespace tarmin::test
