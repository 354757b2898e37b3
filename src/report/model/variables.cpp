/*
 * Keeps report variables in one flat, ordered list, where position alone decides the category: an
 * entry belongs to the nearest category entry above it. Lookups go through IndexOf and
 * categoryIndex, which scan from the front and ignore case, so the first match wins. Saving and
 * loading pass through the XML item methods, with the stream methods adding the document and its
 * root name. The script array at the end uses the same items but has no categories.
 */
#include "report/model/variables.h"

#include "common/exception.h"
#include "report/model/reflect.h"


namespace tarmin::report {

namespace {

constexpr int kMaxCategoryName = 255;

bool isCategory(const QString &name) { return name.startsWith(QLatin1Char(' ')); }

// A typed null, which counts as valid in Qt, unlike a default QVariant; a new variable starts with
// the same value.
QVariant nullValue() { return QVariant(QMetaType::fromType<std::nullptr_t>()); }

} // namespace

const ClassInfo &TqnvVariable::staticClassInfo()
{
    using T = TqnvVariable;
    // Items are made by their collection, never by name.
    static const ClassInfo info = makeClassInfo<T, TqnvCollectionItem>(
        "TqnvVariable", [](PropertyTable<T> &t) { t.string("Name", &T::Name, &T::SetName).variant("Value", &T::Value, &T::SetValue); },
        false);
    return info;
}

const ClassInfo &TqnvVariable::classInfo() const { return staticClassInfo(); }

// A source of another type, or null, changes nothing.
void TqnvVariable::assign(const Persistent *Source)
{
    if (const auto *s = dynamic_cast<const TqnvVariable *>(Source)) {
        FName = s->FName;
        FValue = s->FValue;
        SetIsInherited(s->IsInherited());
    }
}

QString TqnvVariable::GetInheritedName() const { return FName.isEmpty() ? TqnvCollectionItem::GetInheritedName() : FName; }

const ClassInfo &TqnvVariables::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvVariables, TqnvCollection>("TqnvVariables", nullptr);
    return info;
}

const ClassInfo &TqnvVariables::classInfo() const { return staticClassInfo(); }

// Adds at the end, then moves the new item into place. With four items and Index 2, the fifth is
// moved from 4 to 2; an Index outside the list leaves it last.
TqnvVariable *TqnvVariables::Insert(int Index)
{
    TqnvVariable *v = Add();
    if (Index >= 0 && Index < count() - 1)
        move(count() - 1, Index);
    return v;
}

