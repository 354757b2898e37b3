#include "common/xmltree.h"

#include "common/cp1251.h"
#include "common/exception.h"
#include "common/namematch.h"
#include "common/strtoint.h"

#include <QStringEncoder>
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarmin {

const XmlRules kScriptXmlRules{};
const XmlRules kReportXmlRules{true, true, true, true, "TqnvInvalidXMLException", true, true};

namespace {

const QString kInvalidFormat = QStringLiteral("Invalid file format");
const QString kLessThanInTag = QStringLiteral("'<' inside a tag");
constexpr qsizetype kBufferSize = 4096;
// A large template is written in a few thousand writes rather than tens of thousands.
constexpr qsizetype kWriteBufferSize = 65536;
// Nesting past this is a broken or hostile document, not something to recurse into.
constexpr int kMaxDepth = 2000;
// Below this length a NUL is kept as a reference; longer texts turn it into a blank.
constexpr qsizetype kShortText = 32;
constexpr char16_t kReplacement = 0xFFFD;
constexpr int32_t kLastCharacter = 0x10FFFF;
// At most this much of a tag, or of text between tags, is quoted in a note.
constexpr qsizetype kQuotedBytes = 40;

[[noreturn]] void raiseConvert(QStringView digits)
{
    throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(digits),
                    QStringLiteral("EConvertError"));
}

// The value of a declaration's encoding="..." (in either quotes); empty when it names none.
QString declaredEncoding(const QString &text)
{
    static const QString kWord = QStringLiteral("encoding");
    const qsizetype word = text.indexOf(kWord);
    if (word < 0)
        return QString();
    qsizetype at = word + kWord.size();
    const auto blanks = [&] {
        while (at < text.size() && text[at] == QLatin1Char(' '))
            ++at;
    };
    blanks();
    if (at >= text.size() || text[at] != QLatin1Char('='))
        return QString();
    ++at;
    blanks();
    if (at >= text.size() || (text[at] != QLatin1Char('"') && text[at] != QLatin1Char('\'')))
        return QString();
    const qsizetype close = text.indexOf(text[at], at + 1);
    return close < 0 ? QString() : text.mid(at + 1, close - at - 1);
}

std::optional<XmlEncoding> encodingNamed(const QString &name)
{
    struct Named {
        const char *name;
        XmlEncoding encoding;
    };
    static constexpr Named kNames[] = {
        {"utf-8", XmlEncoding::Utf8},          {"utf8", XmlEncoding::Utf8},         {"us-ascii", XmlEncoding::Utf8},
        {"ascii", XmlEncoding::Utf8},          {"windows-1251", XmlEncoding::Windows1251}, {"cp1251", XmlEncoding::Windows1251},
        {"x-cp1251", XmlEncoding::Windows1251}, {"iso-8859-1", XmlEncoding::Latin1}, {"iso8859-1", XmlEncoding::Latin1},
        {"latin1", XmlEncoding::Latin1},
    };
    for (const Named &n : kNames)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.encoding;
    return std::nullopt;
}

// A digit's value in base 10 or 16 (either letter case), -1 for any other character.
int digitValue(char16_t c, int base)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The code of a character reference's text between "&#" and ";": decimal digits, or 'x' and
// hexadecimal digits as XML writers also write them; empty for anything else.
std::optional<int32_t> referenceCode(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    const bool hex = digits.front() == u'x';
    const QStringView number = hex ? digits.sliced(1) : digits;
    if (number.isEmpty())
        return std::nullopt;
    const int base = hex ? 16 : 10;
    int32_t code = 0;
    for (const QChar c : number) {
        const int digit = digitValue(c.unicode(), base);
        // A code past the last character is none, however many digits follow.
        if (digit < 0 || code > kLastCharacter)
            return std::nullopt;
        code = code * base + digit;
    }
    return code;
}

bool isEscaped(char16_t u, const XmlRules &rules)
{
    switch (u) {
    case 10:
    case 13:
    case 34:
    case 60:
    case 62:
        return true;
    case 0:
    case 38:
        return rules.fullEscapes;
    default:
        return false;
    }
}

// Names are almost always ASCII; the 8-bit code page only matters for the rest.
void appendName(QByteArray &out, const QString &name)
{
    const QChar *s = name.constData();
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i)
        if (s[i].unicode() >= 0x80) {
            out += toCp1251(name);
            return;
        }
    const qsizetype at = out.size();
    out.resize(at + n);
    char *d = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char(s[i].unicode());
}

bool sameLatin1(const QString &name, const char *data, qsizetype size)
{
    if (name.size() != size)
        return false;
    const QChar *s = name.constData();
    for (qsizetype i = 0; i < size; ++i)
        if (s[i].unicode() != uint8_t(data[i]))
            return false;
    return true;
}

void appendUtf8(QByteArray &out, QStringView text)
{
    if (text.isEmpty())
        return;
    // Attribute texts are nearly always ASCII, which is its own UTF-8: copied without an encoder.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *d = out.data() + at;
    qsizetype ascii = 0;
    while (ascii < text.size() && text[ascii].unicode() < 0x80) {
        d[ascii] = char(text[ascii].unicode());
        ++ascii;
    }
    if (ascii == text.size())
        return;
    out.truncate(at);
    // Stateless, so that a lone surrogate at the end of one text is not joined to the next.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    out.resize(at + encoder.requiredSpace(text.size()));
    char *end = encoder.appendToBuffer(out.data() + at, text);
    out.truncate(end - out.constData());
}

// Whether `="0"` stands anywhere in the text: looked for at each '=' only, of which an
// element's text holds one an attribute.
bool holdsZeroValue(const QString &text)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 3 < n; ++i)
        if (s[i] == u'=' && s[i + 1] == u'"' && s[i + 2] == u'0' && s[i + 3] == u'"')
            return true;
    return false;
}

char16_t codeOf(char c) { return char16_t(uint8_t(c)); }
char16_t codeOf(QChar c) { return c.unicode(); }

// The partial-load flag `ld="0"` (its name in any case) at text[i], within text[..end).
template <typename Text>
bool unloadFlagAt(const Text &text, qsizetype i, qsizetype end)
{
    const auto at = [&](qsizetype k) { return codeOf(text[k]); };
    return i + 6 <= end && (at(i) | 0x20) == u'l' && (at(i + 1) | 0x20) == u'd' && at(i + 2) == u'=' && at(i + 3) == u'"'
        && at(i + 4) == u'0' && at(i + 5) == u'"';
}

