#pragma once
// The outline of prepared pages: headings with the page and position they point to. It keeps
// no tree of its own; it works on the "outline" element of the store's document through a
// cursor whose children are the current level.
#include "report/base/xml.h"

#include <QString>
#include <functional>

namespace tarmin::report {

// An integer attribute of a store element into Value; false (Value as it was) when the
// attribute is absent or holds no number.
bool ReadIntProp(const TqnvXMLItem *Item, const QString &Name, int &Value);

// The first child of that name (ignoring case), or null; unlike FindItem it adds nothing.
TqnvXMLItem *ExistingChild(const TqnvXMLItem *Parent, const QString &Name);

// One heading met by WalkOutline. Error is empty for a sound entry; for one whose attributes
// cannot be read it names the entry ("outline entry 2.1") and the reason, and Text, Page and
// Top hold what could be read (Text empty when the text itself is damaged).
struct TqnvOutlineEntry {
    QString Text;
    int Page = 0;
    int Top = 0;
    QString Error;
};

class TqnvOutline;

// Walks the outline from its root, depth first: Enter for each heading, then its sub-headings
// (down to MaxDepth levels), then Leave. A damaged heading is visited like any other, with its
// Error set, so that one bad entry never hides the rest. The cursor ends at the root.
void WalkOutline(TqnvOutline &Outline, int MaxDepth, const std::function<void(const TqnvOutlineEntry &)> &Enter,
                 const std::function<void()> &Leave);

class TqnvOutline {
public:
    // The levels the outline goes down to. A heading added below them (a script adding one per
    // row and never stepping up) stands beside the last heading of the deepest level instead:
    // every reader of prepared reports and the preview's tree can then follow it, and the
    // steps up that match those additions still come back to where they began.
    static constexpr int kMaxDepth = 100;

    // Root gives the store's "outline" element (made when missing); CurPage its current page.
    TqnvOutline(std::function<TqnvXMLItem *()> Root, std::function<int()> CurPage);

    TqnvXMLItem *Root() const { return root_(); }
    void LevelRoot();
    // Out-of-range indexes leave the cursor where it is.
    void LevelDown(int Index);
    void LevelUp();
    int Count() const;
    // Adds a heading under the current level and goes down into it; false when the heading
    // would have stood below kMaxDepth and was put at that level instead.
    bool AddItem(const QString &Text, int Top);
    // Page and Top are left as they are when the entry lacks them (or holds no number). A
    // damaged attribute (a bad character reference) raises the conversion error.
    void GetItem(int Index, QString &Text, int &Page, int &Top) const;
    // The same without raising: each attribute is read on its own, and the first failure's
    // message is returned (empty when the entry is sound).
    QString TryGetItem(int Index, QString &Text, int &Page, int &Top) const;
    TqnvXMLItem *GetCurPosition() const;
    void DeleteItems(TqnvXMLItem *From);
    void ShiftItems(TqnvXMLItem *From, int NewTop);

private:
    std::function<TqnvXMLItem *()> root_;
    std::function<int()> curPage_;
    TqnvXMLItem *FCurItem = nullptr;
    // How deep FCurItem stands (the root 0), and the levels the headings put beside it would
    // have gone further down: the steps up that undo those come first.
    int depth_ = 0;
    int flattened_ = 0;
};

} // namespace tarmin::report
