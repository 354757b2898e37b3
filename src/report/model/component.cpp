/*
 * Gives every report object its place in a tree, and with it a unique name, a position, a font and
 * a way to be saved, copied and sent mouse events. Parents own their children; joining or leaving
 * a child list is passed to a name index kept at the root, which is built on the first lookup and
 * afterwards kept in step by moves and renames. Size changes run down through anchored children,
 * and font changes through children that follow their parent. Copying is a save to memory followed
 * by a load, so it goes through the same serializer as files do. Events go to the attached editors
 * first, then to the object, then perhaps to its parent.
 */
#include "report/model/component.h"

#include "common/exception.h"
#include "common/floatformat.h"
#include "common/rounding.h"
#include "common/stringlist.h"
#include "report/model/reflect.h"
#include "report/base/guithread.h"
#include "report/base/resources.h"
#include "report/model/reportcontext.h"
#include "report/model/serializer.h"
#include "report/base/xml.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarmin::report {

namespace {

// A size change no larger than this is stored without re-anchoring the children.
constexpr double kBoundsTolerance = 0.01;
// Positions closer than this count as equal, both when differences are written and when edges are
// compared: objects that merely touch do not overlap.
constexpr double kDiffTolerance = 0.0001;
// Reach added on both sides of an object with no width or no height, so that a plain line can
// still be hit.
constexpr double kMargin = 4;
// Children anchored to neither side move by this part of the change.
constexpr double kCentreDivisor = 1.18;
constexpr int kPointsPerInch = 72;

// Computes a * b / c with halves rounded away from zero: 5/2 gives 3 and -5/2 gives -3. The
// product is formed in 64 bits, so two large ints do not overflow; a zero divisor gives -1.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const double v = double(int64_t(a) * b) / c;
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Letters are tested by their Unicode class, so those of any script pass. A digit is accepted from
// the second character on: "Memo1" is valid, "1Memo" is not.
bool isValidIdent(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!(c.isLetter() || c == QLatin1Char('_') || (i > 0 && c.isDigit())))
            return false;
    }
    return true;
}

// The walk starts at the object's parent, so an object is not under itself; SetParent tests that
// case separately.
bool isUnder(const TqnvComponent *object, const TqnvComponent *ancestor)
{
    for (const TqnvComponent *p = object->Parent(); p; p = p->Parent())
        if (p == ancestor)
            return true;
    return false;
}

// Makes text that sorts as the positions do: padding to nine characters lines up the digits, so 5
// gives "1     5.00" and sorts before 12.5, "1    12.50". The leading 0 puts negative positions
// ahead of the others. Positions equal to two decimals get the same key.
QString alignKey(double left)
{
    return left >= 0 ? QStringLiteral("1") + QString::asprintf("%9.2f", left) : QStringLiteral("0") + QString::asprintf("%9.2f", -left);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TqnvFont

TqnvFont::TqnvFont(int PixelsPerInch) : FPixelsPerInch(PixelsPerInch) { FHeight = -mulDiv(10, FPixelsPerInch, kPointsPerInch); }

const ClassInfo &TqnvFont::staticClassInfo()
{
    // Size is in the table but not stored: it is derived from Height, and writing both would
    // record the same fact twice.
    static const ClassInfo info = makeClassInfo<TqnvFont, Persistent>("TFont", [](PropertyTable<TqnvFont> &t) {
        t.integer("Charset", &TqnvFont::Charset, &TqnvFont::SetCharset, 1)
            .integer("Color", &TqnvFont::Color, &TqnvFont::SetColor, 0).ofType("TColor")
            .integer("Height", &TqnvFont::Height, &TqnvFont::SetHeight)
            .string("Name", &TqnvFont::Name, &TqnvFont::SetName)
            .enumeration("Pitch", "TFontPitch", {"fpDefault", "fpVariable", "fpFixed"}, &TqnvFont::Pitch, &TqnvFont::SetPitch, int(fpDefault))
            .integer("Size", &TqnvFont::Size, &TqnvFont::SetSize)
            .storedWhen([](const TqnvFont *) { return false; })
            .set("Style", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TqnvFont::Style, &TqnvFont::SetStyle, 0);
    });
    return info;
}

const ClassInfo &TqnvFont::classInfo() const { return staticClassInfo(); }

// Copies the values and keeps this font's own resolution. A height of -13 at 96 per inch is 10
// points, so a font at 600 per inch receives -83. Sources of another type are left to the base
// class.
void TqnvFont::assign(const Persistent *Source)
{
    const auto *s = dynamic_cast<const TqnvFont *>(Source);
    if (!s) {
        Persistent::assign(Source);
        return;
    }
    FName = s->FName;
    FColor = s->FColor;
    FStyle = s->FStyle;
    FCharset = s->FCharset;
    FPitch = s->FPitch;
    // Fonts made for another resolution keep the point size.
    FHeight = s->FPixelsPerInch == FPixelsPerInch ? s->FHeight : -mulDiv(s->Size(), FPixelsPerInch, kPointsPerInch);
    // Reported even when nothing differed, unlike in the setters. SetParentFont has to allow for
    // this.
    changed();
}

// Compares point sizes and not heights, so fonts made for different resolutions can be equal: -13
// at 96 and -83 at 600 both come to 10 points.
bool TqnvFont::operator==(const TqnvFont &o) const
{
    return FName == o.FName && Size() == o.Size() && FColor == o.FColor && FStyle == o.FStyle && FCharset == o.FCharset
           && FPitch == o.FPitch;
}

// The listener may be null; a component cuts this link in its destructor before it goes.
void TqnvFont::changed()
{
    if (notified_)
        notified_->FontChanged();
}

// An empty name is ignored and the font keeps the one it has.
void TqnvFont::SetName(const QString &Value)
{
    if (Value != FName && !Value.isEmpty()) {
        FName = Value;
        changed();
    }
}

void TqnvFont::SetHeight(int Value)
{
    if (Value != FHeight) {
        FHeight = Value;
        changed();
    }
}

// Height has the opposite sign to the point size: at 96 per inch, -13 * 72 / 96 is -9.75, which
// reads as size 10. Rounding both ways means that a height need not survive a trip through Size
// unchanged.
int TqnvFont::Size() const { return mulDiv(-FHeight, kPointsPerInch, FPixelsPerInch); }

void TqnvFont::SetSize(int Value) { SetHeight(-mulDiv(Value, FPixelsPerInch, kPointsPerInch)); }

void TqnvFont::SetColor(int Value)
{
    if (Value != FColor) {
        FColor = Value;
        changed();
    }
}

void TqnvFont::SetStyle(int Value)
{
    // Unknown bits go before the comparison, so they neither get stored nor cause a change to be
    // reported.
    Value &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
    if (Value != FStyle) {
        FStyle = Value;
        changed();
    }
}

void TqnvFont::SetCharset(int Value)
{
    // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    Value &= 0xFF;
    if (Value != FCharset) {
        FCharset = Value;
        changed();
    }
}

void TqnvFont::SetPitch(int Value)
{
    // A value outside the enumeration is ignored, not clamped.
    if (Value != FPitch && Value >= fpDefault && Value <= fpFixed) {
        FPitch = Value;
        changed();
    }
}

// ---------------------------------------------------------------------------------------------
// TqnvNameIndex

bool TqnvNameIndex::between(const QString &base, const QString &name)
{
    // Matches names that continue the base with a digit: for "Memo", both "Memo1" and "Memo10" lie
    // between the bounds. The bounds themselves are excluded, so "Memo0" does not count, while
    // "Memo1a" does. The result is therefore a hint about the numbers in use, not an exact tally.
    const CiLess less;
    return less(base + QLatin1Char('0'), name) && less(name, base + QLatin1Char('A'));
}

TqnvComponent *TqnvNameIndex::Find(const QString &Name) const
{
    // Unnamed objects are not indexed, so an empty name has no answer.
    if (Name.isEmpty())
        return nullptr;
    countNameComparisons();
    // The cast holds because Add and AddUnique put in nothing but TqnvComponent objects.
    return static_cast<TqnvComponent *>(names_.find(Name));
}

// Takes the hash from the caller to save computing it again. It must be the hash of this very
// name, made the way rename makes it, or the lookup goes to the wrong place.
TqnvComponent *TqnvNameIndex::Find(const QString &Name, uint32_t Hash) const
{
    if (Name.isEmpty())
        return nullptr;
    countNameComparisons();
    return static_cast<TqnvComponent *>(names_.find(Name, Hash));
}

bool TqnvNameIndex::Contains(const QString &Name) const { return names_.find(Name) != nullptr; }

void TqnvNameIndex::Add(TqnvComponent *Object)
{
    const QString &name = Object->name();
    // insertUnique answers with the object that already has the name, or null once it has put this
    // one in. A later object of the same name is left out silently, and the counts change only
    // after a real insertion.
    if (name.isEmpty() || names_.insertUnique(Object))
        return;
    countBetween(name, 1);
}

// Lookup and insertion in one step: returns the object already holding the name, in which case
// nothing was added, or null on success. The object must already bear its new name.
TqnvComponent *TqnvNameIndex::AddUnique(TqnvComponent *Object)
{
    countNameComparisons();
    if (Component *other = names_.insertUnique(Object))
        return static_cast<TqnvComponent *>(other);
    countBetween(Object->name(), 1);
    return nullptr;
}

// Must run while the object still bears the name it was indexed under. When erase finds nothing to
// take out, the counts are left alone.
void TqnvNameIndex::Remove(TqnvComponent *Object)
{
    if (Object->name().isEmpty() || !names_.erase(Object))
        return;
    countBetween(Object->name(), -1);
}

void TqnvNameIndex::countBetween(const QString &name, int change)
{
    // Each base name counted before is checked, because one name can fall in the range of several
    // of them.
    for (auto &[base, count] : baseCounts_)
        if (between(base, name))
            count += change;
}

int TqnvNameIndex::CountBetween(const QString &Base) const
{
    const auto cached = baseCounts_.find(Base);
    if (cached != baseCounts_.end())
        return cached->second;
    // Once per base name: from then on Add and Remove keep the count.
    int n = 0;
    ForEach([&](const TqnvComponent *c) { n += between(Base, c->name()) ? 1 : 0; });
    // A count of zero is stored too, so that later additions have an entry to raise.
    baseCounts_.emplace(Base, n);
    return n;
}

// ---------------------------------------------------------------------------------------------
// TqnvComponent

constinit const std::vector<TqnvComponent *> TqnvComponent::kNoObjects;

TqnvComponent::TqnvComponent() = default;

// The order matters: links that could call back into this object are cut first, then listeners are
// told, then it leaves its parent, and the children go last.
TqnvComponent::~TqnvComponent()
{
    // Everything this object owns goes below: no name of it needs taking out one by one.
    releaseOwnedNames();
    // A change to the font would otherwise call FontChanged on an object being destroyed.
    if (FFont.made())
        Font()->SetNotified(nullptr);
    if (loadRead_)
        TqnvXMLSerializer::forgetLoaded(this);
    // Moved out before the loop, so that a listener changing its registrations while it is told
    // cannot disturb the iteration.
    const std::vector<TqnvComponent *> listeners = rare_ ? std::move(rare_->freeNotifies) : std::vector<TqnvComponent *>();
    for (TqnvComponent *c : listeners) {
        // FreeNotification records the link on both sides. The far side is removed before the
        // listener is told, so that it holds no pointer to this object afterwards.
        auto &back = c->rare().freeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, true);
    }
    // When this is a root, dropping the index first spares its update for each child deleted
    // below.
    if (rare_)
        rare_->nameIndex.reset();
    // Leaving comes before the children are deleted, so the parent is notified while the subtree
    // is still whole.
    detachFromParent();
    Clear();
    // Inherited children are only cleared by Clear; with their parent gone they go too.
    while (hasChildren())
        delete Objects().back();
}

