#pragma once
// The report engine's XML layer: templates, prepared reports, string packs, variable lists,
// style sheets and picture caches are all kept in it. It is the program's shared XML tree
// (common/xmltree) under the report's rules: the `standalone="no"` header (a 1.0 header
// without it marks old files whose attributes are 8-bit), full escapes, and subtrees that a
// partial load leaves on disk (` ld="0"`) until LoadItem brings them back.
#include "common/xmltree.h"

#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QFile;

namespace tarmin::report {

class TqnvPageFile;

// One element. Every element of a report tree is a TqnvXMLItem (or derived from it).
class TqnvXMLItem : public XmlItem {
public:
    TqnvXMLItem() : XmlItem(kReportXmlRules) {}
    XmlItem *NewItem() const override { return new TqnvXMLItem; }

    TqnvXMLItem *Add() { return cast(XmlItem::Add()); }
    TqnvXMLItem *Add(const QString &Name) { return cast(XmlItem::Add(Name)); }
    TqnvXMLItem *FindItem(const QString &Name) { return cast(XmlItem::FindItem(Name)); }
    TqnvXMLItem *Root() { return cast(XmlItem::Root()); }
    // Raises EListError outside 0..Count-1.
    TqnvXMLItem *Items(int Index) const { return cast(XmlItem::Items(Index)); }
    TqnvXMLItem *Parent() const { return cast(XmlItem::Parent()); }
    QString Prop(const QString &Name) const { return GetProp(Name); }

private:
    static TqnvXMLItem *cast(XmlItem *item) { return static_cast<TqnvXMLItem *>(item); }
};

class TqnvXMLReader : public XmlReader {
public:
    explicit TqnvXMLReader(QIODevice &Stream) : XmlReader(Stream, kReportXmlRules) {}
};

class TqnvXMLWriter : public XmlWriter {
public:
    explicit TqnvXMLWriter(QIODevice &Stream) : XmlWriter(Stream, kReportXmlRules) {}
    // Unloaded elements are read back from TempStream (written by this layer, UTF-8) while
    // they are written; null leaves them as they are.
    void SetTempStream(QIODevice *TempStream);
};

// The warning of a load that met the end of the stream inside OpenAtEnd (the innermost element
// still open); empty when every element closed.
QString TruncationWarning(const QString &OpenAtEnd);

// A document: its root, and where unloaded subtrees live. An element unloaded by a partial
// load points into the source the load kept, which stays open until Clear, the next load or
// the document's end; one unloaded by UnloadItem lies in a page file: the one its owner gave
// the document (SetPageFile), or one the document makes in TempDir when it has none.
class TqnvXMLDocument {
public:
    TqnvXMLDocument();
    ~TqnvXMLDocument();
    TqnvXMLDocument(const TqnvXMLDocument &) = delete;
    TqnvXMLDocument &operator=(const TqnvXMLDocument &) = delete;

    // Empties the root and drops the stores of unloaded subtrees.
    void Clear();
    // Reads the first element after the header from the stream's position; the stream is left
    // right after it. Syntax errors raise TqnvInvalidXMLException "Invalid file format".
    void LoadFromStream(QIODevice &Stream);
    // The same; with AllowPartialLoading subtrees flagged ` ld="0"` stay in Stream, which the
    // document then keeps (otherwise it is freed after the load).
    void LoadFromStream(std::unique_ptr<QIODevice> Stream, bool AllowPartialLoading);
    void SaveToStream(QIODevice &Stream);
    // Loads with partial loading; the file stays open while the document holds it.
    void LoadFromFile(const QString &FileName);
    // Writes the whole document (unloaded subtrees included) through a save file, so that a
    // failure leaves the old file whole, then loads it again with LoadFromFile.
    void SaveToFile(const QString &FileName);
    // Brings an unloaded subtree back into memory.
    void LoadItem(XmlItem *Item);
    // Moves a loaded, unloadable element's subtree to the page file and frees it in memory
    // once the file holds it; a file that cannot take it raises the disk's reason.
    void UnloadItem(XmlItem *Item);
    // Drops the source a partial load kept and the document's own page file.
    void DeleteTempFile();
    // The page file the owner keeps for the document (null: the document makes its own).
    void SetPageFile(TqnvPageFile *File) { pageFile_ = File; }

    TqnvXMLItem *Root() const { return FRoot.get(); }
    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }
    const QString &TempDir() const { return FTempDir; }
    void SetTempDir(const QString &Value) { FTempDir = Value; }
    // The last file loaded was in the old 8-bit format.
    bool OldVersion() const { return encoding_ == XmlEncoding::Old8Bit; }
    // How the last file loaded decoded its attributes.
    XmlEncoding Encoding() const { return encoding_; }
    // What the last load tolerated or could not read as written.
    const std::vector<XmlNote> &Notes() const { return notes_; }
    // The elements the last load read below the root.
    qsizetype ElementCount() const { return FElementCount; }
    // The last load met the end of the stream inside an element and closed what was open
    // (nothing is lost from what was read, but what followed is missing): the warning that
    // names the innermost such element, for the loader's error list; empty otherwise.
    QString TruncationWarning() const;
    // The page file's path; empty while there is none.
    QString TempFile() const;

private:
    void readBack(XmlItem *item);
    TqnvPageFile &pageFile();
    void readInto(QIODevice &Stream, bool ReadChildren);

