#pragma once
#include "common/classinfo.h"
#include "common/heldmemory.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarmin {

// A list of texts with an object per line, optionally kept sorted (ignoring case), with the
// name=value and comma-text conventions of the class library. Lines end in CR LF when joined.
class StringList : public Persistent {
public:
    enum Duplicates { dupIgnore, dupAccept, dupError };

    StringList() = default;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // The abstract base "TStrings"; a TStrings made by name is a plain StringList.
    static const ClassInfo &stringsClassInfo();
    void assign(const Persistent *source) override;

    int count() const { return int(items_.size()); }
    // Index errors raise EStringListError "List index (N) out of bounds".
    QString get(int index) const;
    void put(int index, const QString &s);
    Object *object(int index) const;
    void putObject(int index, Object *o);
    int add(const QString &s) { return addObject(s, nullptr); }
    int addObject(const QString &s, Object *o);
    void insert(int index, const QString &s) { insertObject(index, s, nullptr); }
    void insertObject(int index, const QString &s, Object *o);
    void remove(int index);
    void clear();
    void move(int curIndex, int newIndex);
    int indexOf(const QString &s) const;
    int indexOfName(const QString &name) const;
    int indexOfObject(const Object *o) const;
    // Binary search of a sorted list: true when found; index is where it is or would go.
    bool find(const QString &s, int &index) const;
    void sort();

    QString name(int index) const;
    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &value);
    QString commaText() const;
    void setCommaText(const QString &text);
    QString text() const;
    void setText(const QString &text);
    QStringList strings() const;
    void setStrings(const QStringList &lines);

    bool sorted() const { return sorted_; }
    void setSorted(bool sorted);
    Duplicates duplicates() const { return duplicates_; }
    void setDuplicates(Duplicates d) { duplicates_ = d; }

    // The characters of all lines together.
    qint64 characters() const { return units_; }

    // 8-bit Windows-1251 text, or UTF-8 after a byte-order mark. A list holds its lines as
    // scripts' containers do (common/heldmemory.h): a text too large for that is refused
    // before it is read whole. A file must be a regular one (a FIFO or a device is refused
    // without waiting).
    void loadFromStream(QIODevice &stream);
    void saveToStream(QIODevice &stream) const;
    void loadFromFile(const QString &fileName);
    void saveToFile(const QString &fileName) const;

    static int compareStrings(const QString &a, const QString &b);

private:
    struct Item {
        QString s;
        Object *o;
    };
    void checkIndex(int index) const;
    // The list's share of what scripts may hold, for `lines` lines of `units` characters: set
    // before the list grows to them (raising "Out of memory" past the limit) or once it shrank.
    void holdFor(qsizetype lines, qint64 units);
    std::vector<Item> items_;
    qint64 units_ = 0;
    HeldBytes held_;
    bool sorted_ = false;
    Duplicates duplicates_ = dupIgnore;
};

} // namespace tarmin