const ClassInfo &TqnvComponent::staticClassInfo()
{
    static const ClassInfo info = [] {
        ClassInfo c = makeClassInfo<TqnvComponent, Component>("TqnvComponent", nullptr);
        PropInfo name = typedProperty<TqnvComponent>("Name", PropKind::String, "TComponentName",
                                                     [](TqnvComponent *o) { return QVariant(o->name()); },
                                                     [](TqnvComponent *o, const QVariant &v) { o->SetName(v.toString()); });
        // The type of this lambda also serves as a mark: IsNameProperty compares against it to
        // tell this entry from another property called Name.
        name.setText = [](Object *o, const QString &v) { static_cast<TqnvComponent *>(o)->SetName(v); };
        c.properties.push_back(name);
        return c;
    }();
    return info;
}

const ClassInfo &TqnvComponent::classInfo() const { return staticClassInfo(); }

// A report object given as owner becomes the parent, while ownership goes to the report above it.
// An owner of any other kind only owns, and the new object stays without a parent.
void TqnvComponent::create(Component *Owner)
{
    if (auto *p = ClassCast<TqnvComponent>(Owner)) {
        setOwner(p->Report());
        SetParent(p);
    } else {
        setOwner(Owner);
    }
}

// Copies by saving the source to memory and loading it here. Children are not written, but default
// values are, so a property at its default in the source also replaces a different value here.
// Unless FAncestorOnlyStream is set, the load clears this object's present children first.
void TqnvComponent::assign(const Persistent *Source)
{
    auto *src = const_cast<TqnvComponent *>(dynamic_cast<const TqnvComponent *>(Source));
    if (!src) {
        Component::assign(Source);
        return;
    }
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    src->SaveToStream(buf, false, true);
    // The same buffer is written and then read, so it has to be rewound.
    buf.seek(0);
    LoadFromStream(buf);
}

void TqnvComponent::AssignToDict(TqnvComponent *Source)
{
    const int state = Source->FqvComponentState;
    Source->FqvComponentState = state | csQnvSerializeToDict;
    // Puts the source's state back on every way out, including an exception from the copy.
    struct Restore {
        TqnvComponent *source;
        int state;
        ~Restore() { source->FqvComponentState = state; }
    } restore{Source, state};
    assign(Source);
}

// Like assign, but the source's children are written and come along too.
void TqnvComponent::AssignAll(TqnvComponent *Source, bool Streaming)
{
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    Source->SaveToStream(buf, true, true, Streaming);
    buf.seek(0);
    LoadFromStream(buf);
}

void TqnvComponent::AssignOriginals(TqnvComponent *Source)
{
    SetAliasName(Source->AliasName());
    SetOriginalComponent(Source->OriginalComponent());
}