// Copies text[from..end) to out without the partial-load flags that stand after a blank of what
// is kept, or at its very start, and returns how many it left out; with keepLast a flag that ends
// the text stays. A flag taken from between two pieces of text leaves its blank: joined, the
// pieces would read as other attributes once the text is written back. One pass: a text of a
// million flags costs what its length does.
template <typename Text>
qsizetype dropUnloadFlags(const Text &text, qsizetype from, qsizetype end, Text &out, bool keepLast)
{
    const qsizetype start = out.size();
    qsizetype dropped = 0;
    for (qsizetype i = from; i < end;) {
        const bool afterBlank = out.size() == start || out.back() == ' ';
        if (afterBlank && unloadFlagAt(text, i, end) && !(keepLast && i + 6 == end)) {
            i += 6;
            ++dropped;
            if (out.size() > start && (i == end || text[i] == ' '))
                out.chop(1);
            continue;
        }
        out.append(text[i]);
        ++i;
    }
    return dropped;
}

// Removes the partial-load flag wherever it stands after a blank or at the very start, every
// copy of it (not from our writer), so that it is never taken for an attribute of the element.
bool removeUnloadFlag(QString &text)
{
    // The flag's value `="0"` has no letters, whose case the search ignores: a text without it,
    // as nearly every element's is, need not be searched for the flag's name.
    if (!holdsZeroValue(text))
        return false;
    QString kept;
    kept.reserve(text.size());
    if (dropUnloadFlags(text, 0, text.size(), kept, false) == 0)
        return false;
    text = std::move(kept);
    return true;
}

// Our writer puts the partial-load flag after the element's attributes, where the reading that
// takes it out of the text looks for it too. A flag that stands before other attributes (not
// written by us) is moved there before the attributes are walked, as it will stand once the text
// is written back: walked in its place it would decide how its neighbours read.
void moveUnloadFlagsToEnd(QByteArray &tag)
{
    static constexpr QByteArrayView kSpacedFlag = " ld=\"0\"";
    const qsizetype name = tag.indexOf(' ');
    if (name < 0 || !tag.contains("=\"0\""))
        return;
    // The attributes end before the '/' of an empty element and the blanks about it.
    qsizetype end = tag.size();
    while (end > name && tag[end - 1] == ' ')
        --end;
    if (end > name && tag[end - 1] == '/')
        --end;
    while (end > name && tag[end - 1] == ' ')
        --end;
    QByteArray moved = tag.first(name + 1);
    const qsizetype flags = dropUnloadFlags(tag, name + 1, end, moved, true);
    if (flags == 0)
        return;
    for (qsizetype i = 0; i < flags; ++i)
        moved += kSpacedFlag;
    moved += QByteArrayView(tag).sliced(end);
    tag = std::move(moved);
}

// A tag written by hand over several lines: its line breaks and tabs separate the name and the
// attributes as blanks do, for the name ends at a blank and attributes are found after one.
// Quoted values keep what they hold.
bool holdsSeparators(const QByteArray &tag)
{
    const char *data = tag.constData();
    const size_t size = size_t(tag.size());
    return std::memchr(data, '\n', size) || std::memchr(data, '\r', size) || std::memchr(data, '\t', size);
}

// With Apostrophes a value may be quoted by either quote, as in XML; it ends at its own. As
// everywhere else, only the quotes after the name open values.
void blankSeparators(QByteArray &tag, bool Apostrophes)
{
    char quote = 0;
    bool named = false;
    for (char &c : tag) {
        if (!named) {
            named = c == ' ' || c == '\n' || c == '\r' || c == '\t';
            if (named)
                c = ' ';
        } else if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || (Apostrophes && c == '\'')) {
            quote = c;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
}

// The buffer the last reader of this thread left. A prepared page that went to the unload file
// is read back by a reader of its own; a fresh buffer for each was a large block taken right
// after the page before was freed, which made the allocator sort all of that page's small
// blocks at once.
thread_local QByteArray spareReadBuffer;

QByteArray takeReadBuffer()
{
    QByteArray buffer = std::move(spareReadBuffer);
    if (buffer.size() != kBufferSize || !buffer.isDetached())
        buffer = QByteArray(kBufferSize, Qt::Uninitialized);
    return buffer;
}

// The first of p[0..n) that is '>' or '<', or n: a tag's bytes are looked at sixteen at a time.
qsizetype tagEnd(const char *p, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i gt = _mm_set1_epi8('>'), lt = _mm_set1_epi8('<');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, lt)));
        if (hit)
            return i + std::countr_zero(unsigned(hit));
    }
#endif
    while (i < n && p[i] != '>' && p[i] != '<')
        ++i;
    return i;
}

// What a whole tag's bytes hold that its reading must look at again.
struct TagScan {
    bool oddQuotes = false;  // the double quotes after the name are odd in number
    bool apostrophe = false; // maybe a value in single quotes
    bool separators = false; // line breaks or tabs between the name and the attributes
};

bool isSeparator(char c) { return c == '\n' || c == '\r' || c == '\t'; }

TagScan scanTag(const char *p, qsizetype n)
{
    TagScan scan;
    qsizetype i = 0;
    // The name ends at the first blank or separator; only the quotes after it open values.
    bool named = false;
    unsigned quotes = 0;
#if defined(__SSE2__)
    // The quotes' bits of each block are folded together: the number of them is odd when the
    // folded bits are.
    const __m128i quote = _mm_set1_epi8('"'), apostrophe = _mm_set1_epi8('\''), blank = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
    __m128i apostrophes = _mm_setzero_si128(), separators = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i separator = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
        unsigned quoteBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)));
        if (!named) {
            const unsigned ends = unsigned(_mm_movemask_epi8(_mm_or_si128(separator, _mm_cmpeq_epi8(v, blank))));
            named = ends != 0;
            quoteBits &= named ? ~((1u << std::countr_zero(ends)) - 1) : 0;
        }
        quotes ^= quoteBits;
        apostrophes = _mm_or_si128(apostrophes, _mm_cmpeq_epi8(v, apostrophe));
        separators = _mm_or_si128(separators, separator);
    }
    scan.apostrophe = _mm_movemask_epi8(apostrophes) != 0;
    scan.separators = _mm_movemask_epi8(separators) != 0;
#endif
    bool odd = std::popcount(quotes) & 1;
    for (; i < n; ++i) {
        const char c = p[i];
        named |= c == ' ' || isSeparator(c);
        odd ^= named && c == '"';
        scan.apostrophe |= c == '\'';
        scan.separators |= isSeparator(c);
    }
    scan.oddQuotes = odd;
    return scan;
}

