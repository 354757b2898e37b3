#pragma once
// Test-only report classes: one property of every kind, a report stand-in, a band, a memo
// with text, style and alignment, and simple fills for the style sheet.
#include "../core/core_support.h"

#include "common/stringlist.h"
#include "report/core/component.h"
#include "report/core/coreinit.h"
#include "report/core/variables.h"
#include "report/core/options.h"
#include "report/core/propdata.h"
#include "report/core/reflect.h"
#include "report/core/registry.h"
#include "report/core/serializer.h"
#include "report/core/styles.h"

namespace tarmin::test {

using namespace tarmin::report;

// A nested record (written as dotted attributes).
class TTestSub : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TTestSub, Persistent>("TTestSub", [](PropertyTable<TTestSub> &t) {
            t.integer("Typ", &TTestSub::Typ, &TTestSub::SetTyp, 0).string("Caption", &TTestSub::Caption, &TTestSub::SetCaption);
        });
        return info;
    }
    void assign(const Persistent *s) override
    {
        if (auto *o = dynamic_cast<const TTestSub *>(s)) {
            m_typ = o->m_typ;
            m_caption = o->m_caption;
        }
    }
    int Typ() const { return m_typ; }
    void SetTyp(int v) { m_typ = v; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &v) { m_caption = v; }

private:
    int m_typ = 0;
    QString m_caption;
};

// Geometry and font published the way views publish them.
template <class T>
void publishView(PropertyTable<T> &t)
{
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
    TTestKinds() : m_lines(std::make_unique<StringList>()), m_sub(std::make_unique<TTestSub>()) {}
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        using T = TTestKinds;
        static const ClassInfo info = makeClassInfo<T, TqnvComponent>("TTestKinds", [](PropertyTable<T> &t) {
            publishView(t);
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
            PropInfo ch = typedProperty<T>("Ch", PropKind::Char, "Char", [](T *o) { return QVariant(o->m_ch); },
                                           [](T *o, const QVariant &v) { o->m_ch = v.toString(); });
            ch.defaultValue = 65;
            t.custom(ch);
        });
        return info;
    }
    int Int() const { return m_int; }
    void SetInt(int v) { m_int = v; }
    int NoDefault() const { return m_noDefault; }
    void SetNoDefault(int v) { m_noDefault = v; }
    qint64 Big() const { return m_big; }
    void SetBig(qint64 v) { m_big = v; }
    int Kind() const { return m_kind; }
    void SetKind(int v) { m_kind = v; }
    bool Flag() const { return m_flag; }
    void SetFlag(bool v) { m_flag = v; }
    int Bits() const { return m_bits; }
    void SetBits(int v) { m_bits = v; }
    double Num() const { return m_num; }
    void SetNum(double v) { m_num = v; }
    QString Str() const { return m_str; }
    void SetStr(const QString &v) { m_str = v; }
    QVariant Var() const { return m_var; }
    void SetVar(const QVariant &v) { m_var = v; }
    StringList *Lines() const { return m_lines.get(); }
    TTestSub *Sub() const { return m_sub.get(); }
    TqnvComponent *Link() const { return m_link.get(); }
    void SetLink(TqnvComponent *v) { m_link = v; }
    QByteArray Blob;

    void WritePropData(TqnvPropDataWriter &w) const override
    {
        if (!Blob.isEmpty())
            w.WriteBytes(QStringLiteral("Blob"), Blob);
    }
    void ReadPropData(const std::vector<TqnvPropRecord> &records) override
    {
        for (const TqnvPropRecord &r : records)
            if (r.Name == QLatin1String("Blob"))
                Blob = r.BytesValue;
    }

private:
    int m_int = 7;
    int m_noDefault = 0;
    qint64 m_big = 0;
    int m_kind = 0;
    bool m_flag = false;
    int m_bits = 0;
    double m_num = 0;
    QString m_str;
    QVariant m_var;
    QString m_ch = QStringLiteral("A");
    std::unique_ptr<StringList> m_lines;
    std::unique_ptr<TTestSub> m_sub;
    TqnvGuard<TqnvComponent> m_link;
};