void TqnvComponent::AssignAllWithOriginals(TqnvComponent *Source, bool Streaming)
{
    AssignAll(Source, Streaming);
    // Children pair up by position, as the copy wrote them.
    std::vector<std::pair<TqnvComponent *, TqnvComponent *>> work{{Source, this}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        to->AssignOriginals(from);
        // The shorter list sets the limit, so a child without a counterpart is passed over and
        // nothing is read past the end.
        const size_t n = std::min(from->Objects().size(), to->Objects().size());
        for (size_t i = 0; i < n; ++i)
            work.emplace_back(from->Objects()[i], to->Objects()[i]);
    }
}

// Takes the object out of its old parent and appends it to the new one; null just detaches it. A
// parent that is this object or lies below it would close a loop, which the upward walks could
// never leave, and is refused before anything has changed.
void TqnvComponent::SetParent(TqnvComponent *Value)
{
    if (Value == parent_)
        return;
    // Only an object with children can have Value below it.
    if (Value && (Value == this || (hasChildren() && isUnder(Value, this))))
        throw Exception(GlobalResources().Get(QStringLiteral("clCirRefNotAllow")));
    detachFromParent();
    if (!Value)
        return;
    parent_ = Value;
    Value->objectList().push_back(this);
    Value->ObjectListNotify(this, laAdded);
    // Setting the flag to its own value is not idle: an object that follows its parent's font
    // takes over that of the new parent here.
    SetParentFont(FParentFont);
}

void TqnvComponent::detachFromParent()
{
    TqnvComponent *p = parent_;
    if (!p)
        return;
    auto &list = *p->FObjects;
    // While the parent frees its children the one leaving is at the end.
    const auto it = std::find(list.rbegin(), list.rend(), this);
    // base() of a reverse iterator points one element further on, so it is advanced first: for the
    // last element this gives end() - 1, the element to erase.
    if (it != list.rend())
        list.erase(std::next(it).base());
    // Sent after the object has left the list but while parent_ is still set, so the receiver can
    // still ask where it was.
    p->ObjectListNotify(this, laDeleted);
    parent_ = nullptr;
}

std::vector<TqnvComponent *> TqnvComponent::AllObjects() const
{
    std::vector<TqnvComponent *> out;
    // A leaf, as nearly every object of a large tree is, allocates nothing.
    if (!hasChildren())
        return out;
    // Depth first, parents before children, children in order.
    std::vector<std::pair<const TqnvComponent *, size_t>> walk{{this, 0}};
    // Each entry holds a node and the number of its next child, so the depth of the tree costs
    // heap memory and not call stack.
    while (!walk.empty()) {
        auto &[node, next] = walk.back();
        if (next >= node->Objects().size()) {
            walk.pop_back();
            continue;
        }
        // The counter is raised before the stack grows: emplace_back may move the entries, after
        // which node and next would refer to freed memory.
        TqnvComponent *child = node->Objects()[next++];
        out.push_back(child);
        walk.emplace_back(child, 0);
    }
    return out;
}

// Null for an object without a parent, not the object itself; callers that want the root
// substitute this.
TqnvComponent *TqnvComponent::TopParent() const
{
    TqnvComponent *p = parent_;
    while (p && p->parent_)
        p = p->parent_;
    return p;
}

// The search begins at the object itself, so a report returns itself. Null means that the object
// is not inside a report.
TqnvComponent *TqnvComponent::Report() const
{
    for (const TqnvComponent *p = this; p; p = p->parent_)
        if (p->IsReport())
            return const_cast<TqnvComponent *>(p);
    return nullptr;
}

// Null for objects whose class does not implement the interface.
IqnvReportContext *TqnvComponent::ReportContext() { return dynamic_cast<IqnvReportContext *>(this); }

TqnvComponent *TqnvComponent::Page() const
{
    for (const TqnvComponent *p = this; p; p = p->parent_)
        if (p->IsPage())
            return const_cast<TqnvComponent *>(p);
    return nullptr;
}

// Both sides must agree: this object must take children and the other must accept it as a parent.
// With no candidate the answer is yes, which turns GetContainedComponent into a plain hit test.
bool TqnvComponent::IsAcceptControl(const TqnvComponent *Other) const
{
    if (!Other)
        return true;
    return (FComponentStyle & csAcceptsQnvComponents) && Other != this && Other->IsAcceptAsChild(this)
           && !(Other->ComponentStyle() & csContained);
}

TqnvComponent *TqnvComponent::GetContainedComponent(double X, double Y, const TqnvComponent *Candidate)
{
    // Later children are asked before earlier ones, and children before their parent, so the
    // deepest and last one wins. As the own bounds are tested last, a child reaching outside its
    // parent is still found.
    for (size_t i = Objects().size(); i-- > 0;) {
        TqnvComponent *hit = Objects()[i]->GetContainedComponent(X, Y, Candidate);
        if (hit && !hit->IsNullBand())
            return hit;
    }
    if (IsContain(X, Y) && this != Candidate && IsAcceptControl(Candidate))
        return this;
    return nullptr;
}

void TqnvComponent::GetContainedComponents(const TqnvRect &Rect, const ClassInfo &Class, std::vector<TqnvComponent *> &List,
                                           bool IncludeContainers)
{
    // The descent goes on whether or not the child itself matched. The caller's list may already
    // hold objects; they are not added twice.
    for (TqnvComponent *c : Objects()) {
        if (c->classInfo().inheritsFrom(&Class) && c->IsInRect(Rect)
            && (IncludeContainers || !(c->ComponentStyle() & csObjectsContainer))
            && std::find(List.begin(), List.end(), c) == List.end())
            List.push_back(c);
        c->GetContainedComponents(Rect, Class, List, IncludeContainers);
    }
}

void TqnvComponent::Clear()
{
    // At the root this saves an index update for each deleted child. The next lookup builds the
    // index anew.
    if (rare_)
        rare_->nameIndex.reset();
    clearing_ = true;
    for (size_t i = Objects().size(); i-- > 0;) {
        // Deleting one child may take others with it, so the list can have become shorter than the
        // counter expects.
        if (i >= Objects().size())
            continue;
        TqnvComponent *child = Objects()[i];
        // Inherited children stay in place and lose only their own content.
        if (child->IsAncestor())
            child->Clear();
        else
            delete child;
    }
    clearing_ = false;
}

// ---- names

TqnvNameIndex &TqnvComponent::NameIndex() const
{
    // One index serves the whole tree and sits in its root, which is not itself entered. It is
    // built here on first use, in depth-first order; of two equal names the first one found is
    // kept.
    const TqnvComponent *top = TopParent();
    if (!top)
        top = this;
    if (TqnvNameIndex *index = top->ownIndex())
        return *index;
    auto &made = const_cast<TqnvComponent *>(top)->rare().nameIndex;
    made = std::make_unique<TqnvNameIndex>();
    for (TqnvComponent *c : top->AllObjects())
        made->Add(c);
    return *made;
}

void TqnvComponent::addToIndex(TqnvComponent *subtree)
{
    // The subtree may have been a root with an index of its own. Lookups now go to the new root,
    // so the old index would only go stale.
    if (subtree->rare_)
        subtree->rare_->nameIndex.reset();
    // An object just made has no name and no children yet: nothing of it enters the index.
    if (subtree->name().isEmpty() && !subtree->hasChildren())
        return;
    const TqnvComponent *top = TopParent();
    if (!top)
        top = this;
    TqnvNameIndex *index = top->ownIndex();
    // Nothing to do without an index: when it is made, it is filled from the tree, and the subtree
    // is already part of that.
    if (!index)
        return;
    index->Add(subtree);
    for (TqnvComponent *c : subtree->AllObjects())
        index->Add(c);
}

