#pragma once
// The class registry for template reading: a template element names its class, and only
// classes registered here (and descending from one of the template group's roots) can be
// made from a template. Lookups ignore case. Filled by the report engine's init; the layers
// above register their classes there as well.
#include "common/classinfo.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace tarmin::report {

// The environment's tables of registered classes.
struct ClassRegistry {
    QHash<QString, const ClassInfo *> byLowerName;
    // The names as registered: files spell them so, and finding them needs no lower-casing.
    QHash<QString, const ClassInfo *> byName;
};

// Registers a class (again: the newest description wins).
void RegisterClass(const ClassInfo &Class);
void RegisterClasses(std::initializer_list<const ClassInfo *> Classes);
void UnregisterClass(const ClassInfo &Class);
// A registered class by name (ignoring case), or null.
const ClassInfo *FindClass(const QString &Name);
// A registered class that template elements may name: it descends from TqnvComponent,
// TqnvDBComponents, TqnvCustomCrypter, TqnvCustomCompressor, TqnvCustomExportFilter,
// TqnvFrame, TqnvHighlight or TqnvStyleItem. Null otherwise.
const ClassInfo *FindTemplateClass(const QString &Name);
// The registered class names, sorted.
QStringList RegisteredClassNames();
void ClearClassRegistry();

} // namespace tarmin::report
