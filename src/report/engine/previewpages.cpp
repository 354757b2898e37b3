/*
 * Keeps a finished report as an XML document and turns its elements back into pages that can be
 * drawn, changed and saved. While a report is made, AddSourcePage copies each design page and
 * gives the copied objects short aliases; AddPage then opens a page element, and AddObject writes
 * objects into it as differences from their copies. GetPage goes the other way: the element's name
 * leads through the dictionary to the copy, whose text plus the element's own attributes gives the
 * object, and DrawPage paints the result. FCurPage is the shared write position for objects,
 * anchors, outline entries and logical page numbers. Source pages must be there before the pages
 * and dictionary entries that refer to them, both when writing and when loading.
 */
#include "report/engine/previewpages.h"

#include "common/classcast.h"
#include "report/engine/enginescript.h"

#include "common/exception.h"
#include "common/floatformat.h"
#include "common/rounding.h"
#include "report/canvas/paintercanvas.h"
#include "report/model/datalinkprotocols.h"
#include "report/model/registry.h"
#include "report/model/serializer.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"
#include "report/model/view.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tarmin::report {

namespace {

// An element named by one of these two classes holds a whole page by itself. Other page elements
// are named "page" plus a number and depend on the source page with that index.
const QString kReportPageClass = QStringLiteral("TqnvReportPage");
const QString kDMPPageClass = QStringLiteral("TqnvDMPPage");
// Page elements after the first two may be moved out of memory.
constexpr int kPagesAlwaysLoaded = 2;
// An object name in a dictionary entry is at most this long.
constexpr int kMaxObjectNameLength = 255;
// "page" + at most this many digits names a source page.
constexpr int kMaxSourceIndexDigits = 5;
// A page element's attribute text up to this length is not applied to a rebuilt page.
constexpr int kPageAttributeMinLength = 10;
// Names of designs remembered while a page is rebuilt.
constexpr size_t kKnownDesigns = 32;

// Tells a whole page from one stored as differences, such as "page0". The two kinds are written,
// read and measured along different paths, so each of those places asks here first.
bool isFullPageName(const QString &name)
{
    return name.compare(kReportPageClass, Qt::CaseInsensitive) == 0 || name.compare(kDMPPageClass, Qt::CaseInsensitive) == 0;
}

// A new object of the class a registered name stands for; null for a name that is none.
std::unique_ptr<TqnvComponent> makeComponent(const QString &className)
{
    const ClassInfo *cls = FindClass(className);
    std::unique_ptr<Object> made(cls && cls->factory ? cls->factory() : nullptr);
    auto *c = dynamic_cast<TqnvComponent *>(made.get());
    // An object of some other registered class fails the cast and is freed by made on return, so
    // callers need to test for null alone.
    if (!c)
        return nullptr;
    // Ownership moves to the returned pointer; without the release both pointers would delete the
    // same object.
    made.release();
    return std::unique_ptr<TqnvComponent>(c);
}

// The design's text or the class name comes first and the element's own attributes follow. With no
// attributes the head is returned as it is, without a trailing space.
QString joined(const QString &head, const QString &attributes)
{
    return attributes.isEmpty() ? head : head + QLatin1Char(' ') + attributes;
}


// Device coordinates beyond this are no drawing anyone can see; objects of a damaged file that
// reach them are left out rather than overflow the drawing code's integers.
constexpr double kMaxDeviceCoordinate = 1 << 24;

// Works out all four edges in device coordinates with scale and offset applied. One edge out of
// range is enough to leave the object out, even if the rest of it would be visible.
bool drawable(const TqnvComponent *c, double sx, double sy, double ox, double oy)
{
    const double edges[] = {c->AbsLeft() * sx + ox, c->AbsTop() * sy + oy, (c->AbsLeft() + c->Width()) * sx + ox,
                            (c->AbsTop() + c->Height()) * sy + oy};
    // The test is written as "not less than" on purpose: a comparison with NaN is false, so an
    // edge that is not a number is turned away as well as one beyond 16777216.
    for (double e : edges)
        if (!(std::abs(e) < kMaxDeviceCoordinate))
            return false;
    return true;
}

} // namespace

// ---- dictionary

void TqnvDictionary::Add(const QString &Name, const QString &SourceName, TqnvComponent *Obj)
{
    // The source is appended first, so that its index is the new size less one. If the name is
    // taken, emplace keeps the old index and the new source stays unreachable by name, so callers
    // make sure of a free name beforehand.
    FSourceNames.emplace_back(SourceName, Obj);
    FNames.emplace(Name, int(FSourceNames.size()) - 1);
}

// Finds the lowest-effort free name of the form base plus number. Once the map holds four names,
// it guesses the number from how many names lie between two bounds instead of counting up from 1,
// which would get slow with many objects.
QString TqnvDictionary::CreateUniqueName(const QString &Base)
{
    int n = 1;
    if (FNames.size() >= 4) {
        const QString low = Base + QLatin1Char('0');
        const QString high = Base + QLatin1Char('A');
        // The bounds become entries themselves and stay in the map; on later calls emplace leaves
        // them alone. Digits sort before 'A', so names such as b1 or b12 fall between b0 and bA.
        FNames.emplace(low, 0);
        FNames.emplace(high, 0);
        // Counts the names strictly between the bounds. With b1, b2 and b3 taken this gives 3, b3
        // exists, and the last loop goes on to b4. With b1 and b3 taken it gives 2, b2 is missing,
        // so n steps back to 1 and the last loop returns b2.
        n = int(std::distance(FNames.upper_bound(low), FNames.lower_bound(high)));
        while (n > 0 && !FNames.count(Base + QString::number(n)))
            --n;
    }
    // This loop decides: whatever the guess was, the name returned is not in the map. For a small
    // map it simply counts up from 1.
    while (FNames.count(Base + QString::number(n)))
        ++n;
    return Base + QString::number(n);
}

QString TqnvDictionary::AddUnique(const QString &Base, const QString &SourceName, TqnvComponent *Obj)
{
    const QString name = CreateUniqueName(Base);
    Add(name, SourceName, Obj);
    return name;
}

// Shared lookup for the object and the source name. Gives null for an unknown name or an index
// outside the list. The pointer leads into FSourceNames, so it must not be kept across Add or
// Clear.
const std::pair<QString, TqnvComponent *> *TqnvDictionary::source(const QString &Name) const
{
    const auto found = FNames.find(Name);
    if (found == FNames.end() || found->second < 0 || found->second >= int(FSourceNames.size()))
        return nullptr;
    return &FSourceNames[size_t(found->second)];
}

TqnvComponent *TqnvDictionary::GetObject(const QString &Name) const
{
    const auto *s = source(Name);
    return s ? s->second : nullptr;
}

QString TqnvDictionary::GetSourceName(const QString &Name) const
{
    const auto *s = source(Name);
    return s ? s->first : QString();
}

void TqnvDictionary::Clear()
{
    FNames.clear();
    FSourceNames.clear();
}

// Lists the aliases in the order of the map, with the source name each index leads to; an index
// outside the list gives an empty source name.
std::vector<std::pair<QString, QString>> TqnvDictionary::Entries() const
{
    std::vector<std::pair<QString, QString>> out;
    out.reserve(FNames.size());
    for (const auto &[name, index] : FNames)
        out.emplace_back(name, index >= 0 && index < int(FSourceNames.size()) ? FSourceNames[size_t(index)].first : QString());
    return out;
}

// ---- the store

TqnvPreviewPages::TqnvPreviewPages()
    : FOutline([this] { return child(QStringLiteral("outline")); }, [this] { return FCurPage; })
{
    // Errors from the picture cache go through addErrorOnce, because the same picture can fail
    // again each time its page is built or drawn.
    FPictureCache.OnError = [this](const QString &Message) { addErrorOnce(Message); };
    FPictureCache.OnThumbnailUpdated = [this](bool) {
        if (RepaintThumbnails)
            RepaintThumbnails();
    };
    // Brings a new store to the same state as an emptied one: the root element gets its name and
    // FCurPage starts at -1.
    Clear();
}

TqnvPreviewPages::~TqnvPreviewPages()
{
    // Goes from users to what they use: the script objects were made with a reference to this
    // store, and the two text maps are keyed by addresses of the source copies, which go last.
    FScriptObjects.reset();
    FPageCache.Drop();
    copyText_.clear();
    sourcePageText_.clear();
    FSourcePages.clear();
}

// Made at the first request and kept for later ones, so a store that no script uses does not pay
// for it.
TqnvPagesScriptObjects &TqnvPreviewPages::ScriptObjects()
{
    if (!FScriptObjects)
        FScriptObjects = std::make_unique<TqnvPagesScriptObjects>(*this);
    return *FScriptObjects;
}

