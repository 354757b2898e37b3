/*
 * Lets an inspector show and change a property as text, for one object or for several at once. An
 * editor looks the property up by name in each object; reads take the value from a single object,
 * while writes go to each object that has a setter. GetValue turns the stored value into text,
 * SetValue parses text and writes it, and GetValues refills FValues, which serves as the list of
 * choices and as the cycle Edit steps through. Constant tables link names to integers for cursors,
 * charsets, colours and modal results. The records at the end pair an editor's class name with a
 * function that builds it.
 */
#include "report/ui/host/propeditors.h"

#include "report/base/environment.h"

#include "common/datetime.h"
#include "common/exception.h"
#include "common/modalresults.h"
#include "common/strtoint.h"
#include "report/base/environment.h"

#include <QFontDatabase>
#include <array>
#include <optional>

namespace tarmin::report {

namespace {

// Each name's value is its position in kModalResultNames, so reordering those names would change
// the meaning of stored numbers.
constexpr auto kModalResults = [] {
    std::array<TqnvNamedIntegerProperty::Entry, kModalResultCount> table{};
    for (int i = 0; i < kModalResultCount; ++i)
        table[size_t(i)] = {kModalResultNames.begin()[i], i};
    return table;
}();

// crSizeAll and crSize share -22. The lookup by value stops at the first match, so crSizeAll is
// the name shown, and crSize must stay last because the cursor editor leaves the final entry out
// of its list.
constexpr TqnvNamedIntegerProperty::Entry kCursors[] = {
    {"crDefault", 0}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSizeNESW", -6}, {"crSizeNS", -7},
    {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},
    {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17},
    {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21}, {"crSizeAll", -22}, {"crSize", -22}};

constexpr TqnvNamedIntegerProperty::Entry kCharsets[] = {
    {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"JOHAB_CHARSET", 130}, {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161}, {"TURKISH_CHARSET", 162}, {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178}, {"BALTIC_CHARSET", 186}, {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255}};

// Colour values keep red in the low byte; 0xFF0000nn is system colour nn.
constexpr TqnvNamedIntegerProperty::Entry kColors[] = {
    {"clBlack", int(0x000000U)},
    {"clMaroon", int(0x000080U)},
    {"clGreen", int(0x008000U)},
    {"clOlive", int(0x008080U)},
    {"clNavy", int(0x800000U)},
    {"clPurple", int(0x800080U)},
    {"clTeal", int(0x808000U)},
    {"clGray", int(0x808080U)},
    {"clSilver", int(0xC0C0C0U)},
    {"clRed", int(0x0000FFU)},
    {"clLime", int(0x00FF00U)},
    {"clYellow", int(0x00FFFFU)},
    {"clBlue", int(0xFF0000U)},
    {"clFuchsia", int(0xFF00FFU)},
    {"clAqua", int(0xFFFF00U)},
    {"clWhite", int(0xFFFFFFU)},
    {"clMoneyGreen", int(0xC0DCC0U)},
    {"clSkyBlue", int(0xF0CAA6U)},
    {"clCream", int(0xF0FBFFU)},
    {"clMedGray", int(0xA4A0A0U)},
    {"clActiveBorder", int(0xFF00000AU)},
    {"clActiveCaption", int(0xFF000002U)},
    {"clAppWorkSpace", int(0xFF00000CU)},
    {"clBackground", int(0xFF000001U)},
    {"clBtnFace", int(0xFF00000FU)},
    {"clBtnHighlight", int(0xFF000014U)},
    {"clBtnShadow", int(0xFF000010U)},
    {"clBtnText", int(0xFF000012U)},
    {"clCaptionText", int(0xFF000009U)},
    {"clDefault", int(0x20000000U)},
    {"clGradientActiveCaption", int(0xFF00001BU)},
    {"clGradientInactiveCaption", int(0xFF00001CU)},
    {"clGrayText", int(0xFF000011U)},
    {"clHighlight", int(0xFF00000DU)},
    {"clHighlightText", int(0xFF00000EU)},
    {"clHotLight", int(0xFF00001AU)},
    {"clInactiveBorder", int(0xFF00000BU)},
    {"clInactiveCaption", int(0xFF000003U)},
    {"clInactiveCaptionText", int(0xFF000013U)},
    {"clInfoBk", int(0xFF000018U)},
    {"clInfoText", int(0xFF000017U)},
    {"clMenu", int(0xFF000004U)},
    {"clMenuBar", int(0xFF00001EU)},
    {"clMenuHighlight", int(0xFF00001DU)},
    {"clMenuText", int(0xFF000007U)},
    {"clNone", int(0x1FFFFFFFU)},
    {"clScrollBar", int(0xFF000000U)},
    {"cl3DDkShadow", int(0xFF000015U)},
    {"cl3DLight", int(0xFF000016U)},
    {"clWindow", int(0xFF000005U)},
    {"clWindowFrame", int(0xFF000006U)},
    {"clWindowText", int(0xFF000008U)}};

// The length comes from the array's type, so a table can grow without a count to update, and
// passing a plain pointer does not compile.
template <size_t N>
constexpr int CountOf(const TqnvNamedIntegerProperty::Entry (&)[N])
{
    return int(N);
}

// Callers parse before they write, so text that is no number raises EConvertError and leaves the
// objects unchanged.
int TextToInteger(const QString &Text)
{
    const auto value = strToInt(Text);
    if (!value)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(Text), QStringLiteral("EConvertError"));
    return *value;
}

} // namespace

