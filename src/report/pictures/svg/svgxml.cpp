/*
 * Turns SVG bytes into a tree of named items with attributes, and offers helpers that decode
 * references, embed linked images and print the tree. Loading first drops a byte order mark and
 * makes line breaks uniform; a reader then moves one cursor forward through the bytes. It delivers
 * text runs and tags as headers, and each header fills an item. Children are read recursively
 * until an end tag, which arrives as a name starting with a slash. Attribute text must have its
 * quotes normalized before an item takes it, because the attribute parser recognizes double quotes
 * alone.
 */
#include "report/pictures/svg/svgxml.h"

#include "common/exception.h"
#include "report/pictures/svg/svghelpers.h"

#include <QRegularExpression>

#include <cstring>

namespace tarmin::report {

namespace {

const QString kTextName = QStringLiteral("#text");
const QString kCDataName = QStringLiteral("![CDATA[");
// The number of characters in kCDataName. They are plain ASCII, so the same number cuts the marker
// off the raw bytes of a tag.
constexpr int kCDataNameLength = 8;
// Longest digit run of a character reference that can still name a code point.
constexpr int kMaxReferenceDigits = 8;

// A named entity at text[at] ('&' there); its length and character when known.
bool matchNamedEntity(const QString &text, qsizetype at, qsizetype &length, QChar &out)
{
    static const struct {
        QLatin1String name;
        char16_t character;
    } kEntities[] = {{QLatin1String("&apos;"), u'\''},
                     {QLatin1String("&lt;"), u'<'},
                     {QLatin1String("&gt;"), u'>'},
                     {QLatin1String("&quot;"), u'"'},
                     {QLatin1String("&amp;"), u'&'}};
    const QStringView rest = QStringView(text).mid(at);
    for (const auto &e : kEntities) {
        // Letter case is ignored, so "&LT;" counts as well as "&lt;". The semicolon is part of the
        // name and must be there.
        if (rest.startsWith(e.name, Qt::CaseInsensitive)) {
            length = e.name.size();
            out = QChar(e.character);
            return true;
        }
    }
    return false;
}

// &#N; or &#xH; at text[at]; its length and the code point when it names a character.
bool matchCharacterReference(const QString &text, qsizetype at, qsizetype &length, char32_t &codePoint)
{
    qsizetype i = at + 2;
    // Testing i first also proves that at + 1 lies inside the text, so the "#" can be read.
    if (i >= text.size() || text.at(at + 1) != QLatin1Char('#'))
        return false;
    const bool hex = text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X');
    if (hex)
        ++i;
    uint32_t value = 0;
    int digits = 0;
    // A ninth digit is read just so that the run can be refused below. Eight hexadecimal digits
    // still fit 32 bits, so the value of an accepted run has not wrapped. Leading zeros count as
    // digits.
    for (; i < text.size() && digits <= kMaxReferenceDigits; ++i, ++digits) {
        const int d = HexDigitValue(text.at(i));
        if (d < 0 || (!hex && d > 9))
            break;
        value = value * (hex ? 16 : 10) + uint32_t(d);
    }
    if (digits == 0 || digits > kMaxReferenceDigits || i >= text.size() || text.at(i) != QLatin1Char(';'))
        return false;
    // Zero, values beyond the Unicode range and surrogate halves name no character; the caller
    // then keeps the reference as written.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    // For "&#65;" the index stands on the semicolon at offset 4, which gives a length of 5.
    length = i + 1 - at;
    codePoint = value;
    return true;
}

} // namespace

// Decodes in a single pass from left to right. Text without an ampersand is returned at once.
QString DecodeSVGEntities(const QString &text)
{
    qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (amp >= 0) {
        out += QStringView(text).mid(from, amp - from);
        qsizetype length = 0;
        QChar character;
        char32_t codePoint;
        if (matchNamedEntity(text, amp, length, character)) {
            out += character;
        } else if (matchCharacterReference(text, amp, length, codePoint)) {
            // A code point above 0xFFFF becomes two UTF-16 units here, which a single QChar could
            // not hold.
            out += QString::fromUcs4(&codePoint, 1);
        } else {
            // An ampersand that starts no known reference is data: "a & b" comes out unchanged.
            out += QLatin1Char('&');
            length = 1;
        }
        // The search goes on behind the replaced reference, so decoded output is not decoded
        // again: "&amp;lt;" becomes "&lt;" and not "<".
        from = amp + length;
        amp = text.indexOf(QLatin1Char('&'), from);
    }
    out += QStringView(text).mid(from);
    return out;
}

// Rewrites single-quoted values as double-quoted ones, the form TqnvSVGAttributeNodes searches
// for. Double quotes inside such a value turn into single ones, as they would otherwise end it
// early: a='say "x"' becomes a="say 'x'".
QString NormalizeAttributeQuotes(const QString &text)
{
    if (!text.contains(QLatin1String("='")))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // A value is recognized when its quote follows the equals sign directly; other characters
        // are copied one by one.
        const bool valueStarts = text.at(i) == QLatin1Char('=') && i + 1 < n;
        const QChar quote = valueStarts ? text.at(i + 1) : QChar();
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const qsizetype close = text.indexOf(quote, i + 2);
            if (close < 0) {
                // Without a closing quote the end of the value is unknown, so the rest is passed
                // on as it stands.
                out += QStringView(text).mid(i);
                break;
            }
            if (quote == QLatin1Char('"')) {
                // A double-quoted value is passed whole: a "='" inside it is data.
                out += QStringView(text).mid(i, close + 1 - i);
            } else {
                QString inner = text.mid(i + 2, close - i - 2);
                inner.replace(QLatin1Char('"'), QLatin1Char('\''));
                out += QLatin1String("=\"") + inner + QLatin1Char('"');
            }
            i = close + 1;
            continue;
        }
        out += text.at(i++);
    }
    return out;
}

