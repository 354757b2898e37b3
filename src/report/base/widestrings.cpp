/*
 * Keeps a list of text lines, each paired with an object pointer, and converts text between UTF-16
 * and 8-bit code pages. Loading reads the rest of a stream, decodes it and hands it to SetTextStr,
 * which cuts it into lines; saving joins them with GetTextStr and writes UTF-16 behind a
 * byte-order mark. LineBreakAt is the one definition of a line break, shared by SetTextStr and
 * WithCrLfBreaks. The conversions between bytes and text go from charset to code page to codec
 * name, with 1251 handled by the program's own codec.
 */
#include "report/base/widestrings.h"

#include "common/cp1251.h"
#include "common/exception.h"
#include "common/heldmemory.h"
#include "report/base/xml.h"

#include <QFile>
#include <atomic>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <QStringDecoder>
#include <QStringEncoder>

namespace tarmin::report {

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr unsigned kAnsiCodePage = 1251;
// The two markers stand in the charset table in place of a real code page. resolve turns them into
// 866 and 10007 before a codec is looked up.
constexpr unsigned kOemMarker = 1;
constexpr unsigned kMacMarker = 2;
constexpr unsigned kOemCodePage = 866;
constexpr unsigned kMacCodePage = 10007;
// The locale of the system the program was made for (Russian).
constexpr int kThreadLocale = 1049;

[[noreturn]] void raiseBounds() { throw Exception(QStringLiteral("Wide String Out of Bounds")); }

struct CharsetRow {
    int charset;
    unsigned codePage;
    int locale; // 0: none of its own
};

// A charset may have a row and still no codec: charset 2 gives code page 42, which codecName does
// not know, so converting with it yields an empty result.
const CharsetRow kCharsets[] = {
    {0, 1252, 0},    {1, kAnsiCodePage, 0}, {2, 42, 0},      {77, kMacMarker, 0}, {128, 932, 1041},
    {129, 949, 1042}, {130, 1361, 2066},   {134, 936, 2052}, {136, 950, 3076},    {161, 1253, 1032},
    {162, 1254, 1055}, {163, 1258, 1066},  {177, 1255, 1037}, {178, 1256, 13313}, {186, 1257, 1061},
    {204, 1251, 1049}, {222, 874, 1054},   {238, 1250, 1029}, {255, kOemMarker, 0},
};

const CharsetRow *charsetRow(int charset)
{
    for (const CharsetRow &r : kCharsets)
        if (r.charset == charset)
            return &r;
    return nullptr;
}

unsigned resolve(int charset, unsigned codePage)
{
    // A code page other than 0 wins, and the charset is then not looked up, so an unknown charset
    // raises only when no code page is given. Charset 255 with code page 0 gives marker 1 and then
    // 866.
    unsigned cp = codePage ? codePage : CharsetToCodePage(charset);
    if (cp == kOemMarker)
        cp = kOemCodePage;
    else if (cp == kMacMarker)
        cp = kMacCodePage;
    else if (cp == 0)
        cp = kAnsiCodePage;
    return cp;
}

// The codec names of the code pages; 1251 goes through the program's own codec.
const char *codecName(unsigned cp)
{
    switch (cp) {
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10007: return "x-mac-cyrillic";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

// The rest of the stream, within what a list of a script may hold: every byte becomes a
// character of two bytes at least, so more than half the limit is refused before it is read.
QByteArray readRest(QIODevice &stream)
{
    constexpr qint64 kMostBytes = kMaxHeldBytes / 2;
    // The one extra byte tells a stream that is too long from one that just fits, without reading
    // the rest of it.
    QByteArray bytes = stream.read(kMostBytes + 1);
    if (bytes.size() > kMostBytes)
        raiseHeldLimit();
    return bytes;
}

} // namespace

QString TqnvWideStrings::Get(int Index) const
{
    // An index out of range reads as an empty text, where Put and Delete raise, so the caller
    // cannot tell it from an empty line.
    return Index >= 0 && Index < Count() ? lines_[size_t(Index)].first : QString();
}

void *TqnvWideStrings::GetObject(int Index) const
{
    return Index >= 0 && Index < Count() ? lines_[size_t(Index)].second : nullptr;
}

void TqnvWideStrings::PutObject(int Index, void *Object)
{
    // An index out of range is ignored. The list only stores the pointer: removing or replacing
    // lines does not free the object.
    if (Index >= 0 && Index < Count())
        lines_[size_t(Index)].second = Object;
}

int TqnvWideStrings::Add(const QString &Text)
{
    lines_.emplace_back(Text, nullptr);
    return Count() - 1;
}

int TqnvWideStrings::AddObject(const QString &Text, void *Object)
{
    const int i = Add(Text);
    PutObject(i, Object);
    return i;
}

// The object pointers are copied with the texts, so both lists then refer to the same objects.
void TqnvWideStrings::AddStrings(const TqnvWideStrings &Other)
{
    const auto copy = Other.lines_; // Other may be this list
    lines_.insert(lines_.end(), copy.begin(), copy.end());
}

void TqnvWideStrings::Put(int Index, const QString &Text)
{
    // An index equal to Count appends, so a list can be filled by index from 0 upwards. Replacing
    // an existing text keeps the object of that line.
    if (Index == Count()) {
        Add(Text);
        return;
    }
    if (Index < 0 || Index > Count())
        raiseBounds();
    lines_[size_t(Index)].first = Text;
}

void TqnvWideStrings::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index), QStringLiteral("EListError"));
    lines_.erase(lines_.begin() + Index);
}