// FPropList runs parallel to FCompList: entry i describes the property of object i, and the
// writers test it for null before use. The objects themselves must not be null. The loop goes over
// FCompList because Components has already been moved from.
TqnvPropertyEditor::TqnvPropertyEditor(std::vector<Object *> Components, const QString &PropertyName)
    : FCompList(std::move(Components))
{
    for (Object *o : FCompList)
        FPropList.push_back(o->classInfo().findProperty(PropertyName));
}

// Steps to the next offered value and wraps round at the end. With the values A, B and C, a
// current B becomes C, C becomes A, and a text that is not in the list becomes A. An editor that
// offers no values returns false and writes nothing.
bool TqnvPropertyEditor::Edit()
{
    GetValues();
    if (FValues.isEmpty())
        return false;
    const qsizetype at = FValues.indexOf(GetValue());
    SetValue(at < 0 || at == FValues.size() - 1 ? FValues.first() : FValues.at(at + 1));
    return true;
}

// The base offers nothing and only clears the list. Overrides call it first, so that repeated
// calls do not pile up duplicates.
void TqnvPropertyEditor::GetValues()
{
    FValues.clear();
}

// The three readers fall back to 0 or an empty string when there is no property information.
double TqnvPropertyEditor::ReadFloatValue() const { return PropInfo() ? PropInfo()->get(Component()).toDouble() : 0; }

int TqnvPropertyEditor::ReadOrdValue() const { return PropInfo() ? PropInfo()->get(Component()).toInt() : 0; }

QString TqnvPropertyEditor::ReadStrValue() const { return PropInfo() ? PropInfo()->get(Component()).toString() : QString(); }

// Float, string and font values pass through here; unlike WriteOrdValue, this does not hold back
// inspector updates between objects.
void TqnvPropertyEditor::WriteValue(const QVariant &Value)
{
    // A property without write access is skipped for that object.
    for (size_t i = 0; i < FCompList.size(); ++i)
        if (FPropList[i] && FPropList[i]->set)
            FPropList[i]->set(FCompList[i], Value);
}

void TqnvPropertyEditor::WriteFloatValue(double Value) { WriteValue(Value); }