// The callers here use the result without a null test. Where a missing element is a case of its
// own, ExistingChild is asked instead and its result is tested.
TqnvXMLItem *TqnvPreviewPages::child(const QString &Name)
{
    return Root()->FindItem(Name);
}

// Gives null for an index out of range, including the -1 that FCurPage has before the first page,
// so callers can pass their index on unchecked and test the result.
TqnvXMLItem *TqnvPreviewPages::pageItem(int Index)
{
    TqnvXMLItem *pages = pagesItem();
    return Index >= 0 && Index < pages->Count() ? pages->Items(Index) : nullptr;
}

void TqnvPreviewPages::Clear()
{
    // Cached pages are let go before the document is emptied, because their objects keep pointers
    // to its elements (see SetSerializedItem in readObjects).
    FPageCache.Reset();
    copyText_.clear();
    sourcePageText_.clear();
    FSourcePages.clear();
    FXMLDoc.Clear();
    Root()->SetName(QStringLiteral("preparedreport"));
    FDictionary.Clear();
    FPictureCache.Clear();
    FPostProcessor.Clear();
    FOutline.LevelRoot();
    // -1 stands for "no page yet"; the first AddPage raises it to 0.
    FCurPage = -1;
    FLastY = 0;
    FLogicalPageN = 0;
    FFirstPageIndex = -1;
    errors_.clear();
    listedOnce_.clear();
    loadedFromFile_ = false;
}

// For messages that come up again and again, as while painting: the first one is listed and equal
// ones after it are ignored until Clear.
void TqnvPreviewPages::addErrorOnce(const QString &Message)
{
    if (listedOnce_.contains(Message))
        return;
    listedOnce_.insert(Message);
    errors_ << Message;
}

// Marks where the document ends before a pass writes to it, so that ClearFirstPassPages can cut
// back to that point. With three pages there already, FFirstPageIndex becomes 2, and the number of
// objects on that page and of outline entries is kept too.
void TqnvPreviewPages::BeginPass()
{
    FPageCache.ForgetReloaded();
    FFirstPageIndex = Count() - 1;
    // In an empty store the two other marks are left unset; an FFirstPageIndex of -1 makes
    // ClearFirstPassPages take the branch that does not read them.
    if (FFirstPageIndex >= 0) {
        FFirstObjectIndex = pageItem(FFirstPageIndex)->Count();
        FFirstOutlineIndex = child(QStringLiteral("outline"))->Count();
    }
    ResetLogicalPageNumber();
}

// Finds the copy by its link to the design page. Finish cuts these links, so after it no design
// page is found here.
TqnvComponent *TqnvPreviewPages::sourceCopyOf(TqnvComponent *designPage) const
{
    for (const auto &copy : FSourcePages)
        if (copy->OriginalComponent() == designPage)
            return copy.get();
    return nullptr;
}

// Copies the design page with its tree of objects, then enters the copied objects in the
// dictionary. The links go both ways: a design object's OriginalComponent is its copy, which
// writeObject compares with, and the copy's is the design object, which BandExists compares with.
void TqnvPreviewPages::AddSourcePage(TqnvComponent *Page)
{
    std::unique_ptr<TqnvComponent> pageCopy = makeComponent(Page->className());
    if (!pageCopy)
        return;
    pageCopy->create(nullptr);
    pageCopy->AssignToDict(Page);
    pageCopy->SetName(Page->name());
    pageCopy->SetOriginalComponent(Page);
    TqnvComponent *copyRoot = pageCopy.get();
    FSourcePages.push_back(std::move(pageCopy));
    // The number is the position in FSourcePages after the copy was added, so the second page
    // gives "Page1.". readDictionary parses this form again, and AddPage names its elements by the
    // same index.
    const QString pagePrefix = QStringLiteral("Page%1.").arg(FSourcePages.size() - 1);

    TqnvXMLSerializer serializer;
    std::function<void(TqnvComponent *, TqnvComponent *)> copyChildren = [&](TqnvComponent *design, TqnvComponent *copyParent) {
        for (TqnvComponent *obj : design->Objects()) {
            // An object the preview does not show is left out together with its children, as the
            // walk does not go below it.
            if (!(obj->ComponentStyle() & csPreviewVisible))
                continue;
            TqnvComponent *copy = makeComponent(obj->className()).release();
            if (!copy)
                continue;
            // The page copy becomes the owner of each object at any depth, while SetParent places
            // the object in the tree; this is why the pointer was released from its unique_ptr
            // above.
            copy->create(copyRoot);
            copy->SetParent(copyParent);
            copy->AssignToDict(obj);
            // Pictures live in the picture cache; the copy keeps only the view's settings.
            if (auto *picture = dynamic_cast<TqnvPictureView *>(copy))
                picture->Picture().Clear();
            copy->SetName(obj->name());
            copy->SetOriginalComponent(obj);
            obj->SetOriginalComponent(copy);
            copyChildren(obj, copy);
        }
    };
    copyChildren(Page, copyRoot);
    // Aliases in the walk order (parents before children, children in list order).
    for (TqnvComponent *copy : copyRoot->AllObjects()) {
        // Aliases are kept short because every written object carries one as its element name. A
        // band gets "b" and a number; an object whose BaseName is "Memo" gets "m1", "m2" and so
        // on.
        const QString base = copy->IsBand() ? QStringLiteral("b") : copy->BaseName().left(1).toLower();
        const QString alias = FDictionary.AddUnique(base, pagePrefix + copy->name(), copy);
        // This text is what readObjects puts in front of an element's own attributes, so it has to
        // describe the same copy that writeObject takes the differences from.
        copyText_[copy] = serializer.WriteComponentStr(copy);
        copy->SetAliasName(alias);
        if (TqnvComponent *design = copy->OriginalComponent())
            design->SetAliasName(alias);
    }
}

// Adds an object that came into being after its page was copied. It goes to the last source page,
// directly under the page, with the same alias, text and two-way links as AddSourcePage gives.
// With no source page, or a class that cannot be made, nothing happens and the object gets no
// copy.
void TqnvPreviewPages::AddToSourcePage(TqnvComponent *Obj)
{
    if (FSourcePages.empty())
        return;
    TqnvComponent *page = FSourcePages.back().get();
    TqnvComponent *copy = makeComponent(Obj->className()).release();
    if (!copy)
        return;
    copy->create(page);
    copy->SetParent(page);
    copy->AssignToDict(Obj);
    // The name is made unique before it goes into the dictionary, since a loaded file finds the
    // object again by its page index and this name.
    copy->CreateUniqueName();
    const QString alias = FDictionary.AddUnique(copy->IsBand() ? QStringLiteral("b") : copy->BaseName().left(1).toLower(),
                                                QStringLiteral("Page%1.%2").arg(FSourcePages.size() - 1).arg(copy->name()), copy);
    TqnvXMLSerializer serializer;
    // For a class with csDefaultDiff the class name alone is the text; writeObject uses AllDiff
    // for these objects, so their elements bring the attributes themselves.
    copyText_[copy] = (copy->ComponentStyle() & csDefaultDiff) ? copy->className() : serializer.WriteComponentStr(copy);
    Obj->SetOriginalComponent(copy);
    copy->SetOriginalComponent(Obj);
    Obj->SetAliasName(alias);
    copy->SetAliasName(alias);
}

// Moves the write position one page on and creates an element if it has to. The objects that
// follow go to the page FCurPage then points at.
void TqnvPreviewPages::AddPage(TqnvComponent *Page)
{
    FPageCache.ForgetReloaded();
    FPageCache.UnloadOldPages(*pagesItem());
    ++FCurPage;
    // If that page exists already it is written over and no element or logical number is added.
    // With three pages and FCurPage going from 0 to 1, page 1 is reused, unless FAddPageAction is
    // apAdd.
    if (FCurPage < Count() && FAddPageAction != apAdd)
        return;
    // A page that has no source copy falls back to source page 0.
    int sourceIndex = 0;
    for (size_t i = 0; i < FSourcePages.size(); ++i)
        if (FSourcePages[i]->OriginalComponent() == Page)
            sourceIndex = int(i);
    TqnvXMLItem *item = pagesItem()->Add(QStringLiteral("page%1").arg(sourceIndex));
    // Count already includes the new element, so the third page is the first that may leave
    // memory.
    item->SetUnloadable(Count() > kPagesAlwaysLoaded);
    // apAdd holds for one page; after it, existing pages are written over again.
    FAddPageAction = apWriteOver;
    // With apAdd the new page goes to the end, not behind the page FCurPage was on, so the
    // position is taken from the count.
    FCurPage = Count() - 1;
    IncLogicalPageNumber();
}

