/*
 * Parses style declarations and style sheet rules, looks them up and writes them back as text. A
 * sheet loses its comments, is cut at the braces into selector and body, and each body is cut at
 * semicolons and colons into key and value pairs. Those pairs sit in two parallel lists that share
 * an index, so both must grow and shrink together. The rule list owns its rules and refers to them
 * by position or by name.
 */
#include "report/pictures/svg/cssstyle.h"

#include "report/pictures/svg/svghelpers.h"

namespace tarmin::report {

// Refusing empty parts here lets an empty result of GetStyle mean that the key is absent.
void TqnvCSSStyle::SetStyle(const QString &key, const QString &value)
{
    if (key.isEmpty() || value.isEmpty())
        return;
    FKeys << key;
    FValues << value;
}

// Searches from the front, so after setting "fill" to red and then "Fill" to blue the answer is
// red.
QString TqnvCSSStyle::GetStyle(const QString &key) const
{
    if (key.isEmpty())
        return QString();
    for (qsizetype i = 0; i < FKeys.size(); ++i) {
        if (FKeys.at(i).compare(key, Qt::CaseInsensitive) == 0)
            return FValues.at(i);
    }
    return QString();
}

bool TqnvCSSStyle::IsHasKey(const QString &key) const
{
    for (const QString &k : FKeys) {
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The name stays; only the pairs go.
void TqnvCSSStyle::Clear()
{
    FKeys.clear();
    FValues.clear();
}

// The plain key is stored first: "transform" gives five pairs, "transform" and then
// "-webkit-transform" to "-o-transform".
void TqnvCSSStyle::SetPrefixStyle(const QString &key, const QString &value)
{
    SetStyle(key, value);
    for (const char *prefix : {"-webkit-", "-moz-", "-ms-", "-o-"})
        SetStyle(QLatin1String(prefix) + key, value);
}

void TqnvCSSStyle::SetValuesFromText(const QString &text)
{
    const QStringList declarations = TrimBlanks(text).split(QLatin1Char(';'));
    for (const QString &d : declarations) {
        // Only the first colon separates, so "a:b:c" gives key "a" and value "b:c".
        const qsizetype colon = d.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        SetStyle(TrimBlanks(d.left(colon)), TrimBlanks(d.mid(colon + 1)));
    }
}

QString TqnvCSSStyle::Text(bool formatted) const
{
    QString out;
    for (qsizetype i = 0; i < FKeys.size(); ++i) {
        if (FValues.at(i).isEmpty())
            continue;
        if (formatted)
            out += QLatin1String("\r\n\t");
        out += FKeys.at(i);
        out += formatted ? QLatin1String(": ") : QLatin1String(":");
        out += FValues.at(i);
        // A value that already ends in a semicolon gets no second one.
        if (!out.endsWith(QLatin1Char(';')))
            out += QLatin1Char(';');
    }
    return out;
}

// Pairs land behind those dest already holds, so for a shared key dest's earlier value still wins.
void TqnvCSSStyle::AssignTo(TqnvCSSStyle &dest) const
{
    // Appending the lists to themselves would double every pair.
    if (&dest == this)
        return;
    dest.FName = FName;
    dest.FKeys += FKeys;
    dest.FValues += FValues;
}

namespace {

// Removes every /* ... */; an unclosed comment stays.
QString stripComments(const QString &text)
{
    qsizetype open = text.indexOf(QLatin1String("/*"));
    if (open < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0)
            break;
        out += QStringView(text).mid(from, open - from);
        from = close + 2;
        open = text.indexOf(QLatin1String("/*"), from);
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

int TqnvCSSList::AddText(const QString &style)
{
    const QString text = stripComments(style);
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        // In "a{b:c}d{e:f}" the first rule has open 1 and close 5, so the next selector is read
        // from 6.
        AddName(TrimBlanks(text.mid(from, open - from)), TrimBlanks(text.mid(open + 1, close - open - 1)));
        from = close + 1;
    }
    return -1;
}

// Adds a rule even when the name exists or the values are empty. The returned pointer is owned by
// the list and survives later additions, since the vector moves only the owning pointers.
TqnvCSSStyle *TqnvCSSList::AddName(const QString &name, const QString &values)
{
    auto style = std::make_unique<TqnvCSSStyle>();
    style->SetName(name);
    if (!values.isEmpty())
        style->SetValuesFromText(values);
    FStyles.push_back(std::move(style));
    return FStyles.back().get();
}

// Compares declarations as text, so their order counts while names do not. On a match the passed
// style is destroyed and the key holds the existing position; otherwise a fourth style becomes
// ".s3" and "s3" is returned.
QString TqnvCSSList::AddStyle(std::unique_ptr<TqnvCSSStyle> style)
{
    const QString text = style->Text();
    for (size_t i = 0; i < FStyles.size(); ++i) {
        if (FStyles[i]->Text() == text)
            return QLatin1Char('s') + QString::number(i);
    }
    const QString key = QLatin1Char('s') + QString::number(FStyles.size());
    style->SetName(QLatin1Char('.') + key);
    FStyles.push_back(std::move(style));
    return key;
}

void TqnvCSSList::Assign(const TqnvCSSList &source)
{
    // Clear would empty the source before the loop reads it.
    if (&source == this)
        return;
    Clear();
    for (const auto &s : source.FStyles) {
        auto copy = std::make_unique<TqnvCSSStyle>();
        s->AssignTo(*copy);
        AddStyle(std::move(copy));
    }
}

TqnvCSSStyle *TqnvCSSList::GetStyle(int index) const
{
    return index >= 0 && index < GetCount() ? FStyles[size_t(index)].get() : nullptr;
}

// Case-sensitive, unlike the key lookup; among rules with equal names the first is returned.
TqnvCSSStyle *TqnvCSSList::GetStyleByName(const QString &name) const
{
    for (const auto &s : FStyles) {
        if (s->Name() == name)
            return s.get();
    }
    return nullptr;
}

bool TqnvCSSList::Save(QIODevice &stream, bool formatted) const
{
    const QByteArray lineBreak = formatted ? QByteArray("\r\n") : QByteArray();
    QByteArray out;
    for (const auto &s : FStyles) {
        out += s->Name().toUtf8() + lineBreak + '{' + s->Text(formatted).toUtf8() + lineBreak + '}' + lineBreak;
    }
    // A failed write returns -1, which differs from the size too.
    return stream.write(out) == out.size();
}

} // namespace tarmin::report
