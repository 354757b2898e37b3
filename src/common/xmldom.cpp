#include "common/xmldom.h"

#include "common/cp1251.h"

#include <QFile>
#include <QRegularExpression>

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
    if (i >= t.size())
        return 0;
    int64_t v = 0;
    bool overflow = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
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
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(1).toLower().toLatin1() : QByteArray();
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
    const QDomAttr a = node_.toElement().attributeNode(name);
    return a.isNull() ? XmlValue() : XmlValue(a.value());
}

bool XmlDocument::load(const QString &path)
{
    close();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = f.errorString();
        return false;
    }
    return loadBytes(f.readAll());
}

bool XmlDocument::loadBytes(const QByteArray &bytes)
{
    close();
    QString message;
    int line = 0;
    int column = 0;
    const QByteArray enc = declaredEncoding(bytes);
    bool ok = false;
    if (enc == "windows-1251" || enc == "cp1251" || enc == "x-cp1251") {
        // The XML reader knows only the Unicode encodings and Latin-1; decode the code page
        // here and hand over the text with its declaration blanked out.
        QString text = fromCp1251(bytes);
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        text = QString(end + 2, QLatin1Char(' ')) + text.mid(end + 2);
        ok = doc_.setContent(text, false, &message, &line, &column);
    } else {
        ok = doc_.setContent(bytes, false, &message, &line, &column);
    }
    if (!ok || doc_.documentElement().isNull()) {
        doc_ = QDomDocument();
        error_ = ok ? QStringLiteral("no document element")
                    : QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
        return false;
    }
    return true;
}

XmlNode XmlDocument::documentElement() const
{
    const QDomElement e = doc_.documentElement();
    return e.isNull() ? XmlNode() : XmlNode(e);
}

XmlNode XmlDocument::findTopLevel(const QString &name) const
{
    for (QDomNode n = doc_.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.nodeName() == name)
            return XmlNode(n);
    return XmlNode();
}

void XmlDocument::close()
{
    doc_ = QDomDocument();
    error_.clear();
}

} // namespace tarmin
