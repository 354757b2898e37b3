/*
 * Moves the objects of a container up or down after some of them changed height. PrepareShiftTree
 * builds a structure once per container, a sorted list or a tree, and links the objects to its
 * items. InitShiftAmount then stores an object's change of height in its item, and ShiftObjects
 * carries these amounts to the objects below. The items keep their state after a run, so they have
 * to be reset before the next one.
 */
#include "report/engine/shiftengine.h"

#include "common/rounding.h"
#include "report/base/utils.h"
#include "report/model/band.h"
#include "report/model/view.h"

#include <algorithm>
#include <cmath>

namespace tarmin::report {

namespace {

constexpr double kShiftTolerance = 0.0001;

TqnvRectArea absArea(const TqnvReportComponent *Object)
{
    const double left = Object->AbsLeft(), top = Object->AbsTop();
    return TqnvRectArea(left, top, left + Object->Width(), top + Object->Height());
}

int shiftModeOf(const TqnvReportComponent *Object)
{
    const auto *view = dynamic_cast<const TqnvView *>(Object);
    return view ? view->ShiftMode() : smDontShift;
}

double bottomOf(const TqnvReportComponent *Object) { return Object->Top() + Object->Height(); }

// Objects that lie at least partly inside the container horizontally, in the order of their
// tops (hundredths; equal tops keep the container's order).
std::vector<std::unique_ptr<TqnvShiftItem>> collectItems(TqnvReportComponent *Container)
{
    std::vector<std::unique_ptr<TqnvShiftItem>> items;
    const double width = Container->Width();
    if (width <= 0)
        return items;
    auto inside = [width](double x) { return x >= 0 && x <= width; };
    for (TqnvComponent *c : Container->Objects()) {
        auto *object = dynamic_cast<TqnvReportComponent *>(c);
        if (!object || !(inside(object->Left()) || inside(object->Left() + object->Width())))
            continue;
        items.push_back(std::make_unique<TqnvShiftItem>(object));
    }
    // Rounding to whole hundredths keeps this a strict order, which a tolerance test would not:
    // tops of 10.001 and 10.004 both become 1000 and count as equal.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
        return roundToInt64(a->ReportObject()->Top() * 100) < roundToInt64(b->ReportObject()->Top() * 100);
    });
    return items;
}

} // namespace

void TqnvShiftItem::ComponentDestroyed(TqnvReportComponent *Component)
{
    // The item itself stays, since parents in the tree hold raw pointers to it; the shifting code
    // skips items whose object is null.
    if (Component == FReportObject)
        FReportObject = nullptr;
}

void TqnvShiftStructure::ComponentDestroyed(TqnvReportComponent *Component)
{
    if (Component != Container)
        return;
    Container = nullptr;
    // The structure is only moved to the queue: freeing it here would destroy the object whose
    // method is still running.
    if (Engine)
        Engine->ContainerToDestroyQueue(this);
}

void TqnvShiftStructure::Detach()
{
    for (auto &item : Items)
        if (item->FReportObject && item->FReportObject->ShiftObject() == item.get())
            item->FReportObject->SetShiftObject(nullptr);
    if (Container && Container->ShiftObject() == this)
        Container->SetShiftObject(nullptr);
    Container = nullptr;
}

TqnvShiftEngine::~TqnvShiftEngine() { Clear(); }

void TqnvShiftEngine::Clear()
{
    ClearDestroyQueue();
    for (auto &structure : FContainers)
        structure->Detach();
    FContainers.clear();
}

void TqnvShiftEngine::ClearDestroyQueue()
{
    for (auto &structure : FDestroyQueue)
        structure->Detach();
    FDestroyQueue.clear();
}

void TqnvShiftEngine::ContainerToDestroyQueue(TqnvShiftStructure *Structure)
{
    for (auto it = FContainers.begin(); it != FContainers.end(); ++it)
        if (it->get() == Structure) {
            FDestroyQueue.push_back(std::move(*it));
            FContainers.erase(it);
            return;
        }
}

// The positions at the first call decide which object lies below which: later calls find the shift
// object set and return. A container that is not a band gets a tree.
void TqnvShiftEngine::PrepareShiftTree(TqnvReportComponent *Container)
{
    ClearDestroyQueue();
    if (!Container || Container->ShiftObject())
        return;
    const auto *band = dynamic_cast<const TqnvBand *>(Container);
    if (band && band->ShiftEngine() == seDontShift)
        return;
    auto structure = std::make_unique<TqnvShiftStructure>();
    structure->Container = Container;
    structure->Engine = this;
    std::vector<std::unique_ptr<TqnvShiftItem>> list = collectItems(Container);
    structure->Linear = band && band->ShiftEngine() == seLinear;
    if (structure->Linear)
        structure->Items = std::move(list);
    else
        BuildTree(*structure, list);
    for (auto &item : structure->Items)
        item->ReportObject()->SetShiftObject(item.get());
    Container->SetShiftObject(structure.get());
    FContainers.push_back(std::move(structure));
}

