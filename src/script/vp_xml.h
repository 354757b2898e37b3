#pragma once
#include "common/xmltree.h"

#include <QIODevice>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

namespace tarmin::script {

// The interpreter's small XML tree: grammar documents, the intermediate form and the class
// scripts can use. It is the program's shared XML tree (common/xmltree) under the
// interpreter's rules: the short header, quotes, line breaks and angle brackets escaped, no
// partial loading. Every element of an interpreter tree is a TvpXMLItem.
//
// Attributes live unparsed in Text, written as name="value", each preceded by one space; values
// stay encoded (EncodeXMLText) inside Text and Prop decodes them.
class TvpXMLItem : public tarmin::XmlItem {
public:
    TvpXMLItem() : XmlItem(kScriptXmlRules) {}
    ~TvpXMLItem() override;
    TvpXMLItem(const TvpXMLItem &) = delete;
    TvpXMLItem &operator=(const TvpXMLItem &) = delete;
    // Elements come from a pool of their own size (see vp_xml.cpp).
    static void *operator new(std::size_t Size);
    static void operator delete(void *Item, std::size_t Size);
    // Scripts use items and documents as host objects.
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    XmlItem *NewItem() const override { return new TvpXMLItem; }

    // A new empty child at the end.
    TvpXMLItem *Add() { return cast(XmlItem::Add()); }
    // That child, added when missing (never null).
    TvpXMLItem *FindItem(const QString &Name) { return cast(XmlItem::FindItem(Name)); }
    TvpXMLItem *Root() { return cast(XmlItem::Root()); }
    // Clear, then a deep copy of Item (name, text, data, children); null only clears.
    void Assign(const TvpXMLItem *Item);
    // Raises for an index outside 0..Count-1.
    TvpXMLItem *GetItems(int Index) const { return cast(XmlItem::Items(Index)); }
    TvpXMLItem *Items(int Index) const { return GetItems(Index); }
    TvpXMLItem *Parent() const { return cast(XmlItem::Parent()); }

    using XmlItem::SetData;
    void SetData(void *Data) { SetDataPointer(Data); }
    QString Prop(const QString &Name) const { return GetProp(Name); }
    // The shared tree's GetProp, found the same way; an ASCII name among ASCII attributes (the
    // intermediate form's usual case) is found without the general case-folding search, which
    // took a fifth of a compile.
    QString GetProp(const QString &Name) const;
    // The value as it stands in Text, found the same way (empty when there is none), without
    // a copy; none where GetProp has more to do: a reference to unescape, or a name or text
    // outside ASCII for the general search.
    std::optional<QStringView> PropView(QStringView Name) const;
    // Found the same way as GetProp.
    bool PropExists(const QString &Name) const;
    // Counts the element's name, attribute text and value in what scripts hold, as they are
    // now: called where a script or a document read for one changed them. Elements themselves
    // are counted as they are made (vp_xml.cpp).
    void HoldTexts();

private:
    static TvpXMLItem *cast(XmlItem *item) { return static_cast<TvpXMLItem *>(item); }
    uint32_t FHeldChars = 0;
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

// The shared reader and writer under the interpreter's rules.
class TvpXMLReader : public tarmin::XmlReader {
public:
    explicit TvpXMLReader(QIODevice &Stream) : XmlReader(Stream, kScriptXmlRules) {}
};

class TvpXMLWriter : public tarmin::XmlWriter {
public:
    explicit TvpXMLWriter(QIODevice &Stream) : XmlWriter(Stream, kScriptXmlRules) {}
};

// Escapes line feed, carriage return, double quote, '<' and '>' as &#N; (and "&quot;" as
// "&#34;") so that a value fits between the double quotes of an attribute.
inline QString EncodeXMLText(const QString &Text) { return xmlEscape(Text, kScriptXmlRules); }
// Undoes &#N; and &quot;; every other reference passes unchanged. A number that does not parse,
// or a code outside 0..0xFFFF, raises EConvertError.
inline QString DecodeXMLText(const QString &Text) { return xmlUnescape(Text, kScriptXmlRules); }

} // namespace tarmin::script