// Updates are switched off only when there is at least one object, because the loop switches them
// on again at the last object and would never get there with an empty list.
void TqnvPropertyEditor::WriteOrdValue(int Value)
{
    // The inspector shows the value once, after the last object took it.
    if (FDesigner && !FCompList.empty())
        FDesigner->DisableInspectorUpdate();
    for (size_t i = 0; i < FCompList.size(); ++i) {
        // Switching on comes before the last write, so that this write can reach the inspector.
        // With three objects, writes 0 and 1 run with updates off and write 2 with updates on.
        if (FDesigner && i + 1 == FCompList.size())
            FDesigner->EnableInspectorUpdate();
        if (FPropList[i] && FPropList[i]->set)
            FPropList[i]->set(FCompList[i], Value);
    }
}

// The dialogs are looked up in the current report environment at each call; a callback that is not
// set there makes the colour and font editors return false from Edit.
TqnvPropertyDialogs &PropertyDialogs() { return ReportEnvironment::current().get<TqnvPropertyDialogs>(); }

void TqnvPropertyEditor::WriteStrValue(const QString &Value) { WriteValue(Value); }

void TqnvIntegerProperty::SetValue(const QString &Value) { WriteOrdValue(TextToInteger(Value)); }

// Shows the type and not the content: a property of type Foo reads as (Foo), and one without
// property information as ().
QString TqnvClassProperty::GetValue() const
{
    return QStringLiteral("(") + (PropInfo() ? PropInfo()->typeName : QString()) + QStringLiteral(")");
}

// The table is taken by pointer, so it must outlive the editor, as the constant tables here do.
// All Count entries are recognised when reading and writing, but only the first Offered of them
// are listed, so Offered must not exceed Count.
TqnvNamedIntegerProperty::TqnvNamedIntegerProperty(std::vector<Object *> Components, const QString &PropertyName,
                                                   const Entry *Table, int Count, int Offered)
    : TqnvIntegerProperty(std::move(Components), PropertyName), FTable(Table), FCount(Count), FOffered(Offered)
{
}

// The first entry with the stored value wins, so table order decides between names that share a
// number. A value without a name is shown in decimal.
QString TqnvNamedIntegerProperty::GetValue() const
{
    const int value = ReadOrdValue();
    for (int i = 0; i < FCount; ++i)
        if (FTable[i].Value == value)
            return QLatin1String(FTable[i].Name);
    return QString::number(value);
}

// Names are tried before numbers, ignoring case: for a cursor both "crsize" and "CRSIZE" store
// -22. Other text must be an integer, otherwise TextToInteger throws and nothing is written.
void TqnvNamedIntegerProperty::SetValue(const QString &Value)
{
    for (int i = 0; i < FCount; ++i)
        if (QString::compare(QLatin1String(FTable[i].Name), Value, Qt::CaseInsensitive) == 0) {
            WriteOrdValue(FTable[i].Value);
            return;
        }
    WriteOrdValue(TextToInteger(Value));
}

void TqnvNamedIntegerProperty::GetValues()
{
    TqnvPropertyEditor::GetValues();
    for (int i = 0; i < FOffered; ++i)
        AddValueItem(QLatin1String(FTable[i].Name));
    // Without paSortList the choices keep the order of the table.
    if (GetAttributes() & paSortList)
        FValues.sort(Qt::CaseInsensitive);
}

TqnvModalResultProperty::TqnvModalResultProperty(std::vector<Object *> Components, const QString &PropertyName)
    : TqnvNamedIntegerProperty(std::move(Components), PropertyName, kModalResults.data(), kModalResultCount,
                               kModalResultCount)
{
}

// Empty text is turned into "0", as TextToInteger would otherwise have to parse an empty string.
void TqnvModalResultProperty::SetValue(const QString &Value)
{
    TqnvNamedIntegerProperty::SetValue(Value.isEmpty() ? QStringLiteral("0") : Value);
}