bool isBlank(char c) { return c == ' ' || isSeparator(c); }
bool endsName(char c) { return isBlank(c) || c == '=' || c == '"' || c == '\''; }

// The quote of the value that the tag's text ends inside, walked as XML writes attributes (name,
// '=', a value in either quotes); 0 when it ends between values, or where the text stops
// following that form.
char openValueQuote(const QByteArray &tag)
{
    const qsizetype n = tag.size();
    qsizetype i = 0;
    while (i < n && !isBlank(tag[i]))
        ++i;
    const auto blanks = [&] {
        while (i < n && isBlank(tag[i]))
            ++i;
    };
    for (;;) {
        blanks();
        const qsizetype nameAt = i;
        while (i < n && !endsName(tag[i]))
            ++i;
        blanks();
        if (i == nameAt || i >= n || tag[i] != '=')
            return 0;
        ++i;
        blanks();
        if (i >= n || (tag[i] != '"' && tag[i] != '\''))
            return 0;
        const char quote = tag[i];
        const qsizetype close = tag.indexOf(quote, i + 1);
        if (close < 0)
            return quote;
        i = close + 1;
    }
}

// Three bytes that begin a tag which goes on past them and is no comment: taken at once
// rather than byte by byte.
bool startsPlainTag(const char *p)
{
    for (int i = 0; i < 3; ++i)
        if (p[i] == '>' || p[i] == '<')
            return false;
    return !(p[0] == '!' && p[1] == '-' && p[2] == '-');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Escapes

QString xmlEscape(const QString &text, const XmlRules &rules)
{
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    qsizetype first = 0;
    while (first < n && !isEscaped(s[first].unicode(), rules)
           && !(s[first] == QLatin1Char('&') && QStringView(text).sliced(first + 1).startsWith(QLatin1String("quot;"))))
        ++first;
    if (first == n)
        return text;
    QString out;
    out.reserve(n + 16);
    out.append(s, first);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u == '&' && QStringView(text).sliced(i + 1).startsWith(QLatin1String("quot;"))) {
            out += QLatin1String("&#34;");
            i += 5;
        } else if (u == 0 && rules.fullEscapes && n >= kShortText) {
            out += QLatin1Char(' ');
        } else if (isEscaped(u, rules)) {
            out += QLatin1String("&#");
            out += QString::number(u);
            out += QLatin1Char(';');
        } else {
            out += s[i];
        }
    }
    return out;
}

namespace {

// Undoes the references and entities of text; a reference that names no character raises, or
// with keptBad stays as it stands and the first is noted there.
QString unescape(const QString &text, const XmlRules &rules, QString *keptBad)
{
    const qsizetype n = text.size();
    qsizetype i = text.indexOf(QLatin1Char('&'));
    if (i < 0)
        return text;
    QString out;
    out.reserve(n);
    out.append(text.constData(), i);
    const QStringView view(text);
    while (i < n) {
        const QChar c = text.at(i);
        // Only characters before the last one can start a reference.
        if (c == QLatin1Char('&') && i < n - 1) {
            const QStringView rest = view.sliced(i + 1);
            if (rest.front() == QLatin1Char('#') && i + 3 < n) {
                const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 3);
                if (semi >= 0) {
                    const QStringView digits = view.sliced(i + 2, semi - i - 2);
                    const std::optional<int32_t> code = rules.fullEscapes ? referenceCode(digits) : strToInt(digits);
                    const bool names = code && *code >= 0 && *code <= kLastCharacter && (*code <= 0xFFFF || rules.supplementaryReferences);
                    if (!names && keptBad) {
                        const QStringView written = view.sliced(i, semi + 1 - i);
                        if (keptBad->isEmpty())
                            *keptBad = written.toString();
                        out += written;
                        i = semi + 1;
                        continue;
                    }
                    if (!code || *code < 0 || *code > kLastCharacter)
                        raiseConvert(digits);
                    const char32_t u = char32_t(*code);
                    if (u > 0xFFFF) {
                        if (!rules.supplementaryReferences)
                            raiseConvert(digits);
                        out += QChar(QChar::highSurrogate(u));
                        out += QChar(QChar::lowSurrogate(u));
                    } else if (QChar::isSurrogate(u)) {
                        out += QChar(kReplacement);
                    } else {
                        out += QChar(char16_t(u));
                    }
                    i = semi + 1;
                    continue;
                }
            } else if (rest.startsWith(QLatin1String("quot;"))) {
                out += QLatin1Char('"');
                i += 6;
                continue;
            } else if (rules.fullEscapes) {
                if (rest.startsWith(QLatin1String("apos;"))) {
                    out += QLatin1Char('\'');
                    i += 6;
                    continue;
                }
                if (rest.startsWith(QLatin1String("amp;"))) {
                    out += QLatin1Char('&');
                    i += 5;
                    continue;
                }
                if (rest.startsWith(QLatin1String("lt;"))) {
                    out += QLatin1Char('<');
                    i += 4;
                    continue;
                }
                if (rest.startsWith(QLatin1String("gt;"))) {
                    out += QLatin1Char('>');
                    i += 4;
                    continue;
                }
            }
        }
        // Copy up to the next ampersand in one go.
        qsizetype next = text.indexOf(QLatin1Char('&'), i + 1);
        if (next < 0)
            next = n;
        out.append(text.constData() + i, next - i);
        i = next;
    }
    return out;
}

} // namespace

QString xmlUnescape(const QString &text, const XmlRules &rules) { return unescape(text, rules, nullptr); }

QString xmlUnescapeKeeping(const QString &text, const XmlRules &rules, QString &firstBad) { return unescape(text, rules, &firstBad); }

// ---------------------------------------------------------------------------------------------
// XmlChildList

void XmlChildList::reserve(size_t count)
{
    if (count <= (block_ ? block_->room : 0))
        return;
    auto *grown = static_cast<Header *>(::operator new(sizeof(Header) + count * kSlotBytes));
    grown->size = size();
    grown->room = count;
    if (block_)
        std::copy(data(), data() + block_->size, reinterpret_cast<XmlItem **>(grown + 1));
    ::operator delete(block_);
    block_ = grown;
}

void XmlChildList::push_back(XmlItem *item)
{
    const size_t n = size();
    if (!block_ || n == block_->room)
        reserve(n == 0 ? 1 : 2 * n);
    data()[n] = item;
    ++block_->size;
}

