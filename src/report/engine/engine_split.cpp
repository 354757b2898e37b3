// Splitting: a band that does not fit is cut at the free space; stretcheable objects give the
// part that fits and continue on the next page or column with the rest, objects below them
// follow, and the band gets its objects back when the last part is out.
#include "report/engine/engine.h"

#include "report/engine/previewpages.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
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

// The height of a stretcheable object whose rest fits this part, never past the part's end.
// One never cut keeps its full height. The last part of a memo that was cut is as high as the
// lines it still holds: the height it measured before splitting drifts from part to part, and
// the space left under its lines is only what lies below the last line that would fit.
double completeHeight(TqnvStretcheable *Object, double Available, bool WasCut)
{
    auto *memo = dynamic_cast<TqnvCustomMemoView *>(Object);
    const double height = WasCut && memo ? memo->CalcHeight() : Object->SaveHeight();
    return std::clamp(height, 0.0, std::max(Available, 0.0));
}

void detachAll(TqnvBand *Band)
{
    const std::vector<TqnvComponent *> objects = Band->Objects();
    for (TqnvComponent *c : objects)
        c->SetParent(nullptr);
}

} // namespace

bool TqnvEngine::ShouldSplit(TqnvBand *Band) const
{
    // A band whose objects repeat under vertical bands is output whole, slice by slice.
    if (Band->Objects().empty() || vbands_.IsVerticalMaster(Band))
        return false;
    const double height = Band->Height();
    if (Band->AllowSplit()) {
        // A kept block that still fits a page with this band moves instead.
        const bool blockFits = kept_.Active() && cursor_.Y() - kept_.StartY() + height <= PageHeight() - FooterHeight() - HeaderHeight(false);
        if (!blockFits)
            return true;
    }
    return height > PageHeight() - FooterHeight() && !Band->HasVBands();
}

void TqnvEngine::InitializeSplit(TqnvBand *Band, std::vector<TqnvReportComponent *> &Saved, std::vector<TqnvReportComponent *> &Split)
{
    for (TqnvComponent *c : Band->Objects()) {
        auto *object = dynamic_cast<TqnvReportComponent *>(c);
        if (!object)
            continue;
        Saved.push_back(object);
        if (!dynamic_cast<TqnvSubreport *>(object))
            Split.push_back(object);
        if (TqnvStretcheable *s = stretcheableOf(object)) {
            s->InitPart();
            s->SetSaveHeight(s->Height());
        }
    }
    detachAll(Band);
}

void TqnvEngine::MoveObjectsBelow(TqnvReportComponent *Above, double Distance, std::vector<TqnvReportComponent *> &Split,
                                  std::map<TqnvReportComponent *, double> &Shifts)
{
    if (std::abs(Distance) <= kSplitTolerance || isMaxHeightStretch(Above))
        return;
    const double bottom = Above->Top() + remainingHeight(Above);
    // What lies below goes as far down as the object above it went in all, not once more for
    // every object above it: the cells of a table row that go to the next part together take
    // what is under them down once, and what is under a chain of objects follows the chain.
    const double total = Shifts[Above] + Distance;
    for (TqnvReportComponent *other : Split) {
        if (other == Above || other->Top() < bottom - kSplitTolerance || !overlapsHorizontally(Above, other))
            continue;
        double &moved = Shifts[other];
        if (total > moved + kSplitTolerance) {
            other->SetTop(other->Top() + total - moved);
            moved = total;
        }
    }
}