// An item is the direct child of one above it unless an item between them in top order,
// clear of both vertically, lies across their common columns. Only the strip and items that
// something above reaches take children; the others are dropped and never shift anything.
void TqnvShiftEngine::BuildTree(TqnvShiftStructure &Structure, std::vector<std::unique_ptr<TqnvShiftItem>> &List)
{
    TqnvReportComponent *container = Structure.Container;
    Structure.Root = std::make_unique<TqnvShiftItem>(container);
    // The strip lies just above the container, so that objects on its top edge hang from it
    // (a strip at the page top would overlap them in a band placed at 0).
    const double stripTop = container->AbsTop() - 1, stripLeft = container->AbsLeft();
    std::vector<TqnvRectArea> areas{TqnvRectArea(stripLeft, stripTop, stripLeft + container->Width() + 1, stripTop + 1)};
    std::vector<TqnvShiftItem *> order{Structure.Root.get()};
    for (auto &item : List) {
        areas.push_back(absArea(item->ReportObject()));
        order.push_back(item.get());
    }
    const size_t n = order.size();
    std::vector<bool> dropped(n, false);
    // Links run only from a lower index to a higher one, so FRefCount is final when an object's
    // own turn comes.
    for (size_t i = 0; i < n; ++i) {
        const TqnvRectArea &a = areas[i];
        const bool takesChildren = i == 0 || order[i]->FRefCount > 0;
        for (size_t j = i + 1; j < n && takesChildren; ++j) {
            const TqnvRectArea &b = areas[j];
            TqnvRectArea common(0, 0, 0, 0);
            if (a.InterceptsY(b) || !(a.Y < b.Y) || !a.InterceptX(b, common))
                continue;
            bool direct = true;
            // With A above C above B in one column, C blocks the pair A and B: B hangs from C, and
            // A's growth reaches it through C.
            for (size_t k = i + 1; k < j && direct; ++k) {
                const TqnvRectArea &c = areas[k];
                if (c.InterceptsY(a) || c.InterceptsY(b) || !c.InterceptsX(common))
                    continue;
                const bool counts = (c.Y1 - c.Y > 0 && b.Y1 - b.Y > 0) || b.Y > c.Y + kShiftTolerance;
                direct = !counts;
            }
            if (direct)
                order[i]->AddExist(order[j]);
        }
        if (i > 0 && order[i]->FRefCount == 0)
            dropped[i] = true;
    }
    // Index 0 is the strip, so item i comes from List[i - 1]. A dropped item has no parent, so no
    // kept item points to it once List frees it.
    for (size_t i = 1; i < n; ++i)
        if (!dropped[i])
            Structure.Items.push_back(std::move(List[i - 1]));
}

// ShiftAmount is the change of height, negative for a shrink. The rest must be zeroed because the
// items outlive a run: ShiftTree could skip the object over an old FMinDist or take an old
// FShiftedTo back from its top.
void TqnvShiftEngine::InitShiftAmount(TqnvReportComponent *Object, double ShiftAmount)
{
    auto *item = dynamic_cast<TqnvShiftItem *>(Object->ShiftObject());
    if (!item)
        return;
    item->FShiftAmount = ShiftAmount;
    item->FShiftedTo = 0;
    item->FMinDist = 0;
    item->FShifted = false;
    Object->EndAnchorsUpdate();
}

void TqnvShiftEngine::ShiftObjects(TqnvReportComponent *Container)
{
    ClearDestroyQueue();
    auto *structure = Container ? dynamic_cast<TqnvShiftStructure *>(Container->ShiftObject()) : nullptr;
    if (!structure)
        return;
    if (structure->Linear)
        ShiftLinear(*structure);
    else
        ShiftTree(structure->Root.get(), 0, true);
}