namespace {

// Where the tag that starts at `from` (just after its name) ends: its first ">" outside a
// quoted value, or the end of the text.
qsizetype tagEnd(const QString &text, qsizetype from)
{
    // Null means outside a value. Inside one, just the same kind of quote ends it, so an
    // apostrophe within double quotes is data.
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return text.size();
}

} // namespace

// Replaces the file references of image elements by what the callback returns for them. The result
// is put together from untouched stretches of the source and the new values; "copied" marks how
// far the source has been taken over.
QString EmbedImageFiles(const QString &source, const std::function<QString(const QString &href)> &dataUri)
{
    // Accepts a namespace prefix, as in "<svg:image ". The lookahead keeps longer names such as
    // "<images" from matching.
    static const QRegularExpression imageTag(QStringLiteral(R"(<(?:[A-Za-z_][\w.-]*:)?image(?=[\s/>]))"));
    // The name must follow white space, so "data-href" is no match. The captured group includes
    // the quotes, which are replaced along with the value.
    static const QRegularExpression href(QStringLiteral(R"((?<=\s)(?:xlink:)?href\s*=\s*("[^"]*"|'[^']*'))"));
    QString out;
    qsizetype copied = 0;
    for (auto tags = imageTag.globalMatch(source); tags.hasNext();) {
        const qsizetype start = tags.next().capturedEnd();
        // An "<image" inside a value that was already replaced is no tag.
        if (start < copied)
            continue;
        const QStringView attributes = QStringView(source).mid(start, tagEnd(source, start) - start);
        for (auto values = href.globalMatch(attributes); values.hasNext();) {
            const QRegularExpressionMatch value = values.next();
            const QString name = DecodeSVGEntities(value.captured(1).mid(1).chopped(1)).trimmed();
            // A fragment refers to an element of a document and a data URI already holds its
            // content, so neither names a file to embed.
            if (name.isEmpty() || name.startsWith(QLatin1Char('#')) || name.startsWith(QLatin1String("data:")))
                continue;
            const QString uri = dataUri(name);
            // An empty answer from the callback leaves the reference as it was.
            if (uri.isEmpty())
                continue;
            // Match positions count from the start of the attribute text, so the tag's own start
            // is added to get positions in the source.
            out += QStringView(source).mid(copied, start + value.capturedStart(1) - copied);
            out += QLatin1Char('"') + uri + QLatin1Char('"');
            copied = start + value.capturedEnd(1);
        }
    }
    // A replaced value ends beyond position 0, so 0 here means that nothing was replaced.
    if (copied == 0)
        return source;
    out += QStringView(source).mid(copied);
    return out;
}

// Splits text into pairs by searching for an equals sign with a double quote. In x="1" y="2" the
// first name ends at 1, the value is at 3 and the search goes on from 5. A trailing slash forms no
// pair and is ignored; a value without a closing quote ends the parse and keeps the pairs found so
// far.
TqnvSVGAttributeNodes::TqnvSVGAttributeNodes(const QString &text)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype eq = text.indexOf(QLatin1String("=\""), from);
        if (eq < 0)
            break;
        const qsizetype valueStart = eq + 2;
        const qsizetype close = text.indexOf(QLatin1Char('"'), valueStart);
        if (close < 0)
            break;
        Node node;
        node.name = TrimBlanks(text.mid(from, eq - from));
        // Trimming comes before decoding, so a blank written as a character reference survives at
        // the edge of a value.
        node.value = DecodeSVGEntities(TrimBlanks(text.mid(valueStart, close - valueStart)));
        SL.push_back(std::move(node));
        from = close + 1;
    }
}

