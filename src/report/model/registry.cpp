/*
 * Keeps two hash tables of class descriptions in the current report environment, one keyed by the
 * lower-cased name and one by the name as spelled, and answers name lookups from them. Registering
 * and unregistering touch both tables, so that a lookup may try the exact spelling first and fall
 * back on the lower-cased key. The tables hold plain pointers to what the caller passed in, so a
 * description has to live as long as it is registered.
 */
#include "report/model/registry.h"

#include "report/base/environment.h"

namespace tarmin::report {

namespace {

QHash<QString, const ClassInfo *> &classes() { return ReportEnvironment::current().classes().byLowerName; }

QHash<QString, const ClassInfo *> &exactNames() { return ReportEnvironment::current().classes().byName; }

const char *const kTemplateRoots[] = {"TqnvComponent",       "TqnvDBComponents", "TqnvCustomCrypter",
                                      "TqnvCustomCompressor", "TqnvCustomExportFilter", "TqnvFrame",
                                      "TqnvHighlight",        "TqnvStyleItem"};

// The walk starts at the class itself, so a root belongs to its own group. Root names are compared
// with case, unlike the lookup that found the class.
bool inTemplateGroup(const ClassInfo *c)
{
    for (; c; c = c->ancestor)
        for (const char *root : kTemplateRoots)
            if (c->name == QLatin1String(root))
                return true;
    return false;
}

} // namespace

void RegisterClass(const ClassInfo &Class)
{
    const QString key = Class.name.toLower();
    // A class replacing one of another spelling takes its place in both tables.
    if (const ClassInfo *old = classes().value(key, nullptr); old && old != &Class)
        exactNames().remove(old->name);
    classes().insert(key, &Class);
    exactNames().insert(Class.name, &Class);
}

void RegisterClasses(std::initializer_list<const ClassInfo *> Classes)
{
    for (const ClassInfo *c : Classes)
        RegisterClass(*c);
}

void UnregisterClass(const ClassInfo &Class)
{
    auto &t = classes();
    const auto it = t.find(Class.name.toLower());
    // An entry goes only while it still points at this very description: when another one has
    // taken the name since, unregistering the old one leaves the newer in place.
    if (it != t.end() && it.value() == &Class)
        t.erase(it);
    auto &exact = exactNames();
    const auto at = exact.find(Class.name);
    if (at != exact.end() && at.value() == &Class)
        exact.erase(at);
}

const ClassInfo *FindClass(const QString &Name)
{
    if (const ClassInfo *exact = exactNames().value(Name, nullptr))
        return exact;
    return classes().value(Name.toLower(), nullptr);
}

const ClassInfo *FindTemplateClass(const QString &Name)
{
    const ClassInfo *c = FindClass(Name);
    return c && inTemplateGroup(c) ? c : nullptr;
}

QStringList RegisteredClassNames()
{
    QStringList out;
    for (const ClassInfo *c : classes())
        out << c->name;
    // A hash table has no order of its own, so without the sort the list could differ from run to
    // run.
    out.sort();
    return out;
}

void ClearClassRegistry()
{
    classes().clear();
    exactNames().clear();
}

} // namespace tarmin::report