void XmlChildList::insert(size_t index, XmlItem *item)
{
    push_back(item);
    XmlItem **items = data();
    std::rotate(items + index, items + block_->size - 1, items + block_->size);
}

void XmlChildList::erase(size_t index)
{
    XmlItem **items = data();
    std::copy(items + index + 1, items + block_->size, items + index);
    --block_->size;
}

// XmlItem

XmlItem::~XmlItem()
{
    Clear();
    detach();
}

void XmlItem::detach()
{
    if (!parent_)
        return;
    const XmlChildList &list = parent_->items_;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        parent_->items_.erase(size_t(it - list.begin()));
    parent_ = nullptr;
}

void XmlItem::AddItem(XmlItem *Item)
{
    if (!Item)
        return;
    // An element cannot become its own descendant: that would free it twice. Only an element
    // with children can hold this one, so a leaf (every element a reader or compiler makes is
    // one when it is attached) needs no walk up the ancestors.
    if (Item == this || (Item->Count() > 0 && Item->isAncestorOf(this)))
        throw Exception(QStringLiteral("An element cannot be added to its own subtree"));
    Item->detach();
    items_.push_back(Item);
    Item->parent_ = this;
}

void XmlItem::SetData(const QString &AName, const QString &AText, const QString &AValue)
{
    FName = AName;
    FText = AText;
    FValue = AValue;
}

XmlItem *XmlItem::Add()
{
    XmlItem *item = NewItem();
    AddItem(item);
    return item;
}

XmlItem *XmlItem::Add(const QString &Name)
{
    XmlItem *item = Add();
    item->FName = Name;
    return item;
}

void XmlItem::InsertItem(int Index, XmlItem *Item)
{
    AddItem(Item);
    if (!Item)
        return;
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index), QStringLiteral("EListError"));
    items_.erase(items_.size() - 1);
    items_.insert(size_t(Index), Item);
}

bool XmlItem::isAncestorOf(const XmlItem *Item) const
{
    for (const XmlItem *p = Item; p; p = p->parent_)
        if (p == this)
            return true;
    return false;
}

void XmlItem::ReserveChildren(int Count)
{
    if (Count > 0)
        items_.reserve(size_t(Count));
}

void XmlItem::Clear()
{
    if (items_.size() > 0)
        freeChildren();
    if (FUnloadable)
        FLoaded = false;
}

void XmlItem::freeChildren()
{
    // Freed from a list, each element's children taken before it goes, not by each destructor
    // clearing the level below: a script may chain elements as deep as it likes, and a frame
    // per level would run out of stack. The list is linked through the parent pointers, which
    // are cleared anyway, so that freeing allocates nothing; taking each child list whole also
    // spares the children detaching themselves one by one.
    XmlItem *pending = nullptr;
    const auto take = [&pending](XmlItem &item) {
        const XmlChildList items = std::move(item.items_);
        for (XmlItem *child : items) {
            child->parent_ = pending;
            pending = child;
        }
    };
    take(*this);
    while (pending) {
        XmlItem *item = pending;
        pending = item->parent_;
        item->parent_ = nullptr;
        take(*item);
        delete item;
    }
}

int XmlItem::Find(const QString &Name) const
{
    // Case is folded one character at a time: a name of another length never matches, and most
    // children are passed over on their length alone.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->FName.size() == Name.size() && SameLengthNamesMatch(items_[i]->FName, Name))
            return int(i);
    return -1;
}

XmlItem *XmlItem::FindItem(const QString &Name)
{
    const int i = Find(Name);
    return i >= 0 ? items_[size_t(i)] : Add(Name);
}

int XmlItem::IndexOf(const XmlItem *Item) const
{
    const auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

XmlItem *XmlItem::Root()
{
    XmlItem *p = this;
    while (p->parent_)
        p = p->parent_;
    return p;
}

XmlItem *XmlItem::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index), QStringLiteral("EListError"));
    return items_[size_t(Index)];
}

qsizetype XmlItem::FindProp(QStringView Name) const
{
    // Searched in place, case-insensitively: upper-casing a copy could change its length and
    // the positions found would then cut the wrong span.
    const qsizetype len = Name.size();
    if (len == 0)
        return -1;
    const QStringView text(FText);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(Name, from, Qt::CaseInsensitive);
        if (at < 0)
            return -1;
        const qsizetype after = at + len;
        if ((at == 0 || text[at - 1] == QLatin1Char(' ')) && after + 1 < text.size()
            && text[after] == QLatin1Char('=') && text[after + 1] == QLatin1Char('"'))
            return at;
        from = at + 1;
    }
}

QString XmlItem::GetProp(const QString &Name) const
{
    const qsizetype at = FindProp(Name);
    if (at < 0)
        return QString();
    const qsizetype from = at + Name.size() + 2;
    const qsizetype to = FText.indexOf(QLatin1Char('"'), from);
    return xmlUnescape(to < 0 ? FText.mid(from) : FText.mid(from, to - from), *rules_);
}

void XmlItem::SetProp(const QString &Name, const QString &Value)
{
    qsizetype at = FindProp(Name);
    if (at >= 0) {
        const qsizetype close = FText.indexOf(QLatin1Char('"'), at + Name.size() + 2);
        FText.remove(at, close < 0 ? FText.size() - at : close + 1 - at);
    } else {
        at = FText.size();
    }
    QString attr;
    const QString escaped = xmlEscape(Value, *rules_);
    attr.reserve(Name.size() + escaped.size() + 4);
    if (at > 0 && FText.at(at - 1) != QLatin1Char(' '))
        attr += QLatin1Char(' ');
    attr += Name;
    attr += QLatin1String("=\"");
    attr += escaped;
    attr += QLatin1Char('"');
    FText.insert(at, attr);
}

bool XmlItem::PropExists(const QString &Name) const { return FindProp(Name) >= 0; }

void XmlItem::DeleteProp(const QString &Name)
{
    if (FindProp(Name) < 0)
        return;
    SetProp(Name, QString());
    // The emptied attribute is `Name=""` plus the blank that separates it from the next one.
    const qsizetype at = FindProp(Name);
    FText.remove(at, std::min<qsizetype>(Name.size() + 4, FText.size() - at));
}

// ---------------------------------------------------------------------------------------------
// XmlReader

XmlReader::XmlReader(QIODevice &Stream, const XmlRules &rules)
    : rules_(rules), FStream(Stream), FBuffer(takeReadBuffer())
{
    FPosition = Stream.pos();
    FSize = Stream.size();
}

