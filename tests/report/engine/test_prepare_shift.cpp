// Moving objects below the ones that grew: the cases by shift mode in both structures, and
// the tree checked against a plain transcription of its construction on random layouts.
#include "report/engine/shiftengine.h"
#include "report/model/reportinit.h"
#include "report/model/band.h"
#include "report/model/view.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <random>

using namespace tarmin::report;

namespace {

// Four numbers make an object that does not grow and has mode smAlways. Grow is added to Height
// after the structure is built, and a negative value shrinks the object.
struct Shape {
    double Left, Top, Width, Height;
    double Grow = 0;
    int Mode = smAlways;
};

class ShiftTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }

    // A band at BandTop holding one shape view per entry; the growth is applied as a stretch
    // does it, then the objects move. The final tops come back.
    std::vector<double> shift(const std::vector<Shape> &Shapes, int Kind, double BandTop = 100, double BandWidth = 400)
    {
        TqnvMasterData band;
        band.SetBounds(0, BandTop, BandWidth, 500);
        band.SetShiftEngine(Kind);
        std::vector<TqnvView *> views;
        for (const Shape &s : Shapes) {
            auto *view = new TqnvShapeView;
            view->SetParent(&band);
            view->SetBounds(s.Left, s.Top, s.Width, s.Height);
            view->SetShiftMode(s.Mode);
            views.push_back(view);
        }
        // Declared after the band, so it is destroyed first, while the band and its views still
        // exist.
        TqnvShiftEngine engine;
        // The structure has to be built from the heights before growth. With the first case's 20
        // of growth already applied, the upper object would end at 40, overlap the lower one at 30
        // and no longer count as above it.
        engine.PrepareShiftTree(&band);
        for (size_t i = 0; i < views.size(); ++i) {
            // Called for objects with no growth too, so each view starts with its own amount.
            // Entry i of views belongs to entry i of Shapes.
            TqnvShiftEngine::InitShiftAmount(views[i], Shapes[i].Grow);
            views[i]->SetHeight(Shapes[i].Height + Shapes[i].Grow);
        }
        engine.ShiftObjects(&band);
        std::vector<double> tops;
        for (TqnvView *v : views)
            tops.push_back(v->Top());
        return tops;
    }
};