// Runs on the parent just left, because the subtree no longer leads to the root whose index knows
// its names.
void TqnvComponent::removeFromIndex(TqnvComponent *subtree)
{
    const TqnvComponent *top = TopParent();
    if (!top)
        top = this;
    TqnvNameIndex *index = top->ownIndex();
    if (!index)
        return;
    index->Remove(subtree);
    for (TqnvComponent *c : subtree->AllObjects())
        index->Remove(c);
}

// Keeps the index in step as objects change parents; rename does so for names that change in
// place.
void TqnvComponent::ObjectListNotify(TqnvComponent *Item, TqnvListAction Action)
{
    if (Action == laAdded)
        addToIndex(Item);
    else if (Action == laDeleted)
        removeFromIndex(Item);
}

QString DuplicateNameText()
{
    // The built-in pack has no text under the error's own key, and the key means nothing to a
    // user: its text of the same error stands in until a pack brings one.
    const QString key = QStringLiteral("prDupl");
    // Get hands back the key itself when it has no text for it, which is how the line below
    // detects a missing one.
    const QString text = GlobalResources().Get(key);
    return text != key ? text : GlobalResources().Get(QStringLiteral("clDupName"));
}

void TqnvComponent::SetName(const QString &Value) { rename(Value, nullptr); }

// The hash is taken on trust and must be that of Value as foldedNameHash32 gives it. It is ignored
// for an empty name.
void TqnvComponent::SetNameHashed(QString Value, uint32_t Hash) { rename(std::move(Value), &Hash); }

bool TqnvComponent::IsNameProperty(const PropInfo &Prop)
{
    // The table's own entry is copied into every class's table: its setter is of one type.
    static const std::type_info &setter = [] {
        for (const PropInfo &p : staticClassInfo().properties)
            if (p.name == QLatin1String("Name"))
                return std::cref(p.setText.target_type());
        return std::cref(typeid(void));
    }();
    // An empty std::function reports typeid(void) as its target, as does the fallback above; the
    // last test keeps the two from matching each other.
    return Prop.kind == PropKind::String && Prop.setText && Prop.setText.target_type() == setter && setter != typeid(void);
}

// Checks first and changes afterwards, so that a refused name leaves both the object and the index
// as they were. Uniqueness is enforced only inside a report.
void TqnvComponent::rename(QString Value, const uint32_t *KnownHash)
{
    const QString old = name();
    // A name differing only in case counts as the same: renaming "Memo1" to "memo1" leaves the old
    // spelling.
    if (QString::compare(Value, old, Qt::CaseInsensitive) == 0)
        return;
    if (!Value.isEmpty() && !isValidIdent(Value))
        throw Exception(QStringLiteral("'%1' is not a valid component name").arg(Value), QStringLiteral("EComponentError"));
    // Hashed once for the lookup and the name's entries alike.
    const uint32_t hash = Value.isEmpty() ? 0 : KnownHash ? *KnownHash : foldedNameHash32(Value);
    // The tree's index knows the object under its name (a top object is not in its own index).
    const TqnvComponent *top = parent_ ? TopParent() : nullptr;
    // An object named for the first time, as a read names each object it makes: its name's
    // entry is the check that no other object has it, one probe of a table that a large
    // template's names make far larger than the cache.
    if (TqnvNameIndex *index = top ? top->ownIndex() : nullptr; index && old.isEmpty() && !Value.isEmpty() && !IsAncestor() && Report()) {
        // The index reads the name from the object, so it has to be set before the attempt and
        // taken back if another object holds it.
        setName(std::move(Value), hash);
        if (!index->AddUnique(this))
            return;
        setName(old, 0);
        throw Exception(DuplicateNameText(), QStringLiteral("EDuplicateName"));
    }
    if (!Value.isEmpty() && Report()) {
        TqnvComponent *other = NameIndex().Find(Value, hash);
        // The object may find itself under the new name, which is no conflict.
        if (other && other != this)
            throw Exception(DuplicateNameText(), QStringLiteral("EDuplicateName"));
        // An inherited object may not be renamed. Duplicates are tested first, so that error is
        // the one reported when both apply.
        if (IsAncestor())
            throw Exception(GlobalResources().Get(QStringLiteral("clCantRen")).replace(QLatin1String("%s"), old));
    }
    // Asked again: the lookup above makes the index where the tree had none yet.
    TqnvNameIndex *index = top ? top->ownIndex() : nullptr;
    // The entry is found by the name the object bears, so it has to leave under the old name and
    // return under the new one.
    if (index)
        index->Remove(this);
    setName(std::move(Value), hash);
    if (index)
        index->Add(this);
}

// Appends a free number to the class's base name. With a default report given, the name is made
// free in that tree as well.
void TqnvComponent::CreateUniqueName(TqnvComponent *DefaultReport)
{
    const QString base = BaseName();
    TqnvNameIndex *names = &NameIndex();
    TqnvNameIndex merged;
    if (DefaultReport && &DefaultReport->NameIndex() != names) {
        // Works on a merged copy, so neither tree's own index gains the other's names.
        merged = DefaultReport->NameIndex();
        names->ForEach([&](TqnvComponent *c) { merged.Add(c); });
        names = &merged;
    }
    // Zero counts as taken, which stops the walk down and makes the walk up begin at 1.
    const auto taken = [&](int n) { return n == 0 || names->Contains(base + QString::number(n)); };
    int n = 1;
    // Starts near the likely end instead of at 1. With Memo1, Memo2, Memo3 and Memo5 the count is
    // 4; Memo4 is free, so the walk goes down to 3, then up again and settles on Memo4. The result
    // need not be the lowest free number: Memo2 and Memo3 among four names start it at 2 and lead
    // to Memo4.
    if (names->Count() >= 4) {
        n = names->CountBetween(base);
        while (n > 0 && !taken(n))
            --n;
    }
    while (taken(n))
        ++n;
    SetName(base + QString::number(n));
}

const QString &TqnvComponent::BaseName() const
{
    // Once per class (and thread, as the engine may prepare on another).
    thread_local std::unordered_map<const ClassInfo *, QString> byClass;
    const ClassInfo &cls = classInfo();
    const auto known = byClass.find(&cls);
    if (known != byClass.end())
        return known->second;
    // "TqnvMemoView" becomes "Memo" and "TqnvPage" becomes "Page".
    QString b = cls.name;
    const qsizetype tq = b.indexOf(QLatin1String("Tqnv"));
    if (tq >= 0)
        b.remove(tq, 4);
    const qsizetype v = b.indexOf(QLatin1String("View"));
    if (v >= 0)
        b.remove(v, 4);
    // The returned reference stays valid as the map grows, because unordered_map does not move its
    // elements on a rehash.
    return byClass.emplace(&cls, b).first->second;
}

// Seldom used fields live in a separate block made on first need. Code that only reads should test
// rare_ instead of calling this, or it would allocate the block for nothing.
TqnvComponent::Rare &TqnvComponent::rare()
{
    if (!rare_)
        rare_ = std::make_unique<Rare>();
    return *rare_;
}

void TqnvComponent::SetDescription(const QString &Value)
{
    // An empty value does not create the block; it is written only where a block exists and may
    // hold older text.
    if (rare_ || !Value.isEmpty())
        rare().description = Value;
}

void TqnvComponent::SetAliasName(const QString &Value)
{
    if (rare_ || !Value.isEmpty())
        rare().aliasName = Value;
}