int TqnvWideStrings::IndexOf(const QString &Text) const
{
    // The comparison is exact, case included, and the first of several equal lines is found.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].first == Text)
            return int(i);
    return -1;
}

// The new lines start without objects; the old pointers are dropped.
void TqnvWideStrings::Assign(const QStringList &Source)
{
    lines_.clear();
    for (const QString &s : Source)
        Add(s);
}

QStringList TqnvWideStrings::ToStringList() const
{
    QStringList out;
    for (const auto &l : lines_)
        out << l.first;
    return out;
}

QString TqnvWideStrings::GetTextStr() const
{
    qsizetype size = 0;
    for (const auto &l : lines_)
        size += l.first.size() + 2;
    QString out;
    out.reserve(size);
    // The last line gets a break too: "a" and "b" give "a\r\nb\r\n". SetTextStr reads that back as
    // two lines, and a single empty line also survives the round trip. A line that itself holds a
    // break comes back as several.
    for (const auto &l : lines_) {
        out += l.first;
        out += QLatin1String("\r\n");
    }
    return out;
}

void TqnvWideStrings::SetTextStr(const QString &Text)
{
    lines_.clear();
    const QChar *s = Text.constData();
    const qsizetype n = Text.size();
    const auto isBreak = [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == kLineSeparator || c.unicode() == 0;
    };
    qsizetype i = 0;
    // A zero character ends the whole text, so anything behind it is lost. A break at the very end
    // adds no empty line, while "a\n\nb" gives "a", an empty line and "b".
    while (i < n && s[i].unicode() != 0) {
        const qsizetype start = i;
        while (i < n && !isBreak(s[i]))
            ++i;
        Add(QString(s + start, i - start));
        i += LineBreakAt(Text, i);
    }
}

qsizetype LineBreakAt(QStringView Text, qsizetype At)
{
    // CR, LF and U+2028 are each optional but taken in this order, so CR LF is one break of length
    // 2, while LF CR is two breaks. The result is 0 when no break stands at At, or At is the end.
    qsizetype i = At;
    if (i < Text.size() && Text[i] == QLatin1Char('\r'))
        ++i;
    if (i < Text.size() && Text[i] == QLatin1Char('\n'))
        ++i;
    if (i < Text.size() && Text[i].unicode() == kLineSeparator)
        ++i;
    return i - At;
}

namespace {

// The first unit of Text from From on that may begin a line break other than CR LF alone: a CR,
// LF or U+2028. Texts are mostly one line without any: they are looked at eight units at once.
std::atomic<quint64> g_crLfUnitsRead{0};

qsizetype nextBreakUnit(const char16_t *s, qsizetype n, qsizetype from)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n'), ls = _mm_set1_epi16(short(kLineSeparator));
    // Only whole groups of eight are loaded, so nothing past the end is read; the plain loop below
    // handles the remainder, or the whole text without SSE2.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, ls)));
        // The mask has two bits per character. A break at character 3 sets bits 6 and 7, so the
        // lowest set bit halved gives 3.
        if (const int bits = _mm_movemask_epi8(hit))
            return i + std::countr_zero(unsigned(bits)) / 2;
    }
#endif
    while (i < n && s[i] != u'\r' && s[i] != u'\n' && s[i] != kLineSeparator)
        ++i;
    return i;
}

} // namespace

// Each call of WithCrLfBreaks adds the full length of its text before scanning. Relaxed order is
// enough, as no other data depends on the count.
quint64 CrLfBreakUnitsRead() { return g_crLfUnitsRead.load(std::memory_order_relaxed); }

