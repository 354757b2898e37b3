#include "report/clipboard/grouptext.h"

#include "common/formatsettings.h"
#include "common/textformat.h"

#include <cmath>

#include <map>
#include <optional>

namespace tarmin::report {

namespace {

constexpr char16_t kTab = u'\t';
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
// A cell starting this little above the row's bottom still starts a new row: positions that
// were computed as bottom = top + height come back a hair short.
constexpr double kRowTolerance = 0.0001;

constexpr int kKeyWidth = 9;
// Magnitudes below this (in hundredths) are written directly; the general formatter takes the
// rest, and every value close to a rounding tie, so that both always agree.
constexpr double kDirectLimit = 1e8;
constexpr double kTieMargin = 1e-6;

QString Formatted(double Magnitude)
{
    FormatArg arg;
    arg.kind = FormatArg::Float;
    arg.d = Magnitude;
    return formatText(QStringLiteral("%9.2f"), {arg});
}

// The hundredths "%9.2f" writes for a magnitude, when they can be had without the general
// formatter: below the limit and away from a rounding tie. Such texts are all nine characters
// wide, so they compare as their numbers do.
std::optional<int64_t> DirectCents(double Magnitude)
{
    const double scaled = Magnitude * 100;
    if (!(scaled < kDirectLimit))
        return std::nullopt;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::abs(fraction - 0.5) < kTieMargin)
        return std::nullopt;
    return int64_t(whole) + (fraction > 0.5 ? 1 : 0);
}

// "%9.2f" of a magnitude. Selections are keyed object by object, so the common case avoids the
// general formatter's cost.
QString FixedKey(double Magnitude)
{
    const std::optional<int64_t> direct = DirectCents(Magnitude);
    if (!direct)
        return Formatted(Magnitude);
    const int64_t cents = *direct;
    QString digits = QString::number(cents / 100);
    digits += formatSettings().decimalSeparator;
    digits += QLatin1Char(char('0' + cents % 100 / 10));
    digits += QLatin1Char(char('0' + cents % 10));
    if (digits.size() < kKeyWidth)
        digits.prepend(QString(kKeyWidth - digits.size(), QLatin1Char(' ')));
    return digits;
}

QString KeyPart(double Value)
{
    return (Value < 0 ? QStringLiteral("0") : QStringLiteral("1")) + FixedKey(Value < 0 ? -Value : Value);
}

struct Band {
    double From = 0;
    double To = 0;
};

Band Rows(const TqnvCellSpan &s) { return {s.Top, s.Top + s.Height}; }
Band Columns(const TqnvCellSpan &s) { return {s.Left, s.Left + s.Width}; }

} // namespace

QString GroupOrderKey(double Top, double Left) { return KeyPart(Top) + KeyPart(Left); }

namespace {

// A key as numbers, ordered as its text is: the sign digit, then the hundredths, top first.
struct NumericKey {
    bool TopPositive;
    int64_t Top;
    bool LeftPositive;
    int64_t Left;
    auto operator<=>(const NumericKey &) const = default;
};

std::optional<NumericKey> NumericKeyOf(const TqnvCellSpan &Span)
{
    const auto top = DirectCents(std::abs(Span.Top)), left = DirectCents(std::abs(Span.Left));
    if (!top || !left)
        return std::nullopt;
    return NumericKey{!(Span.Top < 0), *top, !(Span.Left < 0), *left};
}

// The order of the texts without writing them, when every key has a direct form.
std::optional<std::vector<size_t>> NumericOrder(const std::vector<TqnvCellSpan> &Spans)
{
    std::vector<std::pair<NumericKey, size_t>> keys;
    keys.reserve(Spans.size());
    for (size_t i = 0; i < Spans.size(); ++i) {
        const auto key = NumericKeyOf(Spans[i]);
        if (!key)
            return std::nullopt;
        keys.emplace_back(*key, i);
    }
    // Stable: of two objects at one position the one selected first stays.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        if (i == 0 || keys[i].first != keys[i - 1].first)
            order.push_back(keys[i].second);
    return order;
}

} // namespace

std::vector<size_t> GroupOrder(const std::vector<TqnvCellSpan> &Spans)
{
    if (auto order = NumericOrder(Spans))
        return std::move(*order);
    std::map<QString, size_t> sorted;
    for (size_t i = 0; i < Spans.size(); ++i)
        sorted.try_emplace(GroupOrderKey(Spans[i].Top, Spans[i].Left), i);
    std::vector<size_t> order;
    order.reserve(sorted.size());
    for (const auto &entry : sorted)
        order.push_back(entry.second);
    return order;
}