// Writes one object and then its children as elements nested in its own. On a page stored as
// differences the element is named by the alias and holds what differs from the copy; with no
// copy, or on a whole page, it is named by the class and holds all attributes.
void TqnvPreviewPages::writeObject(TqnvComponent *obj, TqnvXMLItem *parent, bool full)
{
    // Returning here leaves out the children too, even visible ones.
    if (!obj->Visible() || !(obj->ComponentStyle() & csPreviewVisible))
        return;
    // A value due later (or a memo that merges repeats) keeps its content in the post
    // processor; the element holds its line there.
    if (auto *view = ClassCast<TqnvView>(obj); view && view->IsPostProcessAllowed())
        view->SaveContentToDictionary(obj->Report(), &FPostProcessor);
    TqnvComponent *copy = obj->OriginalComponent();
    TqnvXMLItem *item;
    if (!copy || full) {
        item = parent->Add(obj->className());
        item->TextRef() = obj->AllDiff(nullptr);
    } else {
        item = parent->Add(obj->AliasName());
        auto *picture = ClassCast<TqnvPictureView>(obj);
        // The two flags are changed only for the time of writing and put back below, because the
        // object belongs to the report and is used again.
        const bool pictureStored = picture && picture->IsPictureStored();
        const bool indexStored = picture && picture->IsImageIndexStored();
        // In the first of two passes no picture goes to the cache; the elements of that pass are
        // cleared by ClearFirstPassPages and written anew.
        if (picture && !(DoublePass && !FinalPass)) {
            // The page keeps the image index; the picture itself goes to the cache once, and
            // again only when it changes.
            picture->StoreInCache(FPictureCache);
            picture->SetIsPictureStored(false);
            picture->SetIsImageIndexStored(true);
        }
        // Taken over, not shared: the object's text is made for the element alone.
        if (DoublePass && !FinalPass)
            item->TextRef() = obj->BaseDiff(copy);
        else if (obj->ComponentStyle() & csDefaultDiff)
            item->TextRef() = obj->AllDiff(copy);
        else
            item->TextRef() = obj->Diff(copy);
        if (picture) {
            picture->SetIsPictureStored(pictureStored);
            picture->SetIsImageIndexStored(indexStored);
        }
    }
    // Reported before the children are written, so each element is counted once by its own call.
    FPageCache.Written(*item);
    for (TqnvComponent *c : obj->Objects())
        writeObject(c, item, full);
}

// Brings a view's picture from the cache if it does not yet have the kind FCachedGraphicState asks
// for. Called when a page is built and again when it is drawn, as drawing may ask for another
// kind.
void TqnvPreviewPages::fetchPicture(IqnvCachedView *View, TqnvComponent *Object)
{
    const auto *picture = dynamic_cast<const TqnvPictureView *>(Object);
    // Index 0 passes the check; otherwise 1 up to the count is valid. With three pictures in the
    // cache, 4 or -1 is listed as an error and nothing is fetched.
    if (picture && picture->ImageIndex() != 0 && (picture->ImageIndex() < 0 || picture->ImageIndex() > FPictureCache.Count())) {
        addErrorOnce(QStringLiteral("%1: picture %2 is not in the picture cache, which holds %3")
                         .arg(Object->name())
                         .arg(picture->ImageIndex())
                         .arg(FPictureCache.Count()));
        return;
    }
    if (View->NeedsCacheUpdate(FCachedGraphicState))
        View->FetchFromCache(FCachedGraphicState, &FPictureCache);
}

// Writes to the current page; before the first AddPage there is none, and the object is left out
// without a message.
void TqnvPreviewPages::AddObject(TqnvComponent *Obj)
{
    FPageCache.ForgetReloaded();
    TqnvXMLItem *page = pageItem(FCurPage);
    if (page)
        writeObject(Obj, page, isFullPageName(page->Name()));
}

// Ends the writing of pages and cuts the links from the copies to the design objects. From here on
// BandExists and sourceCopyOf find nothing, and assignSourcePage sees the changed link and writes
// its saved bytes once more.
void TqnvPreviewPages::Finish()
{
    FLastY = 0;
    ClearPageCache();
    FPictureCache.BuildFinished();
    for (const auto &copy : FSourcePages) {
        copy->SetOriginalComponent(nullptr);
        for (TqnvComponent *c : copy->AllObjects())
            c->SetOriginalComponent(nullptr);
    }
    FPageCache.PreparationFinished();
}

// Changes the paper size of the source copy, and so of the pages built from it that bring no size
// of their own. The sizes come in drawing units and are divided down to millimetres.
void TqnvPreviewPages::UpdatePageDimensions(TqnvComponent *Page, double Width, double Height)
{
    auto *copy = dynamic_cast<TqnvReportPage *>(sourceCopyOf(Page));
    if (!copy)
        return;
    // The saved bytes still hold the old size; without dropping them, assignSourcePage would go on
    // giving it to rebuilt pages.
    sourcePageText_.erase(copy);
    copy->SetPaperSize(256);
    copy->SetPaperWidth(Width / kUnitsPerMm);
    copy->SetPaperHeight(Height / kUnitsPerMm);
}

// Changes the size of one page through attributes on its element, which buildPage and GetPageSize
// apply over the source page. Unlike in UpdatePageDimensions the sizes are in millimetres already:
// 210 is written as "210", 215.9 as "215.90".
void TqnvPreviewPages::UpdatePageDimension(int Index, double Width, double Height)
{
    TqnvXMLItem *page = pageItem(Index);
    if (!page)
        return;
    // Two decimals when there is a fraction, else a whole number.
    const auto mm = [](double v) { return v != std::trunc(v) ? QString::asprintf("%.2f", v) : floatToStr(v); };
    page->SetProp(QStringLiteral("PaperSize"), QStringLiteral("256"));
    page->SetProp(QStringLiteral("PaperWidth"), mm(Width));
    page->SetProp(QStringLiteral("PaperHeight"), mm(Height));
}

// Keeps the last column and its position on the page element itself, where GetLastColumnPos finds
// them. Zero values are not written unless Reset is set, as then an older value has to be
// overwritten.
void TqnvPreviewPages::UpdatePageLastColumn(int Column, bool Reset, double ColumnPos)
{
    TqnvXMLItem *page = curPageItem();
    if (!page)
        return;
    if (Reset || Column > 0)
        page->SetProp(QStringLiteral("c"), QString::number(Column));
    if (Reset || ColumnPos != 0)
        page->SetProp(QStringLiteral("cp"), floatToStr(ColumnPos));
}

// ColumnPos is changed only when the page has a "cp" that can be read, so the caller has to set a
// starting value first.
void TqnvPreviewPages::GetLastColumnPos(int &Column, double &ColumnPos)
{
    TqnvXMLItem *page = curPageItem();
    if (!page)
        return;
    ReadIntProp(page, QStringLiteral("c"), Column);
    if (page->PropExists(QStringLiteral("cp")))
        if (const std::optional<double> v = parseFloat(page->GetProp(QStringLiteral("cp"))))
            ColumnPos = *v;
}

// Takes back what the pass wrote, to the marks set by BeginPass. Pages, objects and outline
// entries from before the pass stay.
void TqnvPreviewPages::ClearFirstPassPages()
{
    // Nothing was there before the pass, so the sections are emptied whole. Anchors and logical
    // page numbers are kept, since the final pass reads the page numbers and totals that the first
    // one found.
    if (FFirstPageIndex == -1) {
        for (int i = 0; i < Root()->Count(); ++i) {
            TqnvXMLItem *item = Root()->Items(i);
            if (item->Name() != QLatin1String("anchors") && item->Name() != QLatin1String("logicalpagenumbers"))
                item->Clear();
        }
    } else {
        // The pass may have added objects to the page that was last before it; those past the mark
        // go, from the end. Deleting an element also takes it out of its parent, which is what
        // ends these loops.
        if (TqnvXMLItem *page = pageItem(FFirstPageIndex))
            while (page->Count() > FFirstObjectIndex)
                delete page->Items(page->Count() - 1);
        TqnvXMLItem *pages = pagesItem();
        while (pages->Count() > FFirstPageIndex + 1)
            delete pages->Items(pages->Count() - 1);
        TqnvXMLItem *outline = child(QStringLiteral("outline"));
        while (outline->Count() > FFirstOutlineIndex)
            delete outline->Items(outline->Count() - 1);
    }
    // Cached pages were built from elements that are now gone.
    FPageCache.Drop();
    // Has to come before FCurPage is set back: it walks from FCurPage down to FFirstPageIndex to
    // write the totals, and with both equal it would write none.
    ResetLogicalPageNumber();
    FCurPage = FFirstPageIndex;
    FPageCache.ResetEstimate();
}

