/*
 * Edits one named property, as text, on a group of objects at once. The constructor looks the
 * property up for each object, the read helpers return the current value, and WriteValue passes a
 * new one to every object that can take it. The integer editors parse text before writing, so bad
 * input raises an error and changes no object. Named editors add a table that translates between
 * names and numbers in both directions.
 */
#include "report/io/propeditors.h"

#include "common/exception.h"
#include "common/strtoint.h"

namespace tarmin::report {

namespace {

constexpr TqnvNamedIntegerProperty::Entry kModalResults[] = {
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5},
    {"mrYes", 6}, {"mrNo", 7}, {"mrClose", 8}, {"mrHelp", 9}, {"mrTryAgain", 10}, {"mrContinue", 11},
    {"mrAll", 12}, {"mrNoToAll", 13}, {"mrYesToAll", 14}};

// The last two names share the value -22. Reading takes the first match and shows crSizeAll, while
// crSize is still accepted as input. It has to stay last, because the cursor editor leaves the
// final entry out of its list.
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

template <size_t N>
constexpr int CountOf(const TqnvNamedIntegerProperty::Entry (&)[N])
{
    return int(N);
}

int TextToInteger(const QString &Text)
{
    const auto value = strToInt(Text);
    // Thrown before anything is written, so the objects keep their values.
    if (!value)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(Text), QStringLiteral("EConvertError"));
    return *value;
}

} // namespace

TqnvPropertyEditor::TqnvPropertyEditor(std::vector<Object *> Components, const QString &PropertyName)
    : FCompList(std::move(Components))
{
    // FPropList runs parallel to FCompList, so both are indexed together. An entry is null where
    // the class lacks the property, but the objects themselves must not be null.
    for (Object *o : FCompList)
        FPropList.push_back(o->classInfo().findProperty(PropertyName));
}

bool TqnvPropertyEditor::Edit()
{
    // Refilled on each call, since the list is otherwise empty or left over from earlier use.
    GetValues();
    if (FValues.isEmpty())
        return false;
    const qsizetype at = FValues.indexOf(GetValue());
    // Steps to the next value and wraps: with A, B and C, B goes to C and C back to A. A current
    // value that is not in the list moves to the first.
    SetValue(at < 0 || at == FValues.size() - 1 ? FValues.first() : FValues.at(at + 1));
    return true;
}

void TqnvPropertyEditor::GetValues()
{
    FValues.clear();
}

double TqnvPropertyEditor::ReadFloatValue() const { return PropInfo() ? PropInfo()->get(Component()).toDouble() : 0; }

// A missing property reads as 0, which cannot be told from a real 0.
int TqnvPropertyEditor::ReadOrdValue() const { return PropInfo() ? PropInfo()->get(Component()).toInt() : 0; }

QString TqnvPropertyEditor::ReadStrValue() const { return PropInfo() ? PropInfo()->get(Component()).toString() : QString(); }

void TqnvPropertyEditor::WriteValue(const QVariant &Value)
{
    // A property without write access is skipped for that object.
    for (size_t i = 0; i < FCompList.size(); ++i)
        if (FPropList[i] && FPropList[i]->set)
            FPropList[i]->set(FCompList[i], Value);
}

void TqnvPropertyEditor::WriteFloatValue(double Value) { WriteValue(Value); }

void TqnvPropertyEditor::WriteOrdValue(int Value) { WriteValue(Value); }

void TqnvPropertyEditor::WriteStrValue(const QString &Value) { WriteValue(Value); }

void TqnvIntegerProperty::SetValue(const QString &Value) { WriteOrdValue(TextToInteger(Value)); }

QString TqnvClassProperty::GetValue() const
{
    // Shows the type name in brackets in place of a value, or just "()" when the property was not
    // found.
    return QStringLiteral("(") + (PropInfo() ? PropInfo()->typeName : QString()) + QStringLiteral(")");
}

// The table is kept by pointer and must outlive the editor, as the static tables above do. Count
// entries are recognised in both directions, while only the first Offered are listed, so Offered
// must not exceed Count.
TqnvNamedIntegerProperty::TqnvNamedIntegerProperty(std::vector<Object *> Components, const QString &PropertyName,
                                                   const Entry *Table, int Count, int Offered)
    : TqnvIntegerProperty(std::move(Components), PropertyName), FTable(Table), FCount(Count), FOffered(Offered)
{
}

QString TqnvNamedIntegerProperty::GetValue() const
{
    const int value = ReadOrdValue();
    for (int i = 0; i < FCount; ++i)
        if (FTable[i].Value == value)
            return QLatin1String(FTable[i].Name);
    // A value without a name is shown as a number, which SetValue takes back: charset 135 reads as
    // "135" and can be entered that way.
    return QString::number(value);
}

void TqnvNamedIntegerProperty::SetValue(const QString &Value)
{
    // Names are tried before numbers and in any letter case, so "CRARROW" writes -2. Text that is
    // neither a name nor an integer raises the conversion error.
    for (int i = 0; i < FCount; ++i)
        if (QString::compare(QLatin1String(FTable[i].Name), Value, Qt::CaseInsensitive) == 0) {
            WriteOrdValue(FTable[i].Value);
            return;
        }
    WriteOrdValue(TextToInteger(Value));
}

void TqnvNamedIntegerProperty::GetValues()
{
    // The base call empties the list; without it each call would append the names once more.
    TqnvPropertyEditor::GetValues();
    for (int i = 0; i < FOffered; ++i)
        AddValueItem(QLatin1String(FTable[i].Name));
    // Without the flag the names keep the table's order, which is also the order in which Edit
    // steps through them.
    if (GetAttributes() & paSortList)
        FValues.sort(Qt::CaseInsensitive);
}

TqnvModalResultProperty::TqnvModalResultProperty(std::vector<Object *> Components, const QString &PropertyName)
    : TqnvNamedIntegerProperty(std::move(Components), PropertyName, kModalResults, CountOf(kModalResults),
                               CountOf(kModalResults))
{
}

void TqnvModalResultProperty::SetValue(const QString &Value)
{
    // Clearing the field means 0, which reads back as mrNone; without this the empty text would go
    // on to the integer parser.
    TqnvNamedIntegerProperty::SetValue(Value.isEmpty() ? QStringLiteral("0") : Value);
}

TqnvCursorProperty::TqnvCursorProperty(std::vector<Object *> Components, const QString &PropertyName)
    : TqnvNamedIntegerProperty(std::move(Components), PropertyName, kCursors, CountOf(kCursors), CountOf(kCursors) - 1)
{
}

TqnvFontCharsetProperty::TqnvFontCharsetProperty(std::vector<Object *> Components, const QString &PropertyName)
    : TqnvNamedIntegerProperty(std::move(Components), PropertyName, kCharsets, CountOf(kCharsets), CountOf(kCharsets))
{
}

} // namespace tarmin::report
