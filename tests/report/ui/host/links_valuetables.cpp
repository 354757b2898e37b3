// The property editors' value tables, entry by entry: every name reads back as itself and
// stores the value the table gives it.
#include "report/model/component.h"
#include "report/model/reflect.h"
#include "report/ui/host/propeditors.h"

#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// The value is unsigned because system colours such as 0xFF00000A do not fit a positive int.
struct Named {
    const char *name;
    uint32_t value;
};

// The smallest object a property editor can work on: one integer property, found by name through
// the class information.
class Holder : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        // Built once, on the first call, and kept for the rest of the run, so the address handed
        // out stays valid.
        static const ClassInfo info = [] {
            ClassInfo c;
            c.name = QStringLiteral("TValueTableHolder");
            c.ancestor = &Persistent::staticClassInfo();
            c.properties.push_back(typedProperty<Holder>("Value", PropKind::Integer, "Integer",
                [](Holder *h) { return QVariant(h->value); }, [](Holder *h, const QVariant &v) { h->value = v.toInt(); }));
            return c;
        }();
        return info;
    }
    // A start value that no table below contains, so an editor that writes nothing fails on its
    // first entry.
    int value = 12345;
};

// Offered is passed apart from the table because an editor may accept a name it does not list, as
// with the cursors. What only labels the failures.
template <class Editor>
void ExpectTable(const std::vector<Named> &Table, int Offered, const char *What)
{
    Holder h;
    Editor editor({&h}, QStringLiteral("Value"));
    for (const Named &e : Table) {
        editor.SetValue(QString::fromLatin1(e.name).toUpper()); // names are found in any letter case
        // The cast brings negative values to the table's form: a stored -2 compares as 0xFFFFFFFE.
        EXPECT_EQ(uint32_t(h.value), e.value) << What << " " << e.name;
    }
    // Values() is filled by GetValues, so the count can be taken only after this call.
    editor.GetValues();
    EXPECT_EQ(editor.Values().size(), Offered) << What;
}

