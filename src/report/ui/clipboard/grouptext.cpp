#include "report/ui/clipboard/grouptext.h"

#include "common/formatsettings.h"
#include "common/textformat.h"

#include <QSysInfo>

#include <cmath>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>

namespace tarmin::report {

namespace {

constexpr char16_t kTab = u'\t';
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';
// A cell starting this little above the row's bottom still starts a new row: positions that
// were computed as bottom = top + height come back a hair short.
constexpr double kRowTolerance = 0.0001;
constexpr QByteArrayView kPasteMark("\xFF\xFE", 2);
// Code units go in and out of byte buffers as a plain copy where the machine's order is theirs.
constexpr bool kLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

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

// Whether every key has a direct form and the keys strictly increase: nothing to sort, and
// nothing stored to find it out.
bool AllDirectAndIncreasing(const std::vector<TqnvCellSpan> &Spans, bool &AllDirect)
{
    AllDirect = true;
    bool increasing = true;
    std::optional<NumericKey> previous;
    for (const TqnvCellSpan &span : Spans) {
        const auto key = NumericKeyOf(span);
        if (!key) {
            AllDirect = false;
            return false;
        }
        if (previous && !(*previous < *key))
            increasing = false;
        previous = key;
    }
    return increasing;
}

// The order of the texts without writing them, when every key has a direct form.
std::vector<size_t> NumericOrder(const std::vector<TqnvCellSpan> &Spans)
{
    std::vector<std::pair<NumericKey, size_t>> keys;
    keys.reserve(Spans.size());
    for (size_t i = 0; i < Spans.size(); ++i)
        keys.emplace_back(*NumericKeyOf(Spans[i]), i);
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

bool InGroupOrder(const std::vector<TqnvCellSpan> &Spans)
{
    bool allDirect = false;
    return AllDirectAndIncreasing(Spans, allDirect);
}

std::vector<size_t> GroupOrder(const std::vector<TqnvCellSpan> &Spans)
{
    bool allDirect = false;
    if (AllDirectAndIncreasing(Spans, allDirect)) {
        std::vector<size_t> order(Spans.size());
        std::iota(order.begin(), order.end(), size_t(0));
        return order;
    }
    if (allDirect)
        return NumericOrder(Spans);
    std::map<QString, size_t> sorted;
    for (size_t i = 0; i < Spans.size(); ++i)
        sorted.try_emplace(GroupOrderKey(Spans[i].Top, Spans[i].Left), i);
    std::vector<size_t> order;
    order.reserve(sorted.size());
    for (const auto &entry : sorted)
        order.push_back(entry.second);
    return order;
}

void AppendUtf16(QByteArray &Buffer, QStringView Text)
{
    const qsizetype at = Buffer.size();
    Buffer.resize(at + Text.size() * 2);
    char *out = Buffer.data() + at;
    if constexpr (kLittleEndian) {
        if (!Text.isEmpty())
            std::memcpy(out, Text.utf16(), size_t(Text.size()) * 2);
        return;
    }
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        *out++ = char(u & 0xFF);
        *out++ = char(u >> 8);
    }
}

void AppendBlankJoinedLines(QByteArray &Buffer, QStringView Stored)
{
    // Most memos hold one line: a search for a CR, which runs much faster than one for the
    // pair, settles that.
    if (!Stored.contains(QChar(kCR))) {
        AppendUtf16(Buffer, Stored);
        return;
    }
    const QStringView lineBreak(u"\r\n");
    if (Stored.endsWith(lineBreak))
        Stored.chop(lineBreak.size());
    for (;;) {
        const qsizetype end = Stored.indexOf(lineBreak);
        if (end < 0)
            break;
        AppendUtf16(Buffer, Stored.first(end));
        AppendUtf16(Buffer, u" ");
        Stored = Stored.sliced(end + lineBreak.size());
    }
    AppendUtf16(Buffer, Stored);
}

void CopyCellsAsTable(const std::vector<TqnvCellSpan> &Ordered, QByteArray &Table,
                      const std::function<void(size_t Index, QByteArray &Table)> &WriteCell)
{
    if (Ordered.empty())
        return;
    Band row = Rows(Ordered.front());
    Band column = Columns(Ordered.front());
    WriteCell(0, Table);
    for (size_t i = 1; i < Ordered.size(); ++i) {
        const TqnvCellSpan &s = Ordered[i];
        if (s.Top < row.From || s.Top >= row.To - kRowTolerance) {
            row = Rows(s);
            column = Columns(s);
            AppendUtf16(Table, u"\r\n");
        }
        if (s.Left < column.From || s.Left >= column.To) {
            column = Columns(s);
            AppendUtf16(Table, u"\t");
        }
        WriteCell(i, Table);
    }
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
    if (FLineEnd != -2 && (FLineEnd < 0 || FLineEnd >= FPos))
        return FLineEnd;
    // A search for the CR alone runs much faster than one for the pair; lone CRs are rare.
    qsizetype at = FPos;
    for (;;) {
        at = FText.indexOf(QChar(kCR), at);
        if (at < 0 || (at + 1 < FText.size() && FText.at(at + 1) == QChar(kLF)))
            break;
        ++at;
    }
    FLineEnd = at;
    return FLineEnd;
}

QStringView TqnvPasteFieldReader::NextFieldView()
{
    const qsizetype from = FPos;
    const qsizetype tab = NextTab();
    const qsizetype lineEnd = NextLineEnd();
    if (tab >= 0 && (lineEnd < 0 || tab < lineEnd)) {
        FPos = tab + 1;
        FEndedWithTab = true;
        return QStringView(FText).sliced(from, tab - from);
    }
    FEndedWithTab = false;
    if (lineEnd >= 0) {
        FPos = lineEnd + 2;
        return QStringView(FText).sliced(from, lineEnd + 1 - from); // the CR stays with the field
    }
    FPos = FText.size();
    return QStringView(FText).sliced(std::min(from, FText.size()));
}

void TqnvPasteFieldReader::SkipLine()
{
    const qsizetype lineEnd = NextLineEnd();
    FPos = lineEnd >= 0 ? lineEnd + 2 : FText.size();
}

void PasteTableIntoCells(const std::vector<TqnvCellSpan> &Ordered, const QString &Text,
                         const std::function<void(size_t Index, QStringView Field)> &ReadCell)
{
    if (Ordered.empty())
        return;
    TqnvPasteFieldReader reader(Text);
    const auto give = [&](size_t i) {
        const QStringView field = reader.NextFieldView();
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

void FillPasteBuffer(QByteArray &Buffer, QStringView Field)
{
    Buffer.resize(kPasteMark.size()); // keeps the capacity
    std::memcpy(Buffer.data(), kPasteMark.data(), size_t(kPasteMark.size()));
    AppendUtf16(Buffer, Field);
}

QByteArray PasteBufferOf(QStringView Field)
{
    QByteArray buffer;
    FillPasteBuffer(buffer, Field);
    return buffer;
}

namespace {

// The code units of a paste buffer after its mark.
struct BufferUnits {
    explicit BufferUnits(QByteArrayView Buffer, bool Marked = true)
    {
        if (Marked && Buffer.size() >= 2 && Buffer[0] == kPasteMark[0] && Buffer[1] == kPasteMark[1])
            Buffer = Buffer.sliced(kPasteMark.size());
        Bytes = reinterpret_cast<const uchar *>(Buffer.data());
        Count = Buffer.size() / 2;
    }
    char16_t operator[](qsizetype i) const { return char16_t(Bytes[2 * i] | (Bytes[2 * i + 1] << 8)); }
    void CopyTo(char16_t *Out) const
    {
        if constexpr (kLittleEndian) {
            if (Count > 0)
                std::memcpy(Out, Bytes, size_t(Count) * 2);
            return;
        }
        for (qsizetype i = 0; i < Count; ++i)
            Out[i] = (*this)[i];
    }
    const uchar *Bytes = nullptr;
    qsizetype Count = 0;
};

} // namespace

namespace {

QString TextOf(const BufferUnits &Units)
{
    QString text(Units.Count, Qt::Uninitialized);
    Units.CopyTo(reinterpret_cast<char16_t *>(text.data()));
    return text;
}

} // namespace

QString TextOfPasteBuffer(QByteArrayView Buffer) { return TextOf(BufferUnits(Buffer)); }

QString TextOfUtf16(QByteArrayView Units) { return TextOf(BufferUnits(Units, false)); }

QString LoadedLinesOfBuffer(QByteArrayView Buffer)
{
    const BufferUnits in(Buffer);
    // A first pass sizes the text: a lone CR or LF grows into CR LF.
    qsizetype breaks = 0, lone = 0;
    for (qsizetype i = 0; i < in.Count; ++i) {
        const char16_t c = in[i];
        if (c != kCR && c != kLF)
            continue;
        ++breaks;
        if (c == kCR && i + 1 < in.Count && in[i + 1] == kLF)
            ++i;
        else
            ++lone;
    }
    if (in.Count == 0)
        return QString();
    QString text(in.Count + lone, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    if (breaks == 0) {
        in.CopyTo(out);
        return text;
    }
    for (qsizetype i = 0; i < in.Count; ++i) {
        const char16_t c = in[i];
        if (c != kCR && c != kLF) {
            *out++ = c;
            continue;
        }
        *out++ = kCR;
        *out++ = kLF;
        if (c == kCR && i + 1 < in.Count && in[i + 1] == kLF)
            ++i;
    }
    // A final line break ends the last line and adds none.
    const char16_t last = in[in.Count - 1];
    if (last == kCR || last == kLF)
        text.chop(2);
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
