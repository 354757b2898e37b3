/*
 * Keeps a named set of styles, each with a font, a frame and a fill, and saves and loads the set
 * as XML. Frames and fills are created by class name through the registry, so either can be null
 * if its class is not found. Style names are compared without regard to case. Loading clears the
 * set, reads the name and the items, and then calls Apply, which goes through the report's objects
 * and checks the style name each one holds against the new set.
 */
#include "report/model/styles.h"

#include "common/exception.h"
#include "report/model/reflect.h"
#include "report/model/registry.h"
#include "report/base/resources.h"


namespace tarmin::report {

namespace {

// New styles' fonts are made for 96 pixels per inch, whatever the screen.
constexpr int kStylePPI = 96;

// An unlisted kind falls back to the brush fill.
const char *fillClassName(TqnvFillType kind)
{
    switch (kind) {
    case ftGradient: return "TqnvGradientFill";
    case ftGlass: return "TqnvGlassFill";
    default: return "TqnvBrushFill";
    }
}

// Returns null if the class is unknown, has no factory or does not make a Persistent; in the last
// case the unique_ptr deletes the object made.
std::unique_ptr<Persistent> createRegistered(const char *className)
{
    const ClassInfo *c = FindClass(QLatin1String(className));
    if (!c || !c->factory)
        return nullptr;
    std::unique_ptr<Object> made(c->factory());
    if (auto *p = dynamic_cast<Persistent *>(made.get())) {
        // Ownership moves to the returned pointer; without the release both would delete the same
        // object.
        made.release();
        return std::unique_ptr<Persistent>(p);
    }
    return nullptr;
}

} // namespace

const ClassInfo &TqnvCustomFill::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvCustomFill, Persistent>("TqnvCustomFill", nullptr, false);
    return info;
}

const ClassInfo &TqnvCustomFill::classInfo() const { return staticClassInfo(); }