// The number of top-level elements on the current page, which is also where the next one will go.
// CutObjects and DeleteObjects take such a number to remove what was added after it.
int TqnvPreviewPages::GetCurPosition()
{
    TqnvXMLItem *page = curPageItem();
    return page ? page->Count() : 0;
}

// Removes the elements from Position on, last first; a negative position counts as 0 and empties
// the page.
void TqnvPreviewPages::DeleteObjects(int Position)
{
    FPageCache.ForgetReloaded();
    TqnvXMLItem *page = curPageItem();
    if (!page)
        return;
    while (page->Count() > std::max(Position, 0))
        delete page->Items(page->Count() - 1);
}

// Moves the elements from Position on into a holding element, in their order, for PasteObjects to
// place on another page. With five elements and Position 3, those at 3 and 4 move.
void TqnvPreviewPages::CutObjects(int Position)
{
    FPageCache.ForgetReloaded();
    TqnvXMLItem *page = curPageItem();
    if (!page)
        return;
    TqnvXMLItem *cutted = child(QStringLiteral("cutted"));
    const int from = std::max(Position, 0);
    // AddItem takes the element out of the page, so the next one moves up to the same index and
    // the count falls until the loop ends.
    while (page->Count() > from) {
        TqnvXMLItem *item = page->Items(from);
        cutted->AddItem(item);
    }
}

// Moves the cut elements to the current page so that the first lands at X, Y and the others keep
// their distance from it. If the first was at t 100 and Y is 20, all move by -80, and one at 130
// goes to 50.
void TqnvPreviewPages::PasteObjects(double X, double Y)
{
    FPageCache.ForgetReloaded();
    TqnvXMLItem *cutted = ExistingChild(Root(), QStringLiteral("cutted"));
    if (!cutted)
        return;
    TqnvXMLItem *page = curPageItem();
    if (page && cutted->Count() > 0) {
        const auto number = [](const TqnvXMLItem *item, const char *name) {
            return parseFloat(item->GetProp(QLatin1String(name))).value_or(0);
        };
        const TqnvXMLItem *first = cutted->Items(0);
        double dx = X - number(first, "l");
        // For a null band pasted at X 0 the left shift is dropped, so the objects keep their own
        // horizontal places.
        if (first->Name() == QLatin1String("TqnvNullBand") && dx < 0 && X == 0)
            dx = 0;
        const double dy = Y - number(first, "t");
        while (cutted->Count() > 0) {
            TqnvXMLItem *item = cutted->Items(0);
            // "l" is written only when there is a shift; an element without it goes on taking its
            // left edge from the source copy.
            if (dx != 0)
                item->SetProp(QStringLiteral("l"), floatToStr(number(item, "l") + dx));
            item->SetProp(QStringLiteral("t"), floatToStr(number(item, "t") + dy));
            page->AddItem(item);
        }
    }
    // The holding element goes in any case, so a later cut starts with an empty one. Without a
    // current page the cut elements go with it.
    delete cutted;
}

// Finds the lowest bottom edge of the bands on the current page: a band with t 100 and h 20 gives
// 120. Page footers and overlays do not count, nor do elements whose name is not in the
// dictionary.
double TqnvPreviewPages::GetLastY(double ColumnPosition)
{
    double result = 0;
    TqnvXMLItem *page = curPageItem();
    for (int i = 0; page && i < page->Count(); ++i) {
        const TqnvXMLItem *item = page->Items(i);
        TqnvComponent *copy = FDictionary.GetObject(item->Name());
        if (!copy || !copy->IsBand() || dynamic_cast<TqnvPageFooter *>(copy) || dynamic_cast<TqnvOverlay *>(copy))
            continue;
        // An element holds only what differs from its copy, so a missing attribute is read from
        // the copy.
        const auto value = [item](const char *name, double fallback) {
            return item->PropExists(QLatin1String(name)) ? parseFloat(item->GetProp(QLatin1String(name))).value_or(fallback) : fallback;
        };
        const double left = value("l", copy->Left());
        // Position 0 stands for all columns. For another position only bands of that column count,
        // within 0.001, while page headers and report titles count for every column.
        if (ColumnPosition == 0 || std::abs(ColumnPosition - left) < 0.001 || dynamic_cast<TqnvPageHeader *>(copy) ||
            dynamic_cast<TqnvReportTitle *>(copy))
            result = std::max(result, value("t", copy->Top()) + value("h", copy->Height()));
    }
    // FLastY stands in only when no band gave a bottom edge above 0.
    return result == 0 && FLastY != 0 ? FLastY : result;
}

// Looks for the band on the current page through alias, copy and design object, so it works only
// until Finish cuts the links. Any page footer answers for any other, and likewise any column
// footer.
bool TqnvPreviewPages::BandExists(TqnvComponent *Band)
{
    TqnvXMLItem *page = curPageItem();
    for (int i = 0; page && i < page->Count(); ++i) {
        const QString &name = page->Items(i)->Name();
        TqnvComponent *copy = FDictionary.Contains(name) ? FDictionary.GetObject(name) : nullptr;
        TqnvComponent *design = copy ? copy->OriginalComponent() : nullptr;
        if (!design)
            continue;
        if (design == Band || (dynamic_cast<TqnvPageFooter *>(design) && dynamic_cast<TqnvPageFooter *>(Band)) ||
            (dynamic_cast<TqnvColumnFooter *>(design) && dynamic_cast<TqnvColumnFooter *>(Band)))
            return true;
    }
    return false;
}

// The page is stored as a zero-based index; GetAnchorPage adds 1 when it gives the number out.
void TqnvPreviewPages::AddAnchor(const QString &Text, double CurY)
{
    TqnvXMLItem *item = child(QStringLiteral("anchors"))->Add(QStringLiteral("item"));
    item->SetProp(QStringLiteral("text"), Text);
    item->SetProp(QStringLiteral("page"), QString::number(FCurPage));
    item->SetProp(QStringLiteral("top"), QString::number(roundToInt(CurY)));
}

// Searches from the end, so of several anchors with the same text the one added last is found.
// Case is ignored.
TqnvXMLItem *TqnvPreviewPages::FindAnchor(const QString &Text)
{
    TqnvXMLItem *anchors = child(QStringLiteral("anchors"));
    for (int i = anchors->Count() - 1; i >= 0; --i)
        if (anchors->Items(i)->GetProp(QStringLiteral("text")).compare(Text, Qt::CaseInsensitive) == 0)
            return anchors->Items(i);
    return nullptr;
}

// An unknown anchor gives page 1, the same answer as one on the first page.
int TqnvPreviewPages::GetAnchorPage(const QString &Text)
{
    int page = 0;
    if (TqnvXMLItem *anchor = FindAnchor(Text))
        ReadIntProp(anchor, QStringLiteral("page"), page);
    return page + 1;
}

// Index of the last anchor, or -1 with none. Kept by a caller, it marks the anchors added later
// for DeleteAnchors and ShiftAnchors.
int TqnvPreviewPages::GetAnchorCurPosition() { return child(QStringLiteral("anchors"))->Count() - 1; }

// From is the last anchor to stay: with five anchors and From 2, those at 3 and 4 go. From -1
// removes them all.
void TqnvPreviewPages::DeleteAnchors(int From)
{
    TqnvXMLItem *anchors = child(QStringLiteral("anchors"));
    if (From + 1 < 0 || From + 1 >= anchors->Count())
        return;
    while (anchors->Count() > From + 1)
        delete anchors->Items(anchors->Count() - 1);
}

// Moves the anchors after From to the next page along with their objects. The first gets NewTop
// and the others keep their distance: tops 700 and 750 with NewTop 50 become 50 and 100.
void TqnvPreviewPages::ShiftAnchors(int From, int NewTop)
{
    TqnvXMLItem *anchors = child(QStringLiteral("anchors"));
    if (From + 1 < 0 || From + 1 >= anchors->Count())
        return;
    int base = 0;
    ReadIntProp(anchors->Items(From + 1), QStringLiteral("top"), base);
    for (int i = From + 1; i < anchors->Count(); ++i) {
        TqnvXMLItem *item = anchors->Items(i);
        int page = 0, top = 0;
        ReadIntProp(item, QStringLiteral("page"), page);
        ReadIntProp(item, QStringLiteral("top"), top);
        item->SetProp(QStringLiteral("page"), QString::number(page + 1));
        item->SetProp(QStringLiteral("top"), QString::number(NewTop + top - base));
    }
}

// ---- logical page numbers

void TqnvPreviewPages::IncLogicalPageNumber()
{
    // The final pass reads the numbers and totals of the first one, so it must not add to them.
    if (DoublePass && FinalPass)
        return;
    ++FLogicalPageN;
    // One entry is added for each new page element, in the same order, so that FCurPage serves as
    // index into this list too.
    child(QStringLiteral("logicalpagenumbers"))->Add(QStringLiteral("page"))->SetProp(QStringLiteral("n"), QString::number(FLogicalPageN));
}