bool TqnvEngine::SplitObjects(TqnvBand *Band, std::vector<TqnvReportComponent *> &Split, double AHeight,
                              std::vector<TqnvReportComponent *> &Cut)
{
    detachAll(Band);
    std::stable_sort(Split.begin(), Split.end(), [](const TqnvReportComponent *a, const TqnvReportComponent *b) { return a->Top() < b->Top(); });
    std::map<TqnvReportComponent *, double> shifts;
    // A bottom-aligned object closes the band: it waits for the last part.
    std::vector<TqnvReportComponent *> closing;
    std::vector<TqnvReportComponent *> rest;
    bool placed = false;
    const double body = PageHeight() - FooterHeight();
    for (size_t i = 0; i < Split.size(); ++i) {
        TqnvReportComponent *object = Split[i];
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
                const bool wasCut = std::find(Cut.begin(), Cut.end(), object) != Cut.end();
                s->SetHeight(completeHeight(s, AHeight - top, wasCut));
                s->GetSaveToComponent()->SetParent(Band);
                placed = true;
                continue;
            }
            MoveObjectsBelow(object, empty, Split, shifts);
            if (std::abs(empty - s->Height()) <= kSplitTolerance) {
                // Not even a line fits here: the whole rest starts on the next part.
                s->SetTop(AHeight);
                s->SetHeight(s->SaveHeight());
            } else {
                s->GetSaveToComponent()->SetParent(Band);
                s->SetSaveHeight(s->SaveHeight() - s->Height() + empty);
                placed = true;
                if (std::find(Cut.begin(), Cut.end(), object) == Cut.end())
                    Cut.push_back(object);
            }
            rest.push_back(object);
            continue;
        }
        if (!s && top + object->Height() <= AHeight + kSplitTolerance) {
            object->GetSaveToComponent()->SetParent(Band);
            placed = true;
            continue;
        }
        if (top >= AHeight - kSplitTolerance) {
            rest.push_back(object);
            continue;
        }
        if (object->Height() > body) {
            // Taller than any page: out whole where it starts.
            object->GetSaveToComponent()->SetParent(Band);
            placed = true;
            continue;
        }
        MoveObjectsBelow(object, AHeight - top, Split, shifts);
        shifts[object] += AHeight - top;
        object->SetTop(AHeight);
        rest.push_back(object);
    }
    if (rest.empty()) {
        for (TqnvReportComponent *object : closing) {
            if (TqnvStretcheable *s = stretcheableOf(object))
                s->SetHeight(std::max(s->SaveHeight(), 0.0));
            object->GetSaveToComponent()->SetParent(Band);
        }
    } else {
        rest.insert(rest.end(), closing.begin(), closing.end());
    }
    Split.swap(rest);
    double lowest = 0;
    for (TqnvComponent *c : Band->Objects())
        lowest = std::max(lowest, c->Top() + c->Height());
    Band->SetHeight(lowest);
    if (!Split.empty()) {
        // Objects that fill every part (side lines) come again on the next one.
        for (TqnvComponent *c : Band->Objects()) {
            auto *s = dynamic_cast<TqnvStretcheable *>(c);
            if (!s || s->StretchMode() != smPartMaxHeight)
                continue;
            if (std::find(Split.begin(), Split.end(), s) == Split.end()) {
                s->SetSaveHeight(0);
                Split.push_back(s);
            }
            s->SetHeight(lowest - s->Top());
        }
    }
    if (Split.empty()) {
        for (TqnvComponent *c : Band->Objects()) {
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

void TqnvEngine::FinalizeSplit(TqnvBand *Band, std::vector<TqnvReportComponent *> &Split, double SplitHeight)
{
    detachAll(Band);
    for (TqnvReportComponent *object : Split) {
        object->SetTop(object->Top() - SplitHeight);
        if (TqnvStretcheable *s = stretcheableOf(object)) {
            if (s->Top() < 0)
                s->SetTop(0);
            s->SetHeight(s->SaveHeight());
        }
    }
}

void TqnvEngine::SplitBand(TqnvBand *Band, TqnvOutputPhase Phase)
{
    std::vector<TqnvReportComponent *> saved, split, cut;
    InitializeSplit(Band, saved, split);
    const double bandHeight = Band->Height();
    while (!split.empty()) {
        PumpMessages();
        if (FReport.Terminated())
            break;
        const double freeSpace = FreeSpace();
        const bool emptyBody = cursor_.Y() <= cursor_.BodyTop() + kSplitTolerance;
        const bool crossing = std::any_of(split.begin(), split.end(), [&](const TqnvReportComponent *o) { return o->Top() < freeSpace; });
        const bool placed = SplitObjects(Band, split, freeSpace, cut);
        if (emptyBody && !split.empty() && ((!placed && crossing) || freeSpace <= kSplitTolerance)) {
            // Nothing fits even an empty page: the rest goes out whole, cut at the page end,
            // rather than leaving empty pages behind for ever.
            for (TqnvReportComponent *object : split) {
                if (TqnvStretcheable *s = stretcheableOf(object))
                    s->SetHeight(std::min(s->SaveHeight(), std::max(0.0, freeSpace - s->Top())));
                object->GetSaveToComponent()->SetParent(Band);
            }
            split.clear();
            double lowest = 0;
            for (TqnvComponent *c : Band->Objects())
                lowest = std::max(lowest, c->Top() + c->Height());
            Band->SetHeight(std::min(lowest, std::max(freeSpace, 0.0)));
        }
        PlaceBand(Band, cursor_.X(), cursor_.Y());
        cursor_.MoveDown(Band->Height());
        FCurBand = Band;
        if (!split.empty()) {
            columns_.NewColumn(Phase);
            FinalizeSplit(Band, split, freeSpace);
        }
    }
    // The band takes its objects back in their own order.
    detachAll(Band);
    for (TqnvReportComponent *object : saved)
        object->SetParent(Band);
    Band->SetHeight(bandHeight);
}

} // namespace tarmin::report
