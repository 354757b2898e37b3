#pragma once
// The compact attribute text of prepared pages: each attribute a blank, the key, "=" and the
// value in double quotes. Colours and sets as decimal integers, enumerations as ordinals,
// booleans as "1"/"0", floats only when they differ by more than 0.0001.
#include "common/floatformat.h"
#include "report/base/utils.h"
#include "report/base/xml.h"

#include <QString>

#include <algorithm>

namespace tarmin::report {

inline void AddDiffAttr(QString &Out, const QString &Key, const QString &Value)
{
    // Room for the whole attribute at once: appended piece by piece, an object's first
    // attribute grew its text three times. The text keeps the room in the page store, so a
    // first attribute takes no more than it needs.
    const qsizetype needed = Out.size() + Key.size() + Value.size() + 4;
    if (Out.capacity() < needed)
        Out.reserve(Out.isEmpty() ? needed : std::max(needed, 2 * Out.capacity()));
    Out += QLatin1Char(' ');
    Out += Key;
    Out += QLatin1String("=\"");
    Out += Value;
    Out += QLatin1Char('"');
}

// "Prefix.Name": made only for a value that differs, as nearly every prepared owned object is
// its design's.
inline QString DiffKey(const QString &Prefix, QLatin1String Name) { return Prefix + QLatin1Char('.') + Name; }

inline void DiffInt(QString &Out, const QString &Key, int Value, int Other)
{
    if (Value != Other)
        AddDiffAttr(Out, Key, QString::number(Value));
}

inline void DiffBool(QString &Out, const QString &Key, bool Value, bool Other)
{
    if (Value != Other)
        AddDiffAttr(Out, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

inline void DiffFloat(QString &Out, const QString &Key, double Value, double Other)
{
    if (FloatDiffers(Value, Other))
        AddDiffAttr(Out, Key, floatToStr(Value));
}

inline void DiffText(QString &Out, const QString &Key, const QString &Value, const QString &Other)
{
    if (Value != Other)
        AddDiffAttr(Out, Key, EscapeXmlText(Value));
}

} // namespace tarmin::report