// Closes a group of logical pages: writes the number reached as total "t" into each page of the
// group, going back from the current page to the one with "n" 1. After pages numbered 1, 2, 3 all
// three get "t" 3, and the next page starts at 1 again.
void TqnvPreviewPages::ResetLogicalPageNumber()
{
    if (DoublePass && FinalPass)
        return;
    TqnvXMLItem *numbers = child(QStringLiteral("logicalpagenumbers"));
    // The walk stops at the pages that were there before this pass, so their totals stay as they
    // are.
    for (int i = FCurPage; i > FFirstPageIndex && i >= 0; --i) {
        if (i >= numbers->Count())
            continue;
        TqnvXMLItem *item = numbers->Items(i);
        item->SetProp(QStringLiteral("t"), QString::number(FLogicalPageN));
        if (item->GetProp(QStringLiteral("n")) == QLatin1String("1"))
            break;
    }
    FLogicalPageN = 0;
}

// Uses the stored number of the current page if it has one, else its distance from FFirstPage,
// counted from 1: FCurPage 4 with FFirstPage 0 gives 5.
int TqnvPreviewPages::GetLogicalPageNo() const
{
    TqnvXMLItem *numbers = ExistingChild(Root(), QStringLiteral("logicalpagenumbers"));
    int n = FCurPage - FFirstPage + 1;
    if (numbers && FCurPage >= 0 && FCurPage < numbers->Count())
        ReadIntProp(numbers->Items(FCurPage), QStringLiteral("n"), n);
    return n;
}

int TqnvPreviewPages::GetLogicalTotalPages(int EngineTotalPages) const
{
    TqnvXMLItem *numbers = ExistingChild(Root(), QStringLiteral("logicalpagenumbers"));
    if (numbers && FCurPage >= 0 && FCurPage < numbers->Count()) {
        // The total is 0 until ResetLogicalPageNumber has closed the group, so in a single pass a
        // page can be asked for it too early.
        int t = 0;
        ReadIntProp(numbers->Items(FCurPage), QStringLiteral("t"), t);
        return t;
    }
    return EngineTotalPages - FFirstPage;
}

// ---- reading pages

int TqnvPreviewPages::Count() const
{
    // Asked through ExistingChild, so counting pages of an empty store gives 0.
    TqnvXMLItem *pages = ExistingChild(Root(), QStringLiteral("previewpages"));
    return pages ? pages->Count() : 0;
}

namespace {

// A link that loads at preview time fetches its content whenever its page is built.
void loadLinkAtPreview(TqnvComponent *Object)
{
    auto *linked = ClassCast<IqnvDataLinkObject>(Object);
    if (!linked)
        return;
    QString link = linked->LinkFor(dlmOnLoading);
    if (!link.isEmpty())
        GlobalDataLinkProtocols().LoadToObject(link, linked);
}

} // namespace

// Makes the plan for a design's text at its first use. The flag is set before the attempt, so a
// text that gives no plan is not tried again for each element; readObjects then reads it the long
// way.
const TqnvElementPlan *TqnvPreviewPages::planOf(DesignText &Design)
{
    if (!Design.planned) {
        Design.planned = true;
        TqnvXMLSerializer serializer;
        Design.plan = serializer.PlanComponentStr(Design.text);
    }
    return Design.plan.get();
}

TqnvPreviewPages::ElementDesign TqnvPreviewPages::designOf(const QString &Name, KnownDesigns &Known)
{
    // Names read from one file share their text: compared by place first, by letters then.
    for (const auto &[name, design] : Known)
        if (name.constData() == Name.constData() && name.size() == Name.size())
            return design;
    for (const auto &[name, design] : Known)
        if (name == Name)
            return design;
    // A name missing from the dictionary leaves both pointers null, and readObjects then takes the
    // name for a class name. That answer is remembered as well.
    ElementDesign design;
    design.copy = FDictionary.GetObject(Name);
    if (design.copy) {
        const auto text = copyText_.find(design.copy);
        if (text != copyText_.end())
            design.text = &text->second;
    }
    // A page of many names (each object its own design) looks the rest up each time.
    if (Known.size() < kKnownDesigns)
        Known.emplace_back(Name, design);
    return design;
}

// Rebuilds the objects of one element level and then, for each, the level below. An element that
// cannot be read is listed and left out with everything under it; the rest of the page is still
// built.
void TqnvPreviewPages::readObjects(TqnvXMLItem *parentItem, TqnvComponent *parent, TqnvComponent *owner, KnownDesigns &Known)
{
    parent->ReserveObjects(parentItem->Count());
    for (int i = 0; i < parentItem->Count(); ++i) {
        TqnvXMLItem *item = parentItem->Items(i);
        const ElementDesign design = designOf(item->Name(), Known);
        TqnvComponent *copy = design.copy;
        TqnvComponent *obj = nullptr;
        try {
            TqnvXMLSerializer serializer;
            // Three ways in: by the prepared plan, by the design's text joined with the element's
            // attributes, or, for a name without a design, by that name as the class.
            if (const TqnvElementPlan *plan = design.text ? planOf(*design.text) : nullptr)
                obj = serializer.ReadPlannedComponent(owner, *plan, item->Text());
            else
                obj = serializer.ReadComponentStr(owner, joined(design.text ? design.text->text : item->Name(), item->Text()));
            // Walked as a constant list: a loop over the returned list itself would detach it,
            // which makes and frees a block for each element of every page rebuilt.
            const QStringList errors = serializer.Errors();
            for (const QString &e : errors)
                errors_ << QStringLiteral("%1: %2").arg(item->Name(), e);
        } catch (const Exception &e) {
            errors_ << QStringLiteral("%1: %2").arg(item->Name(), e.message());
            continue;
        }
        if (!obj)
            continue;
        if (copy)
            obj->SetName(copy->name());
        // A memo's formats and highlights of more than one item are not in the compact text, so
        // they come from the copy. This has to be done before the highlight is applied, which may
        // depend on them.
        if (auto *memo = ClassCast<TqnvCustomMemoView>(obj)) {
            if (const TqnvCustomMemoView *source = ClassCast<TqnvCustomMemoView>(copy))
                memo->TakeCollectionsFrom(*source);
            memo->ApplyPreviewHighlight();
        }
        loadLinkAtPreview(obj);
        // The object joins its parent first: a merged repeat stretches the first cell of its run
        // down to its own bottom, which needs both cells placed on the page.
        obj->SetParent(parent);
        // A value evaluated later replaces the object's text; a merged or hidden repeat goes.
        if (FPostProcessor.LoadValue(obj))
            continue;
        if (auto *cached = ClassCast<IqnvCachedView>(obj))
            fetchPicture(cached, obj);
        // Lets ModifyObject find the element to write an edited object back to.
        obj->SetSerializedItem(item);
        readObjects(item, obj, owner, Known);
    }
}

// Builds a page from its element without touching the cache's index. A whole page is read
// directly; any other starts from its source page, takes the element's own attributes and then its
// objects. Returns null, with an error listed, when the class or source page cannot be found.
std::shared_ptr<TqnvComponent> TqnvPreviewPages::buildPage(TqnvXMLItem *item, int index)
{
    // The element's content may have been moved out of memory, so it is brought back before
    // anything reads its text or children.
    FPageCache.Load(item);
    std::unique_ptr<TqnvComponent> page;
    const QString &name = item->Name();
    if (isFullPageName(name)) {
        page = makeComponent(name.compare(kDMPPageClass, Qt::CaseInsensitive) == 0 ? kDMPPageClass : kReportPageClass);
        if (!page) {
            errors_ << QStringLiteral("page %1: the class %2 is not registered").arg(index + 1).arg(name);
            return nullptr;
        }
        page->create(nullptr);
        TqnvXMLSerializer serializer;
        serializer.ReadRootComponent(page.get(), item);
        const QStringList errors = serializer.Errors();
        for (const QString &e : errors)
            errors_ << QStringLiteral("page %1: %2").arg(index + 1).arg(e);
    } else {
        bool ok = name.startsWith(QLatin1String("page"), Qt::CaseInsensitive);
        // Takes up to five digits after "page": "page12" gives 12, and a bare "page" fails the
        // conversion and is reported below.
        const int source = ok ? name.mid(4, kMaxSourceIndexDigits).toInt(&ok) : -1;
        if (!ok || source < 0 || source >= int(FSourcePages.size())) {
            errors_ << QStringLiteral("page %1: the element %2 names no source page").arg(index + 1).arg(name);
            return nullptr;
        }
        TqnvComponent *copy = FSourcePages[size_t(source)].get();
        page = makeComponent(copy->className());
        page->create(nullptr);
        // Source settings go first, so that the element's own attributes, such as a changed paper
        // size, replace them.
        assignSourcePage(*page, *copy);
        page->SetName(copy->name());
        if (item->Text().size() > kPageAttributeMinLength) {
            TqnvXMLSerializer serializer;
            serializer.XMLToObj(item->Text(), page.get());
        }
        KnownDesigns known;
        readObjects(item, page.get(), page.get(), known);
    }
    // Alignment needs the objects and the page size in place, so it comes after both kinds of page
    // are read.
    page->AlignChildren(false, 0);
    FPostProcessor.ResetSuppressed();
    return std::shared_ptr<TqnvComponent>(page.release());
}

