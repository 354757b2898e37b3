/*
 * Keeps two lists: report object classes with their button image and category, and property editor
 * classes with the conditions they apply under. Object registration runs through RegisterObject1,
 * which drops repeats and derives a missing category from the class's ancestors. An editor request
 * goes from CreatePropertyEditor through PropertyEditorClass to GetPropertyEditor, which picks an
 * entry by type, class and property name. Entries hold plain pointers to class descriptions and
 * editor classes, so those must outlive the collection.
 */
#include "report/ui/host/registries.h"
#include "report/base/utils.h"

#include "report/model/component.h"
#include "report/model/registry.h"
#include "report/model/dmp.h"

#include <algorithm>

namespace tarmin::report {

namespace {

// Walks from Class itself up to the root and compares names, so a class counts as its own
// descendant; a null Class gives false.
bool DescendsFromName(const ClassInfo *Class, std::initializer_list<const char *> Names)
{
    for (const ClassInfo *c = Class; c; c = c->ancestor)
        for (const char *name : Names)
            if (c->name == QLatin1String(name))
                return true;
    return false;
}

} // namespace

void TqnvObjectCollection::RegisterCategory(const QString &CategoryName, const QImage &ButtonBmp,
                                            const QString &ButtonHint, int ImageIndex)
{
    RegisterObject1(nullptr, ButtonBmp, ButtonHint, CategoryName, 0, ImageIndex, 0);
}

void TqnvObjectCollection::RegisterObject(const ClassInfo *ClassRef, const QImage &ButtonBmp, const QString &CategoryName)
{
    RegisterObject1(ClassRef, ButtonBmp, QString(), CategoryName, 0, -1, 0);
}

void TqnvObjectCollection::RegisterObject1(const ClassInfo *ClassRef, const QImage &ButtonBmp, const QString &ButtonHint,
                                           const QString &CategoryName, uint16_t Flags, int ImageIndex,
                                           TqnvObjectCategories Category)
{
    // Class and Flags together identify an entry: the same class with other Flags is added again,
    // and category entries, having no class, are not taken as repeats. The first registration
    // wins; a repeat's image, hint and category are dropped.
    const bool known = std::any_of(FItems.begin(), FItems.end(), [&](const TqnvObjectItem &i) {
        return i.ClassRef && i.ClassRef == ClassRef && i.Flags == Flags;
    });
    if (known)
        return;
    if (ClassRef)
        RegisterClass(*ClassRef);
    TqnvObjectItem item{ClassRef, ButtonBmp, ImageIndex, ButtonHint, CategoryName, Flags, Category};
    // Derives a category only where none was passed; data ancestors are tested before dialog ones,
    // and other classes become ctReport. A category passed in, such as ctDMP, is kept.
    if (ClassRef && Category == 0) {
        if (DescendsFromName(ClassRef, {"TqnvDataSet", "TqnvCustomDatabase"}))
            item.Category = ctData;
        else if (DescendsFromName(ClassRef, {"TqnvDialogControl", "TqnvDialogComponent"}))
            item.Category = ctDialog;
        else
            item.Category = ctReport;
    }
    FItems.push_back(std::move(item));
}

void TqnvObjectCollection::Unregister(const ClassInfo *ClassRef)
{
    // Removes the class under all its Flags. A null ClassRef matches the category entries and
    // removes those.
    std::erase_if(FItems, [&](const TqnvObjectItem &i) { return i.ClassRef == ClassRef; });
}

ProgramObjectCollection::ProgramObjectCollection()
{
    // The character-printer objects are the ones this program places; the images index the
    // designer's tool strip.
    RegisterObject1(&TqnvDMPMemoView::staticClassInfo(), QImage(), QString(), QString(), 0, 2, ctDMP);
    RegisterObject1(&TqnvDMPLineView::staticClassInfo(), QImage(), QString(), QString(), 0, 5, ctDMP);
    RegisterObject1(&TqnvDMPCommand::staticClassInfo(), QImage(), QString(), QString(), 0, 21, ctDMP);
}

void TqnvPropertyEditorCollection::Register(const QString &PropertyType, const ClassInfo *ComponentClass,
                                            const QString &PropertyName, const TqnvPropertyEditorClass &EditorClass)
{
    // Keeps the address of EditorClass, so a temporary must not be passed.
    FItems.push_back({PropertyType, ComponentClass, PropertyName, &EditorClass});
}

void TqnvPropertyEditorCollection::RegisterEventEditor(const TqnvPropertyEditorClass &EditorClass)
{
    Register(QString(), nullptr, QString(), EditorClass);
    FEventEditorItem = Count() - 1;
}

void TqnvPropertyEditorCollection::UnRegister(const TqnvPropertyEditorClass &EditorClass)
{
    // Must be read before the erase, which shifts indexes: with the event entry at 3, removing
    // entry 1 moves it to 2.
    const TqnvPropertyEditorClass *event = FEventEditorItem >= 0 ? FItems[size_t(FEventEditorItem)].EditorClass : nullptr;
    std::erase_if(FItems, [&](const TqnvPropertyEditorItem &i) { return i.EditorClass == &EditorClass; });
    // The event entry's index must follow the entries that stay, or name none when it went.
    FEventEditorItem = -1;
    if (event)
        for (int i = 0; i < Count(); ++i)
            if (FItems[size_t(i)].EditorClass == event && FItems[size_t(i)].PropertyType.isEmpty())
                FEventEditorItem = i;
}

int TqnvPropertyEditorCollection::GetPropertyEditor(const QString &PropertyType, const ClassInfo *Component,
                                                    const QString &PropertyName) const
{
    const QString lower = PropertyType.toLower();
    // An event type starts with "tqnv" and ends at its first "event", in any letter case: in
    // TqnvNotifyEvent that sits at 10, which is 15 - 5. The length test keeps out a bare "tqnv",
    // where the failed search gives -1 and 4 - 5 is -1 too.
    if (lower.startsWith(QLatin1String("tqnv")) && lower.size() >= 5 && lower.indexOf(QLatin1String("event")) == lower.size() - 5)
        return FEventEditorItem;
    int fallback = -1;
    // Runs from the newest entry to the oldest. A match on the property name returns at once, so
    // the latest such registration wins; a type-only match is just remembered and overwritten
    // further down, so the earliest of those stays as the fallback.
    for (int i = Count() - 1; i >= 0; --i) {
        const TqnvPropertyEditorItem &item = FItems[size_t(i)];
        if (!item.ComponentClass) {
            if (item.PropertyType != PropertyType)
                continue;
            if (item.PropertyName.isEmpty())
                fallback = i;
            else if (SameText(item.PropertyName, PropertyName))
                return i;
        } else if (Component && Component->inheritsFrom(item.ComponentClass) && SameText(item.PropertyName, PropertyName)) {
            // A class entry fits descendants of its class as well; its PropertyType is not
            // compared.
            return i;
        }
    }
    return fallback;
}

const TqnvPropertyEditorClass *TqnvPropertyEditorCollection::PropertyEditorClass(const std::vector<Object *> &Components,
                                                                                 const QString &PropertyName) const
{
    if (Components.empty() || !Components.front())
        return nullptr;
    const ClassInfo &cls = Components.front()->classInfo();
    const PropInfo *prop = cls.findProperty(PropertyName);
    // The editor reads the first object and writes every one: each must have the property.
    const bool everyHasIt = std::all_of(Components.begin(), Components.end(),
                                        [&](const Object *o) { return o && o->classInfo().findProperty(PropertyName); });
    if (!prop || !everyHasIt)
        return nullptr;
    const int index = GetPropertyEditor(prop->typeName, &cls, prop->name);
    return index < 0 ? nullptr : FItems[size_t(index)].EditorClass;
}

std::unique_ptr<TqnvPropertyEditor> TqnvPropertyEditorCollection::CreatePropertyEditor(const std::vector<Object *> &Components,
                                                                                     const QString &PropertyName) const
{
    const TqnvPropertyEditorClass *editorClass = PropertyEditorClass(Components, PropertyName);
    if (!editorClass || !editorClass->Create)
        return nullptr;
    std::unique_ptr<TqnvPropertyEditor> editor = editorClass->Create(Components, PropertyName);
    // GetAttributes is virtual, so the editor must exist before it can be asked. TqnvNameProperty
    // answers 0, so Name gets no editor for two objects at once.
    if (Components.size() > 1 && !(editor->GetAttributes() & paMultiSelect))
        return nullptr;
    return editor;
}

ProgramPropertyEditors::ProgramPropertyEditors()
{
    Register(QStringLiteral("TComponentName"), nullptr, QStringLiteral("Name"), kNamePropertyClass);
    Register(QStringLiteral("TColor"), nullptr, QString(), kColorPropertyClass);
    Register(QStringLiteral("TFont"), nullptr, QString(), kFontPropertyClass);
    const ClassInfo *font = &TqnvFont::staticClassInfo();
    // Tied to the font class: string and Integer properties of unrelated classes find no entry in
    // this list.
    Register(QStringLiteral("string"), font, QStringLiteral("Name"), kFontNamePropertyClass);
    Register(QStringLiteral("Integer"), font, QStringLiteral("Charset"), kFontCharsetPropertyClass);
    Register(QStringLiteral("TModalResult"), nullptr, QString(), kModalResultPropertyClass);
    Register(QStringLiteral("TShortCut"), nullptr, QString(), kShortCutPropertyClass);
    Register(QStringLiteral("TCursor"), nullptr, QString(), kCursorPropertyClass);
    Register(QStringLiteral("TDateTime"), nullptr, QString(), kDateTimePropertyClass);
    Register(QStringLiteral("TDate"), nullptr, QString(), kDatePropertyClass);
    Register(QStringLiteral("TTime"), nullptr, QString(), kTimePropertyClass);
    Register(QStringLiteral("TqnvStringClassName"), nullptr, QString(), kClassNamePropertyClass);
}

} // namespace tarmin::report
