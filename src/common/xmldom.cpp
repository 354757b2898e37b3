/*
 * Loads XML into a QDomDocument and hands out its nodes and attribute values as small wrappers.
 * load reads the file and passes its bytes to loadBytes, which checks their size, looks up the
 * declared encoding, runs a streaming pass over the limits and then builds the DOM. A failure in
 * either goes through fail, which leaves an empty document with an error kind and text. Callers
 * start at documentElement or findTopLevel, walk on with child, and convert attributes through
 * XmlValue, which throws when a value does not fit.
 */
#include "common/xmldom.h"

#include "common/boundedread.h"
#include "common/cp1251.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace tarmin {
namespace {

QString castMessage(const char *from, const char *to)
{
    return QStringLiteral("Could not convert variant of type (%1) into type (%2)")
        .arg(QLatin1String(from), QLatin1String(to));
}

QString overflowMessage(const char *from, const char *to)
{
    return QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
        .arg(QLatin1String(from), QLatin1String(to));
}

// Parses a decimal integer with optional sign and surrounding blanks into `out`.
// Returns 0 for no number, 1 for a number, 2 for a number too large for 64 bits.
int parseDecimal(const QString &text, int64_t &out)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    // Blank text and a lone sign end here as no number.
    if (i >= t.size())
        return 0;
    int64_t v = 0;
    bool overflow = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        // Once v is above 2^40, another digit sets the flag and v stops growing. The largest v is
        // therefore 10 * 2^40 + 9, about 1.1e13, which fits int64_t with room to spare and lies
        // far above what toInt32 and toUInt8 accept. The loop still runs on, so a long row of
        // digits ending in a letter counts as no number, not as overflow.
        if (v > (int64_t(1) << 40))
            overflow = true;
        else
            v = v * 10 + (c.unicode() - '0');
    }
    if (overflow)
        return 2;
    out = negative ? -v : v;
    return 1;
}

// The encoding named in the XML declaration at the start of the bytes, lower-case; empty when
// there is none.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    // The declaration has to be the very first bytes. After a leading blank or byte order mark the
    // result is empty, and loadBytes then leaves the encoding to the DOM.
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    // Only the text before "?>" is searched, so an encoding attribute further down in the document
    // is not mistaken for the declared one.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1).toLower().toLatin1() : QByteArray();
}

// Walks the text as a stream, which takes time and memory in proportion to its length, and
// names the first limit it passes; empty when it stays within them. A text that is not
// well-formed passes here: the DOM stops at the same fault and names it, and up to there the
// text kept to the limits.
QString limitBreach(QXmlStreamReader &reader, const XmlLimits &limits)
{
    qint64 nodes = 0;
    int depth = 0;
    auto tooLong = [&](QStringView value) { return value.size() > limits.maxValueLength; };
    QString longValue = QStringLiteral("a value longer than %1 characters").arg(limits.maxValueLength);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The root counts as depth 1, so the default limit of 64 refuses the 65th level.
            if (++depth > limits.maxDepth)
                return QStringLiteral("elements nested deeper than %1").arg(limits.maxDepth);
            const QXmlStreamAttributes attributes = reader.attributes();
            // An element with three attributes adds 4 nodes.
            nodes += 1 + attributes.size();
            for (const QXmlStreamAttribute &a : attributes)
                if (tooLong(a.value()))
                    return longValue;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::EntityReference:
            ++nodes;
            if (tooLong(reader.text()))
                return longValue;
            break;
        case QXmlStreamReader::ProcessingInstruction:
            ++nodes;
            if (tooLong(reader.processingInstructionData()))
                return longValue;
            break;
        case QXmlStreamReader::DTD:
            // No file of ours declares entities; declared ones only serve to multiply text.
            if (!reader.entityDeclarations().isEmpty())
                return QStringLiteral("entity declarations");
            break;
        default:
            break;
        }
        // Tested after each token, so the walk ends soon after the limit is passed and not at the
        // end of the text.
        if (nodes > limits.maxNodes)
            return QStringLiteral("more than %1 nodes").arg(limits.maxNodes);
    }
    return QString();
}

} // namespace

QString XmlValue::toText() const
{
    if (null_)
        throw XmlConversionError(castMessage("Null", "String"));
    return text_;
}

int32_t XmlValue::toInt32() const
{
    if (null_)
        throw XmlConversionError(castMessage("Null", "Integer"));
    int64_t v = 0;
    const int r = parseDecimal(text_, v);
    if (r == 0)
        throw XmlConversionError(castMessage("String", "Integer"));
    // 2147483648 parses with result 1 and fails the range test. A number of 20 digits comes back
    // as 2 with v still 0, which would pass that test, so r has to be checked as well.
    if (r == 2 || v < INT32_MIN || v > INT32_MAX)
        throw XmlConversionError(overflowMessage("String", "Integer"));
    return int32_t(v);
}

uint8_t XmlValue::toUInt8() const
{
    if (null_)
        throw XmlConversionError(castMessage("Null", "Byte"));
    int64_t v = 0;
    const int r = parseDecimal(text_, v);
    if (r == 0)
        throw XmlConversionError(castMessage("String", "Byte"));
    // -1 and 256 parse as numbers and are reported as overflow, while "12a" and empty text have
    // already failed as a cast error.
    if (r == 2 || v < 0 || v > 255)
        throw XmlConversionError(overflowMessage("String", "Byte"));
    return uint8_t(v);
}