int TqnvVariables::IndexOf(const QString &Name) const
{
    for (int i = 0; i < count(); ++i)
        if (Items(i)->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TqnvVariables::Variables(const QString &Name) const
{
    const int i = IndexOf(Name);
    return i < 0 ? nullValue() : Items(i)->Value();
}

// A missing variable goes to the end of the list and so falls into the last category, if there is
// one.
void TqnvVariables::SetVariables(const QString &Name, const QVariant &Value)
{
    const int i = IndexOf(Name);
    TqnvVariable *v = i < 0 ? Add() : Items(i);
    if (i < 0)
        v->SetName(Name);
    v->SetValue(Value);
}

// Given a category's stored name, blank included, this removes only that entry; its variables then
// follow on from whatever stands above them.
void TqnvVariables::DeleteVariable(const QString &Name)
{
    const int i = IndexOf(Name);
    if (i >= 0)
        delete Items(i);
}

void TqnvVariables::GetCategoriesList(QStringList &List, bool ClearList) const
{
    if (ClearList)
        List.clear();
    for (int i = 0; i < count(); ++i)
        if (isCategory(Items(i)->Name()))
            List << Items(i)->Name().mid(1, kMaxCategoryName);
}

int TqnvVariables::categoryIndex(const QString &Category) const
{
    for (int i = 0; i < count(); ++i) {
        const QString n = Items(i)->Name();
        // isCategory comes first because it guarantees the one character that sliced(1) cuts off.
        if (isCategory(n) && QStringView(n).sliced(1).compare(Category, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TqnvVariables::GetVariablesList(const QString &Category, QStringList &List) const
{
    List.clear();
    int i = 0;
    if (!Category.isEmpty()) {
        i = categoryIndex(Category);
        if (i < 0)
            return;
        // Steps past the category's own entry, which would otherwise end the loop at once.
        ++i;
    }
    for (; i < count(); ++i) {
        const QString n = Items(i)->Name();
        if (n.isEmpty() || isCategory(n))
            break;
        List << n;
    }
}

void TqnvVariables::AddVariable(const QString &Category, const QString &Name, const QVariant &Value)
{
    const int cat = categoryIndex(Category);
    if (cat < 0)
        return;
    // The search covers the whole list, so a variable that stands in another category gets the
    // value and stays where it is.
    const int existing = IndexOf(Name);
    if (existing >= 0) {
        Items(existing)->SetValue(Value);
        return;
    }
    // Looks for the next category or the end. In " A", x, " B", y, adding z to A stops at index 2
    // and gives " A", x, z, " B", y.
    int at = cat + 1;
    while (at < count() && !isCategory(Items(at)->Name()))
        ++at;
    TqnvVariable *v = Insert(at);
    v->SetName(Name);
    v->SetValue(Value);
}

void TqnvVariables::DeleteCategory(const QString &Name)
{
    const int cat = categoryIndex(Name);
    if (cat < 0)
        return;
    delete Items(cat);
    // cat stays fixed because deleting an item takes it out of the collection and the next one
    // moves up to the same index. The loop ends where GetVariablesList ends, at a category or an
    // entry without a name.
    while (cat < count()) {
        const QString n = Items(cat)->Name();
        if (n.isEmpty() || isCategory(n))
            break;
        delete Items(cat);
    }
}

void TqnvVariables::SaveToXMLItem(TqnvXMLItem *Item) { WriteItemElements(Item, this); }

void TqnvVariables::SaveToStream(QIODevice &Stream)
{
    TqnvXMLDocument doc;
    doc.SetAutoIndent(true);
    doc.Root()->SetName(QStringLiteral("variables"));
    SaveToXMLItem(doc.Root());
    doc.SaveToStream(Stream);
}

void TqnvVariables::SaveToFile(const QString &FileName)
{
    SaveFileWith(FileName, [this](QIODevice &out) { SaveToStream(out); });
}

void TqnvVariables::LoadFromXMLItem(TqnvXMLItem *Item, bool OldFormat)
{
    clear();
    ReadItemElements(Item, this, OldFormat);
}

void TqnvVariables::LoadFromStream(QIODevice &Stream)
{
    // Cleared before the document is read, so a read that throws leaves the list empty rather than
    // with its old entries.
    clear();
    TqnvXMLDocument doc;
    doc.LoadFromStream(Stream);
    if (doc.Root()->Name().compare(QLatin1String("variables"), Qt::CaseInsensitive) == 0)
        LoadFromXMLItem(doc.Root(), doc.OldVersion());
}

void TqnvVariables::LoadFromFile(const QString &FileName)
{
    ReadFileWith(FileName, [this](QIODevice &in) { LoadFromStream(in); });
}

const ClassInfo &TqnvArray::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvArray, Collection>("TqnvArray", nullptr);
    return info;
}

const ClassInfo &TqnvArray::classInfo() const { return staticClassInfo(); }

// Keys are compared as text, ignoring case, so the number 1 and the text "1" find the same entry.
int TqnvArray::IndexOf(const QVariant &Key) const
{
    const QString name = Key.toString();
    for (int i = 0; i < count(); ++i)
        if (Items(i)->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TqnvArray::Variables(const QVariant &Key) const
{
    const int i = IndexOf(Key);
    return i < 0 ? nullValue() : Items(i)->Value();
}

void TqnvArray::SetVariables(const QVariant &Key, const QVariant &Value)
{
    const int i = IndexOf(Key);
    // The new item is given this array as its owner, and it takes the key's text as its name, the
    // form in which IndexOf looks for it.
    TqnvVariable *v = i < 0 ? new TqnvVariable(this) : Items(i);
    if (i < 0)
        v->SetName(Key.toString());
    v->SetValue(Value);
}

} // namespace tarmin::report
