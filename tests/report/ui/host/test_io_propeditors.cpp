// Property editors: display text and back, value lists, writes to every selected object.
#include "common/exception.h"
#include "report/model/component.h"
#include "report/model/reflect.h"
#include "report/ui/host/propeditors.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// Describes its properties by hand because the editors depend on the declared type names, such as
// TModalResult, and not only on the kind of value.
class Button : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // The lambda runs once, when the static is first reached, and the finished record is then
        // shared by all objects.
        static const ClassInfo info = [] {
            ClassInfo c;
            c.name = QStringLiteral("TPropTestButton");
            c.ancestor = &Persistent::staticClassInfo();
            c.properties.push_back(typedProperty<Button>("ModalResult", PropKind::Integer, "TModalResult",
                [](Button *b) { return QVariant(b->modal); }, [](Button *b, const QVariant &v) { b->modal = v.toInt(); }));
            c.properties.push_back(typedProperty<Button>("Cursor", PropKind::Integer, "TCursor",
                [](Button *b) { return QVariant(b->cursor); }, [](Button *b, const QVariant &v) { b->cursor = v.toInt(); }));
            // An empty setter makes the property read-only.
            c.properties.push_back(typedProperty<Button>("Tag", PropKind::Integer, "Integer",
                [](Button *b) { return QVariant(b->tag); }, {}));
            // The getter returns no object; the class editor shows the declared type and needs no
            // value for that.
            c.properties.push_back(typedProperty<Button>("Font", PropKind::Class, "TFont",
                [](Button *) { return QVariant(); }, {}));
            return c;
        }();
        return info;
    }
    int modal = 0;
    int cursor = 0;
    int tag = 5;
};

TEST(PropertyEditors, NamedIntegersRoundTripAndOfferTheirLists)
{
    Button a, b;
    TqnvModalResultProperty modal({&a, &b}, QStringLiteral("ModalResult"));
    struct Case {
        const char *in;
        int stored;
        const char *shown;
    };
    // Names are read in any case and shown in their usual spelling. An empty text stands for 0,
    // and a number without a name, such as 15 or -1, is stored and shown as a number.
    const Case cases[] = {{"mrYes", 6, "mrYes"}, {"MRCANCEL", 2, "mrCancel"}, {"", 0, "mrNone"}, {"15", 15, "15"}, {"-1", -1, "-1"}};
    for (const Case &c : cases) {
        modal.SetValue(QLatin1String(c.in));
        EXPECT_EQ(a.modal, c.stored) << c.in;
        EXPECT_EQ(b.modal, c.stored) << c.in; // every selected object
        EXPECT_EQ(modal.GetValue(), QLatin1String(c.shown)) << c.in;
    }
    // The text is neither a name nor a number, so it is refused before anything is written: the -1
    // of the last case stays.
    EXPECT_THROW(modal.SetValue(QStringLiteral("mrMaybe")), Exception);
    EXPECT_EQ(a.modal, -1);
    // The list is empty until this call fills it.
    modal.GetValues();
    ASSERT_EQ(modal.Values().size(), 15);
    EXPECT_EQ(modal.Values().at(14), QStringLiteral("mrYesToAll"));
    // Edit cycles to the next value, and from an unknown one to the first.
    EXPECT_TRUE(modal.Edit());
    // The stored -1 is not in the list, so the cycle starts at mrNone, 0, and the next call moves
    // on to 1.
    EXPECT_EQ(a.modal, 0);
    EXPECT_TRUE(modal.Edit());
    EXPECT_EQ(a.modal, 1);

    TqnvCursorProperty cursor({&a}, QStringLiteral("Cursor"));
    // An alias: it is accepted as input for -22, but the value is shown as crSizeAll and the list
    // leaves the alias out.
    cursor.SetValue(QStringLiteral("crSize"));
    EXPECT_EQ(a.cursor, -22);
    EXPECT_EQ(cursor.GetValue(), QStringLiteral("crSizeAll"));
    cursor.GetValues();
    EXPECT_EQ(cursor.Values().size(), 21);
    EXPECT_FALSE(cursor.Values().contains(QStringLiteral("crSize")));
    EXPECT_TRUE(std::is_sorted(cursor.Values().begin(), cursor.Values().end(),
                               [](const QString &x, const QString &y) { return QString::compare(x, y, Qt::CaseInsensitive) < 0; }));
}