// X is the distance handed down to the node's children, as a rule its own move plus its growth.
// Say A and B grow side by side by 10 and 25, to bottoms of 30 and 45, with C below both set to
// smAlways. A moves C by 10; B takes that back and moves it by 25, so the two do not add up to 35.
void TqnvShiftEngine::ShiftTree(TqnvShiftItem *Node, double X, bool IsRoot)
{
    Node->FShifted = true;
    Node->FShiftedTo = X;
    TqnvReportComponent *n = Node->ReportObject();
    if (!n)
        return;
    if (X != 0 && !IsRoot)
        n->BeginAnchorsUpdate();
    const bool hasParent = Node->FRefCount > 0;
    const bool nIsBand = IsRoot || n->IsBand();
    const double nBottom = bottomOf(n);
    for (TqnvShiftItem *child : Node->FShiftChildren) {
        TqnvReportComponent *o = child->ReportObject();
        if (!o)
            continue;
        double a = child->FShiftedTo;
        // A parent reaching at least as low has already placed this child: had B come first,
        // FMinDist would be 45 and A's bottom of 30 would change nothing.
        if (hasParent && child->FMinDist > 0 && (child->FMinDist > nBottom || std::abs(child->FMinDist - nBottom) <= kShiftTolerance))
            continue;
        // An earlier, higher parent moved it: that move is taken back before this one applies.
        if (hasParent && child->FMinDist > 0 && child->FMinDist < nBottom && a > 0)
            o->SetTop(o->Top() - (a - child->FShiftAmount));
        else if (a != 0 && X != 0)
            o->SetTop(o->Top() - a);
        const int mode = shiftModeOf(o);
        // A negative distance pulls the child up whatever its mode.
        if (mode == smAlways || X < 0) {
            o->SetTop(o->Top() + X);
            a = X + child->FShiftAmount;
        } else if (mode == smWhenOverlapped) {
            // The child moves just far enough to touch: a bottom of 40 over a top of 30 moves it
            // by 10. The bottom of a band or of the root pushes nothing.
            if (!nIsBand && nBottom > o->Top()) {
                const double distance = nBottom - o->Top();
                o->SetTop(nBottom);
                a = distance + child->FShiftAmount;
            }
        } else {
            // The child stays put, but its own growth is still handed to the ones below.
            a = child->FShiftAmount;
        }
        if (hasParent)
            child->FMinDist = std::max(nBottom, child->FMinDist);
        // A child already visited is walked again only if its distance changed.
        if (!child->FShifted || std::abs(child->FShiftedTo - a) >= kShiftTolerance)
            ShiftTree(child, a, false);
    }
}

// Objects below a grown (or shrunk) object follow it, in the order of their tops; an object
// below several ends below the lowest of them. The positions change only at the end.
void TqnvShiftEngine::ShiftLinear(TqnvShiftStructure &Structure)
{
    auto &items = Structure.Items;
    for (size_t i = 0; i < items.size(); ++i) {
        const TqnvShiftItem &a = *items[i];
        const TqnvReportComponent *aObject = a.ReportObject();
        if (!aObject)
            continue;
        const double b = a.FShiftAmount, c = a.FShiftedTo;
        // Heights have already changed but tops have not: bottom includes the growth, and
        // finalBottom adds the move still pending.
        const double bottom = bottomOf(aObject), finalBottom = bottom + c;
        for (size_t j = i + 1; j < items.size(); ++j) {
            TqnvShiftItem &item = *items[j];
            const TqnvReportComponent *o = item.ReportObject();
            if (!o)
                continue;
            const int mode = shiftModeOf(o);
            // bottom - b is the lower edge before the growth: an object 20 high at top 0 that grew
            // by 10 is followed by those with tops from 20 on, not from 30.
            if (mode == smDontShift || o->Top() < bottom - b - kShiftTolerance)
                continue;
            if (mode == smWhenOverlapped && !absArea(aObject).InterceptsX(absArea(o)))
                continue;
            // An object that was moved down without growing takes the ones below it along
            // too; only a shrink pulls them up.
            const bool larger = b > 0 || (b == 0 && c > 0) || (item.FShifted && finalBottom > o->Top() + item.FShiftedTo);
            // Taking the larger move instead of the sum lets an object below two growers of 10 and
            // 25 move by 25. For a shrink the lower value, the stronger pull upwards, wins.
            const double t = larger ? std::max(item.FShiftedTo, b + c) : std::min(item.FShiftedTo, b + c);
            if (item.FShifted && item.FMinDist > o->Top() + t)
                break;
            item.FMinDist = std::max(item.FMinDist, finalBottom);
            item.FShiftedTo = t;
            item.FShifted = true;
        }
    }
    // Moving tops earlier would spoil the comparisons with the edges before the growth. The
    // distances stay in the items, so a second run without InitShiftAmount would apply them again.
    for (auto &item : items)
        if (item->ReportObject() && item->FShiftedTo != 0)
            item->ReportObject()->SetTop(item->ReportObject()->Top() + item->FShiftedTo);
}

} // namespace tarmin::report