// The count offered is one less than the count recognised: crSize repeats the value of crSizeAll,
// so it is left out of the list but still accepted when typed.
TqnvCursorProperty::TqnvCursorProperty(std::vector<Object *> Components, const QString &PropertyName)
    : TqnvNamedIntegerProperty(std::move(Components), PropertyName, kCursors, CountOf(kCursors), CountOf(kCursors) - 1)
{
}

TqnvFontCharsetProperty::TqnvFontCharsetProperty(std::vector<Object *> Components, const QString &PropertyName)
    : TqnvNamedIntegerProperty(std::move(Components), PropertyName, kCharsets, CountOf(kCharsets), CountOf(kCharsets))
{
}

namespace {

// The modifier bits lie above the low byte, which holds the key code, so the two can be joined
// with OR and parted with 0xFF. Ctrl+C is 0x4000 | 0x43 = 0x4043.
constexpr int kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;
const QString kNone = QStringLiteral("(None)");

// Names exist for letters, digits, F1 to F12 and three editing keys; an empty result means the key
// is not supported. Function keys count from 0x70, so 0x70 - 0x6F gives F1 and 0x7B - 0x6F gives
// F12.
QString KeyName(int Key)
{
    if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))
        return QString(QChar(Key));
    if (Key >= 0x70 && Key <= 0x7B)
        return QStringLiteral("F%1").arg(Key - 0x6F);
    switch (Key) {
    case 0x08: return QStringLiteral("Backspace");
    case 0x2D: return QStringLiteral("Ins");
    case 0x2E: return QStringLiteral("Del");
    default: return QString();
    }
}

// Searches by running each code through KeyName, so a key added there is understood here too. The
// search starts at 1, which leaves 0 free to mean an unknown name. "f5" gives 0x74.
int KeyOfName(const QString &Name)
{
    for (int key = 1; key < 0x100; ++key)
        if (const QString name = KeyName(key); !name.isEmpty() && QString::compare(name, Name, Qt::CaseInsensitive) == 0)
            return key;
    return 0;
}

// The standard list, in the order an inspector offers it.
std::vector<int> StandardShortCuts()
{
    std::vector<int> list;
    for (int c = 'A'; c <= 'Z'; ++c)
        list.push_back(kCtrl | c);
    for (int c = 'A'; c <= 'Z'; ++c)
        list.push_back(kCtrl | kAlt | c);
    // The 0 stands for no modifier, so plain F1 to F12 come first, then the same twelve keys with
    // Ctrl, with Shift and with both, 48 entries in all.
    for (int mods : {0, kCtrl, kShift, kShift | kCtrl})
        for (int f = 0x70; f <= 0x7B; ++f)
            list.push_back(mods | f);
    for (int key : {0x2D, 0x2E})
        for (int mods : {0, kShift, kCtrl})
            list.push_back(mods | key);
    list.push_back(kAlt | 0x08);
    list.push_back(kShift | kAlt | 0x08);
    return list;
}

} // namespace

// The modifiers come out in the fixed order Shift, Ctrl, Alt, whatever order was typed: 0x6070
// reads as Shift+Ctrl+F1. A key without a name gives empty text even when modifiers are set.
QString ShortCutToText(int ShortCut)
{
    const QString key = KeyName(ShortCut & 0xFF);
    if (key.isEmpty())
        return QString();
    QString text;
    if (ShortCut & kShift)
        text += QStringLiteral("Shift+");
    if (ShortCut & kCtrl)
        text += QStringLiteral("Ctrl+");
    if (ShortCut & kAlt)
        text += QStringLiteral("Alt+");
    return text + key;
}