// Gives a new page the settings of its source through a stream. If 300 pages come from one source,
// the copy is written once and its bytes are read 300 times.
void TqnvPreviewPages::assignSourcePage(TqnvComponent &Page, TqnvComponent &Copy)
{
    // What assign would write of the copy, written once: a copy changes only where its
    // text is dropped, and whether it still knows its design changes what is written.
    SourcePageText &saved = sourcePageText_[&Copy];
    if (!saved.written || saved.original != Copy.OriginalComponent()) {
        QBuffer out(&saved.bytes);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        Copy.SaveToStream(out, false, true);
        saved.original = Copy.OriginalComponent();
        saved.written = true;
    }
    QBuffer in(&saved.bytes);
    in.open(QIODevice::ReadOnly);
    Page.LoadFromStream(in);
}

// Returns the page from the cache or builds it and puts it there. The caller shares ownership, so
// a page stays alive in its hands after the cache drops it. Null means an index out of range or a
// page that could not be built.
std::shared_ptr<TqnvComponent> TqnvPreviewPages::GetPage(int Index)
{
    TqnvXMLItem *item = pageItem(Index);
    if (!item)
        return nullptr;
    // While the engine runs, pages are rebuilt from what it wrote last.
    if (!EngineRunning)
        if (std::shared_ptr<TqnvComponent> cached = FPageCache.Find(Index))
            return cached;
    FPageCache.ReleaseHeld();
    std::shared_ptr<TqnvComponent> page;
    try {
        page = buildPage(item, Index);
    } catch (const Exception &e) {
        errors_ << QStringLiteral("page %1: %2").arg(Index + 1).arg(e.message());
    }
    // A failed page is not cached, so the next request tries to build it again.
    if (!page)
        return nullptr;
    FPageCache.Insert(Index, item, page);
    return page;
}

// For a page stored as differences this reads the source copy and the element's attributes and
// builds nothing, which keeps laying out a long report quick. Only a whole page has to be built to
// learn its size.
QPoint TqnvPreviewPages::GetPageSize(int Index)
{
    TqnvXMLItem *item = pageItem(Index);
    if (!item)
        return QPoint(0, 0);
    std::shared_ptr<TqnvComponent> built;
    TqnvComponent *page = nullptr;
    bool ok = item->Name().startsWith(QLatin1String("page"), Qt::CaseInsensitive) && !isFullPageName(item->Name());
    if (ok) {
        const int source = item->Name().mid(4, kMaxSourceIndexDigits).toInt(&ok);
        if (ok && source >= 0 && source < int(FSourcePages.size()))
            page = FSourcePages[size_t(source)].get();
    } else {
        built = GetPage(Index);
        page = built.get();
    }
    if (!page)
        return QPoint(0, 0);
    double w = page->Width();
    double h = page->Height();
    // A paper size goes before the component's own width and height and is turned from millimetres
    // into drawing units.
    if (auto *rp = dynamic_cast<TqnvReportPage *>(page); rp && rp->PaperWidth() > 0 && rp->PaperHeight() > 0) {
        w = rp->PaperWidth() * kUnitsPerMm;
        h = rp->PaperHeight() * kUnitsPerMm;
    }
    if (item->Text().size() > kPageAttributeMinLength) {
        // Sizes are asked for while the view lays out and paints, where nothing may raise: a
        // damaged size is listed and the page keeps the size of its source.
        try {
            if (const std::optional<double> pw = parseFloat(item->GetProp(QStringLiteral("PaperWidth"))))
                w = *pw * kUnitsPerMm;
            if (const std::optional<double> ph = parseFloat(item->GetProp(QStringLiteral("PaperHeight"))))
                h = *ph * kUnitsPerMm;
        } catch (const Exception &e) {
            addErrorOnce(QStringLiteral("page %1: %2").arg(Index + 1).arg(e.message()));
        }
    }
    return QPoint(roundToInt(w), roundToInt(h));
}

void TqnvPreviewPages::ClearPageCache() { FPageCache.Clear(); }

// Inserts before Index an element with the same name as the page there: it uses the same source
// page but has no objects.
void TqnvPreviewPages::AddEmptyPage(int Index)
{
    TqnvXMLItem *at = pageItem(Index);
    if (!at)
        return;
    auto *item = new TqnvXMLItem;
    item->SetName(at->Name());
    pagesItem()->InsertItem(Index, item);
    // The cache finds pages by index, and the insertion has moved this page and those after it up
    // by one.
    FPageCache.Drop();
}

// Refuses to delete the last page left, so a store with pages does not become empty this way.
void TqnvPreviewPages::DeletePage(int Index)
{
    TqnvXMLItem *item = pageItem(Index);
    if (!item || Count() <= 1)
        return;
    delete item;
    FPageCache.Drop();
}

// Replaces a page by the whole content of Page, so it no longer depends on a source page.
void TqnvPreviewPages::ModifyPage(int Index, TqnvComponent *Page)
{
    TqnvXMLItem *old = pageItem(Index);
    if (!old || !Page)
        return;
    auto *item = new TqnvXMLItem;
    TqnvXMLSerializer serializer;
    // Written out first, since Page may be one the cache holds and the cache is dropped below.
    serializer.WriteRootComponent(Page, true, item);
    item->SetUnloadable(false);
    pagesItem()->InsertItem(Index, item);
    // The cached objects still point into the old element, so the cache goes before the element is
    // deleted.
    FPageCache.Drop();
    delete old;
}

// Writes an edited object back to the element it was read from, again as differences if it has a
// copy. Only its own text is replaced; child elements stay as they are.
void TqnvPreviewPages::ModifyObject(TqnvComponent *Component)
{
    TqnvXMLItem *item = Component ? Component->SerializedItem() : nullptr;
    if (!item)
        return;
    // A page that left the cache may outlive its elements (a holder keeps it after the page
    // was deleted or replaced): only objects of cached pages still point into the document.
    TqnvComponent *top = Component->TopParent() ? Component->TopParent() : Component;
    if (!FPageCache.Holds(top)) {
        errors_ << QStringLiteral("%1: the page of this object is no longer in the store").arg(Component->name());
        return;
    }
    TqnvComponent *copy = FDictionary.Contains(item->Name()) ? FDictionary.GetObject(item->Name()) : nullptr;
    const int state = Component->ComponentState();
    // The extra state bit is there for the writing alone and is taken back after it, so the object
    // ends in the state it came in.
    Component->SetComponentState(state | csQnvModifyObject);
    if (!copy || (Component->ComponentStyle() & csDefaultDiff))
        item->SetText(Component->AllDiff(copy));
    else
        item->SetText(Component->Diff(copy));
    Component->SetComponentState(state);
    // An edited page never leaves memory, so that the edit cannot be lost.
    TqnvXMLItem *pages = ExistingChild(Root(), QStringLiteral("previewpages"));
    TqnvXMLItem *page = item;
    // Climbs from the object's element to the one directly under previewpages, which stands for
    // the page.
    while (page->Parent() && page->Parent() != pages)
        page = page->Parent();
    page->SetUnloadable(false);
}