TEST(PropertyEditors, ColoursByNameOrHexadecimal)
{
    TqnvFont font;
    TqnvColorProperty color({&font}, QStringLiteral("Color"));
    struct Case {
        const char *in;
        const char *shown;
    };
    // Known values are shown by name however they were entered: 255 is $000000FF, red in the
    // lowest byte, so it comes back as clRed. Others are shown as eight lower-case hexadecimal
    // digits, and a set top byte, as in $FF000099, survives.
    const Case cases[] = {{"clRed", "clRed"}, {"clbtnface", "clBtnFace"}, {"$00123456", "$00123456"},
                          {"255", "clRed"}, {"clNone", "clNone"}, {"$FF000099", "$ff000099"}};
    for (const Case &c : cases) {
        color.SetValue(QLatin1String(c.in));
        EXPECT_EQ(color.GetValue(), QLatin1String(c.shown)) << c.in;
    }
    EXPECT_THROW(color.SetValue(QStringLiteral("clPlaid")), Exception);
    color.GetValues();
    ASSERT_EQ(color.Values().size(), 52);
    EXPECT_EQ(color.Values().at(20), QStringLiteral("clActiveBorder"));
}

TEST(PropertyEditors, ShortCutsAsText)
{
    Button a;
    TqnvShortCutProperty sc({&a}, QStringLiteral("Cursor")); // any integer property will do
    struct Case {
        const char *in;
        int stored;
        const char *shown;
    };
    // The number is the key code plus a bit for each modifier. Ctrl+A is 0x4000 + 0x41,
    // Shift+Ctrl+F5 is 0x2000 + 0x4000 + 0x74, and Alt+Backspace is 0x8000 + 0x08. Modifiers may
    // come in any order, and an unknown key gives 0 without an exception.
    const Case cases[] = {{"Ctrl+A", 0x4041, "Ctrl+A"},       {"shift+ctrl+f5", 0x6074, "Shift+Ctrl+F5"},
                          {"(none)", 0, "(None)"},            {"Alt+Backspace", 0x8008, "Alt+Backspace"},
                          {"Ctrl+Nothing", 0, "(None)"},     {"", 0, "(None)"}};
    for (const Case &c : cases) {
        sc.SetValue(QLatin1String(c.in));
        EXPECT_EQ(a.cursor, c.stored) << c.in;
        EXPECT_EQ(sc.GetValue(), QLatin1String(c.shown)) << c.in;
    }
    sc.GetValues();
    // The size is asserted first because the fixed positions below would otherwise reach past the
    // end.
    ASSERT_EQ(sc.Values().size(), 109);
    EXPECT_EQ(sc.Values().at(27), QStringLiteral("Ctrl+Alt+A"));
    EXPECT_EQ(sc.Values().at(101), QStringLiteral("Ins"));
    EXPECT_EQ(sc.Values().back(), QStringLiteral("Shift+Alt+Backspace"));
    // A set drops duplicates, so equal sizes mean that no shortcut is offered twice.
    EXPECT_EQ(sc.Values().size(), QSet<QString>(sc.Values().begin(), sc.Values().end()).size());
}

TEST(PropertyEditors, FontCharsetNamesAndPlainKinds)
{
    TqnvFont font;
    TqnvFontCharsetProperty charset({&font}, QStringLiteral("Charset"));
    charset.SetValue(QStringLiteral("RUSSIAN_CHARSET"));
    EXPECT_EQ(charset.GetValue(), QStringLiteral("RUSSIAN_CHARSET"));
    // A number that belongs to no named character set is kept and shown as it is.
    charset.SetValue(QStringLiteral("3"));
    EXPECT_EQ(charset.GetValue(), QStringLiteral("3"));
    charset.GetValues();
    EXPECT_EQ(charset.Values().size(), 18);

    TqnvStringProperty name({&font}, QStringLiteral("Name"));
    name.SetValue(QStringLiteral("Courier New"));
    EXPECT_EQ(name.GetValue(), QStringLiteral("Courier New"));

    Button a;
    TqnvIntegerProperty tag({&a}, QStringLiteral("Tag"));
    EXPECT_EQ(tag.GetValue(), QStringLiteral("5"));
    // The missing setter is passed over silently, so writing to a read-only property is no error.
    tag.SetValue(QStringLiteral("9")); // read-only: skipped
    EXPECT_EQ(a.tag, 5);
    // The text is converted before the setter is looked at, so a bad number throws even for this
    // read-only property.
    EXPECT_THROW(tag.SetValue(QStringLiteral("x")), Exception);
    EXPECT_FALSE(tag.Edit()); // no value list

    TqnvClassProperty fontProp({&a}, QStringLiteral("Font"));
    EXPECT_EQ(fontProp.GetValue(), QStringLiteral("(TFont)"));
    // The attributes are a bit mask, so the comparison also fails on an additional flag.
    EXPECT_EQ(fontProp.GetAttributes(), unsigned(paMultiSelect | paSubProperties | paReadOnly));
    // The base editor does not read the value: it shows this text although Tag holds 5.
    EXPECT_EQ(TqnvPropertyEditor({&a}, QStringLiteral("Tag")).GetValue(), QStringLiteral("(Unknown)"));
}

} // namespace
