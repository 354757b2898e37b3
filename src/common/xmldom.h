#pragma once
// A thin XML document layer for the device catalogue and the design-system export: load a
// file, walk nodes by index, read attributes as values that may be null. Attribute values
// convert the way the configurator has always treated them: converting a null value, or text
// that is no number, throws XmlConversionError with the conversion's own message.
#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QString>

#include "common/exception.h"

#include <cstdint>
#include <memory>

namespace tarmin {

class XmlConversionError : public Exception {
public:
    explicit XmlConversionError(const QString &message)
        : Exception(message, QStringLiteral("EVariantTypeCastError"))
    {
    }
};

// An attribute's value: null when the attribute is absent (an empty attribute is empty text,
// not null).
class XmlValue {
public:
    XmlValue() = default;
    explicit XmlValue(const QString &text) : text_(text), null_(false) {}

    bool isNull() const { return null_; }
    // The text; throws for a null value.
    QString toText() const;
    // Decimal integer with optional sign and surrounding blanks; throws for null, for text
    // that is no number and for a number outside the type's range.
    int32_t toInt32() const;
    uint8_t toUInt8() const;

private:
    QString text_;
    bool null_ = true;
};

// A node of a loaded document; a default-made node is null. Children count every node the
// document keeps (elements, comments, processing instructions, text that is not blank).
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(const QDomNode &node) : node_(node) {}

    bool isNull() const { return node_.isNull(); }
    // Element name, or "#comment", "#text", "#cdata-section" and the target of a processing
    // instruction for other nodes.
    QString name() const;
    int childCount() const;
    // Null when the index is out of range.
    XmlNode child(int index) const;
    bool hasAttribute(const QString &name) const;
    XmlValue attribute(const QString &name) const;

private:
    const QList<QDomNode> &children() const;

    QDomNode node_;
    // The children, gathered once: QDomNode builds its child list anew on every request, so
    // walking an element by index would otherwise take quadratic time.
    mutable std::shared_ptr<const QList<QDomNode>> children_;
};

// What a document from outside may hold at most. A file past these limits is refused before the
// DOM sees it: the DOM's own parse takes time that grows with the square of the nesting depth,
// and its nodes take far more memory than the text they come from. The files read this way (the
// device catalogue, design exports) are a few hundred kilobytes at most.
struct XmlLimits {
    qint64 maxBytes = 4 * 1024 * 1024;
    int maxDepth = 64;
    // Nodes the document would hold: elements, attributes, text, comments, instructions.
    qint64 maxNodes = 50000;
    // Characters of one attribute value, text, comment or instruction.
    qsizetype maxValueLength = 64 * 1024;
};

enum class XmlLoadError {
    None,
    CannotOpen, // the file cannot be opened or read
    Malformed,  // not well-formed XML, or no root element
    TooLarge,   // past one of the limits
};

class XmlDocument {
public:
    // Parses the file; false when it cannot be read, is not well-formed or lies past the limits,
    // and the document is then empty. A declared single-byte Cyrillic encoding (windows-1251)
    // is honoured.
    bool load(const QString &path, const XmlLimits &limits = {});
    // Parses bytes as they would stand in a file.
    bool loadBytes(const QByteArray &bytes, const XmlLimits &limits = {});
    // The root element; null when nothing is loaded.
    XmlNode documentElement() const;
    // The first top-level node (root element, comment, processing instruction) of that name.
    XmlNode findTopLevel(const QString &name) const;
    // Releases the document.
    void close();
    bool isLoaded() const { return !doc_.documentElement().isNull(); }
    // Where the last load failed (empty after a good load); never quotes the file's content.
    const QString &errorText() const { return error_; }
    XmlLoadError error() const { return errorKind_; }

private:
    bool fail(XmlLoadError kind, const QString &text);

    QDomDocument doc_;
    QString error_;
    XmlLoadError errorKind_ = XmlLoadError::None;
};

} // namespace tarmin