QString XmlNode::name() const
{
    return node_.isNull() ? QString() : node_.nodeName();
}

const QList<QDomNode> &XmlNode::children() const
{
    // Gathered at the first request and not refreshed afterwards. Copies of the node made from
    // then on share the list, but child() returns a node without one, so a loop over an element's
    // children should hold on to one XmlNode for that element instead of fetching it anew each
    // round.
    if (!children_) {
        auto list = std::make_shared<QList<QDomNode>>();
        for (QDomNode c = node_.firstChild(); !c.isNull(); c = c.nextSibling())
            list->append(c);
        children_ = std::move(list);
    }
    return *children_;
}

int XmlNode::childCount() const
{
    return node_.isNull() ? 0 : int(children().size());
}

XmlNode XmlNode::child(int index) const
{
    if (node_.isNull() || index < 0 || index >= children().size())
        return XmlNode();
    return XmlNode(children().at(index));
}

bool XmlNode::hasAttribute(const QString &name) const
{
    return node_.isElement() && node_.toElement().hasAttribute(name);
}

XmlValue XmlNode::attribute(const QString &name) const
{
    if (!node_.isElement())
        return XmlValue();
    // attributeNode tells an absent attribute from an empty one; QDomElement::attribute would
    // return empty text for both.
    const QDomAttr a = node_.toElement().attributeNode(name);
    return a.isNull() ? XmlValue() : XmlValue(a.value());
}

bool XmlDocument::load(const QString &path, const XmlLimits &limits)
{
    close();
    QByteArray bytes;
    switch (readBoundedFile(path, limits.maxBytes, bytes)) {
    case BoundedRead::Ok:
        return loadBytes(bytes, limits);
    case BoundedRead::TooLarge:
        return fail(XmlLoadError::TooLarge, QStringLiteral("the file is larger than %1 bytes").arg(limits.maxBytes));
    case BoundedRead::CannotOpen:
    case BoundedRead::ReadError:
    case BoundedRead::NotRegular:
    case BoundedRead::Outside:
        break;
    }
    return fail(XmlLoadError::CannotOpen, QStringLiteral("the file cannot be read"));
}

bool XmlDocument::loadBytes(const QByteArray &bytes, const XmlLimits &limits)
{
    // The previous document goes before the first check, so a refused load does not leave it in
    // place.
    close();
    // load has its own size limit on reading, but bytes can also be handed in directly.
    if (bytes.size() > limits.maxBytes)
        return fail(XmlLoadError::TooLarge, QStringLiteral("the file is larger than %1 bytes").arg(limits.maxBytes));
    QString message;
    int line = 0;
    int column = 0;
    const QByteArray enc = declaredEncoding(bytes);
    bool ok = false;
    if (enc == "windows-1251" || enc == "cp1251" || enc == "x-cp1251") {
        // The XML reader knows only the Unicode encodings and Latin-1; decode the code page
        // here and hand over the text with its declaration blanked out.
        QString text = fromCp1251(bytes);
        // The marker is there, since declaredEncoding gives a name only after finding it. Putting
        // in as many blanks as characters taken out keeps the text that follows on that line at
        // its column, so error positions still fit.
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        text.replace(0, end + 2, QString(end + 2, QLatin1Char(' ')));
        QXmlStreamReader reader(text);
        const QString breach = limitBreach(reader, limits);
        if (!breach.isEmpty())
            return fail(XmlLoadError::TooLarge, breach);
        ok = doc_.setContent(text, false, &message, &line, &column);
    } else {
        QXmlStreamReader reader(bytes);
        const QString breach = limitBreach(reader, limits);
        if (!breach.isEmpty())
            return fail(XmlLoadError::TooLarge, breach);
        ok = doc_.setContent(bytes, false, &message, &line, &column);
    }
    if (!ok)
        return fail(XmlLoadError::Malformed,
                    QStringLiteral("%1 (line %2, column %3)").arg(cutForMessage(message, 200)).arg(line).arg(column));
    if (doc_.documentElement().isNull())
        return fail(XmlLoadError::Malformed, QStringLiteral("no document element"));
    return true;
}

bool XmlDocument::fail(XmlLoadError kind, const QString &text)
{
    // Dropping the document makes isLoaded() false and documentElement() null after a failure,
    // whatever the parse had built.
    doc_ = QDomDocument();
    errorKind_ = kind;
    error_ = text;
    return false;
}

XmlNode XmlDocument::documentElement() const
{
    const QDomElement e = doc_.documentElement();
    return e.isNull() ? XmlNode() : XmlNode(e);
}

XmlNode XmlDocument::findTopLevel(const QString &name) const
{
    // Only direct children of the document are compared, so an element of that name deeper in the
    // tree is not found.
    for (QDomNode n = doc_.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.nodeName() == name)
            return XmlNode(n);
    return XmlNode();
}

void XmlDocument::close()
{
    doc_ = QDomDocument();
    error_.clear();
    errorKind_ = XmlLoadError::None;
}

} // namespace tarmin