// The destructor and the moves are defined here, where TqnvSVGXMLItem is a complete type, because
// destroying a node destroys the item it may own.
TqnvSVGAttributeNodes::~TqnvSVGAttributeNodes() = default;
TqnvSVGAttributeNodes::TqnvSVGAttributeNodes(TqnvSVGAttributeNodes &&) noexcept = default;
TqnvSVGAttributeNodes &TqnvSVGAttributeNodes::operator=(TqnvSVGAttributeNodes &&) noexcept = default;

QString TqnvSVGAttributeNodes::GetName(int index) const
{
    return index >= 0 && index < GetCount() ? SL[size_t(index)].name : QString();
}

QString TqnvSVGAttributeNodes::GetValue(int index) const
{
    return index >= 0 && index < GetCount() ? SL[size_t(index)].value : QString();
}

QString TqnvSVGAttributeNodes::GetNameValue(int index) const
{
    if (index < 0 || index >= GetCount())
        return QString();
    return SL[size_t(index)].name + QLatin1Char('=') + SL[size_t(index)].value;
}

// An absent attribute and one with an empty value both give an empty string; IndexOfName tells
// them apart.
QString TqnvSVGAttributeNodes::GetValueByName(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? SL[size_t(i)].value : QString();
}

// Compares without regard to letter case. If a name occurs twice, the first one counts.
int TqnvSVGAttributeNodes::IndexOfName(const QString &name) const
{
    for (size_t i = 0; i < SL.size(); ++i) {
        if (SL[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Presents an attribute as an item. The item is made on the first request and kept in the node, so
// later calls return the same pointer. It belongs to the node and dies when SetData or Clear
// replaces the owner's attributes.
const TqnvSVGXMLItem *TqnvSVGAttributeNodes::FindNode(const QString &name) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return nullptr;
    const Node &node = SL[size_t(i)];
    if (!node.element) {
        node.element = std::make_unique<TqnvSVGXMLItem>();
        node.element->SetData(node.name, QString(), node.value);
    }
    return node.element.get();
}

const TqnvSVGXMLItem *TqnvSVGIXMLChildNodes::Items(int index) const
{
    if (!FItems || index < 0 || index >= int(FItems->size()))
        return nullptr;
    return (*FItems)[size_t(index)].get();
}

TqnvSVGXMLItem *TqnvSVGXMLItem::Item(int index) const
{
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

// The text is kept raw and also parsed as an attribute list. For an element, FText holds this
// attribute text until AddItem puts the content of a text child in its place. Children already
// added stay.
void TqnvSVGXMLItem::SetData(const QString &name, const QString &text, const QString &value)
{
    FName = name;
    FText = text;
    FValue = value;
    FAttributeNodes = TqnvSVGAttributeNodes(text);
}

// Takes ownership of the child, which must not be null and must be filled already, since its name
// decides what happens. Text and CDATA children also set this item's own text, and the last one
// wins: "a<b/>c" leaves "c".
void TqnvSVGXMLItem::AddItem(std::unique_ptr<TqnvSVGXMLItem> item)
{
    if (item->FName == kTextName) {
        item->FText = DecodeSVGEntities(item->FValue);
        FText = item->FText;
    } else if (item->FName == kCDataName) {
        item->FText = DecodeSVGEntities(item->FText);
        FText = item->FText;
    }
    item->FParent = this;
    FItems.push_back(std::move(item));
}

// FParent is left alone, so a cleared item keeps its place in a tree.
void TqnvSVGXMLItem::Clear()
{
    FName.clear();
    FText.clear();
    FValue.clear();
    FItems.clear();
    FAttributeNodes = TqnvSVGAttributeNodes();
}

// The plain attribute goes first; an empty one counts as missing and gives way to the prefixed
// form.
QString TqnvSVGXMLItem::HRef() const
{
    const QString href = GetAttributes(QStringLiteral("href"));
    return href.isEmpty() ? GetAttributes(QStringLiteral("xlink:href")) : href;
}

// The offset counts bytes in the buffer the reader was given. LoadFromBytes has removed the byte
// order mark and widened line breaks by then, so it can differ from the position in the file.
void TqnvSVGXMLReader::RaiseException(const char *Inside, qsizetype At) const
{
    throw Exception(QStringLiteral("Invalid file format: the file ends inside the %1 that begins at byte offset %2")
                        .arg(QLatin1String(Inside))
                        .arg(At),
                    QStringLiteral("TqnvInvalidXMLException"));
}

// Expects the cursor just behind the inner "<", hence the start at pos_ - 1. Brackets are counted
// until the one that opened here is closed.
void TqnvSVGXMLReader::SkipNestedTag()
{
    const qsizetype start = pos_ - 1;
    int open = 1;
    while (!EndOfStream()) {
        const char b = NextByte();
        if (b == '<') {
            ++open;
        } else if (b == '>' && --open == 0) {
            return;
        }
    }
    RaiseException("nested tag", start);
}

// Collects the tag after its '<' into tag_ up to the closing '>'. Comments end only at "-->"
// and CDATA sections only at "]]>"; inside both a '<' is data. Elsewhere a '<' opens a nested
// tag (a document type's internal subset), which is dropped. The bytes ending inside a tag are
// the one malformation refused.
void TqnvSVGXMLReader::collectTag()
{
    static const QByteArray kCommentStart("!--");
    static const QByteArray kCDataStart("![CDATA[");
    tag_.clear();
    tagStart_ = pos_ - 1;
    enum { Plain, Comment, CData } kind = Plain;
    while (!EndOfStream()) {
        const char *start = data_ + pos_;
        const char *end = data_ + size_;
        if (kind == Plain) {
            const char *p = start;
            while (p < end && *p != '<' && *p != '>')
                ++p;
            tag_.append(start, p - start);
            pos_ = p - data_;
            if (tag_.startsWith(kCommentStart)) {
                // The blank makes ReadValuedHeader see the name "!--" even for "<!--note-->". It
                // also separates the opening dashes from closing ones. The ">" has not been
                // consumed yet, so the comment branch below still gets to see it.
                tag_.insert(kCommentStart.size(), ' ');
                kind = Comment;
                continue;
            }
            if (tag_.startsWith(kCDataStart)) {
                kind = CData;
                continue;
            }
            if (EndOfStream())
                break;
            if (NextByte() == '>')
                return;
            // The byte just read was "<". The nested tag is passed over, and collecting the outer
            // tag goes on behind it.
            SkipNestedTag();
            continue;
        }
        const void *gt = std::memchr(start, '>', size_t(end - start));
        if (!gt) {
            tag_.append(start, end - start);
            pos_ = size_;
            break;
        }
        const char *p = static_cast<const char *>(gt);
        tag_.append(start, p - start);
        pos_ = p + 1 - data_;
        // "<!---->" and "<![CDATA[]]>" are the shortest sections that close.
        const qsizetype shortest = kind == Comment ? kCommentStart.size() + 3 : kCDataStart.size() + 2;
        // The length test keeps the opening marker from closing its own section. For a comment the
        // 3 covers the inserted blank and two dashes: "<!---->" is held as "!-- --", 6 characters,
        // and closes, while "<!-->" does not.
        if (tag_.endsWith(kind == Comment ? "--" : "]]") && tag_.size() >= shortest)
            return;
        // This ">" was data, and the search had left it out of the appended piece, so it is put
        // back.
        tag_.append('>');
    }
    if (!tag_.isEmpty())
        RaiseException(kind == Comment ? "comment" : kind == CData ? "CDATA section" : "tag", tagStart_);
}

// Delivers one header per call: a run of text, or a tag with the blanks before it as its value.
// For "hi</t>" the first call gives "#text" with "hi" and the second gives "/t". FLastText
// remembers in between that the "<" has been consumed already.
void TqnvSVGXMLReader::ReadValuedHeader(TSVGXMLHeader &header)
{
    header = TSVGXMLHeader();
    if (EndOfStream())
        return;
    qsizetype textStart = pos_;
    qsizetype textEnd = pos_;
    if (!FLastText) {
        const void *lt = std::memchr(data_ + pos_, '<', size_t(size_ - pos_));
        textEnd = lt ? static_cast<const char *>(lt) - data_ : size_;
        pos_ = lt ? textEnd + 1 : size_;
        bool blank = true;
        // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
        // negative and pass for blanks.
        for (qsizetype i = textStart; i < textEnd && blank; ++i)
            blank = uint8_t(data_[i]) <= ' ';
        if (!blank) {
            header.Name = kTextName;
            header.Value = QString::fromUtf8(data_ + textStart, textEnd - textStart);
            // If the text ran to the end of the bytes, no "<" was consumed and no tag may be
            // expected next.
            FLastText = lt != nullptr;
            return;
        }
        if (!lt) {
            // Only blanks up to the end: the stream ended exactly, no tag is open.
            header.Value = QString::fromUtf8(data_ + textStart, textEnd - textStart);
            return;
        }
    }
    FLastText = false;
    header.Value = QString::fromUtf8(data_ + textStart, textEnd - textStart);
    collectTag();
    // Split at the first tab, blank or CR LF pair; a lone LF does not split.
    qsizetype split = tag_.size();
    for (qsizetype i = 0; i < tag_.size(); ++i) {
        const char c = tag_.at(i);
        if (c == '\t' || c == ' ' || (c == '\r' && i + 1 < tag_.size() && tag_.at(i + 1) == '\n')) {
            split = i;
            break;
        }
    }
    // CDATA is handled before the split is used, because blanks in its content do not separate a
    // name from attributes.
    if (tag_.startsWith("![CDATA[")) {
        header.Name = kCDataName;
        qsizetype contentEnd = tag_.size();
        // The closing brackets are still in the collected tag and are cut off here.
        if (tag_.endsWith("]]") && contentEnd >= kCDataNameLength + 2)
            contentEnd -= 2;
        header.Attributes = QString::fromUtf8(tag_.constData() + kCDataNameLength, contentEnd - kCDataNameLength);
        return;
    }
    header.Name = QString::fromUtf8(tag_.constData(), split);
    if (split < tag_.size())
        header.Attributes = QString::fromUtf8(tag_.constData() + split + 1, tag_.size() - split - 1);
    // <stop/> names "stop": the slash closes the element, it is no part of the name.
    if (header.Name.size() > 1 && header.Name.endsWith(QLatin1Char('/'))) {
        // The name "/" from "</>" is kept whole by the size test, so it still counts as an end
        // tag.
        header.Name.chop(1);
        header.SelfClosing = true;
    }
    // Blanks after the slash are passed over, so x="1" / is still recognized as self-closing. The
    // slash itself stays in the attribute text.
    qsizetype last = header.Attributes.size();
    while (last > 0 && IsBlankOrControl(header.Attributes.at(last - 1)))
        --last;
    if (last > 0 && header.Attributes.at(last - 1) == QLatin1Char('/'))
        header.SelfClosing = true;
}

namespace {

// Declarations, processing instructions, comments and document types carry no element.
bool isSkippedHeader(const TSVGXMLHeader &h)
{
    // The CDATA name also starts with "!", so it has to be let through before the test on the
    // first character.
    if (h.Name.isEmpty() || h.Name == kCDataName)
        return false;
    return h.Name.front() == QLatin1Char('?') || h.Name.front() == QLatin1Char('!');
}

// For these items no end tag will follow. Looking for children would take the siblings that come
// next as their content.
bool hasNoChildren(const TqnvSVGXMLItem &item, bool selfClosing)
{
    const QString &name = item.Name();
    return selfClosing || name.startsWith(QLatin1Char('#')) || name.endsWith(QLatin1Char('/')) || name == kCDataName;
}

} // namespace

// Reads on past skipped headers to the next element, text run or end tag. False means an end tag
// or the end of the bytes. The item is filled in either case, so callers can tell the two apart by
// its name.
bool TqnvSVGXMLReader::readRootItem(TqnvSVGXMLItem &item, bool &selfClosing)
{
    QString joined;
    TSVGXMLHeader header;
    for (;;) {
        ReadValuedHeader(header);
        const QString value = TrimBlanks(header.Value);
        if (!value.isEmpty()) {
            if (!joined.isEmpty())
                joined += QLatin1Char(' ');
            joined += value;
        }
        if (isSkippedHeader(header))
            header = TSVGXMLHeader();
        if (EndOfStream() || !header.Empty())
            break;
    }
    selfClosing = header.SelfClosing;
    // Quotes are normalized first, as SetData parses the attributes straight away.
    item.SetData(header.Name, NormalizeAttributeQuotes(header.Attributes), joined);
    return !header.Name.startsWith(QLatin1Char('/')) && !header.Empty();
}

bool TqnvSVGXMLReader::IsReadValuedXMLRootItem(TqnvSVGXMLItem &item)
{
    bool selfClosing;
    return readRootItem(item, selfClosing);
}

// Reads an item and then its children, each completed before it is added. The first header that is
// no item ends the list: an end tag, whose name is not compared with the element's, or the end of
// the bytes. An element left open at the end is therefore still accepted.
bool TqnvSVGXMLReader::IsReadValuedXMLItem(TqnvSVGXMLItem &item, int depth)
{
    bool selfClosing;
    if (!readRootItem(item, selfClosing))
        return false;
    if (hasNoChildren(item, selfClosing))
        return true;
    // This bounds the recursion. The element at the limit is kept without its children, which are
    // still read so that the cursor ends up behind its end tag.
    if (depth >= kMaxSVGNesting) {
        skipChildren();
        return true;
    }
    for (;;) {
        std::unique_ptr<TqnvSVGXMLItem> child = CreateItem();
        if (IsReadValuedXMLItem(*child, depth + 1)) {
            item.AddItem(std::move(child));
            continue;
        }
        if (child->Name().startsWith(QLatin1Char('/')))
            item.SetValue(child->Value());
        return true;
    }
}

// Reads past the children of an element too deep to keep, without recursion.
void TqnvSVGXMLReader::skipChildren()
{
    // Starts at 1 for the element whose children are skipped; its own end tag brings the count to
    // 0.
    int open = 1;
    // One item can be reused for each header, since SetData overwrites its fields and no children
    // are added to it.
    TqnvSVGXMLItem scratch;
    while (open > 0) {
        bool selfClosing;
        if (readRootItem(scratch, selfClosing)) {
            if (!hasNoChildren(scratch, selfClosing))
                ++open;
        } else if (scratch.Name().startsWith(QLatin1Char('/'))) {
            --open;
        } else {
            // The bytes ended with elements still open, so no further end tag can come.
            return;
        }
    }
}

namespace {

// Escaping line breaks keeps a node on one line of the tree text, and escaping quotes and
// backslashes keeps the end of a value unambiguous.
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Writes one line per item, indented by two blanks per level, then its children in document order.
// A rect at depth 1 with x set to 1 gives two blanks and rect x="1".
void appendTreeText(const TqnvSVGXMLItem &item, int depth, QString &out)
{
    out += QString(2 * depth, QLatin1Char(' ')) + item.Name();
    if (item.Name() == kTextName || item.Name() == kCDataName) {
        out += QLatin1String(" | text ") + quoted(item.Text());
    } else {
        const TqnvSVGAttributeNodes &attributes = item.AttributeNodes();
        for (int i = 0; i < attributes.GetCount(); ++i)
            out += QLatin1Char(' ') + attributes.GetName(i) + QLatin1Char('=') + quoted(attributes.GetValue(i));
        if (!item.Value().isEmpty())
            out += QLatin1String(" | value ") + quoted(item.Value());
    }
    out += QLatin1Char('\n');
    for (int i = 0; i < item.Count(); ++i)
        appendTreeText(*item.Item(i), depth + 1, out);
}

} // namespace

// A root without a name, as it is after Clear, gives an empty string.
QString SVGTreeText(const TqnvSVGXMLItem &root)
{
    QString out;
    if (!root.Name().isEmpty())
        appendTreeText(root, 0, out);
    return out;
}

// Makes every line break a CR LF pair, the form JoinLines and the header split look for. The first
// pass counts lone breaks to reserve the exact size: "a\nb\r\nc\r" has 7 bytes and 2 lone breaks
// and grows to 9.
QByteArray SVGBytesWithCRLF(const QByteArray &bytes)
{
    qsizetype lone = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        else if (c == '\r' || c == '\n')
            ++lone;
    }
    if (lone == 0)
        return bytes;
    QByteArray out;
    out.reserve(bytes.size() + lone);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // An existing pair has been written as a whole, so its LF is passed over and not
            // turned into a second break.
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void TqnvSVGXMLDocument::LoadFromXML(const QString &text)
{
    LoadFromBytes(text.toUtf8());
}

// Clears the old tree before reading. Bytes without an element leave the root without a name. If
// the reader throws, the root keeps what had been added by then.
void TqnvSVGXMLDocument::LoadFromBytes(const QByteArray &bytes)
{
    static const QByteArray kByteOrderMark("\xEF\xBB\xBF");
    root_.Clear();
    const QByteArray crlf = SVGBytesWithCRLF(bytes.startsWith(kByteOrderMark) ? bytes.mid(3) : bytes);
    TqnvSVGXMLReader reader(crlf);
    // Reading stops once the root item is complete; what follows its end tag is not looked at.
    reader.IsReadValuedXMLItem(root_);
}

} // namespace tarmin::report
