#pragma once
// The small XML tree shared by the script interpreter and the report engine. It is not a
// general XML parser: an element keeps its attributes as one raw text (values still escaped)
// that is searched by name on demand, character data is dropped, and the writer lays the tree
// out in one fixed form. The two users differ in a few stated rules; each is one switch of
// XmlRules, so that both read and write through this one code.
#include "common/classinfo.h"
#include "common/exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tarmin {

struct XmlRules {
    // Escaping also turns NUL and '&' into references, and unescaping knows &amp; &lt; &gt;
    // besides &quot; (the report's files; the interpreter only escapes quotes, line breaks and
    // angle brackets).
    bool fullEscapes = false;
    // A reference to a character beyond U+FFFF becomes its surrogate pair; without this switch
    // it raises the conversion error.
    bool supplementaryReferences = false;
    // The header written is `<?xml version="1.0" encoding="utf-8" standalone="no"?>`, and on
    // reading a 1.0 declaration without `standalone=` marks the old format whose attribute
    // texts are 8-bit (Windows-1251). Without it the header is `<?xml version="1.0"?>` and
    // attribute texts are always UTF-8.
    bool standaloneHeader = false;
    // ` ld="0"` marks a subtree that a partial load leaves on disk, and the writer marks
    // unloadable elements with it.
    bool unloadFlag = false;
    // The class name of the "Invalid file format" error.
    const char *formatErrorClass = "Exception";
    // The format error says what was wrong and at which byte offset ("Invalid file format: '<'
    // inside a tag at byte offset 57"); without it the message is the bare phrase, which the
    // interpreter's scripts may compare against.
    bool detailedErrors = false;
    // Tags are read as XML writes them where this layer's own form differs: a '>' inside a quoted
    // value does not end the tag, values in single quotes are read; the declaration's encoding
    // is read; and what the reader only tolerates or cannot read as written (a value without
    // its closing quote, text between tags) is noted (XmlReader::Notes).
    bool checkedTags = false;
};

// How a document's attribute texts are decoded.
enum class XmlEncoding : uint8_t {
    Utf8,
    // A 1.0 declaration that names neither an encoding nor `standalone=`: the old files, whose
    // attribute texts are 8-bit (Windows-1251).
    Old8Bit,
    Windows1251,
    Latin1,
};

// Something the reader met in a document at offset At: an error where it lost what was
// written there, a warning where it only tolerated it.
struct XmlNote {
    qint64 At = 0;
    bool Error = false;
    QString Text;
};

// "Invalid file format". The message names byte offsets; a reader of the stream that knows its
// lines says the same as LineMessage: Reason at the line of At, and the line of Related (-1:
// none) through RelatedPhrase (with %1) where that line is another.
class XmlFormatError : public Exception {
public:
    using Exception::Exception;
    QString LineMessage(const std::function<int(qint64)> &LineOf) const;

    QString Reason;
    qint64 At = 0;
    qint64 Related = -1;
    QString RelatedPhrase;
};

// The interpreter's rules and the report engine's.
extern const XmlRules kScriptXmlRules;
extern const XmlRules kReportXmlRules;

// Escapes a value for the inside of a double-quoted attribute as `&#N;` (decimal): LF, CR,
// '"', '<', '>' and, with fullEscapes, NUL and '&'. An already escaped quote "&quot;" becomes
// "&#34;" as a whole, so callers may pass such text in. With fullEscapes a NUL becomes "&#0;"
// in a text shorter than 32 characters and a blank in a longer one.
QString xmlEscape(const QString &text, const XmlRules &rules);
// Undoes `&#N;` and "&quot;" (with fullEscapes also `&#xH;`, "&amp;", "&lt;", "&gt;" and
// "&apos;": every reference and predefined entity of XML 1.0); any other '&' stays. A number
// that is not one, or is negative or beyond U+10FFFF, raises EConvertError; a reference to a
// lone surrogate gives U+FFFD, so the result is always valid UTF-16. A reference without a
// closing ';' stays as it stands.
QString xmlUnescape(const QString &text, const XmlRules &rules);
// The same, except that a reference that names no character stays as it stands instead of
// raising; the first such reference, as written, goes to firstBad (left as it was when none).
QString xmlUnescapeKeeping(const QString &text, const XmlRules &rules, QString &firstBad);

// What a reader says of a piece of an element's attributes that is no name="value" (from its
// start up to a blank), Who naming the element ("Name (Class)" or the element's name).
QString xmlStrayAttributeNote(const QString &Who, QStringView Piece);