// Appends the pages, anchors and outline of another store; adding a store to itself does nothing.
void TqnvPreviewPages::AddFrom(TqnvPreviewPages &Pages)
{
    if (&Pages == this)
        return;
    // Taken before anything is added, as it is the shift for page indexes: with five pages here,
    // page 0 of the other store becomes page 5.
    const int c = Count();
    for (int i = 0; i < Pages.Count(); ++i) {
        // The pages are rebuilt and written whole, because their aliases mean something only
        // together with the other store's dictionary and source pages.
        const std::shared_ptr<TqnvComponent> page = Pages.GetPage(i);
        if (!page)
            continue;
        TqnvXMLItem *item = pagesItem()->Add();
        TqnvXMLSerializer serializer;
        serializer.WriteRootComponent(page.get(), true, item);
        item->SetUnloadable(false);
    }
    if (TqnvXMLItem *anchors = ExistingChild(Pages.Root(), QStringLiteral("anchors")))
        for (int i = 0; i < anchors->Count(); ++i) {
            TqnvXMLItem *from = anchors->Items(i);
            TqnvXMLItem *to = child(QStringLiteral("anchors"))->Add(QStringLiteral("item"));
            int page = 0;
            ReadIntProp(from, QStringLiteral("page"), page);
            to->SetProp(QStringLiteral("text"), from->GetProp(QStringLiteral("text")));
            to->SetProp(QStringLiteral("page"), QString::number(page + c));
            to->SetProp(QStringLiteral("top"), from->GetProp(QStringLiteral("top")));
        }
    // The outline asks for FCurPage when an entry is added, so it is set to each entry's page in
    // turn and put back afterwards.
    const int savedPage = FCurPage;
    FOutline.LevelRoot();
    // A damaged heading is copied as far as it reads, so that the headings under it keep their
    // places.
    WalkOutline(
        Pages.Outline(), std::numeric_limits<int>::max(),
        [&](const TqnvOutlineEntry &entry) {
            FCurPage = c + entry.Page;
            FOutline.AddItem(entry.Text, entry.Top);
        },
        [&] { FOutline.LevelUp(); });
    FCurPage = savedPage;
    ClearPageCache();
}

// ---- drawing

namespace {

// Mirrored pages (the second, fourth, ...) swap their margins while they are drawn, so that the
// page's own background and its objects agree; the page keeps its margins afterwards.
class MirroredMargins {
public:
    // Index counts from 0, so odd indexes are the second, fourth and so on. For other pages page_
    // stays null and both swaps do nothing.
    MirroredMargins(TqnvReportPage *Page, int Index)
        : page_(Page && Page->MirrorMargins() && Index % 2 == 1 ? Page : nullptr)
    {
        swap();
    }
    ~MirroredMargins() { swap(); }
    // A copy would swap the margins once more in its destructor and leave the page changed.
    MirroredMargins(const MirroredMargins &) = delete;
    MirroredMargins &operator=(const MirroredMargins &) = delete;

private:
    void swap()
    {
        if (!page_)
            return;
        const double left = page_->LeftMargin();
        page_->SetLeftMargin(page_->RightMargin());
        page_->SetRightMargin(left);
    }
    TqnvReportPage *page_;
};

} // namespace

namespace {

// Views draw from the kind of cached picture set while a page is drawn, and from the originals
// again afterwards.
struct CachedGraphicState {
    CachedGraphicState(TqnvCachedGraphicType &State, TqnvCachedGraphicType Drawn) : state_(State) { state_ = Drawn; }
    // Goes back to originals, not to the value found before, and does so on each way out of the
    // drawing, early returns and exceptions included.
    ~CachedGraphicState() { state_ = cgOriginal; }
    CachedGraphicState(const CachedGraphicState &) = delete;
    CachedGraphicState &operator=(const CachedGraphicState &) = delete;
    TqnvCachedGraphicType &state_;
};

} // namespace

// Draws the page's background and then its views in the order of AllObjects, so later ones lie on
// top. The guards for picture kind and margins live until the end of the call, as views read both
// while drawing.
void TqnvPreviewPages::DrawPage(int Index, Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                                bool HighlightEditable)
{
    // The screen draws thumbnails where the cache has them; printing and export the originals.
    const CachedGraphicState drawn(FCachedGraphicState, Canvas.isPrinter() ? cgOriginal : cgThumbnail);
    const std::shared_ptr<TqnvComponent> page = GetPage(Index);
    if (!page)
        return;
    const bool printer = Canvas.isPrinter();
    auto *reportPage = dynamic_cast<TqnvReportPage *>(page.get());
    const MirroredMargins mirrored(reportPage, Index);
    // On screen the drawing is clipped to the paper, so an object reaching past the edge does not
    // paint over what lies beside the page. Printers draw without this clip.
    if (!printer && reportPage) {
        Canvas.saveClip();
        Canvas.intersectClipRect(Rect{roundToInt(OffsetX), roundToInt(OffsetY),
                                      roundToInt(reportPage->PaperWidth() * kUnitsPerMm * ScaleX + OffsetX) - 1,
                                      roundToInt(reportPage->PaperHeight() * kUnitsPerMm * ScaleY + OffsetY) - 1});
    }
    if (reportPage) {
        // The page's colour, frame and back picture lie under its objects.
        reportPage->Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
        // Moved only after the page itself was drawn: its background starts at the paper's corner,
        // while objects are placed from the corner inside the margins.
        OffsetX += reportPage->LeftMargin() * kUnitsPerMm * ScaleX;
        OffsetY += reportPage->TopMargin() * kUnitsPerMm * ScaleY;
    }
    const int wanted = printer ? vsPrint : vsPreview;
    // Pictures are decoded as they are drawn: one that cannot be is listed with its page.
    const PictureDrawErrors pictureErrors([this, Index](const QString &Line) { addErrorOnce(QStringLiteral("page %1: %2").arg(Index + 1).arg(Line)); });
    // Looked up by name in the store: once for the page, not once a memo.
    const int total = Count();
    for (TqnvComponent *c : page->AllObjects()) {
        auto *view = ClassCast<TqnvView>(c);
        // Passes over objects that are no views, are not meant for this kind of output, are drawn
        // by their owner, or have coordinates too large to draw.
        if (!view || !(view->Visibility() & wanted) || view->IsOwnerDraw() || !drawable(view, ScaleX, ScaleY, OffsetX, OffsetY))
            continue;
        if (auto *cached = ClassCast<IqnvCachedView>(view))
            fetchPicture(cached, view);
        if (auto *memo = ClassCast<TqnvCustomMemoView>(view)) {
            // Set at each drawing, because a page from the cache may still carry the values of an
            // earlier one.
            memo->TotalPages = total;
            memo->CopyNo = CopyNo;
            memo->PrintScale = PrintScale;
        }
        const bool editable = HighlightEditable && !printer && (view->Editable() & ferAllowInPreview);
        view->InteractiveDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY, editable, editable ? kEditableHighlightColor : kNoHighlightColor);
    }
    // Uses the same condition as the saveClip above, so that the two stay paired.
    if (!printer && reportPage)
        Canvas.restoreClip();
}