// The caller owns the result and must check for null.
std::unique_ptr<TqnvCustomFill> CreateFill(TqnvFillType Kind)
{
    std::unique_ptr<Persistent> p = createRegistered(fillClassName(Kind));
    if (auto *f = dynamic_cast<TqnvCustomFill *>(p.get())) {
        p.release();
        return std::unique_ptr<TqnvCustomFill>(f);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------

TqnvStyleItem::TqnvStyleItem(Collection *Owner)
    : TqnvCollectionItem(Owner), FFont(std::make_unique<TqnvFont>(kStylePPI)), FFrame(createRegistered("TqnvFrame")),
      FFill(CreateFill(ftBrush))
{
}

TqnvStyleItem::~TqnvStyleItem() = default;

const ClassInfo &TqnvStyleItem::staticClassInfo()
{
    using T = TqnvStyleItem;
    static const ClassInfo info = makeClassInfo<T, TqnvCollectionItem>("TqnvStyleItem", [](PropertyTable<T> &t) {
        // Color is published but its stored test is false in every case. Setting FillType replaces
        // the Fill object, so it has to be set before any property of Fill, or those values are
        // lost.
        t.string("Name", &T::Name, &T::SetName)
            .integer("Color", &T::Color, &T::SetColor).ofType("TColor")
            .storedWhen([](const T *) { return false; })
            .owned("Font", "TFont", &T::Font)
            .owned("Frame", "TqnvFrame", &T::Frame)
            .boolean("ApplyFont", &T::ApplyFont, &T::SetApplyFont, true)
            .boolean("ApplyFill", &T::ApplyFill, &T::SetApplyFill, true)
            .boolean("ApplyFrame", &T::ApplyFrame, &T::SetApplyFrame, true)
            .enumeration("FillType", "TqnvFillType", {"ftBrush", "ftGradient", "ftGlass"}, &T::FillType, &T::SetFillType, int(ftBrush))
            .owned("Fill", "TqnvCustomFill", &T::Fill);
    });
    return info;
}

const ClassInfo &TqnvStyleItem::classInfo() const { return staticClassInfo(); }

// A null source or one of another class changes nothing. The name goes straight into FName,
// without the duplicate check that SetName makes.
void TqnvStyleItem::assign(const Persistent *Source)
{
    const auto *s = dynamic_cast<const TqnvStyleItem *>(Source);
    if (!s)
        return;
    FName = s->FName;
    // Also switches this item to the source's fill type before copying.
    SetFill(s->FFill.get());
    FFont->assign(s->FFont.get());
    if (FFrame && s->FFrame)
        FFrame->assign(s->FFrame.get());
    FApplyFont = s->FApplyFont;
    FApplyFill = s->FApplyFill;
    FApplyFrame = s->FApplyFrame;
    SetIsInherited(s->IsInherited());
}

QString TqnvStyleItem::GetInheritedName() const { return FName.isEmpty() ? TqnvCollectionItem::GetInheritedName() : FName; }

// Throws before FName changes, so a refused name leaves the old one. The item itself is skipped,
// so "title" can be renamed to "Title". An item outside a collection accepts any name.
void TqnvStyleItem::SetName(const QString &Value)
{
    if (const Collection *c = collection())
        for (int i = 0; i < c->count(); ++i) {
            const auto *other = static_cast<const TqnvStyleItem *>(c->item(i));
            if (other != this && other->FName.compare(Value, Qt::CaseInsensitive) == 0)
                throw Exception(GlobalResources().Get(QStringLiteral("clDupName")));
        }
    FName = Value;
}

void TqnvStyleItem::SetFillType(int Value)
{
    // Returning early for the same type keeps the current fill and its settings; a real change
    // throws them away with the old object.
    if (Value < ftBrush || Value > ftGlass || Value == FillType())
        return;
    fillType_ = TqnvFillType(Value);
    FFill = CreateFill(fillType_);
}

// Copies the settings and leaves Value with its owner. The type is set first so that FFill is of
// the matching kind when it is assigned.
void TqnvStyleItem::SetFill(const TqnvCustomFill *Value)
{
    if (!Value)
        return;
    SetFillType(Value->FillType());
    if (FFill)
        FFill->assign(Value);
}

// Takes the lowest free number: with Style1 and style3 in use the result is Style2. The loop ends
// because a collection can only hold so many names; with no collection the result is Style1.
void TqnvStyleItem::CreateUniqueName()
{
    const Collection *c = collection();
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Style%1").arg(n);
        bool taken = false;
        for (int i = 0; c && i < c->count() && !taken; ++i) {
            const auto *other = static_cast<const TqnvStyleItem *>(c->item(i));
            taken = other != this && other->FName.compare(name, Qt::CaseInsensitive) == 0;
        }
        if (!taken) {
            FName = name;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------

const ClassInfo &TqnvStyles::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvStyles, TqnvCollection>("TqnvStyles", nullptr);
    return info;
}

const ClassInfo &TqnvStyles::classInfo() const { return staticClassInfo(); }

// Returns the first match, or null if there is none.
TqnvStyleItem *TqnvStyles::Find(const QString &Name) const
{
    for (int i = 0; i < count(); ++i)
        if (Items(i)->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

void TqnvStyles::GetList(QStringList &List) const
{
    List.clear();
    for (int i = 0; i < count(); ++i)
        List << Items(i)->Name();
}

// Writes each object's style name back through its setter. A name that is not in this set is
// replaced by an empty one, so an object using "Title" loses it once a set without "Title" is
// loaded.
void TqnvStyles::Apply()
{
    TqnvComponent *report = Report();
    if (!report)
        return;
    for (TqnvComponent *c : report->AllObjects()) {
        // Objects are picked by their property table, so a class without a readable and writable
        // string Style is passed over.
        const PropInfo *p = c->classInfo().findProperty(QStringLiteral("Style"));
        if (!p || p->kind != PropKind::String || !p->get || !p->set)
            continue;
        const QString own = p->get(c).toString();
        p->set(c, QVariant(Find(own) ? own : QString()));
    }
}

void TqnvStyles::SaveToXMLItem(TqnvXMLItem *Item)
{
    Item->SetName(QStringLiteral("style"));
    Item->SetProp(QStringLiteral("Name"), FName);
    WriteItemElements(Item, this);
}

void TqnvStyles::SaveToStream(QIODevice &Stream)
{
    TqnvXMLDocument doc;
    doc.SetAutoIndent(true);
    // The set is written as the root element itself, and LoadFromStream checks for that root name.
    SaveToXMLItem(doc.Root());
    doc.SaveToStream(Stream);
}

void TqnvStyles::SaveToFile(const QString &FileName)
{
    SaveFileWith(FileName, [this](QIODevice &out) { SaveToStream(out); });
}

void TqnvStyles::LoadFromXMLItem(TqnvXMLItem *Item, bool OldFormat)
{
    clear();
    FName = Item->GetProp(QStringLiteral("Name"));
    ReadItemElements(Item, this, OldFormat);
    // Has to come last, because Find searches the items just read.
    Apply();
}

void TqnvStyles::LoadFromStream(QIODevice &Stream)
{
    // Cleared before parsing, so a document with another root leaves the set empty, and Apply is
    // not called.
    clear();
    TqnvXMLDocument doc;
    doc.LoadFromStream(Stream);
    if (doc.Root()->Name().compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
        LoadFromXMLItem(doc.Root(), doc.OldVersion());
}

void TqnvStyles::LoadFromFile(const QString &FileName)
{
    ReadFileWith(FileName, [this](QIODevice &in) { LoadFromStream(in); });
}

} // namespace tarmin::report