class XmlItem;

// An element's children in one block that also holds their count and its room: an element
// with children costs one allocation instead of a list object and the list's buffer (a
// compile makes tens of thousands of such elements), and one without any only a null pointer.
class XmlChildList {
public:
    XmlChildList() = default;
    ~XmlChildList() { ::operator delete(block_); }
    XmlChildList(const XmlChildList &) = delete;
    XmlChildList &operator=(const XmlChildList &) = delete;
    XmlChildList(XmlChildList &&other) noexcept : block_(other.block_) { other.block_ = nullptr; }

    size_t size() const { return block_ ? block_->size : 0; }
    XmlItem *operator[](size_t index) const { return data()[index]; }
    XmlItem *const *begin() const { return block_ ? data() : nullptr; }
    XmlItem *const *end() const { return block_ ? data() + block_->size : nullptr; }
    // Room for count children in all.
    void reserve(size_t count);
    void push_back(XmlItem *item);
    // Item placed at index (0..size), the children from there on moved one place on.
    void insert(size_t index, XmlItem *item);
    void erase(size_t index);

private:
    struct Header {
        size_t size;
        size_t room;
    };
    // The block is the header, then room slots of one child each (a void pointer can hold any
    // object pointer, so a slot of its size holds a child's).
    static constexpr size_t kSlotBytes = sizeof(void *);
    XmlItem **data() const { return reinterpret_cast<XmlItem **>(block_ + 1); }
    Header *block_ = nullptr;
};

// One element. It owns its children; freeing it frees its subtree and takes it out of its
// parent's list. The report engine derives its element from it (and the SVG front end derives
// from that), so that attaching a child always goes through the virtual AddItem.
class XmlItem : public Object {
public:
    explicit XmlItem(const XmlRules &rules = kReportXmlRules) : rules_(&rules) {}
    ~XmlItem() override;
    XmlItem(const XmlItem &) = delete;
    XmlItem &operator=(const XmlItem &) = delete;

    // Appends Item, taking it from its former parent. An element cannot join its own subtree.
    virtual void AddItem(XmlItem *Item);
    // Name, raw attribute text and value in one call.
    virtual void SetData(const QString &AName, const QString &AText, const QString &AValue);
    // A new element of this element's family; Add and the reader make children through it.
    virtual XmlItem *NewItem() const { return new XmlItem(*rules_); }

    XmlItem *Add();
    XmlItem *Add(const QString &Name);
    // AddItem, then moves Item to Index (0..Count-1, else EListError).
    void InsertItem(int Index, XmlItem *Item);
    // Room for Count children in all, for a builder that knows them before it adds them.
    void ReserveChildren(int Count);
    // Frees every child; an unloadable element is then no longer loaded.
    void Clear();
    // First child named Name ignoring case, else -1; FindItem adds it when missing.
    int Find(const QString &Name) const;
    XmlItem *FindItem(const QString &Name);
    int IndexOf(const XmlItem *Item) const;
    XmlItem *Root();

    int Count() const { return int(items_.size()); }
    // The child at Index; outside 0..Count-1 raises EListError.
    XmlItem *Items(int Index) const;
    XmlItem *Parent() const { return parent_; }

    // Attributes in the raw text, found by name ignoring case, only at the text's start or
    // after a blank, and only with `="` right after the name. GetProp unescapes; SetProp
    // escapes and keeps a replaced attribute in its place (spelt as given here); DeleteProp
    // removes the attribute with one following blank.
    QString GetProp(const QString &Name) const;
    void SetProp(const QString &Name, const QString &Value);
    bool PropExists(const QString &Name) const;
    void DeleteProp(const QString &Name);
    // Where the attribute's name starts in Text, or -1.
    qsizetype FindProp(QStringView Name) const;