void TqnvComponent::SetOriginalComponent(TqnvComponent *Value)
{
    if (rare_ || Value)
        rare().original = Value;
}

const QStringList &TqnvComponent::LoadErrors() const
{
    // A shared empty list lets the method return a reference for objects without the block.
    static const QStringList kNone;
    return rare_ ? rare_->loadErrors : kNone;
}

// The returned pointer leads into a vector and may dangle once KeepReference adds another entry.
const QString *TqnvComponent::KeptReference(const PropInfo &Prop) const
{
    if (!rare_)
        return nullptr;
    // By name: a class and its ancestor may describe the same property twice.
    for (const auto &[prop, name] : rare_->keptReferences)
        if (prop->name == Prop.name)
            return &name;
    return nullptr;
}

// One name is held per property; a second call replaces the first. The address of Prop is stored,
// so the descriptor must outlive this entry.
void TqnvComponent::KeepReference(const PropInfo &Prop, const QString &Name)
{
    for (auto &[prop, name] : rare().keptReferences)
        if (prop->name == Prop.name) {
            name = Name;
            return;
        }
    rare().keptReferences.emplace_back(&Prop, Name);
}

const QStringList &TqnvComponent::LoadWarnings() const
{
    static const QStringList kNone;
    return rare_ ? rare_->loadWarnings : kNone;
}

const QStringList &TqnvComponent::LoadRefusedPlacing() const
{
    static const QStringList kNone;
    return rare_ ? rare_->loadRefusedPlacing : kNone;
}