TEST(ValueTables, ColoursCharsetsCursorsAndModalResults)
{
    const std::vector<Named> colours = {
        {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
        {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
        {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
        {"clActiveBorder", 0xFF00000A}, {"clActiveCaption", 0xFF000002}, {"clAppWorkSpace", 0xFF00000C},
        {"clBackground", 0xFF000001}, {"clBtnFace", 0xFF00000F}, {"clBtnHighlight", 0xFF000014},
        {"clBtnShadow", 0xFF000010}, {"clBtnText", 0xFF000012}, {"clCaptionText", 0xFF000009},
        {"clDefault", 0x20000000}, {"clGradientActiveCaption", 0xFF00001B}, {"clGradientInactiveCaption", 0xFF00001C},
        {"clGrayText", 0xFF000011}, {"clHighlight", 0xFF00000D}, {"clHighlightText", 0xFF00000E},
        {"clHotLight", 0xFF00001A}, {"clInactiveBorder", 0xFF00000B}, {"clInactiveCaption", 0xFF000003},
        {"clInactiveCaptionText", 0xFF000013}, {"clInfoBk", 0xFF000018}, {"clInfoText", 0xFF000017},
        {"clMenu", 0xFF000004}, {"clMenuBar", 0xFF00001E}, {"clMenuHighlight", 0xFF00001D}, {"clMenuText", 0xFF000007},
        {"clNone", 0x1FFFFFFF}, {"clScrollBar", 0xFF000000}, {"cl3DDkShadow", 0xFF000015}, {"cl3DLight", 0xFF000016},
        {"clWindow", 0xFF000005}, {"clWindowFrame", 0xFF000006}, {"clWindowText", 0xFF000008}};
    // Guards the table itself: an entry lost here would otherwise shorten the test without a
    // failure.
    ASSERT_EQ(colours.size(), 52u);
    ExpectTable<TqnvColorProperty>(colours, 52, "colour");
    Holder h;
    TqnvColorProperty colour({&h}, QStringLiteral("Value"));
    colour.GetValues();
    for (size_t i = 0; i < colours.size(); ++i) // offered in table order
        EXPECT_EQ(colour.Values().at(qsizetype(i)), QLatin1String(colours[i].name));

    const std::vector<Named> charsets = {
        {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
        {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130}, {"GB2312_CHARSET", 134},
        {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161}, {"TURKISH_CHARSET", 162}, {"HEBREW_CHARSET", 177},
        {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},
        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255}};
    ExpectTable<TqnvFontCharsetProperty>(charsets, 18, "charset");

    // Wraps a negative cursor number into the unsigned field, -2 becoming 0xFFFFFFFE. Without the
    // cast the braces would refuse the narrowing.
    const auto neg = [](int v) { return uint32_t(v); };
    const std::vector<Named> cursors = {
        {"crDefault", 0}, {"crArrow", neg(-2)}, {"crCross", neg(-3)}, {"crIBeam", neg(-4)}, {"crSizeNESW", neg(-6)},
        {"crSizeNS", neg(-7)}, {"crSizeNWSE", neg(-8)}, {"crSizeWE", neg(-9)}, {"crUpArrow", neg(-10)},
        {"crHourGlass", neg(-11)}, {"crDrag", neg(-12)}, {"crNoDrop", neg(-13)}, {"crHSplit", neg(-14)},
        {"crVSplit", neg(-15)}, {"crMultiDrag", neg(-16)}, {"crSQLWait", neg(-17)}, {"crNo", neg(-18)},
        {"crAppStart", neg(-19)}, {"crHelp", neg(-20)}, {"crHandPoint", neg(-21)}, {"crSizeAll", neg(-22)},
        {"crSize", neg(-22)}};
    // The table has 22 names but 21 are offered: crSizeAll and crSize share -22, and both are
    // accepted as input.
    ExpectTable<TqnvCursorProperty>(cursors, 21, "cursor");

    const char *modal[] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore", "mrYes", "mrNo",
                           "mrClose", "mrHelp", "mrTryAgain", "mrContinue", "mrAll", "mrNoToAll", "mrYesToAll"};
    std::vector<Named> modalResults;
    // The position in the array is the value, from mrNone = 0 to mrYesToAll = 14, so the order of
    // the names above must not change.
    for (uint32_t i = 0; i < 15; ++i)
        modalResults.push_back({modal[i], i});
    ExpectTable<TqnvModalResultProperty>(modalResults, 15, "modal result");
}

TEST(ValueTables, TheStandardShortcutsOnOurVirtualKeys)
{
    // Virtual keys: letters at their capitals, F1 at 0x70, Ins 0x2D, Del 0x2E, Backspace 8.
    constexpr int shift = 0x2000, ctrl = 0x4000, alt = 0x8000;
    // Built in the order in which the editor offers its shortcuts, since the two lists are
    // compared by position below.
    std::vector<int> expected;
    // Ctrl+A to Ctrl+Z, 0x4041 to 0x405A: 26 entries.
    for (int c = 0x41; c <= 0x5A; ++c)
        expected.push_back(ctrl | c);
    // The same letters with Ctrl+Alt, starting at 0xC041: 26 more.
    for (int c = 0x41; c <= 0x5A; ++c)
        expected.push_back(ctrl | alt | c);
    // The modifiers are the outer loop, so all twelve function keys come plain first, then with
    // Ctrl, Shift and both: 48 entries. Shift+Ctrl+F1 is 0x6070.
    for (int mods : {0, ctrl, shift, shift | ctrl})
        for (int f = 0x70; f <= 0x7B; ++f)
            expected.push_back(mods | f);
    // Here the key is the outer loop: Ins with its three variants (0x002D, 0x202D, 0x402D) comes
    // before Del with the same three.
    for (int key : {0x2D, 0x2E})
        for (int mods : {0, shift, ctrl})
            expected.push_back(mods | key);
    expected.push_back(alt | 0x08);
    expected.push_back(shift | alt | 0x08);
    // 26 + 26 + 48 + 6 + 2 = 108.
    ASSERT_EQ(expected.size(), 108u);

    Holder h;
    TqnvShortCutProperty editor({&h}, QStringLiteral("Value"));
    editor.GetValues();
    // One more than expected because "(None)" stands in front. It is an ASSERT so that the loop
    // below cannot read past the end of a shorter list.
    ASSERT_EQ(editor.Values().size(), 109);
    EXPECT_EQ(editor.Values().front(), QStringLiteral("(None)"));
    for (size_t i = 0; i < expected.size(); ++i) {
        const QString text = editor.Values().at(qsizetype(i) + 1);
        // Writing the offered text back checks both directions: the text must parse to the key
        // code, and the code must give the same text again.
        editor.SetValue(text);
        EXPECT_EQ(h.value, expected[i]) << text.toStdString();
        EXPECT_EQ(editor.GetValue(), text);
    }
    // Position 53 follows "(None)" and the 52 letter shortcuts; position 108 is the last entry.
    EXPECT_EQ(editor.Values().at(53), QStringLiteral("F1"));
    EXPECT_EQ(editor.Values().at(108), QStringLiteral("Shift+Alt+Backspace"));
}

// Holds a font like the report objects do.
class FontHolder : public Persistent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = [] {
            ClassInfo c;
            c.name = QStringLiteral("TValueTableFontHolder");
            c.ancestor = &Persistent::staticClassInfo();
            // The getter hands out the address of the holder's own font, and the setter passes the
            // given object to assign instead of keeping its pointer, so the holder goes on owning
            // its font.
            c.properties.push_back(typedProperty<FontHolder>("Font", PropKind::Class, "TFont",
                [](FontHolder *h) { return QVariant::fromValue<Object *>(&h->font); },
                [](FontHolder *h, const QVariant &v) { h->font.assign(dynamic_cast<Persistent *>(v.value<Object *>())); }));
            return c;
        }();
        return info;
    }
    TqnvFont font;
};

