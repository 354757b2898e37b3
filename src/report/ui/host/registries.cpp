#include "report/ui/host/registries.h"
#include "report/base/utils.h"

#include "report/model/component.h"
#include "report/model/registry.h"
#include "report/model/dmp.h"

#include <algorithm>

namespace tarmin::report {

namespace {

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
    const bool known = std::any_of(FItems.begin(), FItems.end(), [&](const TqnvObjectItem &i) {
        return i.ClassRef && i.ClassRef == ClassRef && i.Flags == Flags;
    });
    if (known)
        return;
    if (ClassRef)
        RegisterClass(*ClassRef);
    TqnvObjectItem item{ClassRef, ButtonBmp, ImageIndex, ButtonHint, CategoryName, Flags, Category};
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
                                            const QString &PropertyName, const QString &EditorClass)
{
    FItems.push_back({PropertyType, ComponentClass, PropertyName, EditorClass});
}

void TqnvPropertyEditorCollection::RegisterEventEditor(const QString &EditorClass)
{
    Register(QString(), nullptr, QString(), EditorClass);
    FEventEditorItem = Count() - 1;
}

void TqnvPropertyEditorCollection::UnRegister(const QString &EditorClass)
{
    const QString event = FEventEditorItem >= 0 ? FItems[size_t(FEventEditorItem)].EditorClass : QString();
    std::erase_if(FItems, [&](const TqnvPropertyEditorItem &i) { return i.EditorClass == EditorClass; });
    // The event entry's index must follow the entries that stay, or name none when it went.
    FEventEditorItem = -1;
    if (!event.isEmpty())
        for (int i = 0; i < Count(); ++i)
            if (FItems[size_t(i)].EditorClass == event && FItems[size_t(i)].PropertyType.isEmpty())
                FEventEditorItem = i;
}

int TqnvPropertyEditorCollection::GetPropertyEditor(const QString &PropertyType, const ClassInfo *Component,
                                                    const QString &PropertyName) const
{
    const QString lower = PropertyType.toLower();
    if (lower.startsWith(QLatin1String("tqnv")) && lower.size() >= 5 && lower.indexOf(QLatin1String("event")) == lower.size() - 5)
        return FEventEditorItem;
    int fallback = -1;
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
            return i;
        }
    }
    return fallback;
}

ProgramPropertyEditors::ProgramPropertyEditors()
{
    Register(QStringLiteral("TComponentName"), nullptr, QStringLiteral("Name"), QStringLiteral("TqnvNameProperty"));
    Register(QStringLiteral("TColor"), nullptr, QString(), QStringLiteral("TqnvColorProperty"));
    Register(QStringLiteral("TFont"), nullptr, QString(), QStringLiteral("TqnvFontProperty"));
    const ClassInfo *font = &TqnvFont::staticClassInfo();
    Register(QStringLiteral("string"), font, QStringLiteral("Name"), QStringLiteral("TqnvFontNameProperty"));
    Register(QStringLiteral("Integer"), font, QStringLiteral("Charset"), QStringLiteral("TqnvFontCharsetProperty"));
    Register(QStringLiteral("TModalResult"), nullptr, QString(), QStringLiteral("TqnvModalResultProperty"));
    Register(QStringLiteral("TShortCut"), nullptr, QString(), QStringLiteral("TqnvShortCutProperty"));
    Register(QStringLiteral("TCursor"), nullptr, QString(), QStringLiteral("TqnvCursorProperty"));
    Register(QStringLiteral("TDateTime"), nullptr, QString(), QStringLiteral("TqnvDateTimeProperty"));
    Register(QStringLiteral("TDate"), nullptr, QString(), QStringLiteral("TqnvDateProperty"));
    Register(QStringLiteral("TTime"), nullptr, QString(), QStringLiteral("TqnvTimeProperty"));
    Register(QStringLiteral("TqnvStringClassName"), nullptr, QString(), QStringLiteral("TqnvClassNameProperty"));
}

} // namespace tarmin::report