TqnvComponent *TqnvComponent::FindObject(const QString &Name) const
{
    if (Name.isEmpty())
        return nullptr;
    TqnvComponent *hit = NameIndex().Find(Name);
    if (hit && isUnder(hit, this))
        return hit;
    // Nothing in the tree has the name, so walking the subtree would be wasted.
    if (!hit)
        return nullptr;
    // The index names an object elsewhere in the tree; look inside this subtree only.
    for (TqnvComponent *c : AllObjects())
        if (QString::compare(c->name(), Name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// ---- bounds

void TqnvComponent::SetLeft(double Value)
{
    // While designing, a locked object ignores the move without an error. Callers that rely on the
    // new place have to read it back.
    if (IsDesigning() && (FRestrictions & rfDontMove))
        return;
    FLeft = Value;
}

void TqnvComponent::SetTop(double Value)
{
    if (IsDesigning() && (FRestrictions & rfDontMove))
        return;
    FTop = Value;
}

void TqnvComponent::SetWidth(double Value)
{
    if (IsDesigning() && (FRestrictions & rfDontSize))
        return;
    // The children receive the difference, so this must run before the new width replaces the old
    // one.
    if (hasChildren() && std::abs(Value - FWidth) > kBoundsTolerance)
        ReanchorChildren(Value - FWidth, 0);
    FWidth = Value;
}

void TqnvComponent::SetHeight(double Value)
{
    if (IsDesigning() && (FRestrictions & rfDontSize))
        return;
    if (hasChildren() && std::abs(Value - FHeight) > kBoundsTolerance)
        ReanchorChildren(0, Value - FHeight);
    FHeight = Value;
}

// Goes through the setters, so the restrictions on moving and on sizing apply separately and the
// children follow each size change.
void TqnvComponent::SetBounds(double ALeft, double ATop, double AWidth, double AHeight)
{
    SetLeft(ALeft);
    SetTop(ATop);
    SetWidth(AWidth);
    SetHeight(AHeight);
}

// Adds up the offsets of the parents. A dialog page ends the sum, its own position not being
// counted.
double TqnvComponent::AbsLeft() const
{
    return parent_ && !parent_->IsDialogPage() ? FLeft + parent_->AbsLeft() : FLeft;
}

double TqnvComponent::AbsTop() const { return parent_ && !parent_->IsDialogPage() ? FTop + parent_->AbsTop() : FTop; }

// Applies a change of this object's size to its children by their anchors. With dx = 10, a child
// anchored left and right grows by 10, one anchored right only moves by 10, one anchored left only
// stays, and one anchored to neither side moves by 10 / 1.18, rounded to 8. Heights work the same
// way with dy.
void TqnvComponent::ReanchorChildren(double dx, double dy)
{
    // A child's setter may lead back here; the flag ends such a loop at the first return.
    if (FAnchorsUpdating)
        return;
    FAnchorsUpdating = true;
    struct Reset {
        TqnvComponent *self;
        ~Reset() { self->FAnchorsUpdating = false; }
    } reset{this};
    // A copy, so that the loop survives a setter that changes the child list.
    const std::vector<TqnvComponent *> children = Objects();
    for (TqnvComponent *c : children) {
        if (c->FAnchorsUpdating)
            continue;
        const int a = c->FAnchors;
        // Uses the child's setter and not its field, so that its own children are re-anchored in
        // turn.
        if ((a & qvaRight) && (a & qvaLeft))
            c->SetWidth(c->FWidth + dx);
        else if (a & qvaRight)
            c->SetLeft(c->FLeft + dx);
        else if (!(a & qvaLeft))
            c->SetLeft(c->FLeft + roundHalfEven(dx / kCentreDivisor));
        if ((a & qvaBottom) && (a & qvaTop))
            c->SetHeight(c->FHeight + dy);
        else if (a & qvaBottom)
            c->SetTop(c->FTop + dy);
        else if (!(a & qvaTop))
            c->SetTop(c->FTop + roundHalfEven(dy / kCentreDivisor));
    }
}

bool TqnvComponent::IsContain(double X, double Y) const
{
    double mx = 0;
    double my = 0;
    // A vertical line at 100 is hit from 96 to 104. An object with neither width nor height gets
    // the margin sideways only.
    if (FWidth == 0)
        mx = kMargin;
    else if (FHeight == 0)
        my = kMargin;
    const double l = AbsLeft();
    const double t = AbsTop();
    if (l - mx <= X && X <= l + FWidth + mx && t - my <= Y && Y <= t + FHeight + my)
        return true;
    // An editor's marks may reach past the object (a pop-up list below it).
    const IqnvObjectEditors *editors = ComponentEditors();
    return editors && editors->IsContain(roundToInt(l), roundToInt(t), roundToInt(l + FWidth), roundToInt(t + FHeight), X, Y);
}

bool TqnvComponent::IsInRect(const TqnvRect &Rect) const
{
    const double l = AbsLeft();
    const double t = AbsTop();
    // Sorting the edges allows for negative sizes and for a rectangle dragged from any corner.
    // Edges that merely touch count as a hit.
    const double x0 = std::min(l, l + FWidth), x1 = std::max(l, l + FWidth);
    const double y0 = std::min(t, t + FHeight), y1 = std::max(t, t + FHeight);
    const double rl = std::min(Rect.Left, Rect.Right), rr = std::max(Rect.Left, Rect.Right);
    const double rt = std::min(Rect.Top, Rect.Bottom), rb = std::max(Rect.Top, Rect.Bottom);
    return rl <= x1 && rr >= x0 && rt <= y1 && rb >= y0;
}

// Works in passes: mirror, place against the left, place against the right, centre or fill, then
// descend. Children that are skipped here are not descended into either.
void TqnvComponent::AlignChildren(bool IgnoreInvisible, int MirrorModes)
{
    std::vector<TqnvComponent *> aligned;
    // Room for every child at once: a band of a rebuilt page grows the list child by child.
    aligned.reserve(Objects().size());
    bool sideways = false;
    for (TqnvComponent *c : Objects()) {
        const int a = c->Align();
        if (a < 0 || a == baHidden || (IgnoreInvisible && !c->Visible()))
            continue;
        // Comes before the ordering below, since mirroring changes the left edges that the order
        // is built on.
        c->ApplyMirrorMode(MirrorModes);
        aligned.push_back(c);
        sideways = sideways || a == baLeft || a == baRight || a == baWidth;
    }
    // Only objects pushed against a side look for neighbours in the order of their left edges:
    // a page rebuilt from the store has none, and would format every object's position for nothing.
    std::vector<std::pair<QString, TqnvComponent *>> list;
    if (sideways)
        for (TqnvComponent *c : aligned) {
            const QString key = alignKey(c->Left());
            // upper_bound puts a child after those with an equal key, so objects at the same
            // position keep their child order.
            const auto at = std::upper_bound(list.begin(), list.end(), key, [](const QString &k, const auto &e) { return k < e.first; });
            list.insert(at, {key, c});
        }
    const TqnvRect area = GetClientArea();
    const auto overlap = [](const TqnvComponent *a, const TqnvComponent *b) {
        // Compares heights only. Objects spanning 0 to 20 and 20 to 40 touch but do not overlap,
        // so they are not neighbours.
        return !(a->Top() >= b->Top() + b->Height() - kDiffTolerance || b->Top() >= a->Top() + a->Height() - kDiffTolerance);
    };
    const int n = int(list.size());
    // Runs from left to right, so that each neighbour has its final place before the next object
    // is set against it: a neighbour at 0 with width 50 puts the object at 50. Without one it goes
    // to the edge of the area.
    for (int i = 0; i < n; ++i) {
        TqnvComponent *c = list[size_t(i)].second;
        if (c->Align() != baLeft && c->Align() != baWidth)
            continue;
        TqnvComponent *neighbour = nullptr;
        for (int j = i - 1; j >= 0 && !neighbour; --j) {
            TqnvComponent *e = list[size_t(j)].second;
            // An object to be stretched ignores those that now begin to the right of it.
            if (c->Align() == baWidth && e->Left() > c->Left())
                continue;
            if (overlap(c, e))
                neighbour = e;
        }
        c->SetLeft(neighbour ? neighbour->Left() + neighbour->Width() : area.Left);
    }
    // The mirror image of the pass above, from right to left. It has to come second: a baWidth
    // object received its left edge there, and here the width is made to reach from it to the
    // neighbour on the right.
    for (int i = n - 1; i >= 0; --i) {
        TqnvComponent *c = list[size_t(i)].second;
        if (c->Align() != baRight && c->Align() != baWidth)
            continue;
        TqnvComponent *neighbour = nullptr;
        for (int j = i + 1; j < n && !neighbour; ++j) {
            TqnvComponent *e = list[size_t(j)].second;
            if (c->Align() == baWidth && e->Left() + e->Width() < c->Left() + c->Width())
                continue;
            if (overlap(c, e))
                neighbour = e;
        }
        const double edge = neighbour ? neighbour->Left() : area.Right;
        if (c->Align() == baRight)
            c->SetLeft(edge - c->Width());
        else
            c->SetWidth(edge - c->Left());
    }
    for (TqnvComponent *c : aligned) {
        switch (c->Align()) {
        case baCenter:
            c->SetLeft((area.Right - c->Width()) / 2);
            break;
        case baBottom:
            c->SetTop(area.Bottom - c->Height());
            break;
        case baClient:
            c->SetBounds(area.Left, area.Top, area.Right, area.Bottom);
            break;
        default:
            break;
        }
        // Descends only when the child has its final size, because its children align to its
        // client area.
        c->AlignChildren(IgnoreInvisible, MirrorModes);
    }
}

// Objects without children follow the object flags and bands the band flags; other containers keep
// their place. In a parent 700 wide, an object at 100 with width 50 moves to 550, which leaves the
// same gap on the other side.
void TqnvComponent::ApplyMirrorMode(int Modes)
{
    if ((Modes & mcmOnlyAllowed) && !FAllowMirrorMode)
        return;
    MirrorContent(Modes);
    if (!parent_)
        return;
    const bool leaf = !hasChildren();
    if ((leaf && (Modes & mcmRTLObjects)) || (IsBand() && (Modes & mcmRTLBands)))
        SetLeft(parent_->Width() - (FLeft + FWidth));
    if ((leaf && (Modes & mcmBTTObjects)) || (IsBand() && (Modes & mcmBTTBands)))
        SetTop(parent_->Height() - (FTop + FHeight));
}

// ---- font

void TqnvComponent::SetFont(const TqnvFont *Value)
{
    // Copies the values and does not keep the pointer; null leaves the font as it is.
    if (Value)
        Font()->assign(Value);
}

void TqnvComponent::SetParentFont(bool Value)
{
    // Where neither font is made both read the one default: nothing to copy, and a large
    // template's objects stay without a font of their own.
    if (Value && parent_ && (parent_->HasOwnFont() || HasOwnFont()))
        Font()->assign(&parent_->FontValues());
    // Set last, since the assignment above can reach FontChanged, which clears the flag.
    FParentFont = Value;
}

void TqnvComponent::FontChanged()
{
    // A font changed directly no longer follows the parent. Children that follow this one copy it
    // again, and through their own FontChanged the change travels further down.
    FParentFont = false;
    for (TqnvComponent *c : Objects())
        if (c->FParentFont)
            c->SetParentFont(true);
}

void TqnvComponent::SynchronizeCall(const std::function<void()> &Method)
{
    TqnvComponent *report = Report();
    const IqnvReportContext *context = report ? report->ReportContext() : nullptr;
    // Runs the method on the calling thread only when the report's context says it is not thread
    // safe. In other cases, including an object outside any report, it goes to the GUI thread.
    if (!context || context->ThreadSafe())
        RunOnGuiThread(Method);
    else if (Method)
        Method();
}

// ---- serialisation

void TqnvComponent::LoadFromStream(QIODevice &Stream)
{
    // A full read replaces the content, so the old children go first. With FAncestorOnlyStream set
    // they stay, and the serializer is told so below.
    if (!FAncestorOnlyStream)
        Clear();
    TqnvXMLSerializer serializer(&Stream);
    serializer.HandleNestedProperties = true;
    serializer.ReadClearedRoot = !FAncestorOnlyStream;
    ConnectCustomData(serializer);
    // Results are stored when there is something to tell, or when an earlier load left a block
    // whose lists must be overwritten.
    const auto keepErrors = [&] {
        QStringList errors = serializer.Errors(), warnings = serializer.Warnings();
        if (rare_ || !errors.isEmpty() || !warnings.isEmpty()) {
            rare().loadErrors = std::move(errors);
            rare().loadWarnings = std::move(warnings);
            rare().loadRefusedPlacing = serializer.RefusedPlacing();
        }
    };
    try {
        serializer.ReadRootComponent(this);
    } catch (...) {
        // The errors collected so far are kept before the exception goes on, so that the caller
        // can still read them.
        keepErrors();
        throw;
    }
    keepErrors();
}

void TqnvComponent::SaveToStream(QIODevice &Stream, bool SaveChildren, bool SaveDefaultValues, bool)
{
    TqnvXMLSerializer serializer(&Stream);
    serializer.SaveAncestorOnly = FAncestorOnlyStream;
    serializer.SetOwner(Report() ? Report() : this);
    serializer.SerializeDefaultValues = SaveDefaultValues;
    serializer.HandleNestedProperties = true;
    serializer.IgnoreName = OriginalComponent() && (FComponentStyle & csObjectsContainer);
    ConnectCustomData(serializer);
    serializer.WriteRootComponent(this, SaveChildren);
}

std::vector<std::pair<const char *, QString>> TqnvComponent::baseDiffPairs(const TqnvComponent *Reference) const
{
    // Without a reference the comparison is against a newly constructed object, so only what
    // differs from the built-in defaults is listed.
    static const TqnvComponent defaults;
    const TqnvComponent *ref = Reference ? Reference : &defaults;
    std::vector<std::pair<const char *, QString>> out;
    const auto differs = [](double a, double b) { return std::abs(a - b) > kDiffTolerance; };
    const auto boolText = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    if (differs(FLeft, ref->FLeft) && IsLeftStored())
        out.emplace_back("l", floatToStr(FLeft));
    // A band's top is listed even when equal to the reference; other objects list theirs only when
    // it differs.
    if (IsBand() || (differs(FTop, ref->FTop) && IsTopStored()))
        out.emplace_back("t", floatToStr(FTop));
    if (IsWidthStored() && differs(FWidth, ref->FWidth) && !IsAutoWidth())
        out.emplace_back("w", floatToStr(FWidth));
    if (differs(FHeight, ref->FHeight) && IsHeightStored())
        out.emplace_back("h", floatToStr(FHeight));
    if (FVisible != ref->FVisible)
        out.emplace_back("Visible", boolText(FVisible));
    // Font values are listed only for an object with its own setting. The name is escaped because
    // it is free text going into an attribute.
    if (!FParentFont) {
        const TqnvFont &f = FontValues();
        const TqnvFont &r = ref->FontValues();
        if (f.Name() != r.Name())
            out.emplace_back("Font.Name", EscapeXmlText(f.Name()));
        if (f.Size() != r.Size())
            out.emplace_back("Font.Size", QString::number(f.Size()));
        if (f.Color() != r.Color())
            out.emplace_back("Font.Color", QString::number(f.Color()));
        if (f.Style() != r.Style())
            out.emplace_back("Font.Style", QString::number(f.Style()));
        if (f.Charset() != r.Charset())
            out.emplace_back("Font.Charset", QString::number(f.Charset()));
    }
    if (FParentFont != ref->FParentFont)
        out.emplace_back("ParentFont", boolText(FParentFont));
    if (tag() != ref->tag())
        out.emplace_back("Tag", QString::number(tag()));
    if (FAllowMirrorMode != ref->FAllowMirrorMode)
        out.emplace_back("AllowMirrorMode", boolText(FAllowMirrorMode));
    return out;
}

QString TqnvComponent::BaseDiff(const TqnvComponent *Reference) const
{
    const std::vector<std::pair<const char *, QString>> pairs = baseDiffPairs(Reference);
    // Made at its length at once: every band a page holds writes its place here, and the text
    // keeps its room in the page store.
    qsizetype length = 0;
    // The four extra characters are the space, the equals sign and two quotes: l="10" with its
    // leading space takes 1 + 2 + 4 = 7.
    for (const auto &[key, value] : pairs)
        length += qsizetype(std::strlen(key)) + value.size() + 4;
    QString out;
    if (length > 0)
        out.reserve(length);
    for (const auto &[key, value] : pairs) {
        out += QLatin1Char(' ');
        out += QLatin1String(key);
        out += QLatin1String("=\"");
        out += value;
        out += QLatin1Char('"');
    }
    return out;
}

// Writes the object as attribute text holding what differs from the reference. Both objects carry
// the preview flag meanwhile and get their former state back on every way out.
QString TqnvComponent::AllDiff(TqnvComponent *Reference)
{
    const int mine = FqvComponentState;
    const int theirs = Reference ? Reference->FqvComponentState : 0;
    FqvComponentState |= csQnvSerializeToPreviewPages;
    if (Reference)
        Reference->FqvComponentState |= csQnvSerializeToPreviewPages;
    struct Restore {
        TqnvComponent *a, *b;
        int sa, sb;
        ~Restore()
        {
            a->FqvComponentState = sa;
            if (b)
                b->FqvComponentState = sb;
        }
    } restore{this, Reference, mine, theirs};
    TqnvXMLSerializer serializer;
    serializer.SetOwner(Report() ? Report() : this);
    QString out = serializer.ObjToXML(this, QString(), Reference);
    if (out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    if (Reference) {
        // A key the published part already holds is not written again: a duplicate attribute
        // would make the element unreadable for other XML readers.
        const QString written = QLatin1Char(' ') + out;
        out += QLatin1Char(' ');
        for (const auto &[key, value] : baseDiffPairs(Reference)) {
            // The leading space and the closing ="  make this match whole attribute names: looking
            // for l does not hit the end of a longer name.
            const QString attr = QLatin1Char(' ') + QLatin1String(key) + QLatin1String("=\"");
            if (written.contains(attr))
                continue;
            out += attr;
            out += value;
            out += QLatin1Char('"');
        }
    }
    if (IsNullBand())
        out += QStringLiteral(" l=\"%1\" t=\"%2\"").arg(floatToStr(FLeft), floatToStr(FTop));
    return out;
}

// ---- interactive events

bool TqnvComponent::EventAllowed(const TqnvInteractiveEventsParams &EventParams) const
{
    // An edit restriction bars events from any sender. Otherwise only those from the preview need
    // the object's own permission.
    if (EventParams.EditRestricted)
        return false;
    return EventParams.EventSender != esPreview || (Editable() & ferAllowInPreview);
}

IqnvObjectEditors *TqnvComponent::AttachEditors(TqnvInteractiveEventsParams &EventParams)
{
    IqnvObjectEditors *editors = EventParams.EditorsList ? EventParams.EditorsList->EditorsOf(this) : nullptr;
    if (!editors)
        return nullptr;
    // Set again for each event, because offset and scale belong to the view that sent it.
    editors->SetOffset(EventParams.OffsetX, EventParams.OffsetY, EventParams.Scale);
    editors->SetComponent(this);
    rare().editors = editors;
    return editors;
}

void TqnvComponent::EditorsDetached(const IqnvObjectEditors *Editors)
{
    // Compares first, so that one set of editors going away does not clear another attached since.
    if (rare_ && rare_->editors == Editors)
        rare_->editors = nullptr;
}

TqnvComponent *TqnvComponent::ParentForEvent(int X, int Y, const TqnvInteractiveEventsParams &EventParams) const
{
    // The scale test also keeps the division below from meeting a zero.
    if (!EventParams.FireParentEvent || !parent_ || EventParams.Scale <= 0)
        return nullptr;
    // Event points are in view units and bounds in report units: at scale 2, a point at 300 is
    // tested at 150.
    return parent_->IsContain(X / EventParams.Scale, Y / EventParams.Scale) ? parent_ : nullptr;
}

template <class EditorsEvent, class OwnEvent, class ParentEvent>
bool TqnvComponent::RouteEvent(int X, int Y, TqnvInteractiveEventsParams &EventParams, EditorsEvent ToEditors, OwnEvent ToObject,
                               ParentEvent ToParent)
{
    if (!EventAllowed(EventParams))
        return false;
    IqnvObjectEditors *editors = AttachEditors(EventParams);
    // The object itself is asked only when its editors did not take the event.
    const bool taken = (editors && ToEditors(*editors)) || ToObject();
    // The parent is told whether or not the event was taken, and its answer does not affect the
    // result. The flag is cleared afterwards, not before, so the parent can still pass the event
    // on to its own parent.
    if (TqnvComponent *parent = ParentForEvent(X, Y, EventParams)) {
        ToParent(*parent);
        EventParams.FireParentEvent = false;
    }
    return taken;
}

bool TqnvComponent::MouseDown(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams)
{
    return RouteEvent(
        X, Y, EventParams, [&](IqnvObjectEditors &e) { return e.DoMouseDown(X, Y, Button, Shift, EventParams); },
        [&] { return DoMouseDown(X, Y, Button, Shift, EventParams); },
        [&](TqnvComponent &p) { p.MouseDown(X, Y, Button, Shift, EventParams); });
}

bool TqnvComponent::MouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams)
{
    // The comma expression runs the object's handler and yields false, so a release counts as
    // taken only when the editors say so.
    return RouteEvent(
        X, Y, EventParams, [&](IqnvObjectEditors &e) { return e.DoMouseUp(X, Y, Button, Shift, EventParams); },
        [&] { return DoMouseUp(X, Y, Button, Shift, EventParams), false; },
        [&](TqnvComponent &p) { p.MouseUp(X, Y, Button, Shift, EventParams); });
}

bool TqnvComponent::MouseMove(int X, int Y, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams)
{
    return RouteEvent(
        X, Y, EventParams, [&](IqnvObjectEditors &e) { return e.DoMouseMove(X, Y, Shift, EventParams); },
        [&] { return DoMouseMove(X, Y, Shift, EventParams), false; },
        [&](TqnvComponent &p) { p.MouseMove(X, Y, Shift, EventParams); });
}

bool TqnvComponent::MouseWheel(TqnvShiftState Shift, int WheelDelta, QPoint MousePos, TqnvInteractiveEventsParams &EventParams)
{
    // The wheel comes at the host's point; the parent is asked at that point on the page.
    const int x = MousePos.x() - roundToInt(EventParams.OffsetX), y = MousePos.y() - roundToInt(EventParams.OffsetY);
    return RouteEvent(
        x, y, EventParams, [&](IqnvObjectEditors &e) { return e.DoMouseWheel(Shift, WheelDelta, MousePos, EventParams); },
        [&] { return DoMouseWheel(Shift, WheelDelta, MousePos, EventParams); },
        [&](TqnvComponent &p) { p.MouseWheel(Shift, WheelDelta, MousePos, EventParams); });
}

void TqnvComponent::MouseClick(bool Double, TqnvInteractiveEventsParams &EventParams)
{
    // Clicks go to the object alone, neither to editors nor to the parent.
    if (EventAllowed(EventParams))
        DoMouseClick(Double, EventParams);
}

void TqnvComponent::MouseEnter(TqnvComponent *Previous, TqnvInteractiveEventsParams &EventParams)
{
    // Marked before the permission check, so tracking stays right for objects that may not receive
    // events. Parents not yet marked are entered first, from the outermost inwards.
    FMouseInView = true;
    if (parent_ && !parent_->FMouseInView)
        parent_->MouseEnter(Previous, EventParams);
    if (!EventAllowed(EventParams))
        return;
    DoMouseEnter(Previous, EventParams);
    if (IqnvObjectEditors *editors = AttachEditors(EventParams))
        editors->InitializeUI(EventParams);
}

void TqnvComponent::MouseLeave(int X, int Y, TqnvComponent *Next, TqnvInteractiveEventsParams &EventParams)
{
    FMouseInView = false;
    // A scale of zero or less counts as 1, which keeps the division valid.
    const double scale = EventParams.Scale > 0 ? EventParams.Scale : 1;
    // The parent is left only when the point is outside it too; moving from a child onto its
    // parent does not leave the parent.
    if (parent_ && parent_->FMouseInView && !parent_->IsContain(X / scale, Y / scale))
        parent_->MouseLeave(X, Y, Next, EventParams);
    if (!EventAllowed(EventParams))
        return;
    DoMouseLeave(Next, EventParams);
    if (IqnvObjectEditors *editors = AttachEditors(EventParams))
        editors->FinalizeUI(EventParams);
}

bool TqnvComponent::DragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept, TqnvInteractiveEventsParams &EventParams)
{
    if (!EventAllowed(EventParams))
        return false;
    IqnvObjectEditors *editors = AttachEditors(EventParams);
    // Editors that handle the drag end it here, and the object is not asked. Drags are not passed
    // to the parent.
    if (editors && editors->DoCustomDragOver(Source, X, Y, State, Accept, EventParams))
        return true;
    return DoDragOver(Source, X, Y, State, Accept, EventParams);
}

bool TqnvComponent::DragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams)
{
    if (!EventAllowed(EventParams))
        return false;
    IqnvObjectEditors *editors = AttachEditors(EventParams);
    if (editors && editors->DoCustomDragDrop(Source, X, Y, EventParams))
        return true;
    return DoDragDrop(Source, X, Y, EventParams);
}

// Links both objects, so that whichever is destroyed first tells the other through Notification.
// Linking the same pair again adds nothing.
void TqnvComponent::FreeNotification(TqnvComponent *Other)
{
    if (!Other || Other == this)
        return;
    auto &mine = rare().freeNotifies;
    if (std::find(mine.begin(), mine.end(), Other) == mine.end())
        mine.push_back(Other);
    auto &theirs = Other->rare().freeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end())
        theirs.push_back(this);
}