// Records the designer calls in order, so that a test can check their sequence and not just that
// they happened.
class LogDesigner : public TqnvCustomDesigner {
public:
    void UpdateInspector() override { log << QStringLiteral("update"); }
    void DisableInspectorUpdate() override { log << QStringLiteral("disable"); }
    void EnableInspectorUpdate() override { log << QStringLiteral("enable"); }
    QStringList log;
};

TEST(PropertyDialogs, ColourAndFontDialogsWriteOnlyWhatWasAccepted)
{
    Holder a, b;
    // Two objects are selected, so an accepted colour has to reach both.
    TqnvColorProperty colour({&a, &b}, QStringLiteral("Value"));
    LogDesigner designer;
    colour.SetDesigner(&designer);
    // Without a callback in PropertyDialogs, Edit reports that nothing was changed.
    EXPECT_FALSE(colour.Edit()); // no dialog installed
    // The callback stands in for the dialog: it changes the colour through the reference and
    // returns whether the user accepted.
    PropertyDialogs().ChooseColor = [](int &c) {
        c = 0x00FF00;
        return true;
    };
    EXPECT_TRUE(colour.Edit());
    EXPECT_EQ(a.value, 0x00FF00);
    EXPECT_EQ(b.value, 0x00FF00);
    // The inspector is held while the objects are written and let go before the last write.
    EXPECT_EQ(designer.log, (QStringList{"disable", "enable"}));
    // Changes the colour and then refuses, so a.value would turn 0 if Edit ignored the result.
    PropertyDialogs().ChooseColor = [](int &c) {
        c = 0;
        return false;
    };
    EXPECT_FALSE(colour.Edit());
    EXPECT_EQ(a.value, 0x00FF00);

    FontHolder h;
    // 204 is RUSSIAN_CHARSET in the table above, and the 2 set by the dialog below is
    // SYMBOL_CHARSET.
    h.font.SetCharset(204);
    TqnvFontProperty font({&h}, QStringLiteral("Font"));
    EXPECT_EQ(font.GetAttributes(), unsigned(paDialog | paMultiSelect | paSubProperties | paReadOnly));
    PropertyDialogs().ChooseFont = [](TqnvFont &f) {
        f.SetName(QStringLiteral("Symbolic"));
        f.SetCharset(2);
        return true;
    };
    // The name is taken over from the dialog while the character set is not, so the two are
    // checked apart.
    EXPECT_TRUE(font.Edit());
    EXPECT_EQ(h.font.Name(), QStringLiteral("Symbolic"));
    EXPECT_EQ(h.font.Charset(), 204); // the symbol set the dialog left is taken back
    // The name is set before the refusal and must not reach h.font, whose name stays "Symbolic".
    PropertyDialogs().ChooseFont = [](TqnvFont &f) {
        f.SetName(QStringLiteral("Dropped"));
        return false;
    };
    EXPECT_FALSE(font.Edit());
    EXPECT_EQ(h.font.Name(), QStringLiteral("Symbolic"));
    // The callbacks are shared by the whole process. Left in place they would answer in later
    // tests, and a repeated run of this one would fail at its first check.
    PropertyDialogs() = {};
}


} // namespace