// The report stand-in: options as dotted attributes, variables as a child element.
class TTestReport : public TqnvComponent {
public:
    TTestReport() { SetComponentStyle(ComponentStyle() | csHandlesNestedProperties); }
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        using T = TTestReport;
        static const ClassInfo info = makeClassInfo<T, TqnvComponent>("TTestReport", [](PropertyTable<T> &t) {
            t.owned("EngineOptions", "TqnvEngineOptions", &T::Engine)
                .owned("PreviewOptions", "TqnvPreviewOptions", &T::Preview)
                .owned("PrintOptions", "TqnvPrintOptions", &T::Print)
                .owned("ReportOptions", "TqnvReportOptions", &T::Options);
        });
        return info;
    }
    bool IsReport() const override { return true; }
    TqnvEngineOptions *Engine() const { return m_engine.get(); }
    TqnvPreviewOptions *Preview() const { return m_preview.get(); }
    TqnvPrintOptions *Print() const { return m_print.get(); }
    TqnvReportOptions *Options() const { return m_options.get(); }
    TqnvVariables Variables;

    void WriteNestedProperties(TqnvXMLItem *Item, TqnvComponent *) override
    {
        TqnvXMLSerializer s;
        if (Variables.count() > 0)
            WriteCollectionXML(s, &Variables, QStringLiteral("Variables"), Item);
    }
    bool ReadNestedProperty(TqnvXMLItem *Item) override
    {
        if (Item->Name().compare(QLatin1String("Variables"), Qt::CaseInsensitive) != 0)
            return false;
        TqnvXMLSerializer s;
        Variables.clear();
        ReadCollectionXML(s, &Variables, Item);
        return true;
    }

private:
    std::unique_ptr<TqnvEngineOptions> m_engine = std::make_unique<TqnvEngineOptions>();
    std::unique_ptr<TqnvPreviewOptions> m_preview = std::make_unique<TqnvPreviewOptions>();
    std::unique_ptr<TqnvPrintOptions> m_print = std::make_unique<TqnvPrintOptions>();
    std::unique_ptr<TqnvReportOptions> m_options = std::make_unique<TqnvReportOptions>();
};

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
            t.enumeration("Align", "TqnvAlign", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient", "baHidden"},
                          &T::Align, &T::SetAlign, 0)
                .boolean("AutoWidth", &T::IsAutoWidth, &T::SetAutoWidth, false)
                .string("Style", &T::Style, &T::SetStyle);
        });
        return info;
    }
    int Align() const override { return m_align; }
    void SetAlign(int v) { m_align = v; }
    bool IsAutoWidth() const override { return m_autoWidth; }
    void SetAutoWidth(bool v) { m_autoWidth = v; }
    QString Style() const { return m_style; }
    void SetStyle(const QString &v) { m_style = v; }
    bool HasMemoText() const override { return true; }
    QString GetMemoText() const override { return m_text; }
    void SetMemoText(const QString &v) override { m_text = v; }

private:
    int m_align = 0;
    bool m_autoWidth = false;
    QString m_style;
    QString m_text;
};

// Fills as the views layer will register them, reduced to what a style needs.
class TTestBrushFill : public TqnvCustomFill {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TTestBrushFill, TqnvCustomFill>("TqnvBrushFill", [](PropertyTable<TTestBrushFill> &t) {
            t.integer("BackColor", &TTestBrushFill::GetColor, &TTestBrushFill::SetColor, clTransparent);
        });
        return info;
    }
    void assign(const Persistent *s) override
    {
        if (auto *o = dynamic_cast<const TTestBrushFill *>(s))
            m_color = o->m_color;
    }
    TqnvFillType FillType() const override { return ftBrush; }
    int GetColor() const override { return m_color; }
    void SetColor(int v) override { m_color = v; }

private:
    int m_color = clTransparent;
};

class TTestGradientFill : public TqnvCustomFill {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TTestGradientFill, TqnvCustomFill>("TqnvGradientFill", nullptr);
        return info;
    }
    void assign(const Persistent *) override {}
    TqnvFillType FillType() const override { return ftGradient; }
    int GetColor() const override { return 0x808080; }
};

inline void registerTestClasses()
{
    InitReportCore();
    RegisterClasses({&TTestKinds::staticClassInfo(), &TTestReport::staticClassInfo(), &TTestBand::staticClassInfo(),
                     &TqnvTestMemoView::staticClassInfo(), &TTestBrushFill::staticClassInfo(), &TTestGradientFill::staticClassInfo()});
}

// Saves a tree as a template (the bytes of SaveToStream).
inline QByteArray saveTemplate(TqnvComponent *root)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    root->SaveToStream(buf);
    return out;
}

inline std::unique_ptr<TqnvComponent> loadTemplate(const QByteArray &bytes, QStringList &errors)
{
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    return LoadTemplate(buf, errors);
}

} // namespace tarmin::test
