/*
 * Stores the headings of prepared pages as nested XML items, reached through one cursor whose
 * children are the current level. AddItem writes a heading there and steps into it, so it takes a
 * matching LevelUp to return to the level it was added from. WalkOutline drives the same cursor
 * over the tree and leaves it at the root, so a position held before the walk is lost.
 * GetCurPosition marks the last heading of a level, and DeleteItems and ShiftItems act on what
 * follows such a mark.
 */
#include "report/engine/outline.h"

#include "common/exception.h"

#include <algorithm>
#include <vector>

namespace tarmin::report {

bool ReadIntProp(const TqnvXMLItem *Item, const QString &Name, int &Value)
{
    const qsizetype at = Item ? Item->FindProp(Name) : -1;
    if (at < 0)
        return false;
    // Read for every band the engine puts out (its page number): a number written without a
    // reference is read where it stands, not from an unescaped and a trimmed copy.
    const QString &text = Item->Text();
    // The 2 skips the equals sign and the opening quote: top="45" found at 10 has its number at
    // 15. Without a closing quote the value runs to the end of the text.
    const qsizetype from = at + Name.size() + 2;
    const qsizetype to = text.indexOf(QLatin1Char('"'), from);
    const QStringView written = QStringView(text).sliced(from, (to < 0 ? text.size() : to) - from);
    bool ok = false;
    const int v = written.contains(QLatin1Char('&')) ? Item->GetProp(Name).trimmed().toInt(&ok) : written.trimmed().toInt(&ok);
    if (ok)
        Value = v;
    return ok;
}

TqnvXMLItem *ExistingChild(const TqnvXMLItem *Parent, const QString &Name)
{
    const int at = Parent ? Parent->Find(Name) : -1;
    return at >= 0 ? Parent->Items(at) : nullptr;
}

namespace {

// Moves a heading and everything below it one page on, adding the same distance to each top so
// that sub-headings keep their offsets. An absent attribute counts as 0 and is then written.
void shiftTree(TqnvXMLItem *item, int delta)
{
    int page = 0, top = 0;
    ReadIntProp(item, QStringLiteral("page"), page);
    ReadIntProp(item, QStringLiteral("top"), top);
    item->SetProp(QStringLiteral("page"), QString::number(page + 1));
    item->SetProp(QStringLiteral("top"), QString::number(top + delta));
    for (int i = 0; i < item->Count(); ++i)
        shiftTree(item->Items(i), delta);
}

} // namespace

TqnvOutline::TqnvOutline(std::function<TqnvXMLItem *()> Root, std::function<int()> CurPage)
    : root_(std::move(Root)), curPage_(std::move(CurPage))
{
}

void TqnvOutline::LevelRoot()
{
    FCurItem = Root();
    depth_ = 0;
    flattened_ = 0;
}

void TqnvOutline::LevelDown(int Index)
{
    if (FCurItem && Index >= 0 && Index < FCurItem->Count()) {
        FCurItem = FCurItem->Items(Index);
        ++depth_;
    }
}

void TqnvOutline::LevelUp()
{
    // Additions past the depth limit became siblings, so their steps up only count down. After two
    // of them at depth 100, two calls leave the cursor alone and the third goes to the parent, at
    // depth 99.
    if (flattened_ > 0) {
        --flattened_;
        return;
    }
    if (FCurItem && FCurItem != Root() && FCurItem->Parent()) {
        FCurItem = FCurItem->Parent();
        depth_ = std::max(depth_ - 1, 0);
    }
}

int TqnvOutline::Count() const { return FCurItem ? FCurItem->Count() : 0; }

bool TqnvOutline::AddItem(const QString &Text, int Top)
{
    if (!FCurItem)
        LevelRoot();
    // The root takes a heading whatever the depth count says, so none can land beside the outline
    // element itself.
    const bool fits = depth_ < kMaxDepth || FCurItem == Root();
    TqnvXMLItem *item = (fits ? FCurItem : FCurItem->Parent())->Add(QStringLiteral("item"));
    item->SetProp(QStringLiteral("text"), Text);
    item->SetProp(QStringLiteral("page"), QString::number(curPage_()));
    item->SetProp(QStringLiteral("top"), QString::number(Top));
    FCurItem = item;
    if (fits)
        ++depth_;
    else
        ++flattened_;
    return fits;
}

void TqnvOutline::GetItem(int Index, QString &Text, int &Page, int &Top) const
{
    if (!FCurItem || Index < 0 || Index >= FCurItem->Count())
        return;
    const TqnvXMLItem *item = FCurItem->Items(Index);
    Text = item->GetProp(QStringLiteral("text"));
    ReadIntProp(item, QStringLiteral("page"), Page);
    ReadIntProp(item, QStringLiteral("top"), Top);
}

QString TqnvOutline::TryGetItem(int Index, QString &Text, int &Page, int &Top) const
{
    if (!FCurItem || Index < 0 || Index >= FCurItem->Count())
        return QString();
    const TqnvXMLItem *item = FCurItem->Items(Index);
    QString error;
    const auto read = [&error](const std::function<void()> &step) {
        try {
            step();
        } catch (const Exception &e) {
            if (error.isEmpty())
                error = e.message();
        }
    };
    read([&] { Text = item->GetProp(QStringLiteral("text")); });
    read([&] { ReadIntProp(item, QStringLiteral("page"), Page); });
    read([&] { ReadIntProp(item, QStringLiteral("top"), Top); });
    return error;
}

namespace {

QString entryPath(const std::vector<int> &indexes)
{
    QStringList parts;
    for (int i : indexes)
        parts << QString::number(i + 1);
    return parts.join(QLatin1Char('.'));
}

void walkLevel(TqnvOutline &outline, int maxDepth, std::vector<int> &path,
               const std::function<void(const TqnvOutlineEntry &)> &enter, const std::function<void()> &leave)
{
    if (int(path.size()) >= maxDepth)
        return;
    const int count = outline.Count();
    for (int i = 0; i < count; ++i) {
        path.push_back(i);
        TqnvOutlineEntry entry;
        const QString error = outline.TryGetItem(i, entry.Text, entry.Page, entry.Top);
        if (!error.isEmpty())
            entry.Error = QStringLiteral("outline entry %1: %2").arg(entryPath(path), error);
        // Enter and Leave must return with the cursor where they found it: the index i and the
        // steps around the recursion are relative to it.
        enter(entry);
        outline.LevelDown(i);
        walkLevel(outline, maxDepth, path, enter, leave);
        outline.LevelUp();
        leave();
        path.pop_back();
    }
}

} // namespace

void WalkOutline(TqnvOutline &Outline, int MaxDepth, const std::function<void(const TqnvOutlineEntry &)> &Enter,
                 const std::function<void()> &Leave)
{
    std::vector<int> path;
    // This also clears flattened_; a count left from earlier additions would swallow the first
    // steps up of the walk.
    Outline.LevelRoot();
    walkLevel(Outline, MaxDepth, path, Enter, Leave);
    Outline.LevelRoot();
}

TqnvXMLItem *TqnvOutline::GetCurPosition() const
{
    return FCurItem && FCurItem->Count() > 0 ? FCurItem->Items(FCurItem->Count() - 1) : nullptr;
}

void TqnvOutline::DeleteItems(TqnvXMLItem *From)
{
    if (!From || !From->Parent())
        return;
    TqnvXMLItem *parent = From->Parent();
    const int at = parent->IndexOf(From);
    // The loop ends because a deleted item leaves its parent's list, which lowers Count. With From
    // at index 1 of 4, items 3 and 2 go and From stays.
    while (parent->Count() > at + 1)
        delete parent->Items(parent->Count() - 1);
}

void TqnvOutline::ShiftItems(TqnvXMLItem *From, int NewTop)
{
    if (!From || !From->Parent())
        return;
    TqnvXMLItem *parent = From->Parent();
    const int next = parent->IndexOf(From) + 1;
    if (next >= parent->Count())
        return;
    TqnvXMLItem *item = parent->Items(next);
    int top = 0;
    ReadIntProp(item, QStringLiteral("top"), top);
    // A heading at 700 with NewTop 40 gives a delta of -660, so its child at 720 lands at 60 on
    // the next page.
    shiftTree(item, NewTop - top);
}

} // namespace tarmin::report