// The cases of each shift mode; the object below is the last one.
TEST_F(ShiftTest, ModesAndStructures)
{
    // lastTop is measured inside the band, so bandTop does not enter into it. Below side-by-side
    // growers the larger growth counts, 40 + 30 = 70; down a chain the growths add up, 40 + 10 + 5
    // = 55.
    struct Case {
        const char *what;
        std::vector<Shape> shapes;
        int kind;
        double lastTop;
        double bandTop = 100;
    } cases[] = {
        {"grown above, always", {{0, 0, 100, 20, 20}, {0, 30, 100, 20}}, seTree, 50},
        {"grown above, always, linear", {{0, 0, 100, 20, 20}, {0, 30, 100, 20}}, seLinear, 50},
        {"grown past it, when overlapped", {{0, 0, 100, 20, 20}, {0, 30, 100, 20, 0, smWhenOverlapped}}, seTree, 40},
        {"grown short of it, when overlapped", {{0, 0, 100, 20, 5}, {0, 30, 100, 20, 0, smWhenOverlapped}}, seTree, 30},
        {"beside it, when overlapped, linear", {{0, 0, 100, 20, 20}, {200, 30, 100, 20, 0, smWhenOverlapped}}, seLinear, 30},
        {"never shifted", {{0, 0, 100, 20, 20}, {0, 30, 100, 20, 0, smDontShift}}, seTree, 30},
        {"never shifted, linear", {{0, 0, 100, 20, 20}, {0, 30, 100, 20, 0, smDontShift}}, seLinear, 30},
        {"band that does not shift", {{0, 0, 100, 20, 20}, {0, 30, 100, 20}}, seDontShift, 30},
        {"shrunk above", {{0, 0, 100, 20, -10}, {0, 30, 100, 20, 0, smWhenOverlapped}}, seTree, 20},
        {"shrunk above, linear", {{0, 0, 100, 20, -10}, {0, 30, 100, 20}}, seLinear, 20},
        {"below two side-by-side growers", {{0, 0, 100, 20, 30}, {100, 0, 100, 20, 10}, {0, 40, 200, 20}}, seTree, 70},
        {"below two side-by-side growers, linear", {{0, 0, 100, 20, 30}, {100, 0, 100, 20, 10}, {0, 40, 200, 20}}, seLinear, 70},
        {"overlapping pair", {{0, 0, 100, 20, 20}, {0, 10, 100, 20}}, seTree, 10},
        {"chain", {{0, 0, 100, 20, 10}, {0, 20, 100, 20, 5}, {0, 40, 100, 20}}, seTree, 55},
        {"below a shrunk object that was moved, linear", {{0, 0, 300, 20, 30}, {0, 30, 100, 20, -10}, {0, 60, 300, 20}}, seLinear, 80},
        {"below an object moved by a grower beside it, linear",
         {{0, 0, 100, 20, 30}, {0, 30, 300, 20}, {200, 60, 100, 20, 0, smWhenOverlapped}}, seLinear, 90},
        {"band at the page top", {{0, 0, 100, 20, 20}, {0, 20, 100, 20}}, seTree, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(shift(c.shapes, c.kind, c.bandTop).back(), c.lastTop);
    }
}

// The tree as its construction reads, on plain arrays: the strip just above the band, an
// item under another when clear of it vertically, lower and sharing columns, unless an item
// between them in top order and clear of both lies across the shared columns; children only
// for the strip and items that have a parent.
std::vector<double> referenceTree(const std::vector<Shape> &Shapes, double BandTop, double BandWidth)
{
    constexpr double tol = 0.0001;
    struct Area {
        double l, t, r, b;
    };
    // Touching edges are clear of each other: a bottom at 20 and a top at 20 do not overlap, so
    // stacked objects can still be linked.
    auto overlapY = [](const Area &a, const Area &b) { return b.t < a.b - tol && b.b > a.t + tol; };
    auto overlapX = [](const Area &a, const Area &b) { return b.l < a.r - tol && b.r > a.l + tol; };
    std::vector<int> order;
    for (int i = 0; i < int(Shapes.size()); ++i) {
        const double l = Shapes[size_t(i)].Left, r = l + Shapes[size_t(i)].Width;
        // One edge within the band is enough. An object left out here gets no node and keeps its
        // top.
        if ((l >= 0 && l <= BandWidth) || (r >= 0 && r <= BandWidth))
            order.push_back(i);
    }
    // Tops are compared in rounded hundredths, and the stable sort keeps equal ones in their given
    // order. The loops below rely on this order, since they look for children and blockers only at
    // later indexes.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return std::nearbyint(Shapes[size_t(a)].Top * 100) < std::nearbyint(Shapes[size_t(b)].Top * 100); });
    // Node 0 is the strip; node k > 0 is Shapes[order[k - 1]].
    const size_t n = order.size() + 1;
    // The strip is one unit high and one unit wider than the band, so an object starting exactly
    // at the right edge still shares columns with it. One whose right edge is at 0 does not.
    std::vector<Area> area{{0, BandTop - 1, BandWidth + 1, BandTop}};
    for (int i : order) {
        const Shape &s = Shapes[size_t(i)];
        area.push_back({s.Left, BandTop + s.Top, s.Left + s.Width, BandTop + s.Top + s.Height});
    }
    std::vector<std::vector<size_t>> children(n);
    std::vector<int> parents(n, 0);
    for (size_t a = 0; a < n; ++a) {
        // Parents have lower indexes than their children, so the count for this node is final by
        // now.
        if (a > 0 && parents[a] == 0)
            continue;
        for (size_t b = a + 1; b < n; ++b) {
            if (overlapY(area[a], area[b]) || !(area[a].t < area[b].t) || !overlapX(area[a], area[b]))
                continue;
            // Only the columns matter here; overlapX never reads the two zeros.
            const Area common{std::max(area[a].l, area[b].l), 0, std::min(area[a].r, area[b].r), 0};
            bool blocked = false;
            for (size_t c = a + 1; c < b && !blocked; ++c) {
                if (overlapY(area[c], area[a]) || overlapY(area[c], area[b]) || !overlapX(area[c], common))
                    continue;
                // With a zero height involved, two objects at the same top count as clear of each
                // other. The one between then blocks only if it really starts higher, so a line at
                // 30 does not cut off a box at 30.
                const bool heights = area[c].b - area[c].t > 0 && area[b].b - area[b].t > 0;
                blocked = heights || area[b].t > area[c].t + tol;
            }
            if (!blocked) {
                children[a].push_back(b);
                ++parents[b];
            }
        }
    }
    // These two are indexed by shape, while amount, shiftedTo, minDist and shifted are indexed by
    // node; order[node - 1] leads from one to the other.
    std::vector<double> top(Shapes.size()), height(Shapes.size());
    for (size_t i = 0; i < Shapes.size(); ++i) {
        top[i] = Shapes[i].Top;
        height[i] = Shapes[i].Height + Shapes[i].Grow;
    }
    std::vector<double> amount(n, 0), shiftedTo(n, 0), minDist(n, 0);
    std::vector<bool> shifted(n, false);
    for (size_t k = 1; k < n; ++k)
        amount[k] = Shapes[size_t(order[k - 1])].Grow;
    // x is how far the node's bottom has moved: its own shift plus its growth. In the first case
    // the strip passes 0, the upper object stays and passes 20, and the lower one goes from 30 to
    // 50.
    std::function<void(size_t, double)> shiftTree = [&](size_t node, double x) {
        shifted[node] = true;
        shiftedTo[node] = x;
        // False only for the strip during the walk, because other nodes are reached through a
        // parent. Moves made from the strip therefore leave minDist at 0, which means no parent
        // object has placed the child yet.
        const bool hasParent = parents[node] > 0;
        const double bottom = node == 0 ? 0 : top[size_t(order[node - 1])] + height[size_t(order[node - 1])];
        for (size_t child : children[node]) {
            const size_t o = size_t(order[child - 1]);
            double a = shiftedTo[child];
            // An earlier parent already reached as low or lower, so its placement stands. With
            // growers ending at 50 and 30, the second leaves the object at 70.
            if (hasParent && minDist[child] > 0 && (minDist[child] > bottom || std::abs(minDist[child] - bottom) <= tol))
                continue;
            // This parent reaches lower than the earlier one, so the earlier move is taken back
            // before the new one is made. The child's own growth is part of the stored amount but
            // never moved its top, so it is left out.
            if (hasParent && minDist[child] > 0 && minDist[child] < bottom && a > 0)
                top[o] -= a - amount[child];
            else if (a != 0 && x != 0)
                top[o] -= a;
            const int mode = Shapes[o].Mode;
            // A negative x pulls the child up whatever its mode: 30 - 10 = 20 for one that shifts
            // only when overlapped.
            if (mode == smAlways || x < 0) {
                top[o] += x;
                a = x + amount[child];
            } else if (mode == smWhenOverlapped) {
                // Moves the child just to the parent's bottom. A bottom of 40 takes it from 30 to
                // 40 and passes on 10; a bottom of 25 leaves it at 30.
                if (node != 0 && bottom > top[o]) {
                    a = bottom - top[o] + amount[child];
                    top[o] = bottom;
                }
            } else {
                // The child stays put, but its own growth still goes down to the objects below it.
                a = amount[child];
            }
            if (hasParent)
                minDist[child] = std::max(bottom, minDist[child]);
            // The flag is needed because a first amount of 0 equals the initial shiftedTo; without
            // it, growth further down would not be reached. Later visits descend again only if the
            // amount changed.
            if (!shifted[child] || std::abs(shiftedTo[child] - a) >= tol)
                shiftTree(child, a);
        }
    };
    shiftTree(0, 0);
    return top;
}

TEST_F(ShiftTest, TreeMatchesItsConstructionOnRandomLayouts)
{
    // The fixed seed repeats the same layouts on each run, so the traced layout number is enough
    // to find a failing one again.
    std::mt19937 random(20261212);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (int layout = 0; layout < 400; ++layout) {
        std::vector<Shape> shapes(size_t(pick(1, 12)));
        for (Shape &s : shapes) {
            // A coarse grid, so that equal tops, touching edges and zero heights occur.
            s = {double(pick(-2, 38) * 10), double(pick(0, 20) * 5), double(pick(0, 12) * 10), double(pick(0, 6) * 5)};
            // About a quarter of the objects get a change, from a shrink of 5 to a growth of 30.
            s.Grow = pick(0, 3) == 0 ? double(pick(-5, 30)) : 0;
            s.Mode = pick(0, 4) == 0 ? pick(0, 2) : smAlways;
        }
        // At 0 the reference's strip lies at -1 to 0, so negative coordinates are covered as well.
        const double bandTop = pick(0, 1) * 100;
        SCOPED_TRACE(layout);
        const std::vector<double> expected = referenceTree(shapes, bandTop, 400);
        // The band width left to default here is 400 and must equal the one passed to
        // referenceTree.
        const std::vector<double> actual = shift(shapes, seTree, bandTop);
        for (size_t i = 0; i < shapes.size(); ++i)
            ASSERT_NEAR(actual[i], expected[i], 1e-9) << "object " << i;
    }
}

// A structure outlives nothing: objects freed between two stretches are forgotten, the
// band's own going queues its structure.
TEST_F(ShiftTest, FreedObjectsAndContainers)
{
    // Declared before the band, so it is still there to be asked after the band is gone.
    TqnvShiftEngine engine;
    auto band = std::make_unique<TqnvMasterData>();
    band->SetBounds(0, 10, 400, 100);
    auto *upper = new TqnvShapeView;
    upper->SetParent(band.get());
    upper->SetBounds(0, 0, 100, 20);
    auto *middle = new TqnvShapeView;
    middle->SetParent(band.get());
    middle->SetBounds(0, 30, 100, 20);
    auto *lower = new TqnvShapeView;
    lower->SetParent(band.get());
    lower->SetBounds(0, 60, 100, 20);
    engine.PrepareShiftTree(band.get());
    // Freed after the structure was built and before it is used. It stood between the other two
    // across their columns, so the upper object's growth of 10 has no link of its own to the lower
    // one.
    delete middle;
    TqnvShiftEngine::InitShiftAmount(upper, 10);
    TqnvShiftEngine::InitShiftAmount(lower, 0);
    upper->SetHeight(30);
    engine.ShiftObjects(band.get());
    EXPECT_DOUBLE_EQ(lower->Top(), 60); // it hung from the freed one
    band.reset();
    EXPECT_EQ(engine.ContainerCount(), 0);
    engine.Clear();
}

} // namespace
