#include "model_support.h"

#include "common/exception.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class Tree : public ::testing::Test {
protected:
    void SetUp() override { registerTestClasses(); }
};

template <class T>
T *make(TqnvComponent *parent, const char *name = nullptr)
{
    auto *c = new T;
    c->create(parent);
    if (name)
        c->SetName(QLatin1String(name));
    return c;
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.className() + QLatin1Char(':') + e.message();
    }
    return QString();
}

} // namespace

TEST_F(Tree, NamesInAReport)
{
    TTestReport report, other;
    TqnvPage *page = make<TqnvPage>(&report, "Page1");
    TTestBand *band = make<TTestBand>(page, "Band1");
    TqnvTestMemoView *memo = make<TqnvTestMemoView>(band, "Memo1");
    make<TqnvTestMemoView>(&other, "Shared");

    memo->SetName(QStringLiteral("MEMO1"));
    EXPECT_EQ(memo->name(), QStringLiteral("Memo1")); // a change of letter case alone is ignored
    EXPECT_EQ(errorOf([&] { memo->SetName(QStringLiteral("page1")); }), QStringLiteral("EDuplicateName:Duplicate name"));
    EXPECT_EQ(memo->name(), QStringLiteral("Memo1"));
    memo->SetName(QStringLiteral("Shared")); // used only in the other report
    EXPECT_EQ(report.FindObject(QStringLiteral("shared")), memo);
    EXPECT_EQ(report.FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_EQ(errorOf([&] { memo->SetName(QStringLiteral("two words")); }).section(QLatin1Char(':'), 0, 0), QStringLiteral("EComponentError"));
    // An object named for the first time is refused a name taken and stays unnamed, out of the
    // index; an object of the ancestor report may not take a name either.
    TqnvTestMemoView *fresh = make<TqnvTestMemoView>(band, nullptr);
    EXPECT_EQ(errorOf([&] { fresh->SetName(QStringLiteral("PAGE1")); }), QStringLiteral("EDuplicateName:Duplicate name"));
    EXPECT_TRUE(fresh->name().isEmpty());
    EXPECT_EQ(report.FindObject(QStringLiteral("Page1")), page);
    fresh->SetAncestor(true);
    EXPECT_TRUE(errorOf([&] { fresh->SetName(QStringLiteral("Free")); }).startsWith(QStringLiteral("Exception:Could not rename")));
    EXPECT_EQ(report.FindObject(QStringLiteral("Free")), nullptr);
    fresh->SetAncestor(false);
    fresh->SetName(QStringLiteral("Free"));
    EXPECT_EQ(report.FindObject(QStringLiteral("FREE")), fresh);

    memo->SetAncestor(true);
    EXPECT_EQ(errorOf([&] { memo->SetName(QStringLiteral("Renamed")); }),
              QStringLiteral("Exception:Could not rename Shared, it was introduced in the ancestor report"));
    memo->SetAncestor(false);

    // A named subtree moved to the other report leaves one index and joins the other.
    band->SetParent(&other);
    EXPECT_EQ(report.FindObject(QStringLiteral("Band1")), nullptr);
    EXPECT_EQ(other.FindObject(QStringLiteral("Band1")), band);
    EXPECT_EQ(errorOf([&] { band->SetParent(memo); }), QStringLiteral("Exception:Circular child reference is not allowed"));
    // Searching below an object finds only its own descendants.
    EXPECT_EQ(page->FindObject(QStringLiteral("Band1")), nullptr);
}

TEST_F(Tree, IndexFollowsAttachingAndFreeing)
{
    TTestReport report;
    TqnvPage *page = make<TqnvPage>(&report, "Page1");
    ASSERT_EQ(report.FindObject(QStringLiteral("Page1")), page); // the index is built from here on
    // Named once attached, as a reader names what it made; and subtrees made apart, with a name
    // and without one, attached whole.
    TTestBand *band = make<TTestBand>(page, "Band1");
    auto *named = new TTestBand;
    named->SetName(QStringLiteral("Band2"));
    make<TqnvTestMemoView>(named, "Memo2");
    auto *nameless = new TTestBand;
    make<TqnvTestMemoView>(nameless, "Memo3");
    named->SetParent(page);
    nameless->SetParent(page);
    for (const char *n : {"Band1", "Band2", "Memo2", "Memo3"})
        EXPECT_NE(report.FindObject(QLatin1String(n)), nullptr) << n;
    EXPECT_EQ(report.FindObject(QStringLiteral("Band1")), band);

    // A band freed takes its children's names with it: they are free again.
    delete named;
    delete nameless;
    for (const char *n : {"Band2", "Memo2", "Memo3"}) {
        EXPECT_EQ(report.FindObject(QLatin1String(n)), nullptr) << n;
        EXPECT_NO_THROW(make<TqnvTestMemoView>(band, n)) << n;
    }
}

// A leaf keeps no list of children until its first child comes, and a subtree keeps no index of
// its own names once it joins a tree: each leaf's children stay its own, a list emptied takes
// children again in order, and the names of a subtree searched before it was attached are
// found, and renamed, through the tree it joined.
TEST_F(Tree, ChildListsAndIndexesMadeWhenNeeded)
{
    TTestReport report;
    TqnvPage *page = make<TqnvPage>(&report, "Page1");
    TTestBand *band = make<TTestBand>(page, "Band1");
    TqnvTestMemoView *leaf = make<TqnvTestMemoView>(band, "Leaf");
    TqnvTestMemoView *other = make<TqnvTestMemoView>(band, "Other");
    leaf->ReserveObjects(3);
    EXPECT_TRUE(leaf->Objects().empty());
    EXPECT_EQ(leaf->ObjectCount(), 0);
    TqnvTestMemoView *child = make<TqnvTestMemoView>(leaf, "Child");
    EXPECT_EQ(leaf->Objects(), std::vector<TqnvComponent *>{child});
    EXPECT_TRUE(other->Objects().empty()) << "a child reached another leaf";
    EXPECT_TRUE(child->AllObjects().empty());
    delete child;
    EXPECT_EQ(leaf->ObjectCount(), 0);
    TqnvTestMemoView *first = make<TqnvTestMemoView>(leaf, "First");
    TqnvTestMemoView *second = make<TqnvTestMemoView>(leaf, "Second");
    EXPECT_EQ(leaf->Objects(), (std::vector<TqnvComponent *>{first, second}));
    EXPECT_EQ(band->AllObjects(), (std::vector<TqnvComponent *>{leaf, first, second, other}));

    ASSERT_EQ(report.FindObject(QStringLiteral("Leaf")), leaf);
    auto *apart = new TTestBand;
    apart->SetName(QStringLiteral("Apart"));
    TqnvTestMemoView *inner = make<TqnvTestMemoView>(apart, "Inner");
    ASSERT_EQ(apart->FindObject(QStringLiteral("inner")), inner); // its own index, made here
    apart->SetParent(page);
    EXPECT_EQ(report.FindObject(QStringLiteral("Inner")), inner);
    inner->SetName(QStringLiteral("Renamed"));
    EXPECT_EQ(report.FindObject(QStringLiteral("Renamed")), inner);
    EXPECT_EQ(report.FindObject(QStringLiteral("Inner")), nullptr);
    EXPECT_EQ(apart->FindObject(QStringLiteral("Renamed")), inner);
    EXPECT_EQ(errorOf([&] { inner->SetName(QStringLiteral("Leaf")); }), QStringLiteral("EDuplicateName:Duplicate name"));
}

TEST_F(Tree, UniqueNames)
{
    // The stand-in memo class's base name is "TestMemo".
    struct Case {
        std::vector<const char *> names;
        const char *expected;
    };
    const Case cases[] = {
        {{"TestMemo1", "TestMemo2", "TestMemo5", "Band1"}, "TestMemo3"},
        {{"TestMemo1", "TestMemo2", "TestMemo3", "Band1"}, "TestMemo4"},
        {{"Band1"}, "TestMemo1"},
        {{"TestMemo2", "Band1", "Band2", "Band3"}, "TestMemo1"},
        {{"TestMemo5", "Band1", "Band2", "Band3"}, "TestMemo1"},
        {{"TestMemo1", "TestMemo1x", "TestMemo3", "Band1"}, "TestMemo4"}, // every name between base+"0" and base+"A" counts
    };
    for (const Case &c : cases) {
        TTestReport report;
        for (const char *n : c.names)
            make<TqnvTestMemoView>(&report, n);
        TqnvTestMemoView *fresh = make<TqnvTestMemoView>(&report);
        fresh->CreateUniqueName();
        EXPECT_EQ(fresh->name(), QLatin1String(c.expected)) << c.names.front();
    }
    TTestReport report;
    for (const char *n : {"TestMemo1", "TestMemo2", "TestMemo5", "Band1"})
        make<TqnvTestMemoView>(&report, n);
    for (const char *expected : {"TestMemo3", "TestMemo4", "TestMemo6"}) {
        TqnvTestMemoView *m = make<TqnvTestMemoView>(&report);
        m->CreateUniqueName();
        EXPECT_EQ(m->name(), QLatin1String(expected));
    }
    // The search leaves no entries without objects behind: these names are still free.
    EXPECT_NO_THROW(make<TqnvTestMemoView>(&report, "TestMemoA"));
    EXPECT_NO_THROW(make<TqnvTestMemoView>(&report, "TestMemo0"));
    // With a default report, that report's names count.
    TTestReport other;
    TqnvTestMemoView *d = make<TqnvTestMemoView>(&other);
    d->CreateUniqueName(&report);
    EXPECT_EQ(d->name(), QStringLiteral("TestMemo7"));
}

TEST_F(Tree, ReanchoringAndContainment)
{
    struct Case {
        int anchors;
        double dx;
        double left, width;
    };
    const Case cases[] = {
        {0, 0.005, 50, 20},                     // below the tolerance: nothing moves
        {0, 11.8, 60, 20},                      // neither side: Round(11.8 / 1.18) = 10
        {qvaLeft | qvaRight, 11.8, 50, 31.8},   // both sides: widens
        {qvaRight, 11.8, 61.8, 20},             // right only: moves
        {qvaLeft, 11.8, 50, 20},                // left only: stays
        {0, 5.9, 55, 20},                       // 5 exactly
        {0, 2.95, 52, 20},                      // 2.5 rounds to even
    };
    for (const Case &c : cases) {
        TTestBand band;
        band.SetBounds(0, 0, 200, 100);
        auto *child = make<TTestKinds>(&band);
        child->SetBounds(50, 10, 20, 10);
        child->SetAnchors(c.anchors | qvaTop);
        band.SetWidth(200 + c.dx);
        EXPECT_DOUBLE_EQ(child->Left(), c.left) << c.anchors << " " << c.dx;
        EXPECT_DOUBLE_EQ(child->Width(), c.width) << c.anchors << " " << c.dx;
    }
    // A resized child re-anchors its own children.
    TTestBand outer;
    outer.SetBounds(0, 0, 100, 100);
    auto *inner = make<TTestBand>(&outer);
    inner->SetBounds(0, 0, 50, 50);
    inner->SetAnchors(qvaLeft | qvaRight | qvaTop);
    auto *leaf = make<TTestKinds>(inner);
    leaf->SetBounds(10, 0, 5, 5);
    leaf->SetAnchors(qvaRight | qvaTop);
    outer.SetWidth(110);
    EXPECT_DOUBLE_EQ(inner->Width(), 60);
    EXPECT_DOUBLE_EQ(leaf->Left(), 20);

    // Hit tests: the deepest object that takes the candidate; objects meeting a rectangle.
    TqnvPage page;
    page.SetBounds(0, 0, 500, 500);
    auto *holder = make<TTestBand>(&page);
    holder->SetBounds(10, 10, 100, 100);
    auto *inside = make<TTestKinds>(holder);
    inside->SetBounds(5, 5, 10, 10);
    EXPECT_EQ(page.GetContainedComponent(20, 20, nullptr), inside);
    TTestKinds candidate; // takes no parent of these kinds
    EXPECT_EQ(page.GetContainedComponent(20, 20, &candidate), nullptr);
    EXPECT_EQ(inside->Page(), &page);
    std::vector<TqnvComponent *> found;
    page.GetContainedComponents(MakeQnvRect(0, 0, 16, 16), TTestKinds::staticClassInfo(), found);
    EXPECT_EQ(found, std::vector<TqnvComponent *>{inside});

    // A horizontal line contains a point 4 units away, not 5; touching rectangles meet.
    TTestKinds line;
    line.SetBounds(10, 100, 50, 0);
    EXPECT_TRUE(line.IsContain(20, 96));
    EXPECT_FALSE(line.IsContain(20, 95));
    EXPECT_TRUE(line.IsInRect(MakeQnvRect(60, 100, 70, 110)));
    EXPECT_FALSE(line.IsInRect(MakeQnvRect(61, 90, 70, 110)));
}

TEST_F(Tree, CompactWriters)
{
    TTestReport report;
    TTestBand reference;
    TTestBand *band = make<TTestBand>(&report, "Band1");
    band->SetBounds(0, 20, 718, 30);
    reference.SetBounds(0, 20, 718, 40);
    // A band always has "t"; only what differs follows.
    EXPECT_EQ(band->BaseDiff(&reference), QStringLiteral(" t=\"20\" h=\"30\""));
    TqnvTestMemoView *memo = make<TqnvTestMemoView>(band, "Memo1");
    TqnvTestMemoView memoRef;
    memo->SetBounds(1.25, 2, 50, 18);
    memo->SetAutoWidth(true);
    memo->Font()->SetStyle(fsItalic);
    memo->setTag(3);
    EXPECT_EQ(memo->BaseDiff(&memoRef),
              QStringLiteral(" l=\"1.25\" t=\"2\" h=\"18\" Font.Style=\"2\" ParentFont=\"False\" Tag=\"3\""));
    // AllDiff: the published attributes, then the base keys not already written.
    const QString all = memo->AllDiff(&memoRef);
    EXPECT_EQ(all, QStringLiteral("Tag=\"3\" Left=\"1.25\" Top=\"2\" Width=\"50\" Height=\"18\" Font.Style=\"2\" ParentFont=\"False\""
                                  " AutoWidth=\"True\"  l=\"1.25\" t=\"2\" h=\"18\""));
    QStringList keys;
    for (const auto &[k, v] : SplitXmlAttributes(all))
        keys << k;
    EXPECT_EQ(keys.removeDuplicates(), 0);
    EXPECT_EQ(memo->ComponentState() & csQnvSerializeToPreviewPages, 0);
    TqnvTestMemoView same;
    // Nothing differs: only the blank before the (empty) base part is left.
    EXPECT_EQ(same.AllDiff(&memoRef), QStringLiteral(" "));
    EXPECT_EQ(same.AllDiff(nullptr), QStringLiteral("Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Text=\"\""));
}

TEST_F(Tree, FontsFlowDownAndAlign)
{
    TTestBand band;
    auto *follows = make<TqnvTestMemoView>(&band);
    auto *own = make<TqnvTestMemoView>(&band);
    own->Font()->SetName(QStringLiteral("Times New Roman"));
    EXPECT_FALSE(own->ParentFont());
    band.Font()->SetSize(14);
    EXPECT_EQ(follows->Font()->Size(), 14);
    EXPECT_TRUE(follows->ParentFont());
    EXPECT_EQ(own->Font()->Size(), 10);
    EXPECT_EQ(own->Font()->Name(), QStringLiteral("Times New Roman"));

    // Alignment: left-aligned children stack from the client area's left; the width-aligned
    // one fills the room up to the right-aligned one.
    TTestBand page;
    page.SetBounds(0, 0, 300, 100);
    auto *l1 = make<TqnvTestMemoView>(&page);
    l1->SetBounds(40, 0, 30, 10);
    l1->SetAlign(baLeft);
    auto *l2 = make<TqnvTestMemoView>(&page);
    l2->SetBounds(90, 0, 20, 10);
    l2->SetAlign(baLeft);
    auto *r = make<TqnvTestMemoView>(&page);
    r->SetBounds(250, 0, 25, 10);
    r->SetAlign(baRight);
    auto *w = make<TqnvTestMemoView>(&page);
    w->SetBounds(120, 0, 10, 10);
    w->SetAlign(baWidth);
    auto *b = make<TqnvTestMemoView>(&page);
    b->SetBounds(0, 50, 10, 10);
    b->SetAlign(baBottom);
    page.AlignChildren(false, 0);
    EXPECT_DOUBLE_EQ(l1->Left(), 0);
    EXPECT_DOUBLE_EQ(l2->Left(), 30);
    EXPECT_DOUBLE_EQ(r->Left(), 275);
    EXPECT_DOUBLE_EQ(w->Left(), 50);
    EXPECT_DOUBLE_EQ(w->Width(), 225);
    EXPECT_DOUBLE_EQ(b->Top(), 90);

    // Mirroring right to left flips leaves inside their parent.
    auto *leaf = make<TqnvTestMemoView>(&page);
    leaf->SetBounds(10, 0, 20, 10);
    leaf->ApplyMirrorMode(mcmRTLObjects);
    EXPECT_DOUBLE_EQ(leaf->Left(), 270);
    leaf->ApplyMirrorMode(mcmRTLObjects | mcmOnlyAllowed);
    EXPECT_DOUBLE_EQ(leaf->Left(), 270);
}

TEST_F(Tree, FontsMadeOnFirstChange)
{
    TTestBand band;
    auto *plain = make<TqnvTestMemoView>(&band);
    TqnvTestMemoView reference;
    // Reading and comparing a font nobody changed makes none.
    EXPECT_EQ(plain->FontValues().Size(), 10);
    EXPECT_EQ(plain->BaseDiff(&reference), QString());
    EXPECT_FALSE(plain->HasOwnFont());

    // A change makes the object's own font; what the others read stays the default.
    auto *changed = make<TqnvTestMemoView>(&band);
    changed->Font()->SetSize(20);
    EXPECT_TRUE(changed->HasOwnFont());
    EXPECT_FALSE(changed->ParentFont());
    const TqnvTestMemoView fresh;
    for (const TqnvComponent *c : {static_cast<const TqnvComponent *>(plain), static_cast<const TqnvComponent *>(&fresh)}) {
        EXPECT_EQ(c->FontValues().Size(), 10);
        EXPECT_EQ(c->FontValues().Notified(), nullptr);
    }

    // Followers take the parent's font once it has one, and the default again under a parent
    // without one.
    band.Font()->SetName(QStringLiteral("Courier New"));
    EXPECT_EQ(plain->FontValues().Name(), QStringLiteral("Courier New"));
    EXPECT_TRUE(plain->ParentFont());
    EXPECT_EQ(changed->FontValues().Name(), QStringLiteral("Arial"));
    TTestBand other;
    plain->SetParent(&other);
    EXPECT_EQ(plain->FontValues().Name(), QStringLiteral("Arial"));
    EXPECT_TRUE(plain->ParentFont());

    // Copies through the serializer, of a view with and without a font of its own.
    auto *unset = make<TqnvTestMemoView>(&other);
    unset->SetParentFont(false);
    const struct {
        const char *what;
        TqnvTestMemoView *source;
        bool parentFont;
        int size;
    } copies[] = {{"follows its parent", make<TqnvTestMemoView>(&other), true, 10},
                  {"own font", changed, false, 20},
                  {"own font never changed", unset, false, 10}};
    for (const auto &c : copies) {
        TqnvTestMemoView copy;
        copy.assign(c.source);
        EXPECT_EQ(copy.ParentFont(), c.parentFont) << c.what;
        EXPECT_EQ(copy.HasOwnFont(), !c.parentFont) << c.what;
        EXPECT_EQ(copy.FontValues().Size(), c.size) << c.what;
        EXPECT_EQ(copy.BaseDiff(c.source), QString()) << c.what;
    }
}

TEST_F(Tree, FreeNotificationsAndCopies)
{
    struct Listener : TTestBand {
        TqnvComponent *heard = nullptr;
        void Notification(TqnvComponent *c, bool removing) override
        {
            if (removing)
                heard = c;
        }
    };
    Listener listener;
    auto *watched = new TTestKinds;
    listener.FreeNotification(watched);
    TqnvGuard<TTestKinds> guard(watched);
    delete watched;
    EXPECT_EQ(listener.heard, watched);
    EXPECT_EQ(guard.get(), nullptr);

    // Assign copies through the serializer; AllObjects lists parents before children.
    TTestReport report;
    TTestBand *band = make<TTestBand>(&report, "Band1");
    TqnvTestMemoView *m = make<TqnvTestMemoView>(band, "Memo1");
    m->SetMemoText(QStringLiteral("hello"));
    m->SetBounds(1, 2, 3, 4);
    TqnvPage *page2 = make<TqnvPage>(&report, "Page2");
    EXPECT_EQ(report.AllObjects(), (std::vector<TqnvComponent *>{band, m, page2}));
    TqnvTestMemoView copy;
    copy.assign(m);
    EXPECT_EQ(copy.GetMemoText(), QStringLiteral("hello"));
    EXPECT_DOUBLE_EQ(copy.Height(), 4);
    EXPECT_EQ(copy.name(), QString());
    TTestBand bandCopy;
    bandCopy.AssignAllWithOriginals(band);
    ASSERT_EQ(bandCopy.ObjectCount(), 1);
    EXPECT_EQ(bandCopy.Objects()[0]->OriginalComponent(), nullptr);
    m->SetOriginalComponent(band);
    bandCopy.AssignAllWithOriginals(band);
    EXPECT_EQ(bandCopy.Objects()[0]->OriginalComponent(), band);
}

TEST_F(Tree, FullNamesAcrossForms)
{
    // A form owns a data-set-like object and the report; references name it plainly from the
    // report, and with the form's name from elsewhere.
    Component form;
    form.setName(QStringLiteral("Form3"));
    RegisterForm(&form);
    Component *dataSet = new Component(&form);
    dataSet->setName(QStringLiteral("qnvUserDataSet1"));
    auto *report = new TTestReport;
    report->setOwner(&form);
    TTestReport other;
    EXPECT_EQ(ComponentFullName(report, dataSet), QStringLiteral("qnvUserDataSet1"));
    EXPECT_EQ(ComponentFullName(&other, dataSet), QStringLiteral("Form3.qnvUserDataSet1"));
    EXPECT_EQ(FindComponentByFullName(report, QStringLiteral("qnvUserDataSet1")), dataSet);
    EXPECT_EQ(FindComponentByFullName(&other, QStringLiteral("Form3.qnvUserDataSet1")), dataSet);
    EXPECT_EQ(FindComponentByFullName(&other, QStringLiteral("qnvUserDataSet1")), nullptr);
    EXPECT_EQ(FindComponentByFullName(&other, QStringLiteral("NoForm.x")), nullptr);
    EXPECT_EQ(ComponentFullName(report, nullptr), QString());

    // A reference to it is written with the full name and resolved on reading.
    auto *kinds = new TTestKinds;
    kinds->create(&other);
    TqnvXMLSerializer s;
    s.SetOwner(&other);
    s.XMLToObj(QStringLiteral("Link=\"Form3.qnvUserDataSet1\""), kinds);
    s.FixupReferences();
    EXPECT_EQ(kinds->Link(), nullptr); // not a report object: the property takes report objects only
    UnregisterForm(&form);

    const TqnvRectArea area = MakeRectArea(kinds);
    EXPECT_EQ(area.X1, kinds->AbsLeft() + kinds->Width());
}

