#include "report/engine/bandparts.h"

#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/view.h"

#include <algorithm>
#include <cmath>

namespace tarmin::report {

namespace {

constexpr double kSplitTolerance = 0.0001;

TqnvStretcheable *stretcheableOf(TqnvReportComponent *Object) { return dynamic_cast<TqnvStretcheable *>(Object); }

bool isMaxHeightStretch(TqnvReportComponent *Object)
{
    const TqnvStretcheable *s = stretcheableOf(Object);
    return s && (s->StretchMode() == smMaxHeight || s->StretchMode() == smPartMaxHeight);
}

// The height an object still has to put out.
double remainingHeight(TqnvReportComponent *Object)
{
    const TqnvStretcheable *s = stretcheableOf(Object);
    return s ? s->SaveHeight() : Object->Height();
}

bool overlapsHorizontally(const TqnvReportComponent *A, const TqnvReportComponent *B)
{
    return std::min(A->Left() + A->Width(), B->Left() + B->Width()) - std::max(A->Left(), B->Left()) > kSplitTolerance;
}

// A memo goes on while it has text left, whatever the height it measured before splitting
// says: that height drifts from part to part, and trusting it would print an empty copy on
// one more part or drop the last lines.
bool hasNextPart(TqnvStretcheable *Object, double AHeight)
{
    if (const auto *memo = dynamic_cast<const TqnvCustomMemoView *>(Object))
        return memo->HasPartText();
    return Object->HasNextDataPart(AHeight);
}

// The height of a stretcheable object whose rest fits this part: what it has still to put out
// (for a memo cut before, its measured height less what the earlier parts took), never past
// the part's end.
double completeHeight(const TqnvStretcheable *Object, double Available)
{
    return std::clamp(Object->SaveHeight(), 0.0, std::max(Available, 0.0));
}

void detachAll(TqnvBand *Band)
{
    const std::vector<TqnvComponent *> objects = Band->Objects();
    for (TqnvComponent *c : objects)
        c->SetParent(nullptr);
}

} // namespace

TqnvBandParts::TqnvBandParts(TqnvBand &Band) : band_(Band), height_(Band.Height())
{
    for (TqnvComponent *c : band_.Objects()) {
        auto *object = dynamic_cast<TqnvReportComponent *>(c);
        if (!object)
            continue;
        saved_.push_back(object);
        if (!dynamic_cast<TqnvSubreport *>(object))
            split_.push_back(object);
        if (TqnvStretcheable *s = stretcheableOf(object)) {
            s->InitPart();
            s->SetSaveHeight(s->Height());
        }
    }
    detachAll(&band_);
}

void TqnvBandParts::MoveObjectsBelow(TqnvReportComponent *Above, double Distance, std::map<TqnvReportComponent *, double> &Shifts)
{
    if (std::abs(Distance) <= kSplitTolerance || isMaxHeightStretch(Above))
        return;
    const double bottom = Above->Top() + remainingHeight(Above);
    // What lies below goes as far down as the object above it went in all, not once more for
    // every object above it: the cells of a table row that go to the next part together take
    // what is under them down once, and what is under a chain of objects follows the chain.
    const double total = Shifts[Above] + Distance;
    for (TqnvReportComponent *other : split_) {
        if (other == Above || other->Top() < bottom - kSplitTolerance || !overlapsHorizontally(Above, other))
            continue;
        double &moved = Shifts[other];
        if (total > moved + kSplitTolerance) {
            other->SetTop(other->Top() + total - moved);
            moved = total;
        }
    }
}

bool TqnvBandParts::TakePart(double AHeight, double Body)
{
    detachAll(&band_);
    std::stable_sort(split_.begin(), split_.end(), [](const TqnvReportComponent *a, const TqnvReportComponent *b) { return a->Top() < b->Top(); });
    std::map<TqnvReportComponent *, double> shifts;
    // A bottom-aligned object closes the band: it waits for the last part.
    std::vector<TqnvReportComponent *> closing;
    std::vector<TqnvReportComponent *> rest;
    bool placed = false;
    for (size_t i = 0; i < split_.size(); ++i) {
        TqnvReportComponent *object = split_[i];
        if (object->Align() == baBottom) {
            closing.push_back(object);
            continue;
        }
        TqnvStretcheable *s = stretcheableOf(object);
        const double top = object->Top();
        if (s && top < AHeight - kSplitTolerance) {
            s->SetSavedTop(top);
            s->SetHeight(AHeight - top);
            const double empty = s->DrawPart();
            if (!hasNextPart(s, AHeight)) {
                // Complete: the rest of it fits this part, and never past its end.
                s->SetHeight(completeHeight(s, AHeight - top));
                s->GetSaveToComponent()->SetParent(&band_);
                placed = true;
                continue;
            }
            MoveObjectsBelow(object, empty, shifts);
            if (std::abs(empty - s->Height()) <= kSplitTolerance) {
                // Not even a line fits here: the whole rest starts on the next part.
                s->SetTop(AHeight);
                s->SetHeight(s->SaveHeight());
            } else {
                s->GetSaveToComponent()->SetParent(&band_);
                s->SetSaveHeight(s->SaveHeight() - s->Height() + empty);
                placed = true;
            }
            rest.push_back(object);
            continue;
        }
        if (!s && top + object->Height() <= AHeight + kSplitTolerance) {
            object->GetSaveToComponent()->SetParent(&band_);
            placed = true;
            continue;
        }
        if (top >= AHeight - kSplitTolerance) {
            rest.push_back(object);
            continue;
        }
        if (object->Height() > Body) {
            // Taller than any page: out whole where it starts.
            object->GetSaveToComponent()->SetParent(&band_);
            placed = true;
            continue;
        }
        MoveObjectsBelow(object, AHeight - top, shifts);
        shifts[object] += AHeight - top;
        object->SetTop(AHeight);
        rest.push_back(object);
    }
    if (rest.empty()) {
        for (TqnvReportComponent *object : closing) {
            if (TqnvStretcheable *s = stretcheableOf(object))
                s->SetHeight(std::max(s->SaveHeight(), 0.0));
            object->GetSaveToComponent()->SetParent(&band_);
        }
    } else {
        rest.insert(rest.end(), closing.begin(), closing.end());
    }
    split_.swap(rest);
    double lowest = 0;
    for (TqnvComponent *c : band_.Objects())
        lowest = std::max(lowest, c->Top() + c->Height());
    band_.SetHeight(lowest);
    if (!split_.empty()) {
        // Objects that fill every part (side lines) come again on the next one.
        for (TqnvComponent *c : band_.Objects()) {
            auto *s = dynamic_cast<TqnvStretcheable *>(c);
            if (!s || s->StretchMode() != smPartMaxHeight)
                continue;
            if (std::find(split_.begin(), split_.end(), s) == split_.end()) {
                s->SetSaveHeight(0);
                split_.push_back(s);
            }
            s->SetHeight(lowest - s->Top());
        }
    }
    if (split_.empty()) {
        for (TqnvComponent *c : band_.Objects()) {
            auto *object = dynamic_cast<TqnvReportComponent *>(c);
            if (!object)
                continue;
            if (object->Align() == baBottom)
                object->SetTop(lowest - object->Height());
            else if (isMaxHeightStretch(object))
                object->SetHeight(lowest - object->Top());
        }
    }
    return placed;
}

void TqnvBandParts::NextPart(double SplitHeight)
{
    detachAll(&band_);
    for (TqnvReportComponent *object : split_) {
        object->SetTop(object->Top() - SplitHeight);
        if (TqnvStretcheable *s = stretcheableOf(object)) {
            if (s->Top() < 0)
                s->SetTop(0);
            s->SetHeight(s->SaveHeight());
        }
    }
}

bool TqnvBandParts::Crossing(double Height) const
{
    return std::any_of(split_.begin(), split_.end(), [&](const TqnvReportComponent *o) { return o->Top() < Height; });
}

void TqnvBandParts::TakeRest(double Height)
{
    // Rather than leaving empty pages behind for ever.
    for (TqnvReportComponent *object : split_) {
        if (TqnvStretcheable *s = stretcheableOf(object))
            s->SetHeight(std::min(s->SaveHeight(), std::max(0.0, Height - s->Top())));
        object->GetSaveToComponent()->SetParent(&band_);
    }
    split_.clear();
    double lowest = 0;
    for (TqnvComponent *c : band_.Objects())
        lowest = std::max(lowest, c->Top() + c->Height());
    band_.SetHeight(std::min(lowest, std::max(Height, 0.0)));
}

void TqnvBandParts::GiveBack()
{
    // In their own order.
    detachAll(&band_);
    for (TqnvReportComponent *object : saved_)
        object->SetParent(&band_);
    band_.SetHeight(height_);
}

} // namespace tarmin::report