void AppendUtf16(QByteArray &Buffer, const QString &Text)
{
    const qsizetype at = Buffer.size();
    Buffer.resize(at + Text.size() * 2);
    char *out = Buffer.data() + at;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        *out++ = char(u & 0xFF);
        *out++ = char(u >> 8);
    }
}

QByteArray CopyCellsAsTable(const std::vector<TqnvCellSpan> &Ordered,
                            const std::function<void(size_t Index, QByteArray &Buffer)> &WriteCell)
{
    QByteArray buffer;
    if (Ordered.empty())
        return buffer;
    Band row = Rows(Ordered.front());
    Band column = Columns(Ordered.front());
    WriteCell(0, buffer);
    for (size_t i = 1; i < Ordered.size(); ++i) {
        const TqnvCellSpan &s = Ordered[i];
        if (s.Top < row.From || s.Top >= row.To - kRowTolerance) {
            row = Rows(s);
            column = Columns(s);
            AppendUtf16(buffer, QStringLiteral("\r\n"));
        }
        if (s.Left < column.From || s.Left >= column.To) {
            column = Columns(s);
            AppendUtf16(buffer, QStringLiteral("\t"));
        }
        WriteCell(i, buffer);
    }
    return buffer;
}

TqnvPasteFieldReader::TqnvPasteFieldReader(QString Text) : FText(std::move(Text)) {}

qsizetype TqnvPasteFieldReader::NextTab()
{
    if (FTab == -2 || (FTab >= 0 && FTab < FPos))
        FTab = FText.indexOf(QChar(kTab), FPos);
    return FTab;
}

qsizetype TqnvPasteFieldReader::NextLineEnd()
{
    if (FLineEnd == -2 || (FLineEnd >= 0 && FLineEnd < FPos))
        FLineEnd = FText.indexOf(QStringLiteral("\r\n"), FPos);
    return FLineEnd;
}

QString TqnvPasteFieldReader::NextField()
{
    const qsizetype from = FPos;
    const qsizetype tab = NextTab();
    const qsizetype lineEnd = NextLineEnd();
    if (tab >= 0 && (lineEnd < 0 || tab < lineEnd)) {
        FPos = tab + 1;
        FEndedWithTab = true;
        return FText.mid(from, tab - from);
    }
    FEndedWithTab = false;
    if (lineEnd >= 0) {
        FPos = lineEnd + 2;
        return FText.mid(from, lineEnd + 1 - from); // the CR stays with the field
    }
    FPos = FText.size();
    return FText.mid(from);
}

void TqnvPasteFieldReader::SkipLine()
{
    const qsizetype lineEnd = NextLineEnd();
    FPos = lineEnd >= 0 ? lineEnd + 2 : FText.size();
}

void PasteTableIntoCells(const std::vector<TqnvCellSpan> &Ordered, const QString &Text,
                         const std::function<void(size_t Index, const QString &Field)> &ReadCell)
{
    if (Ordered.empty())
        return;
    TqnvPasteFieldReader reader(Text);
    const auto give = [&](size_t i) {
        const QString field = reader.NextField();
        if (!field.isEmpty())
            ReadCell(i, field);
    };
    Band row = Rows(Ordered.front());
    Band column = Columns(Ordered.front());
    give(0);
    for (size_t i = 1; i < Ordered.size(); ++i) {
        const TqnvCellSpan &s = Ordered[i];
        if (s.Top >= row.From && s.Top < row.To) {
            if (s.Left >= column.From && s.Left < column.To)
                continue;
            column = Columns(s);
            if (reader.EndedWithTab())
                give(i);
            continue;
        }
        row = Rows(s);
        column = Columns(s);
        if (reader.EndedWithTab())
            reader.SkipLine();
        give(i);
    }
}

QByteArray PasteBufferOf(const QString &Field)
{
    QByteArray buffer("\xFF\xFE", 2);
    AppendUtf16(buffer, Field);
    return buffer;
}

QString TextOfPasteBuffer(const QByteArray &Buffer)
{
    qsizetype from = 0;
    if (Buffer.size() >= 2 && uchar(Buffer[0]) == 0xFF && uchar(Buffer[1]) == 0xFE)
        from = 2;
    const qsizetype units = (Buffer.size() - from) / 2;
    QString text(units, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uchar *>(Buffer.constData() + from);
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(char16_t(in[2 * i] | (in[2 * i + 1] << 8)));
    return text;
}

QStringList SplitLoadedLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = Text.at(i).unicode();
        if (c != kCR && c != kLF)
            continue;
        lines << Text.mid(start, i - start);
        if (c == kCR && i + 1 < n && Text.at(i + 1).unicode() == kLF)
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << Text.mid(start);
    return lines;
}

} // namespace tarmin::report