QString WithCrLfBreaks(const QString &Text)
{
    const auto *s = reinterpret_cast<const char16_t *>(Text.constData());
    const qsizetype n = Text.size();
    g_crLfUnitsRead.fetch_add(quint64(n), std::memory_order_relaxed);
    // Where the first break that is not CR LF as it stands begins.
    qsizetype i = nextBreakUnit(s, n, 0);
    for (; i < n; i = nextBreakUnit(s, n, i)) {
        const qsizetype length = LineBreakAt(Text, i);
        if (length != 2 || s[i] != u'\r')
            break;
        i += length;
    }
    // With nothing to change the text itself is returned, which shares its data instead of copying
    // it.
    if (i >= n)
        return Text;
    QString out;
    out.reserve(n + n / 8 + 2);
    out.append(Text.constData(), i);
    // At the top of each round i stands on a break: it is written as CR LF, skipped, and the run
    // up to the next one is copied whole. "a\nb" thus becomes "a\r\nb". Unlike in SetTextStr, a
    // zero character is copied like any other.
    while (i < n) {
        out += QLatin1String("\r\n");
        i += LineBreakAt(Text, i);
        const qsizetype next = nextBreakUnit(s, n, i);
        out.append(Text.constData() + i, next - i);
        i = next;
    }
    return out;
}

void TqnvWideStrings::LoadFromStream(QIODevice &Stream)
{
    // The limit is checked before the list is changed, so a stream that is refused leaves the old
    // lines in place.
    const QByteArray bytes = readRest(Stream);
    // A byte-order mark alone is what an empty list saves: it reads back as no lines.
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE)
        SetTextStr(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2));
    else
        SetTextStr(fromCp1251(bytes));
}

void TqnvWideStrings::LoadFromWStream(QIODevice &Stream)
{
    QByteArray bytes = readRest(Stream);
    // The mark is optional here: without it the bytes are still taken as UTF-16, where
    // LoadFromStream would read them as 1251. An odd last byte is dropped by the halving below.
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE)
        bytes.remove(0, 2);
    SetTextStr(QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2));
}

void TqnvWideStrings::LoadFromFile(const QString &FileName)
{
    ReadFileWith(FileName, [this](QIODevice &in) { LoadFromStream(in); });
}

void TqnvWideStrings::SaveToStream(QIODevice &Stream) const
{
    // With a byte-order mark: LoadFromStream takes bytes without one for 8-bit text, and
    // would cut what was saved at its first zero byte.
    const QString text = GetTextStr();
    QByteArray bytes("\xFF\xFE", 2);
    // The low byte goes first, to agree with the mark, whatever the byte order of the machine: "A"
    // is written as 41 00.
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    if (Stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

void TqnvWideStrings::SaveToFile(const QString &FileName) const
{
    SaveFileWith(FileName, [this](QIODevice &out) { SaveToStream(out); });
}

unsigned CharsetToCodePage(int Charset)
{
    const CharsetRow *row = charsetRow(Charset);
    if (!row)
        throw Exception(QStringLiteral("System Error.  Code: 87.\r\nThe parameter is incorrect"), QStringLiteral("EOSError"));
    // Charsets 255 and 77 return the bare markers 1 and 2, not usable code pages; resolve does the
    // translation.
    return row->codePage;
}

QString AnsiToWideText(const QByteArray &Text, int Charset, unsigned CodePage)
{
    const unsigned cp = resolve(Charset, CodePage);
    if (cp == kAnsiCodePage)
        return fromCp1251(Text);
    const char *name = codecName(cp);
    if (!name)
        return QString();
    QStringDecoder decoder(name, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return QString();
    // Qt decodes only when the result is turned into a QString, so hasError has an answer only
    // after this line. One error discards the whole text, and an empty result can mean a failure
    // as well as empty input.
    QString out = decoder.decode(Text);
    return decoder.hasError() ? QString() : out;
}

QByteArray WideToAnsiText(const QString &Text, int Charset, unsigned CodePage)
{
    const unsigned cp = resolve(Charset, CodePage);
    if (cp == kAnsiCodePage)
        return toCp1251(Text);
    const char *name = codecName(cp);
    if (!name)
        return QByteArray();
    QStringEncoder encoder(name, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return QByteArray();
    // As in AnsiToWideText, an error the encoder reports gives an empty result, not a partial one.
    // Code page 1251 has already returned above and does not pass this check.
    QByteArray out = encoder.encode(Text);
    return encoder.hasError() ? QByteArray() : out;
}

int LocaleOfCharset(int Charset)
{
    const CharsetRow *row = charsetRow(Charset);
    // An unknown charset falls back to the default locale instead of raising as CharsetToCodePage
    // does. Charset 161 gives 1032; charset 0 has a row but no locale of its own, so it gives
    // 1049.
    return row && row->locale ? row->locale : kThreadLocale;
}

} // namespace tarmin::report
