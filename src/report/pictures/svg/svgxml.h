#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The lenient text front end of the SVG model: element names, raw attribute texts, text runs
// as "#text" children, comments and nested tags skipped, CDATA passed through.
namespace tarmin::report {

// Deeper elements are read past without being kept, so hostile nesting cannot exhaust the stack.
constexpr int kMaxSVGNesting = 1000;

// &apos; &lt; &gt; &quot; &amp; (names ignoring case) and &#N; &#xH; character references, in
// one pass so that "&amp;lt;" reads "&lt;". Anything else stays as written.
QString DecodeSVGEntities(const QString &text);
// Single-quoted values (='...') become double-quoted, their double quotes single.
QString NormalizeAttributeQuotes(const QString &text);

class TqnvSVGXMLItem;

// The attributes of one element, in document order, from name="value" pairs of its raw text.
class TqnvSVGAttributeNodes {
public:
    explicit TqnvSVGAttributeNodes(const QString &text = QString());
    ~TqnvSVGAttributeNodes();
    TqnvSVGAttributeNodes(TqnvSVGAttributeNodes &&) noexcept;
    TqnvSVGAttributeNodes &operator=(TqnvSVGAttributeNodes &&) noexcept;

    int GetCount() const { return int(SL.size()); }
    QString GetName(int index) const;
    QString GetValue(int index) const;
    // The line "name=value" at index.
    QString GetNameValue(int index) const;
    // First match ignoring case; empty when absent.
    QString GetValueByName(const QString &name) const;
    int IndexOfName(const QString &name) const;
    bool IsHasAttribute(const QString &name) const { return IndexOfName(name) >= 0; }
    // An element holding the attribute's value, made on first request; null when absent.
    const TqnvSVGXMLItem *FindNode(const QString &name) const;

private:
    struct Node {
        QString name;
        QString value;
        mutable std::unique_ptr<TqnvSVGXMLItem> element;
    };
    std::vector<Node> SL;
};

// The child list of an item as the model walks it.
class TqnvSVGIXMLChildNodes {
public:
    explicit TqnvSVGIXMLChildNodes(const std::vector<std::unique_ptr<TqnvSVGXMLItem>> *items) : FItems(items) {}
    int Count() const { return FItems ? int(FItems->size()) : 0; }
    const TqnvSVGXMLItem *Items(int index) const;

private:
    const std::vector<std::unique_ptr<TqnvSVGXMLItem>> *FItems;
};

class TqnvSVGXMLItem {
public:
    TqnvSVGXMLItem() = default;
    TqnvSVGXMLItem(const TqnvSVGXMLItem &) = delete;
    TqnvSVGXMLItem &operator=(const TqnvSVGXMLItem &) = delete;

    const QString &Name() const { return FName; }
    // The raw attribute text; a text run's or CDATA section's decoded text.
    const QString &Text() const { return FText; }
    const QString &Value() const { return FValue; }
    const QString &NodeName() const { return FName; }
    const QString &NodeValue() const { return FValue; }
    void SetValue(const QString &value) { FValue = value; }
    TqnvSVGXMLItem *Parent() const { return FParent; }
    int Count() const { return int(FItems.size()); }
    TqnvSVGXMLItem *Item(int index) const;
    TqnvSVGIXMLChildNodes ChildNodes() const { return TqnvSVGIXMLChildNodes(&FItems); }

    // Sets name, raw attribute text and value, and splits the attribute text into nodes.
    void SetData(const QString &name, const QString &text, const QString &value);
    // Text runs and CDATA sections hand their decoded text to this element too.
    void AddItem(std::unique_ptr<TqnvSVGXMLItem> item);
    void Clear();

    const TqnvSVGAttributeNodes &AttributeNodes() const { return FAttributeNodes; }
    QString GetAttributes(const QString &name) const { return FAttributeNodes.GetValueByName(name); }
    bool HasAttribute(const QString &name) const { return FAttributeNodes.IsHasAttribute(name); }
    // "href", or "xlink:href" when that is empty.
    QString HRef() const;

private:
    QString FName;
    QString FText;
    QString FValue;
    TqnvSVGXMLItem *FParent = nullptr;
    std::vector<std::unique_ptr<TqnvSVGXMLItem>> FItems;
    TqnvSVGAttributeNodes FAttributeNodes;
};

// One header as the reader returns it: a tag, or a "#text" run.
struct TSVGXMLHeader {
    QString Name;
    QString Value;
    QString Attributes;
    // Written as <name .../> or <name/>: the element has no children.
    bool SelfClosing = false;
    bool Empty() const { return Name.isEmpty() && Attributes.isEmpty(); }
};

// Reads elements from the bytes of an SVG text (UTF-8). Raises "Invalid file format" only when
// the bytes end inside a tag, naming the kind of tag and the byte offset of its '<'.
class TqnvSVGXMLReader {
public:
    explicit TqnvSVGXMLReader(QByteArrayView bytes) : data_(bytes.data()), size_(bytes.size()) {}

    bool EndOfStream() const { return pos_ >= size_; }
    char NextByte() { return data_[pos_++]; }
    [[noreturn]] void RaiseException(const char *Inside, qsizetype At) const;

    void ReadValuedHeader(TSVGXMLHeader &header);
    void SkipNestedTag();
    std::unique_ptr<TqnvSVGXMLItem> CreateItem() const { return std::make_unique<TqnvSVGXMLItem>(); }
    // Reads the next element's header into item (declarations and comments skipped).
    bool IsReadValuedXMLRootItem(TqnvSVGXMLItem &item);
    // Reads the next element with its subtree; depth is the item's nesting level (1 for the root).
    bool IsReadValuedXMLItem(TqnvSVGXMLItem &item, int depth = 1);

private:
    bool readRootItem(TqnvSVGXMLItem &item, bool &selfClosing);
    void skipChildren();
    void collectTag();

    const char *data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    qsizetype tagStart_ = 0; // the '<' of the tag being collected
    // The previous header was a text run, whose '<' is already read.
    bool FLastText = false;
    QByteArray tag_;
};

class TqnvSVGXMLDocument {
public:
    TqnvSVGXMLItem &Root() { return root_; }
    const TqnvSVGXMLItem &Root() const { return root_; }
    // The text is read as UTF-8 with CR LF line breaks, as the stream loading gives it.
    void LoadFromXML(const QString &text);
    // UTF-8 bytes; a byte-order mark is dropped and line breaks become CR LF.
    void LoadFromBytes(const QByteArray &bytes);

private:
    TqnvSVGXMLItem root_;
};

// The tree as text: one line per node, indented two blanks per level, with its name, its
// attribute pairs as name="value", and " | text" for text runs and CDATA sections or
// " | value" for an element's value; backslash, quote, CR, LF and tab escaped. Nothing for an
// empty root.
QString SVGTreeText(const TqnvSVGXMLItem &root);

// The text with the href (or xlink:href) of each "image" tag that names no data URI nor an
// element replaced by what `dataUri` gives for that name (its value as the reader decodes
// it); a name it gives nothing for stays as written. A picture opened from a file takes in the
// files it shows this way, so that it is whole wherever it is copied or stored.
QString EmbedImageFiles(const QString &source, const std::function<QString(const QString &href)> &dataUri);

// Lone LF and lone CR become CR LF, the line breaks the reader splits tags at.
QByteArray SVGBytesWithCRLF(const QByteArray &bytes);

} // namespace tarmin::report