    const QString &Name() const { return FName; }
    void SetName(const QString &Name) { FName = Name; }
    const QString &Text() const { return FText; }
    void SetText(const QString &Text) { FText = Text; }
    QString &TextRef() { return FText; }
    const QString &Value() const { return FValue; }
    void SetValue(const QString &Value) { FValue = Value; }
    void *Data() const { return FData; }
    void SetDataPointer(void *Data) { FData = Data; }
    // Where the element's start tag begins in the stream it was read from; for an unloaded
    // element, where its subtree is to be read back from.
    qint64 Offset() const { return FOffset; }
    void SetOffset(qint64 Offset) { FOffset = Offset; }
    bool Loaded() const { return FLoaded; }
    void SetLoaded(bool Loaded) { FLoaded = Loaded; }
    bool Modified() const { return FModified; }
    void SetModified(bool Modified) { FModified = Modified; }
    bool Unloadable() const { return FUnloadable; }
    void SetUnloadable(bool Unloadable) { FUnloadable = Unloadable; }
    // Which store an unloaded element's Offset points into (the document decides; 0 is the
    // source a partial load kept).
    int UnloadStore() const { return unloadStore_; }
    void SetUnloadStore(int Store) { unloadStore_ = Store; }
    const XmlRules &Rules() const { return *rules_; }

protected:
    void detach();
    // Whether Item is this element or lies in its subtree.
    bool isAncestorOf(const XmlItem *Item) const;

private:
    // Frees every child's subtree.
    void freeChildren();

    void *FData = nullptr;
    qint64 FOffset = 0;
    bool FLoaded = true;
    bool FModified = false;
    bool FUnloadable = false;
    int unloadStore_ = 0;
    QString FName;
    XmlItem *parent_ = nullptr;
    QString FText;
    QString FValue;
    XmlChildList items_;
    const XmlRules *rules_;
};

// Whoever makes something other than a tree of a document, element by element as they are read,
// so that a large document never stands whole in memory.
class XmlSink {
public:
    virtual ~XmlSink() = default;
    // The start tag of the root or of an element with children: Item holds its name, attribute
    // text and offset. True: its children come one by one as they are read (a child without
    // children of its own through Element) and Closed follows them. False: it is read whole, as
    // a tree, and comes to Element (the root to Closed).
    virtual bool Opened(XmlItem &Item) = 0;
    // An element read whole below an element Opened took; the sink keeps it or lets it go.
    virtual void Element(std::unique_ptr<XmlItem> Item) = 0;
    // The end of the root, or of an element Opened took.
    virtual void Closed(XmlItem &Item) = 0;
};

// Reads one document over a stream through a 4096-byte buffer. The stream is left right after
// the last byte consumed when the reader is freed.
class XmlReader {
public:
    XmlReader(QIODevice &Stream, const XmlRules &rules);
    ~XmlReader();
    XmlReader(const XmlReader &) = delete;
    XmlReader &operator=(const XmlReader &) = delete;

    // The first tag must be an `?xml` declaration, else "Invalid file format".
    void ReadHeader();
    // Reads the first element into Item. With ReadChildren false, subtrees flagged ` ld="0"`
    // are left on disk: such an element is unloadable, not loaded, and its Offset is where its
    // start tag begins. An Item that has a name and is not loaded is being read back: it keeps
    // its name and attribute text and only gains its children.
    void ReadRootItem(XmlItem *Item, bool ReadChildren = true);
    // The elements of a ReadRootItem that reads children go to Sink as they are read instead of
    // into a tree (whole subtrees only where the sink asks for them). Null reads trees again.
    void SetSink(XmlSink *Sink) { sink_ = Sink; }
    // "Invalid file format", with the reason and the offset At when the rules want them.
    [[noreturn]] void RaiseException(const QString &Reason, qint64 At);
    // The innermost element that was still open when the stream ended during the last
    // ReadRootItem (the reader closes such elements silently); empty when every element closed.
    const QString &OpenAtEnd() const { return openAtEnd_; }
    // The elements the last ReadRootItem added below its item (a load's size, known before
    // anything is made from it).
    qsizetype ItemsRead() const { return itemsRead_; }