    bool FAutoIndent = false;
    QString FTempDir;
    std::unique_ptr<TqnvXMLItem> FRoot;
    std::unique_ptr<QIODevice> source_;
    std::unique_ptr<TqnvPageFile> ownPageFile_;
    TqnvPageFile *pageFile_ = nullptr;
    XmlEncoding encoding_ = XmlEncoding::Utf8;
    std::vector<XmlNote> notes_;
    qsizetype FElementCount = 0;
    QString openAtEnd_;
};

// Writes a file through a save file (a failure leaves the old file whole) and reads one;
// errors raise EFCreateError / EFOpenError with the file's name.
void SaveFileWith(const QString &FileName, const std::function<void(QIODevice &)> &Write);
void ReadFileWith(const QString &FileName, const std::function<void(QIODevice &)> &Read);
// Opens a file the report reads by name: a template, a prepared report, a style or variable
// file, a string pack. A template or a script names it, so only a regular file is opened and
// nothing waits: a FIFO or a device raises EFOpenError at once, as a missing file does.
void OpenFileForReading(const QString &FileName, QFile &File);

// Attribute text escaping: NUL, LF, CR, '"', '&', '<', '>' as `&#N;`; "&quot;" folds into
// "&#34;" (so text already escaped that way comes back as a quote).
QString EscapeXmlText(const QString &Text);
// `&#N;` (a code beyond U+FFFF as its surrogate pair), "&quot;", "&amp;", "&lt;", "&gt;";
// any other '&' stays. Raises EConvertError for a number that is none or names no character.
QString UnescapeXmlText(const QString &Text);
// The same, keeping a reference that names no character as it stands; the first such goes to
// FirstBad (left as it was when none).
QString UnescapeXmlTextKeeping(const QString &Text, QString &FirstBad);
// Integers (32-bit and smaller, bytes) in decimal, floats as the shared float text, dates as
// the short date, strings escaped, booleans "1"/"0"; 64-bit and unsigned integers, empty and
// null values and every other type give the empty text.
QString VariantToXmlText(const QVariant &Value);

// The name and raw (still escaped) value pairs of an attribute text, scanned the way the
// object reader scans it: blanks skipped, the name up to '=' (trimmed), the value from the
// next '"' to the following '"'. Scanning ends where no '=' follows or a name is empty.
QList<QPair<QString, QString>> SplitXmlAttributes(const QString &Text);
// The same pairs as views into Text, in order: reading a template's attributes this way copies
// only the values a property keeps. Visit(QStringView Name, QStringView Value) is called in
// place, without a function object between: a template's millions of attributes pass here.
// Stray(QStringView Piece), when given, is told of the first piece of the text that is no
// name="value" (a name holding a blank or a quote, text between '=' and the value's quote,
// text after the last value); the scan reads on as it always did.
struct NoStrayAttribute {
    void operator()(QStringView) const {}
};
template <class Visit, class Stray = NoStrayAttribute>
void ForEachXmlAttribute(QStringView Text, Visit &&Visit_, Stray &&Stray_ = {});

namespace detail {
// The first place from From on where Text holds C, or -1: a plain walk, as the texts are short.
inline qsizetype findFrom(QStringView Text, qsizetype From, char16_t C)
{
    const char16_t *s = Text.utf16();
    for (qsizetype i = From; i < Text.size(); ++i)
        if (s[i] == C)
            return i;
    return -1;
}
} // namespace detail

template <class Visit, class Stray>
void ForEachXmlAttribute(QStringView Text, Visit &&Visit_, Stray &&Stray_)
{
    const qsizetype n = Text.size();
    const char16_t *s = Text.utf16();
    qsizetype i = 0;
    bool strayTold = false;
    const auto stray = [&](qsizetype from) {
        if (!strayTold)
            Stray_(Text.sliced(from));
        strayTold = true;
    };
    for (;;) {
        while (i < n && s[i] == u' ')
            ++i;
        const qsizetype eq = detail::findFrom(Text, i, u'=');
        if (eq < 0) {
            if (i < n && Text.sliced(i).trimmed() != u"/")
                stray(i);
            break;
        }
        qsizetype nameEnd = eq;
        while (nameEnd > i && QChar(s[nameEnd - 1]).isSpace())
            --nameEnd;
        const QStringView name = Text.sliced(i, nameEnd - i);
        if (name.isEmpty()) {
            stray(i);
            break;
        }
        if (detail::findFrom(name, 0, u' ') >= 0 || detail::findFrom(name, 0, u'"') >= 0)
            stray(i);
        const qsizetype open = detail::findFrom(Text, eq + 1, u'"');
        if (open < 0) {
            stray(i);
            break;
        }
        for (qsizetype k = eq + 1; k < open; ++k)
            if (!QChar(s[k]).isSpace()) {
                stray(i);
                break;
            }
        qsizetype close = detail::findFrom(Text, open + 1, u'"');
        if (close < 0)
            close = n;
        Visit_(name, Text.sliced(open + 1, close - open - 1));
        i = close + 1;
    }
}

} // namespace tarmin::report