void TqnvComponent::RemoveFreeNotification(TqnvComponent *Other)
{
    if (!Other)
        return;
    // Cuts the link from both ends. Objects without the rare block have no list, and none is made
    // for them.
    for (auto [from, gone] : {std::pair{this, Other}, std::pair{Other, this}})
        if (from->rare_) {
            auto &list = from->rare_->freeNotifies;
            list.erase(std::remove(list.begin(), list.end(), gone), list.end());
        }
}

TqnvRectArea MakeRectArea(const TqnvComponent *Component)
{
    const double l = Component->AbsLeft();
    const double t = Component->AbsTop();
    return TqnvRectArea(l, t, l + Component->Width(), t + Component->Height());
}

// ---------------------------------------------------------------------------------------------
// TqnvPage

TqnvPage::TqnvPage() : FHGuides(std::make_unique<StringList>()), FVGuides(std::make_unique<StringList>())
{
    // Adds to the styles already set, so that the page takes report objects as children;
    // IsAcceptControl tests this bit.
    SetComponentStyle(ComponentStyle() | csAcceptsQnvComponents);
}

TqnvPage::~TqnvPage() = default;

const ClassInfo &TqnvPage::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvPage, TqnvComponent>("TqnvPage", [](PropertyTable<TqnvPage> &t) {
        // The font is stored only when the page has one of its own; a page following its parent
        // takes the font from there.
        t.owned("Font", "TFont", &TqnvComponent::Font, &TqnvComponent::FontValues).storedWhen([](const TqnvPage *p) { return !p->ParentFont(); });
        t.owned("HGuides", "TStrings", &TqnvPage::HGuides);
        t.owned("VGuides", "TStrings", &TqnvPage::VGuides);
        t.boolean("Visible", &TqnvComponent::Visible, &TqnvComponent::SetVisible, true);
    });
    return info;
}

const ClassInfo &TqnvPage::classInfo() const { return staticClassInfo(); }

} // namespace tarmin::report