    bool EndOfStream() const { return FPosition >= FSize; }
    // The next byte; -1 at the end of the stream.
    int NextByte();
    qint64 Position() const { return FPosition; }
    void SetPosition(qint64 Value);
    qint64 Size() const { return FSize; }
    // How the attribute texts are decoded; set by ReadHeader, or by whoever reads a subtree back
    // from a stream whose header was read earlier. OldFormat: the old 8-bit files.
    XmlEncoding Encoding() const { return encoding_; }
    void SetEncoding(XmlEncoding Value) { encoding_ = Value; }
    bool OldFormat() const { return encoding_ == XmlEncoding::Old8Bit; }
    void SetOldFormat(bool Value) { encoding_ = Value ? XmlEncoding::Old8Bit : XmlEncoding::Utf8; }
    // What the reads so far tolerated or lost (with the rules' checkedTags), in reading order.
    const std::vector<XmlNote> &Notes() const { return notes_; }

private:
    bool fillBuffer();
    void readTag(QString &Name, QString &Text);
    QString decoded(const char *data, qsizetype size) const;
    void noteText(const char *b, qsizetype end);
    bool readQuotedRest(QByteArray &tag, char Quote);
    void checkAttributes(QByteArray &tag);
    QString tagWho(const QByteArray &tag) const;
    void note(qint64 At, bool Error, const QString &Text);
    // RaiseException's error, which says LineReason at LineAt (At when -1) to a reader that knows lines.
    [[noreturn]] void raiseAt(const QString &Reason, qint64 At, const QString &LineReason, qint64 LineAt = -1, qint64 Related = -1,
                              const QString &RelatedPhrase = QString());
    // A '<' at LessThan inside the tag being read.
    [[noreturn]] void raiseUnclosedTag(qint64 LessThan);
    // What readItem did with its element.
    enum class ItemRead : uint8_t { End, Whole, Streamed };
    // toSink: the element goes to the sink rather than into its parent's list.
    ItemRead readItem(XmlItem *Item, int depth, bool toSink);
    void applyUnloadFlag(XmlItem *Item, qint64 start);
    QString nameOf(const char *data, qsizetype size);

    static constexpr size_t kNameSlots = 16;
    QString names_[kNameSlots];

    const XmlRules &rules_;
    QIODevice &FStream;
    QByteArray FBuffer;
    qsizetype FBufPos = 0;
    qsizetype FBufEnd = 0;
    qint64 FPosition = 0;
    qint64 FSize = 0;
    XmlEncoding encoding_ = XmlEncoding::Utf8;
    std::vector<XmlNote> notes_;
    // Where text other than blanks stood before the tag read last (-1: none), and its start.
    qint64 textAt_ = -1;
    QByteArray text_;
    bool readChildren_ = true;
    XmlItem *top_ = nullptr;
    XmlSink *sink_ = nullptr;
    QString lastTag_;
    QString openAtEnd_;
    qsizetype itemsRead_ = 0;
    // Where the '<' of the last tag read stands.
    qint64 tagStart_ = 0;
    QByteArray tag_;
};

// Writes a tree in the fixed layout: one element per line, two blanks of indent per level and
// CR LF after every line with AutoIndent; without it the whole document is one line.
class XmlWriter {
public:
    XmlWriter(QIODevice &Stream, const XmlRules &rules);
    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }
    // Called for an unloadable, unloaded element before it is written, to read its subtree
    // back; the writer clears the element again afterwards.
    void SetReadBack(std::function<void(XmlItem *)> readBack) { readBack_ = std::move(readBack); }

    void WriteHeader();
    // Writes the subtree and everything still buffered; a short write raises EWriteError, and
    // elements nested deeper than a reader reads (2000 levels below the one written) raise
    // EInvalidOperation where the write comes to them.
    void WriteRootItem(XmlItem *RootItem);

    // The same layout one element at a time, for a writer that has no tree to hand: an element
    // Level blanks deep (with AutoIndent) with its raw attribute text, either opened (its
    // children follow, then WriteEndTag) or closed at once; WriteItem writes a subtree there.
    // Flush writes what is buffered (short writes raise EWriteError).
    void WriteStartTag(const QString &Name, QStringView Text, int Level);
    void WriteEndTag(const QString &Name, int Level);
    void WriteEmptyTag(const QString &Name, QStringView Text, int Level);
    // The same for an attribute text made as UTF-8 already, which is copied as it is.
    void WriteStartTagUtf8(const QString &Name, QByteArrayView Text, int Level);
    void WriteEmptyTagUtf8(const QString &Name, QByteArrayView Text, int Level);
    void WriteItem(XmlItem *Item, int Level) { writeItem(Item, Level, 0); }
    // Bytes that a writer of the same rules laid out elsewhere (a run of elements made on
    // another thread), as they are.
    void WriteBytes(QByteArrayView Bytes);
    void Flush() { flush(); }

private:
    // Depth counts the levels below the element the write began with.
    void writeItem(XmlItem *item, int level, int depth);
    void openTag(const QString &name, QStringView text, int level);
    void openTagUtf8(const QString &name, QByteArrayView text, int level);
    void endLine();
    void flush();

    const XmlRules &rules_;
    QIODevice &FStream;
    bool FAutoIndent = false;
    QByteArray FBuffer;
    std::function<void(XmlItem *)> readBack_;
    // The element name written last by WriteEmptyTagUtf8, and its bytes when it is ASCII.
    QString lastName_;
    QByteArray lastNameBytes_;
};

} // namespace tarmin
