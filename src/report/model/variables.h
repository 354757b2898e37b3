#pragma once
// Report variables: an ordered collection with a flat grouping into categories (an entry
// whose name begins with a blank starts a category), its own small file format, and the
// name-to-value array that scripts use.
#include "report/base/environment.h"
#include "report/model/serializer.h"

#include <QIODevice>
#include <QStringList>
#include <QVariant>

namespace tarmin::report {

class TqnvVariable : public TqnvCollectionItem {
public:
    explicit TqnvVariable(Collection *Owner = nullptr) : TqnvCollectionItem(Owner) {}
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    // From another variable: name, value and the inherited mark.
    void assign(const Persistent *Source) override;
    // The name, or the unique inherited name for an empty one.
    QString GetInheritedName() const override;

    QString Name() const { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    QVariant Value() const { return FValue; }
    void SetValue(const QVariant &Value) { FValue = Value; }

private:
    QString FName;
    QVariant FValue{QMetaType::fromType<std::nullptr_t>()};
};

class TqnvVariables : public TqnvCollection {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TqnvCollectionItem *AddItem() override { return Add(); }

    TqnvVariable *Add() { return new TqnvVariable(this); }
    TqnvVariable *Insert(int Index);
    TqnvVariable *Items(int Index) const { return static_cast<TqnvVariable *>(item(Index)); }
    // The first entry with that name ignoring case (categories included), or -1.
    int IndexOf(const QString &Name) const;
    // The value, Null when there is no such variable; setting appends a missing one.
    QVariant Variables(const QString &Name) const;
    void SetVariables(const QString &Name, const QVariant &Value);
    void DeleteVariable(const QString &Name);
    // Category names without their blank (at most 255 characters), in order.
    void GetCategoriesList(QStringList &List, bool ClearList = true) const;
    // The variables of a category (before the first category for an empty name); the list ends
    // at the next category or at a variable without a name.
    void GetVariablesList(const QString &Category, QStringList &List) const;
    // Sets an existing variable's value, or inserts a new variable at the end of the category;
    // a missing category does nothing.
    void AddVariable(const QString &Category, const QString &Name, const QVariant &Value);
    void DeleteCategory(const QString &Name);

    // The file: an indented document, root "variables", one "item" per variable.
    void SaveToStream(QIODevice &Stream);
    void SaveToFile(const QString &FileName);
    void SaveToXMLItem(TqnvXMLItem *Item);
    // Clears, then reads a "variables" document (another root leaves the list empty). Not
    // library XML raises "Invalid file format".
    void LoadFromStream(QIODevice &Stream);
    void LoadFromFile(const QString &FileName);
    void LoadFromXMLItem(TqnvXMLItem *Item, bool OldFormat = false);

private:
    int categoryIndex(const QString &Category) const;
};

// A name-to-value map on the variable items (scripts' associative array).
class TqnvArray : public Collection {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    TqnvVariable *Items(int Index) const { return static_cast<TqnvVariable *>(item(Index)); }
    int IndexOf(const QVariant &Key) const;
    QVariant Variables(const QVariant &Key) const;
    void SetVariables(const QVariant &Key, const QVariant &Value);
};

// The variables shared by every report of the current environment (made by the core's init).
inline TqnvVariables *GlobalVariables() { return ReportEnvironment::current().variables(); }

} // namespace tarmin::report