// Renders a page to an image on a white ground. A page without a size gives a null image.
QImage RenderPreparedPage(TqnvPreviewPages &Pages, int Index, double Scale)
{
    // Images of pages stay well within what QImage and memory allow.
    constexpr int kMaxImageSide = 20000;
    const QPoint size = Pages.GetPageSize(Index);
    if (size.x() <= 0 || size.y() <= 0)
        return QImage();
    // Each side is held between 1 and 20000 pixels, but the drawing scale is not changed: a width
    // of 800 at scale 30 would be 24000, so the image is 20000 wide and shows the page cut off at
    // the right.
    QImage image(std::clamp(roundToInt(size.x() * Scale), 1, kMaxImageSide), std::clamp(roundToInt(size.y() * Scale), 1, kMaxImageSide),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    PainterCanvas canvas(&image, DeviceKind::Screen);
    Pages.DrawPage(Index, canvas, Scale, Scale, 0, 0);
    return image;
}

// ---- files

void TqnvPreviewPages::prepareForSave()
{
    // This section and those below are emptied before they are filled, so saving twice does not
    // write their content twice.
    TqnvXMLItem *report = child(QStringLiteral("report"));
    report->Clear();
    TqnvXMLItem *info = report->Add(QStringLiteral("TqnvReport"));
    info->SetProp(QStringLiteral("DotMatrixReport"), ReportInfo.DotMatrixReport ? QStringLiteral("1") : QStringLiteral("0"));
    info->SetProp(QStringLiteral("PreviewOptions.OutlineVisible"), ReportInfo.OutlineVisible ? QStringLiteral("1") : QStringLiteral("0"));
    info->SetProp(QStringLiteral("PreviewOptions.OutlineWidth"), QString::number(ReportInfo.OutlineWidth));
    info->SetProp(QStringLiteral("ReportOptions.Name"), ReportInfo.Name);

    TqnvXMLItem *sources = child(QStringLiteral("sourcepages"));
    sources->Clear();
    // The order is part of the format: names such as "page1" and "Page1." refer to a source page
    // by its place in this list.
    for (const auto &copy : FSourcePages) {
        // Whole, with a memo's formats and highlights of more than one item: no compact
        // attribute carries those, so the pages read back take them from here.
        TqnvXMLSerializer serializer;
        serializer.HandleNestedProperties = true;
        serializer.WriteRootComponent(copy.get(), true, sources->Add());
    }
    TqnvXMLItem *dictionary = child(QStringLiteral("dictionary"));
    dictionary->Clear();
    for (const auto &[alias, source] : FDictionary.Entries())
        dictionary->Add(alias)->SetProp(QStringLiteral("name"), source);
    FPictureCache.SaveToXML(Root());
    TqnvXMLItem *postProcessing = child(QStringLiteral("postprocessing"));
    postProcessing->Clear();
    FPostProcessor.SaveToXML(postProcessing);
}

// Writes the document after its side sections are brought up to date from memory. With an encoder
// the whole text is gathered first, as Encode takes it in one piece.
void TqnvPreviewPages::SaveToStream(QIODevice &Stream)
{
    prepareForSave();
    if (Codec.Encode) {
        QBuffer plain;
        plain.open(QIODevice::WriteOnly);
        FXMLDoc.SaveToStream(plain);
        Stream.write(Codec.Encode(plain.data()));
    } else {
        FXMLDoc.SaveToStream(Stream);
    }
    // The source copies live in memory; the document need not hold them twice.
    child(QStringLiteral("sourcepages"))->Clear();
}

void TqnvPreviewPages::readReportInfo()
{
    // Tells callers whether the document had report settings; when it stays false, ReportInfo
    // keeps the values it had.
    ReportInfoRead = false;
    TqnvXMLItem *report = ExistingChild(Root(), QStringLiteral("report"));
    if (!report || report->Count() == 0)
        return;
    ReportInfoRead = true;
    const TqnvXMLItem *info = report->Items(0);
    ReportInfo.DotMatrixReport = info->GetProp(QStringLiteral("DotMatrixReport")) == QLatin1String("1");
    ReportInfo.OutlineVisible = info->GetProp(QStringLiteral("PreviewOptions.OutlineVisible")) == QLatin1String("1");
    ReadIntProp(info, QStringLiteral("PreviewOptions.OutlineWidth"), ReportInfo.OutlineWidth);
    ReportInfo.Name = info->GetProp(QStringLiteral("ReportOptions.Name"));
}

// Rebuilds the source copies and their texts, as AddSourcePage made them, but with no link to a
// design, which a file does not have.
void TqnvPreviewPages::readSourcePages()
{
    TqnvXMLItem *sources = ExistingChild(Root(), QStringLiteral("sourcepages"));
    if (!sources)
        return;
    for (int i = 0; i < sources->Count(); ++i) {
        TqnvXMLItem *item = sources->Items(i);
        std::unique_ptr<TqnvComponent> page =
            makeComponent(item->Name().compare(kDMPPageClass, Qt::CaseInsensitive) == 0 ? kDMPPageClass : kReportPageClass);
        if (!page) {
            errors_ << QStringLiteral("source page %1: the class %2 is not registered").arg(i).arg(item->Name());
            continue;
        }
        page->create(nullptr);
        TqnvXMLSerializer serializer;
        serializer.HandleNestedProperties = true;
        try {
            serializer.ReadRootComponent(page.get(), item);
        } catch (const Exception &e) {
            // A page that fails part way is listed and still added, since leaving it out would
            // shift the indexes of the pages after it.
            errors_ << QStringLiteral("source page %1: %2").arg(i).arg(e.message());
        }
        for (const QString &e : serializer.Errors())
            errors_ << QStringLiteral("source page %1: %2").arg(i).arg(e);
        TqnvXMLSerializer writer;
        for (TqnvComponent *c : page->AllObjects())
            copyText_[c] = writer.WriteComponentStr(c);
        FSourcePages.push_back(std::move(page));
    }
    // The copies now hold all this, and prepareForSave writes the section anew from them.
    sources->Clear();
}

// Ties each alias to its object in the source pages, which must have been read by now. Entries
// that lead nowhere are listed and left out, and pages using them fall back on the name as a
// class.
void TqnvPreviewPages::readDictionary()
{
    TqnvXMLItem *dictionary = ExistingChild(Root(), QStringLiteral("dictionary"));
    if (!dictionary)
        return;
    for (int i = 0; i < dictionary->Count(); ++i) {
        const TqnvXMLItem *item = dictionary->Items(i);
        const QString source = item->GetProp(QStringLiteral("name"));
        const qsizetype dot = source.indexOf(QLatin1Char('.'));
        // In "Page0.Memo1" the dot is at 5, the text between 4 and the dot gives index 0, and
        // "Memo1" is looked up on that page. A dot at 4 or before leaves no room for a number.
        bool ok = dot > 4 && source.startsWith(QLatin1String("Page"), Qt::CaseInsensitive);
        const int pageIndex = ok ? source.mid(4, dot - 4).toInt(&ok) : -1;
        TqnvComponent *obj = nullptr;
        if (ok && pageIndex >= 0 && pageIndex < int(FSourcePages.size()))
            obj = FSourcePages[size_t(pageIndex)]->FindObject(source.mid(dot + 1).left(kMaxObjectNameLength));
        if (!obj) {
            // The two sentinels of every alias base name nothing; they only keep their place.
            if (!item->Name().endsWith(QLatin1Char('0')) && !item->Name().endsWith(QLatin1Char('A')))
                errors_ << QStringLiteral("dictionary: %1 (%2) names no source object").arg(item->Name(), source);
            continue;
        }
        // The first entry wins; Add would keep the old object under this name anyway, but without
        // a message.
        if (FDictionary.Contains(item->Name())) {
            errors_ << QStringLiteral("dictionary: %1 is given twice").arg(item->Name());
            continue;
        }
        FDictionary.Add(item->Name(), source, obj);
        obj->SetAliasName(item->Name());
    }
}

// Replaces the whole content of the store. Damage that can be passed over is put into errors_ and
// loading goes on, so callers should look at the errors even after a load that went through.
void TqnvPreviewPages::LoadFromStream(QIODevice &Stream, bool AllowPartialLoading)
{
    Clear();
    loadedFromFile_ = true;
    QByteArray decoded;
    if (Codec.Decode) {
        const QByteArray all = Stream.readAll();
        decoded = Codec.Decode(all);
        // An empty result from the decoder means that the data was not encoded; the bytes are then
        // read as they came.
        if (decoded.isEmpty())
            decoded = all;
        // The whole content is in memory by now, so there is nothing to gain from loading pages
        // piece by piece.
        AllowPartialLoading = false;
    }
    if (!decoded.isEmpty()) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(decoded);
        buffer->open(QIODevice::ReadOnly);
        FXMLDoc.LoadFromStream(std::move(buffer), false);
    } else if (AllowPartialLoading) {
        // The document keeps the stream it reads unloaded pages from: give it its own copy.
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(Stream.readAll());
        buffer->open(QIODevice::ReadOnly);
        FXMLDoc.LoadFromStream(std::move(buffer), true);
    } else {
        FXMLDoc.LoadFromStream(Stream);
    }
    if (const QString warning = FXMLDoc.TruncationWarning(); !warning.isEmpty())
        errors_ << warning;
    if (Root()->Name() != QLatin1String("preparedreport"))
        errors_ << QStringLiteral("the root element is %1, not preparedreport").arg(Root()->Name());
    // A wrong root name is reported but then corrected, so the document is saved under the
    // expected one.
    Root()->SetName(QStringLiteral("preparedreport"));
    // Diff-encoded pages after the first two may leave memory again, as when they were made.
    TqnvXMLItem *pages = pagesItem();
    for (int i = kPagesAlwaysLoaded; i < pages->Count(); ++i)
        if (!isFullPageName(pages->Items(i)->Name()))
            pages->Items(i)->SetUnloadable(true);
    // The order matters: the dictionary looks its objects up in the source pages, so these are
    // read before it.
    readReportInfo();
    readSourcePages();
    readDictionary();
    FPictureCache.LoadFromXML(Root(), errors_);
    if (TqnvXMLItem *postProcessing = ExistingChild(Root(), QStringLiteral("postprocessing")))
        FPostProcessor.LoadFromXML(postProcessing);
    checkOutline();
}

void TqnvPreviewPages::checkOutline()
{
    // Readers of the outline go on past a damaged heading; the load says which one it is.
    WalkOutline(
        FOutline, std::numeric_limits<int>::max(),
        [this](const TqnvOutlineEntry &entry) {
            if (!entry.Error.isEmpty())
                errors_ << entry.Error;
        },
        [] {});
}

void TqnvPreviewPages::SaveToFile(const QString &FileName)
{
    SaveFileWith(FileName, [this](QIODevice &out) { SaveToStream(out); });
}

// A missing file gives false only if the caller asked for no exception; otherwise the attempt to
// read it goes ahead. True means that the file was read, not that it had no errors.
bool TqnvPreviewPages::LoadFromFile(const QString &FileName, bool ExceptionIfNotFound)
{
    if (!QFileInfo::exists(FileName) && !ExceptionIfNotFound)
        return false;
    ReadFileWith(FileName, [this](QIODevice &in) { LoadFromStream(in, false); });
    return true;
}

} // namespace tarmin::report
