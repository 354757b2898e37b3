#pragma once
#include "common/classinfo.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

namespace tarmin::script {

// The interpreter's own small XML tree: grammar documents, the intermediate form and the class
// scripts can use. It keeps elements with their raw attribute text and drops character data;
// it reads exactly what its writer produces, not XML in general.
//
// Attributes live unparsed in Text, written as name="value", each preceded by one space; values
// stay encoded (EncodeXMLText) inside Text and Prop decodes them.
class TvpXMLItem : public tarmin::Object {
public:
    TvpXMLItem() = default;
    // Frees the subtree and leaves the parent's child list.
    ~TvpXMLItem() override;
    // Scripts use items and documents as host objects.
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TvpXMLItem(const TvpXMLItem &) = delete;
    TvpXMLItem &operator=(const TvpXMLItem &) = delete;

    // A new empty child at the end.
    TvpXMLItem *Add();
    // Takes Item over from its previous parent and appends it.
    void AddItem(TvpXMLItem *Item);
    void InsertItem(int Index, TvpXMLItem *Item);
    // Frees every child; Name and Text stay.
    void Clear();
    // First child named Name, ignoring case; -1 when there is none.
    int Find(const QString &Name) const;
    // That child, added when missing (never null).
    TvpXMLItem *FindItem(const QString &Name);
    int IndexOf(const TvpXMLItem *Item) const;
    TvpXMLItem *Root();
    // Clear, then a deep copy of Item (name, text, data, children); null only clears.
    void Assign(const TvpXMLItem *Item);

    int Count() const { return FItems ? int(FItems->size()) : 0; }
    // Raises for an index outside 0..Count-1.
    TvpXMLItem *GetItems(int Index) const;
    TvpXMLItem *Items(int Index) const { return GetItems(Index); }

    void *Data() const { return FData; }
    void SetData(void *Data) { FData = Data; }
    const QString &Name() const { return FName; }
    void SetName(const QString &Name) { FName = Name; }
    const QString &Text() const { return FText; }
    void SetText(const QString &Text) { FText = Text; }
    TvpXMLItem *Parent() const { return FParent; }
    // Leaves the current parent's child list; does not join the new parent's (AddItem does).
    void SetParent(TvpXMLItem *Parent);

    // Attribute value by name (ignoring case), decoded; empty when absent.
    QString GetProp(const QString &Name) const;
    // Replaces the attribute in place or appends it; the name takes the case given here.
    void SetProp(const QString &Name, const QString &Value);
    bool PropExists(const QString &Name) const;
    QString Prop(const QString &Name) const { return GetProp(Name); }

private:
    // Index in Text where the attribute's name begins, or -1.
    qsizetype findProp(const QString &Name) const;
    void detach();

    void *FData = nullptr;
    std::unique_ptr<std::vector<TvpXMLItem *>> FItems;
    QString FName;
    TvpXMLItem *FParent = nullptr;
    QString FText;
};

class TvpXMLDocument : public tarmin::Object {
public:
    TvpXMLDocument();
    ~TvpXMLDocument() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TvpXMLDocument(const TvpXMLDocument &) = delete;
    TvpXMLDocument &operator=(const TvpXMLDocument &) = delete;

    void Clear();
    // Raises "Invalid file format" on a broken document; elements read before stay.
    void LoadFromStream(QIODevice &Stream);
    void SaveToStream(QIODevice &Stream) const;
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName) const;

    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }
    TvpXMLItem *Root() const { return FRoot.get(); }

private:
    bool FAutoIndent = false;
    std::unique_ptr<TvpXMLItem> FRoot;
};

class TvpXMLReader {
public:
    explicit TvpXMLReader(QIODevice &Stream);
    // Leaves the stream just after the last byte consumed.
    ~TvpXMLReader();
    TvpXMLReader(const TvpXMLReader &) = delete;
    TvpXMLReader &operator=(const TvpXMLReader &) = delete;

    void ReadHeader();
    void ReadRootItem(TvpXMLItem *Item);
    [[noreturn]] void RaiseException();

    qint64 Position() const { return FPosition; }
    void SetPosition(qint64 Value);
    qint64 Size() const { return FSize; }

private:
    bool readByte(char &c);
    void readTag(QString &Name, QString &Text);
    bool readItem(TvpXMLItem *Item, int depth);

    QByteArray FBuffer;
    int FBufPos = 0;
    int FBufEnd = 0;
    qint64 FPosition = 0;
    qint64 FSize = 0;
    QIODevice &FStream;
    QString FLastTag;
    // The tag being collected; kept between tags so that its room is reused.
    QByteArray FTag;
};

class TvpXMLWriter {
public:
    explicit TvpXMLWriter(QIODevice &Stream);
    void WriteHeader();
    void WriteRootItem(const TvpXMLItem *RootItem);

    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }

private:
    void writeLine(const QByteArray &line);
    void writeItem(const TvpXMLItem *item, int level);
    void flush();

    bool FAutoIndent = false;
    QByteArray FBuffer;
    QIODevice &FStream;
};

// Escapes line feed, carriage return, double quote, '<' and '>' as &#N; (and "&quot;" as
// "&#34;") so that a value fits between the double quotes of an attribute.
QString EncodeXMLText(const QString &Text);
// Undoes &#N; and &quot;; every other reference passes unchanged. A number that does not parse,
// or a code outside 0..0xFFFF, raises EConvertError.
QString DecodeXMLText(const QString &Text);

} // namespace tarmin::script
