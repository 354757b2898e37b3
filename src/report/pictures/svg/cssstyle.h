#pragma once
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Style declarations of SVG elements and the rules of style sheets.
namespace tarmin::report {

// Declarations in the order they were set; a key may occur more than once and the first wins.
class TqnvCSSStyle {
public:
    const QString &Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }

    // Appends the pair when key and value are both non-empty; an existing key is not replaced.
    void SetStyle(const QString &key, const QString &value);
    // The value of the first pair whose key matches ignoring case; empty when none.
    QString GetStyle(const QString &key) const;
    bool IsHasKey(const QString &key) const;
    int Count() const { return int(FKeys.size()); }
    const QString &Key(int index) const { return FKeys.at(index); }
    const QString &ValueAt(int index) const { return FValues.at(index); }
    void Clear();
    // Key and its -webkit-, -moz-, -ms- and -o- forms.
    void SetPrefixStyle(const QString &key, const QString &value);
    // "key: value; key: value": declarations without ':' are ignored.
    void SetValuesFromText(const QString &text);
    QString Text(bool formatted = false) const;
    // Copies the name and appends every pair to dest.
    void AssignTo(TqnvCSSStyle &dest) const;
    TqnvCSSStyle *This() { return this; }

private:
    QStringList FKeys;
    QStringList FValues;
    QString FName;
};

// The rules of style sheets in document order; a selector stays whole as the rule's name.
class TqnvCSSList {
public:
    // Parses a style sheet; comments are dropped, an unterminated rule ends the sheet.
    int AddText(const QString &style);
    TqnvCSSStyle *AddName(const QString &name, const QString &values);
    // Appends the style unless one with the same declarations exists; returns its class key "sN".
    QString AddStyle(std::unique_ptr<TqnvCSSStyle> style);
    void Assign(const TqnvCSSList &source);
    TqnvCSSStyle *GetStyle(int index) const;
    TqnvCSSStyle *GetStyleByName(const QString &name) const;
    int GetCount() const { return int(FStyles.size()); }
    void Clear() { FStyles.clear(); }
    // Each rule as name, line break, "{", declarations, line break, "}", line break, in UTF-8.
    // False when the stream took fewer bytes.
    bool Save(QIODevice &stream, bool formatted) const;

private:
    std::vector<std::unique_ptr<TqnvCSSStyle>> FStyles;
};

} // namespace tarmin::report