// The last part is the key and the parts before it are modifiers, in any order and case, with
// spaces allowed: "ctrl + shift + f1" gives 0x6070. One unknown part makes the whole result 0.
// split returns at least one part even for empty text, so takeLast has something to take.
int TextToShortCut(const QString &Text)
{
    QStringList parts = Text.split(QLatin1Char('+'));
    const int key = KeyOfName(parts.takeLast().trimmed());
    if (!key)
        return 0;
    int mods = 0;
    for (const QString &part : parts) {
        const QString p = part.trimmed();
        if (p.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            mods |= kShift;
        else if (p.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            mods |= kCtrl;
        else if (p.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            mods |= kAlt;
        else
            return 0;
    }
    return mods | key;
}

QString TqnvShortCutProperty::GetValue() const
{
    const int value = ReadOrdValue();
    return value == 0 ? kNone : ShortCutToText(value);
}

// Empty text and "(None)" both store 0, which GetValue shows as "(None)" again. Text that
// TextToShortCut does not recognise also ends as 0.
void TqnvShortCutProperty::SetValue(const QString &Value)
{
    const bool none = Value.isEmpty() || Value.compare(kNone, Qt::CaseInsensitive) == 0;
    WriteOrdValue(none ? 0 : TextToShortCut(Value));
}

void TqnvShortCutProperty::GetValues()
{
    TqnvPropertyEditor::GetValues();
    // "(None)" heads the list, so Edit reaches it by wrapping round from the last shortcut.
    AddValueItem(kNone);
    for (int s : StandardShortCuts())
        AddValueItem(ShortCutToText(s));
}

TqnvColorProperty::TqnvColorProperty(std::vector<Object *> Components, const QString &PropertyName)
    : TqnvNamedIntegerProperty(std::move(Components), PropertyName, kColors, CountOf(kColors), CountOf(kColors))
{
}

// The base returns either a name or a decimal number, and the first character tells them apart, as
// the colour names all start with a letter. Numbers are shown again as eight hex digits, so
// 0x123456 becomes $00123456. The unsigned cast turns a negative int, such as one with 0xFF in the
// top byte, into its plain bit pattern.
QString TqnvColorProperty::GetValue() const
{
    const QString named = TqnvNamedIntegerProperty::GetValue();
    if (!named.isEmpty() && !named.at(0).isDigit() && named.at(0) != QLatin1Char('-'))
        return named;
    return QStringLiteral("$%1").arg(uint32_t(ReadOrdValue()), 8, 16, QLatin1Char('0'));
}

bool TqnvColorProperty::Edit()
{
    const auto &choose = PropertyDialogs().ChooseColor;
    if (!choose)
        return false;
    // The dialog works on a local copy, so a cancelled choice leaves the property as it was.
    int value = ReadOrdValue();
    const bool accepted = choose(value);
    if (accepted)
        WriteOrdValue(value);
    return accepted;
}

// Needs both a font dialog and a property that holds a TqnvFont; otherwise it returns false. The
// dialog edits a copy, so the object's own font changes only through the final write.
bool TqnvFontProperty::Edit()
{
    const auto &choose = PropertyDialogs().ChooseFont;
    const auto *current = PropInfo() ? dynamic_cast<const TqnvFont *>(PropInfo()->get(Component()).value<Object *>()) : nullptr;
    if (!choose || !current)
        return false;
    constexpr int kSymbolCharset = 2;
    TqnvFont font;
    font.assign(current);
    const int charset = font.Charset();
    const bool accepted = choose(font);
    // A choice that comes back with the symbol charset gets the earlier charset again: a font that
    // had 204 keeps 204, while one that already had 2 stays at 2.
    if (font.Charset() == kSymbolCharset)
        font.SetCharset(charset);
    // The setter receives a pointer to a local font that is gone once Edit returns, so it must
    // copy the contents and not keep the pointer.
    if (accepted)
        WriteValue(QVariant::fromValue<Object *>(&font));
    return accepted;
}

namespace {
constexpr Color kDrawnPenColor = Color(0x808080);
}

// The text starts ItemHeight + 4 from the left edge, which leaves room for a picture. An index
// outside the list draws the background only. The pen set at the end stays on the canvas for an
// override that draws after this call.
void TqnvPropertyEditor::OnDrawLBItem(Canvas &Canvas, const QStringList &Items, int Index, const Rect &ARect, int)
{
    Canvas.fillRect(ARect);
    if (Index >= 0 && Index < Items.size())
        Canvas.textOut(ARect.left + ItemHeight + 4, ARect.top + 1, Items.at(Index));
    Canvas.setPenColor(kDrawnPenColor);
}

void TqnvPropertyEditor::OnDrawItem(Canvas &Canvas, const Rect &ARect)
{
    Canvas.textOut(ARect.left + ItemHeight - 2, ARect.top, GetValue());
    Canvas.setPenColor(kDrawnPenColor);
}

namespace {
// An empty result means the text is no known colour name, and the list painter then draws no
// swatch.
std::optional<Color> ColorByName(const QString &Name)
{
    for (const auto &e : kColors)
        if (QString::compare(QLatin1String(e.Name), Name, Qt::CaseInsensitive) == 0)
            return Color(e.Value);
    return std::nullopt;
}

// Only the brush is set here; the outline uses the pen already on the canvas, so the base drawing
// method has to run first.
void DrawSwatch(Canvas &Canvas, Color Value, const Rect &Swatch)
{
    Brush brush = Canvas.brush();
    brush.color = Value;
    brush.style = BrushStyle::Solid;
    Canvas.setBrush(brush);
    Canvas.rectangle(Swatch);
}
} // namespace

void TqnvColorProperty::OnDrawLBItem(Canvas &Canvas, const QStringList &Items, int Index, const Rect &ARect, int State)
{
    TqnvPropertyEditor::OnDrawLBItem(Canvas, Items, Index, ARect, State);
    if (Index < 0 || Index >= Items.size())
        return;
    const auto value = ColorByName(Items.at(Index));
    if (!value)
        return;
    const int h = ARect.height();
    // The swatch is a square inset by 2: in a row 16 high at the origin it spans 2 to 14 both
    // ways.
    DrawSwatch(Canvas, *value, {ARect.left + 2, ARect.top + 2, ARect.left + h - 2, ARect.bottom - 2});
}

void TqnvColorProperty::OnDrawItem(Canvas &Canvas, const Rect &ARect)
{
    TqnvPropertyEditor::OnDrawItem(Canvas, ARect);
    const int h = ARect.height();
    // This swatch is drawn from the stored number and not from a name, so colours without a name
    // get one too. A row 16 high at the origin gives a square from 0 to 11 across and 1 to 12
    // down.
    DrawSwatch(Canvas, Color(ReadOrdValue()), {ARect.left, ARect.top + 1, ARect.left + h - 5, ARect.bottom - 4});
}

void TqnvFontNameProperty::GetValues()
{
    TqnvPropertyEditor::GetValues();
    // The choices are the font families Qt reports on the running machine, so they can differ from
    // one computer to another.
    FValues = QFontDatabase::families();
    FValues.sort(Qt::CaseInsensitive);
}

// The list comes from the edited object itself, which must be a ClassListProvider; otherwise
// nothing is offered. A null in the first slot becomes an empty choice, and later nulls are
// skipped: null, A, null, B offers an empty text, A and B.
void TqnvClassNameProperty::GetValues()
{
    TqnvPropertyEditor::GetValues();
    const auto *provider = dynamic_cast<const ClassListProvider *>(Component());
    const std::vector<const ClassInfo *> *classes = provider ? provider->ClassList() : nullptr;
    if (!classes)
        return;
    for (size_t i = 0; i < classes->size(); ++i) {
        const ClassInfo *c = (*classes)[i];
        if (c)
            AddValueItem(c->name);
        else if (i == 0)
            AddValueItem(QString());
    }
}

// Both refreshes follow the write, so the inspector reads the object after its setter has run. The
// designer and the callback are independent, and either may be absent.
void TqnvClassNameProperty::SetValue(const QString &Value)
{
    WriteStrValue(Value);
    if (Designer())
        Designer()->UpdateInspector();
    if (UpdateInspector)
        UpdateInspector();
}

// 0 stands for no value and shows as empty text; SetValue turns empty text back into 0, so neither
// conversion function sees that case.
QString TqnvDateTimeProperty::GetValue() const
{
    const double value = ReadFloatValue();
    return value == 0 ? QString() : ToText(value);
}

void TqnvDateTimeProperty::SetValue(const QString &Value)
{
    WriteFloatValue(Value.isEmpty() ? 0.0 : FromText(Value));
}

// These pairs are the only difference in code here between the date-time, date and time editors.
// Each FromText has to read what its ToText writes, since shown text can be handed back to
// SetValue.
QString TqnvDateTimeProperty::ToText(double Value) const { return dateTimeToStr(Value); }
double TqnvDateTimeProperty::FromText(const QString &Text) const { return strToDateTime(Text); }
QString TqnvDateProperty::ToText(double Value) const { return dateToStr(Value); }
double TqnvDateProperty::FromText(const QString &Text) const { return strToDate(Text); }
QString TqnvTimeProperty::ToText(double Value) const { return timeToStr(Value); }
double TqnvTimeProperty::FromText(const QString &Text) const { return strToTime(Text); }

namespace {

// Gives each editor class a plain function with the same signature, whose address can be stored in
// a record. The class needs a constructor that takes the objects and the property name.
template <class Editor>
std::unique_ptr<TqnvPropertyEditor> makeEditor(std::vector<Object *> Components, const QString &PropertyName)
{
    return std::make_unique<Editor>(std::move(Components), PropertyName);
}

} // namespace

// The name string is written separately from the template argument, so renaming an editor class
// means changing both. No editor exists until the stored function is called, and the caller then
// owns the result.
const TqnvPropertyEditorClass kNamePropertyClass{QStringLiteral("TqnvNameProperty"), &makeEditor<TqnvNameProperty>};
const TqnvPropertyEditorClass kColorPropertyClass{QStringLiteral("TqnvColorProperty"), &makeEditor<TqnvColorProperty>};
const TqnvPropertyEditorClass kFontPropertyClass{QStringLiteral("TqnvFontProperty"), &makeEditor<TqnvFontProperty>};
const TqnvPropertyEditorClass kFontNamePropertyClass{QStringLiteral("TqnvFontNameProperty"), &makeEditor<TqnvFontNameProperty>};
const TqnvPropertyEditorClass kFontCharsetPropertyClass{QStringLiteral("TqnvFontCharsetProperty"),
                                                        &makeEditor<TqnvFontCharsetProperty>};
const TqnvPropertyEditorClass kModalResultPropertyClass{QStringLiteral("TqnvModalResultProperty"),
                                                        &makeEditor<TqnvModalResultProperty>};
const TqnvPropertyEditorClass kShortCutPropertyClass{QStringLiteral("TqnvShortCutProperty"), &makeEditor<TqnvShortCutProperty>};
const TqnvPropertyEditorClass kCursorPropertyClass{QStringLiteral("TqnvCursorProperty"), &makeEditor<TqnvCursorProperty>};
const TqnvPropertyEditorClass kDateTimePropertyClass{QStringLiteral("TqnvDateTimeProperty"), &makeEditor<TqnvDateTimeProperty>};
const TqnvPropertyEditorClass kDatePropertyClass{QStringLiteral("TqnvDateProperty"), &makeEditor<TqnvDateProperty>};
const TqnvPropertyEditorClass kTimePropertyClass{QStringLiteral("TqnvTimeProperty"), &makeEditor<TqnvTimeProperty>};
const TqnvPropertyEditorClass kClassNamePropertyClass{QStringLiteral("TqnvClassNameProperty"), &makeEditor<TqnvClassNameProperty>};

} // namespace tarmin::report