XmlReader::~XmlReader()
{
    if (!FStream.isSequential())
        FStream.seek(FPosition);
    spareReadBuffer = std::move(FBuffer);
}

void XmlReader::SetPosition(qint64 Value)
{
    FPosition = Value;
    FBufPos = FBufEnd = 0;
    if (!FStream.isSequential())
        FStream.seek(Value);
}

void XmlReader::RaiseException(const QString &Reason, qint64 At) { raiseAt(Reason, At, Reason); }

void XmlReader::raiseAt(const QString &Reason, qint64 At, const QString &LineReason, qint64 LineAt, qint64 Related,
                        const QString &RelatedPhrase)
{
    const QString message = rules_.detailedErrors ? QStringLiteral("%1: %2 at byte offset %3").arg(kInvalidFormat, Reason).arg(At) : kInvalidFormat;
    XmlFormatError error(message, QLatin1String(rules_.formatErrorClass));
    error.Reason = LineReason;
    error.At = LineAt < 0 ? At : LineAt;
    error.Related = Related;
    error.RelatedPhrase = RelatedPhrase;
    throw error;
}

QString XmlFormatError::LineMessage(const std::function<int(qint64)> &LineOf) const
{
    const int line = LineOf(At);
    QString text = QStringLiteral("line %1: %2: %3").arg(line).arg(kInvalidFormat, Reason);
    if (Related >= 0 && LineOf(Related) != line)
        text += RelatedPhrase.arg(LineOf(Related));
    return text;
}

bool XmlReader::fillBuffer()
{
    if (FPosition >= FSize)
        return false;
    const qint64 want = std::min<qint64>(kBufferSize, FSize - FPosition);
    const qint64 got = FStream.read(FBuffer.data(), want);
    if (got <= 0)
        return false;
    FBufPos = 0;
    FBufEnd = qsizetype(got);
    return true;
}

int XmlReader::NextByte()
{
    if (FBufPos >= FBufEnd && !fillBuffer())
        return -1;
    ++FPosition;
    return uint8_t(FBuffer[FBufPos++]);
}

void XmlReader::readTag(QString &Name, QString &Text)
{
    QByteArray &tag = tag_;
    for (;;) {
        // Outside a tag: text, line breaks and a byte-order mark are all skipped.
        textAt_ = -1;
        for (;;) {
            if (FBufPos >= FBufEnd && !fillBuffer()) {
                Name.clear();
                Text.clear();
                return;
            }
            const char *b = FBuffer.constData();
            const void *lt = std::memchr(b + FBufPos, '<', size_t(FBufEnd - FBufPos));
            const qsizetype at = lt ? static_cast<const char *>(lt) - b : FBufEnd;
            if (rules_.checkedTags && textAt_ < 0)
                noteText(b, at);
            FPosition += at - FBufPos;
            FBufPos = at;
            if (!lt)
                continue;
            ++FBufPos;
            ++FPosition;
            tagStart_ = FPosition - 1;
            break;
        }
        tag.resize(0);
        bool comment = false;
        for (;;) {
            if (FBufPos >= FBufEnd && !fillBuffer())
                raiseAt(QStringLiteral("the file ends inside the tag that begins"), tagStart_, QStringLiteral("the file ends inside this tag"));
            const char *b = FBuffer.constData();
            if (tag.isEmpty() && FBufEnd - FBufPos >= 3 && startsPlainTag(b + FBufPos)) {
                tag.append(b + FBufPos, 3);
                FBufPos += 3;
                FPosition += 3;
                continue;
            }
            if (tag.size() < 3) {
                const char c = b[FBufPos++];
                ++FPosition;
                if (c == '>')
                    break;
                if (c == '<')
                    raiseUnclosedTag(FPosition - 1);
                tag += c;
                if (tag.size() == 3 && tag == "!--") {
                    comment = true;
                    break;
                }
                continue;
            }
            const qsizetype i = FBufPos + tagEnd(b + FBufPos, FBufEnd - FBufPos);
            tag.append(b + FBufPos, i - FBufPos);
            FPosition += i - FBufPos;
            FBufPos = i;
            if (i < FBufEnd) {
                ++FBufPos;
                ++FPosition;
                if (b[i] == '<')
                    raiseUnclosedTag(FPosition - 1);
                break;
            }
        }
        if (!comment)
            break;
        // A comment ends at "-->"; a third dash before the '>' starts the count again.
        int dashes = 0;
        for (;;) {
            const int c = NextByte();
            if (c < 0)
                raiseAt(QStringLiteral("the file ends inside the comment that begins"), tagStart_,
                        QStringLiteral("the file ends inside the comment that begins here"));
            if (dashes < 2)
                dashes = c == '-' ? dashes + 1 : 0;
            else if (c == '>')
                break;
            else
                dashes = 0;
        }
    }
    if (rules_.checkedTags) {
        const TagScan scan = scanTag(tag.constData(), tag.size());
        // Only a tag with quotes left odd or an apostrophe may have met its '>' inside a value.
        const char open = scan.oddQuotes || scan.apostrophe ? openValueQuote(tag) : 0;
        const bool closed = !open || readQuotedRest(tag, open);
        if (scan.separators)
            blankSeparators(tag, true);
        // Quotes left odd after a value that closed are a quote too many, or one missing.
        if (scan.apostrophe || scan.oddQuotes || !closed) {
            if (rules_.unloadFlag)
                moveUnloadFlagsToEnd(tag);
            checkAttributes(tag);
        }
    } else if (holdsSeparators(tag)) {
        blankSeparators(tag, false);
    }
    if (tag.endsWith(' '))
        tag.chop(1);
    const qsizetype space = tag.indexOf(' ');
    if (space < 0) {
        Name = nameOf(tag.constData(), tag.size());
        Text.clear();
        return;
    }
    Name = nameOf(tag.constData(), space);
    const char *attrs = tag.constData() + space + 1;
    const qsizetype attrLen = tag.size() - space - 1;
    Text = decoded(attrs, attrLen);
}

QString XmlReader::decoded(const char *data, qsizetype size) const
{
    switch (encoding_) {
    case XmlEncoding::Utf8: break;
    case XmlEncoding::Old8Bit:
    case XmlEncoding::Windows1251: return fromCp1251(data, size);
    case XmlEncoding::Latin1: return QString::fromLatin1(data, size);
    }
    return QString::fromUtf8(data, size);
}

