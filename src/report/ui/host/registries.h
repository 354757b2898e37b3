#pragma once
// The registries that hosts look report object classes and property editors up in. Export
// filters list themselves (see ExportFilters()).
#include "common/classinfo.h"
#include "report/base/environment.h"
#include "report/ui/host/propeditors.h"

#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace tarmin::report {

enum TqnvObjectCategory { ctData = 1, ctReport = 2, ctDialog = 4, ctDMP = 8, ctNone = 16 };
using TqnvObjectCategories = unsigned;

struct TqnvObjectItem {
    const ClassInfo *ClassRef = nullptr; // none for a category entry
    QImage ButtonBmp;
    int ButtonImageIndex = -1;
    QString ButtonHint;
    QString CategoryName;
    uint16_t Flags = 0;
    TqnvObjectCategories Category = 0;
};

class TqnvObjectCollection {
public:
    void RegisterCategory(const QString &CategoryName, const QImage &ButtonBmp, const QString &ButtonHint, int ImageIndex = -1);
    void RegisterObject(const ClassInfo *ClassRef, const QImage &ButtonBmp, const QString &CategoryName = QString());
    void RegisterObject1(const ClassInfo *ClassRef, const QImage &ButtonBmp, const QString &ButtonHint,
                         const QString &CategoryName, uint16_t Flags, int ImageIndex, TqnvObjectCategories Category);
    void Unregister(const ClassInfo *ClassRef);
    int Count() const { return int(FItems.size()); }
    const TqnvObjectItem &GetObjectItem(int Index) const { return FItems.at(size_t(Index)); }

private:
    std::vector<TqnvObjectItem> FItems;
};

// Which editor class edits a property, by the property's type, the object's class and the
// property's name.
struct TqnvPropertyEditorItem {
    QString PropertyType; // empty for the event editor
    const ClassInfo *ComponentClass = nullptr; // none: any class
    QString PropertyName; // empty: any property
    const TqnvPropertyEditorClass *EditorClass = nullptr;
};

class TqnvPropertyEditorCollection {
public:
    void Register(const QString &PropertyType, const ClassInfo *ComponentClass, const QString &PropertyName,
                  const TqnvPropertyEditorClass &EditorClass);
    void RegisterEventEditor(const TqnvPropertyEditorClass &EditorClass);
    void UnRegister(const TqnvPropertyEditorClass &EditorClass);
    // The entry's index, -1 when none fits.
    int GetPropertyEditor(const QString &PropertyType, const ClassInfo *Component, const QString &PropertyName) const;
    // The editor class the registry lists for a published property of objects: the first
    // object's class and the property's type choose it. None when an object lacks the property
    // or nothing fits.
    const TqnvPropertyEditorClass *PropertyEditorClass(const std::vector<Object *> &Components, const QString &PropertyName) const;
    // That class's editor, made for the objects; none also when it edits one object at a time
    // and several are given.
    std::unique_ptr<TqnvPropertyEditor> CreatePropertyEditor(const std::vector<Object *> &Components,
                                                             const QString &PropertyName) const;
    int Count() const { return int(FItems.size()); }
    const TqnvPropertyEditorItem &GetPropertyEditorItem(int Index) const { return FItems.at(size_t(Index)); }

private:
    std::vector<TqnvPropertyEditorItem> FItems;
    int FEventEditorItem = -1;
};

// The collections as the program starts them: the dot-matrix objects, the twelve editors.
struct ProgramObjectCollection : TqnvObjectCollection {
    ProgramObjectCollection();
};
struct ProgramPropertyEditors : TqnvPropertyEditorCollection {
    ProgramPropertyEditors();
};

// The current environment's collections, made on first use.
inline TqnvObjectCollection &GlobalObjectCollection() { return ReportEnvironment::current().get<ProgramObjectCollection>(); }
inline TqnvPropertyEditorCollection &GlobalPropertyEditors() { return ReportEnvironment::current().get<ProgramPropertyEditors>(); }

} // namespace tarmin::report