// Where the bytes b[FBufPos..end) that stand between two tags first hold something other than
// blanks and line breaks: such text is no part of any element of this layer.
void XmlReader::noteText(const char *b, qsizetype end)
{
    for (qsizetype i = FBufPos; i < end; ++i) {
        const char c = b[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        textAt_ = FPosition + (i - FBufPos);
        qsizetype to = i;
        while (to < end && to - i < kQuotedBytes && b[to] != '\n' && b[to] != '\r')
            ++to;
        text_ = QByteArray(b + i, to - i);
        return;
    }
}

// A tag whose '>' came while a quoted value was open: in XML the '>' belongs to the value, and
// the tag goes on to a '>' after the value's closing quote. Where a '<' or the end of the file
// comes first the value was never closed: the tag ends at that first '>' as it always did, and
// the '<' is left for the next tag. True when the value closed.
bool XmlReader::readQuotedRest(QByteArray &tag, char Quote)
{
    const qsizetype firstEnd = tag.size();
    tag += '>';
    char quote = Quote; // the quote of the value open, 0 between values
    for (;;) {
        if (FBufPos >= FBufEnd && !fillBuffer())
            break;
        const char c = FBuffer[FBufPos];
        if (c == '<')
            break;
        ++FBufPos;
        ++FPosition;
        if (c == '>' && !quote)
            return true;
        if (c == quote)
            quote = 0;
        else if (!quote && (c == '"' || c == '\''))
            quote = c;
        tag += c;
    }
    tag.truncate(firstEnd);
    return false;
}

QString xmlStrayAttributeNote(const QString &Who, QStringView Piece)
{
    qsizetype to = 0;
    while (to < Piece.size() && Piece[to] != u' ' && to < kQuotedBytes)
        ++to;
    return QStringLiteral("%1: \"%2\" stands where an attribute (name=\"value\") should; is a quote missing or one too many before "
                          "it? The attributes from there on are not read as written")
        .arg(Who, Piece.first(to));
}

namespace {

// A value in single quotes in double quotes, its double quotes as references.
void appendDoubleQuoted(QByteArray &out, QByteArrayView value)
{
    out += '"';
    for (const char c : value) {
        if (c == '"')
            out += "&#34;";
        else
            out += c;
    }
    out += '"';
}

} // namespace

// The tag's element as the notes name it: its Name attribute and element name, or the element
// name alone.
QString XmlReader::tagWho(const QByteArray &tag) const
{
    const qsizetype space = tag.indexOf(' ');
    QString element = QString::fromUtf8(tag.constData(), space < 0 ? tag.size() : space);
    static constexpr QByteArrayView kName = " Name=\"";
    const qsizetype at = tag.indexOf(kName);
    if (at < 0)
        return element;
    const qsizetype from = at + kName.size();
    const qsizetype close = tag.indexOf('"', from);
    if (close < 0)
        return element;
    return QStringLiteral("%1 (%2)").arg(decoded(tag.constData() + from, close - from), element);
}

void XmlReader::note(qint64 At, bool Error, const QString &Text) { notes_.push_back({At, Error, Text}); }

// A tag that may hold values in single quotes, or a value without its closing quote: its
// attributes walked as XML writes them (name, '=', a quoted value, a blank). Values in single
// quotes are put in double quotes, which the rest of this layer reads; what does not follow the
// pattern is noted: an error where the attributes after it are not read as written, a warning
// where they are.
void XmlReader::checkAttributes(QByteArray &tag)
{
    qsizetype i = tag.indexOf(' ');
    if (i < 0)
        return;
    // The '/' of an empty element and the '?' of the declaration end the attributes.
    qsizetype end = tag.size();
    while (end > i && tag[end - 1] == ' ')
        --end;
    if (end > i && (tag[end - 1] == '/' || tag[end - 1] == '?'))
        --end;
    const auto skipBlanks = [&](qsizetype at) {
        while (at < end && tag[at] == ' ')
            ++at;
        return at;
    };
    QByteArray rewritten;
    qsizetype copied = 0;
    // The value from the quote at open to the one at close (or to end, where it has none).
    const auto requote = [&](qsizetype open, qsizetype close) {
        rewritten.append(tag.constData() + copied, open - copied);
        appendDoubleQuoted(rewritten, QByteArrayView(tag.constData() + open + 1, close - open - 1));
        copied = close < end ? close + 1 : end;
    };
    QString unspaced; // the attribute whose value the next name follows without a blank
    for (;;) {
        i = skipBlanks(i);
        if (i >= end)
            break;
        const qsizetype nameAt = i;
        while (i < end && !endsName(tag[i]))
            ++i;
        const QString name = QString::fromUtf8(tag.constData() + nameAt, i - nameAt);
        qsizetype at = skipBlanks(i);
        const bool hasValue = !name.isEmpty() && at < end && tag[at] == '=';
        if (hasValue)
            at = skipBlanks(at + 1);
        if (!hasValue || at >= end || (tag[at] != '"' && tag[at] != '\'')) {
            note(tagStart_, true, xmlStrayAttributeNote(tagWho(tag), decoded(tag.constData() + nameAt, end - nameAt)));
            break;
        }
        if (!unspaced.isEmpty())
            note(tagStart_, false, QStringLiteral("%1: no blank between the value of %2 and %3").arg(tagWho(tag), unspaced, name));
        const char quote = tag[at];
        const qsizetype close = tag.indexOf(quote, at + 1);
        if (close < 0 || close >= end) {
            note(tagStart_, false,
                 QStringLiteral("%1: the value of %2 has no closing quote; it is read up to the end of the tag").arg(tagWho(tag), name));
            if (quote == '\'')
                requote(at, end);
            break;
        }
        if (quote == '\'')
            requote(at, close);
        i = close + 1;
        unspaced = i < end && tag[i] != ' ' ? name : QString();
    }
    if (copied == 0)
        return;
    rewritten.append(tag.constData() + copied, tag.size() - copied);
    tag = std::move(rewritten);
}

void XmlReader::raiseUnclosedTag(qint64 LessThan)
{
    // The tag's name is what was collected up to its first blank.
    const qsizetype space = tag_.indexOf(' ');
    const QString name = QString::fromUtf8(tag_.constData(), space < 0 ? tag_.size() : space);
    raiseAt(kLessThanInTag, LessThan,
            QStringLiteral("the tag <%1> that begins here has no '>': a '<' comes before it").arg(name), tagStart_, LessThan,
            QStringLiteral(" (on line %1)"));
}

QString XmlReader::nameOf(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        if (uint8_t(data[i]) >= 0x80)
            return fromCp1251(data, size);
    if (size == 0)
        return QString();
    // Element names repeat element after element: a name read before is shared, not made again.
    QString &known = names_[size_t(size + uint8_t(data[0]) * 3 + uint8_t(data[size - 1]) * 7) % kNameSlots];
    if (!sameLatin1(known, data, size))
        known = QString::fromLatin1(data, size);
    return known;
}

void XmlReader::ReadHeader()
{
    QString name, text;
    readTag(name, text);
    if (!name.startsWith(QLatin1String("?xml")))
        RaiseException(name.isEmpty() ? QStringLiteral("the file ends before any tag") : QStringLiteral("the first tag is not an XML declaration"),
                       name.isEmpty() ? FPosition : tagStart_);
    if (!rules_.standaloneHeader)
        return;
    // A document that names its encoding is read in it. The version's three characters follow
    // `version=` and its opening quote; without the word they are taken from where it would have
    // ended, as the files' first writers did.
    const QString named = declaredEncoding(text);
    if (named.isEmpty()) {
        const qsizetype at = text.indexOf(QLatin1String("version="));
        const QString version = text.mid(at + 9, 3);
        encoding_ = version == QLatin1String("1.0") && !text.contains(QLatin1String("standalone=")) ? XmlEncoding::Old8Bit : XmlEncoding::Utf8;
        return;
    }
    const std::optional<XmlEncoding> known = encodingNamed(named);
    encoding_ = known.value_or(XmlEncoding::Utf8);
    if (!known)
        note(tagStart_, false,
             QStringLiteral("the declaration names the encoding %1, which this program does not read (it reads UTF-8, windows-1251 and "
                            "ISO-8859-1); the file is read as UTF-8")
                 .arg(named));
}

void XmlReader::ReadRootItem(XmlItem *Item, bool ReadChildren)
{
    lastTag_.clear();
    openAtEnd_.clear();
    readChildren_ = ReadChildren;
    top_ = Item;
    itemsRead_ = 0;
    readItem(Item, 0, sink_ && ReadChildren);
}

// End when the tag read ends the current level (an end tag or the end of the stream): the
// caller then drops Item. Streamed when the sink took the element as it was read.
XmlReader::ItemRead XmlReader::readItem(XmlItem *Item, int depth, bool toSink)
{
    if (depth > kMaxDepth)
        RaiseException(QStringLiteral("elements nested deeper than %1 levels").arg(kMaxDepth), FPosition);
    const qint64 start = FPosition;
    QString name, text;
    readTag(name, text);
    if (textAt_ >= 0 && depth > 0)
        note(textAt_, false,
             QStringLiteral("the text \"%1\" between tags is not read: the values of an element are its attributes (a text object's "
                            "text is its Text attribute)")
                 .arg(decoded(text_.constData(), text_.size()).trimmed()));
    // An unloaded element read back keeps the name and attributes it has.
    const bool keep = !Item->Name().isEmpty() && !top_->Loaded();
    lastTag_ = name;
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return ItemRead::End;
    // The '/' of an empty element ends its text, or its name where the text does not: a name
    // that ends in '/' is read back whole when the writer put the '/' after its text.
    bool empty = false;
    if (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
        empty = true;
    } else if (name.endsWith(QLatin1Char('/'))) {
        name.chop(1);
        empty = true;
    }
    if (!keep) {
        Item->SetName(name);
        Item->SetText(text);
        // Where the element stands in its stream, for the messages of whoever reads the tree.
        Item->SetOffset(tagStart_);
    }
    const bool root = Item == top_;
    if (toSink) {
        // A sink reads whole documents only, where the flag is merely taken out of the text: the
        // sink sees the text a tree would hold.
        applyUnloadFlag(Item, start);
        if (empty && !root)
            return ItemRead::Whole;
    }
    const bool streams = toSink && sink_->Opened(*Item);
    if (empty) {
        if (toSink) {
            sink_->Closed(*Item);
            return ItemRead::Streamed;
        }
        applyUnloadFlag(Item, start);
        return ItemRead::Whole;
    }
    for (;;) {
        std::unique_ptr<XmlItem> child(Item->NewItem());
        ItemRead read = ItemRead::End;
        try {
            read = readItem(child.get(), depth + 1, streams);
        } catch (...) {
            // What was read before a format error stays in the tree.
            if (!streams && !child->Name().isEmpty())
                Item->AddItem(child.release());
            throw;
        }
        if (read == ItemRead::End)
            break;
        ++itemsRead_;
        if (!streams)
            Item->AddItem(child.release());
        else if (read == ItemRead::Whole)
            sink_->Element(std::move(child));
    }
    if (!lastTag_.isEmpty()) {
        const QString &own = Item->Name();
        if (lastTag_.size() != own.size() + 1 || lastTag_.front() != QLatin1Char('/')
            || QStringView(lastTag_).sliced(1).compare(own, Qt::CaseInsensitive) != 0)
            raiseAt(QStringLiteral("<%1> does not close <%2>").arg(lastTag_, own), tagStart_, QStringLiteral("<%1> does not close <%2>").arg(lastTag_, own),
                    -1, Item->Offset(), QStringLiteral(", which begins on line %1"));
    } else if (openAtEnd_.isEmpty()) {
        // The stream ended inside this element: the innermost one still open is named.
        openAtEnd_ = Item->Name();
    }
    if (toSink && (streams || root)) {
        sink_->Closed(*Item);
        return ItemRead::Streamed;
    }
    if (!toSink)
        applyUnloadFlag(Item, start);
    return ItemRead::Whole;
}

// The partial-load flag leaves the text; with a partial load the element stays on disk. A
// self-closing element is treated alike: our writer writes an unloadable element without
// children that way, and keeping the flag in its text would write it twice next time.
void XmlReader::applyUnloadFlag(XmlItem *Item, qint64 start)
{
    if (!rules_.unloadFlag || !removeUnloadFlag(Item->TextRef()) || readChildren_)
        return;
    Item->SetUnloadable(true);
    Item->Clear();
    Item->SetOffset(start);
    Item->SetLoaded(false);
}

// ---------------------------------------------------------------------------------------------
// XmlWriter

XmlWriter::XmlWriter(QIODevice &Stream, const XmlRules &rules) : rules_(rules), FStream(Stream) {}

void XmlWriter::flush()
{
    if (FBuffer.isEmpty())
        return;
    const qint64 written = FStream.write(FBuffer);
    if (written != FBuffer.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    FBuffer.resize(0);
}

void XmlWriter::endLine()
{
    if (FAutoIndent)
        FBuffer += "\r\n";
    if (FBuffer.size() > kWriteBufferSize)
        flush();
}

void XmlWriter::WriteHeader()
{
    FBuffer += rules_.standaloneHeader ? QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>")
                                        : QByteArrayLiteral("<?xml version=\"1.0\"?>");
    endLine();
}

void XmlWriter::openTag(const QString &name, QStringView text, int level)
{
    if (FAutoIndent)
        FBuffer.append(level, ' ');
    FBuffer += '<';
    appendName(FBuffer, name);
    if (!text.isEmpty() && text.front() != QLatin1Char(' '))
        FBuffer += ' ';
    appendUtf8(FBuffer, text);
}

void XmlWriter::openTagUtf8(const QString &name, QByteArrayView text, int level)
{
    if (FAutoIndent)
        FBuffer.append(level, ' ');
    FBuffer += '<';
    appendName(FBuffer, name);
    if (!text.isEmpty() && text.front() != ' ')
        FBuffer += ' ';
    FBuffer += text;
}

namespace {

// A reader takes a tag whose text ends in '/' (after one trailing blank) for an empty element:
// an element with content whose text ends so gets the blanks that keep its content its own.
void closeStartTag(QByteArray &out)
{
    const auto endsInSlash = [&out](qsizetype blanks) {
        return out.size() > blanks && out.endsWith(QByteArray(blanks, ' ')) && out[out.size() - blanks - 1] == '/';
    };
    if (endsInSlash(0))
        out += "  ";
    else if (endsInSlash(1))
        out += ' ';
    out += '>';
}

} // namespace

void XmlWriter::WriteStartTag(const QString &Name, QStringView Text, int Level)
{
    openTag(Name, Text, Level);
    closeStartTag(FBuffer);
    endLine();
}

void XmlWriter::WriteStartTagUtf8(const QString &Name, QByteArrayView Text, int Level)
{
    openTagUtf8(Name, Text, Level);
    closeStartTag(FBuffer);
    endLine();
}

void XmlWriter::WriteEmptyTagUtf8(const QString &Name, QByteArrayView Text, int Level)
{
    // A large template names a million elements after a few classes: the bytes of the name met
    // last are kept, and only an ASCII name is copied as such.
    if (!Name.isSharedWith(lastName_)) {
        lastName_ = Name;
        const bool ascii = std::all_of(Name.begin(), Name.end(), [](QChar c) { return c.unicode() < 0x80; });
        lastNameBytes_ = ascii ? Name.toLatin1() : QByteArray();
    }
    if (lastNameBytes_.isEmpty()) {
        openTagUtf8(Name, Text, Level);
        FBuffer += "/>";
        endLine();
        return;
    }
    // Most of a large template's lines: the line is laid out in room made for it at once.
    const qsizetype indent = FAutoIndent ? qsizetype(std::max(Level, 0)) : 0;
    const bool blank = !Text.isEmpty() && Text.front() != ' ';
    const qsizetype nameSize = lastNameBytes_.size();
    const qsizetype at = FBuffer.size();
    FBuffer.resize(at + indent + 1 + nameSize + (blank ? 1 : 0) + Text.size() + 2 + (FAutoIndent ? 2 : 0));
    char *d = FBuffer.data() + at;
    std::memset(d, ' ', size_t(indent));
    d += indent;
    *d++ = '<';
    std::memcpy(d, lastNameBytes_.constData(), size_t(nameSize));
    d += nameSize;
    if (blank)
        *d++ = ' ';
    if (!Text.isEmpty())
        std::memcpy(d, Text.data(), size_t(Text.size()));
    d += Text.size();
    *d++ = '/';
    *d++ = '>';
    if (FAutoIndent) {
        *d++ = '\r';
        *d++ = '\n';
    }
    if (FBuffer.size() > kWriteBufferSize)
        flush();
}

void XmlWriter::WriteBytes(QByteArrayView Bytes)
{
    // A block as large as the buffer goes to the stream as it is, after what is buffered.
    if (Bytes.size() < kWriteBufferSize) {
        FBuffer += Bytes;
        if (FBuffer.size() > kWriteBufferSize)
            flush();
        return;
    }
    flush();
    if (FStream.write(Bytes.data(), Bytes.size()) != Bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

void XmlWriter::WriteEndTag(const QString &Name, int Level)
{
    if (FAutoIndent)
        FBuffer.append(Level, ' ');
    FBuffer += "</";
    appendName(FBuffer, Name);
    FBuffer += '>';
    endLine();
}

void XmlWriter::WriteEmptyTag(const QString &Name, QStringView Text, int Level)
{
    openTag(Name, Text, Level);
    FBuffer += "/>";
    endLine();
}

void XmlWriter::writeItem(XmlItem *item, int level, int depth)
{
    // A reader refuses what lies deeper, and a tree deeper than that is no file but a chain
    // that a script or a slip made: it is refused here too, before a frame per level.
    if (depth > kMaxDepth)
        throw Exception(QStringLiteral("Elements nested deeper than %1 levels cannot be written: they could not be read back").arg(kMaxDepth),
                        QStringLiteral("EInvalidOperation"));
    const bool readBack = item->Unloadable() && !item->Loaded() && readBack_;
    if (readBack)
        readBack_(item);
    openTag(item->Name(), item->Text(), level);
    if (item->Unloadable() && rules_.unloadFlag)
        FBuffer += " ld=\"0\"";
    const int count = item->Count();
    if (count > 0) {
        closeStartTag(FBuffer);
        endLine();
        for (int i = 0; i < count; ++i)
            writeItem(item->Items(i), level + 2, depth + 1);
        if (FAutoIndent)
            FBuffer.append(level, ' ');
        FBuffer += "</";
        appendName(FBuffer, item->Name());
        FBuffer += '>';
    } else if (!item->Value().isEmpty()) {
        closeStartTag(FBuffer);
        appendUtf8(FBuffer, item->Value());
        FBuffer += "</";
        appendName(FBuffer, item->Name());
        FBuffer += '>';
    } else {
        FBuffer += "/>";
    }
    endLine();
    if (readBack)
        item->Clear();
}

void XmlWriter::WriteRootItem(XmlItem *RootItem)
{
    writeItem(RootItem, 0, 0);
    flush();
}

} // namespace tarmin
