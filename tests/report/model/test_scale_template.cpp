// Large templates: every name a load looks up is found through a hash index, in a comparison
// or two, and the owners' and trees' indexes follow renames, moves and frees.
#include "report/model/model_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator counts what the program holds and hears every allocation.
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t), void (*)(const volatile void *));
}
#endif

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
uint64_t allocationsMade = 0;
void countAllocation(const volatile void *, size_t) { ++allocationsMade; }
void ignoreFree(const volatile void *) {}
#endif

// A report stand-in holding `bands` bands of `memos` memos each.
QByteArray templateXml(int bands, int memos)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TTestReport>\n";
    int memo = 0;
    for (int b = 1; b <= bands; ++b) {
        xml += "<TTestBand Name=\"Band" + QByteArray::number(b) + "\" Top=\"" + QByteArray::number(b * 20) + "\">";
        for (int m = 0; m < memos; ++m)
            xml += "<TqnvTestMemoView Name=\"Memo" + QByteArray::number(++memo) + "\" Left=\"" + QByteArray::number(m % 50) +
                   "\" Width=\"100\" Height=\"18\"/>";
        xml += "</TTestBand>\n";
    }
    return xml + "</TTestReport>\n";
}

std::unique_ptr<TqnvComponent> load(QByteArray bytes, QStringList &errors)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    return LoadTemplate(in, errors);
}

// A band that makes a named memo of its own when it is made: a file naming that memo fills it.
class TBandWithInner : public TTestBand {
public:
    TBandWithInner()
    {
        auto *inner = new TqnvTestMemoView;
        inner->create(this);
        inner->SetName(QStringLiteral("Inner"));
    }
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TBandWithInner, TTestBand>("TBandWithInner", nullptr);
        return info;
    }
};

} // namespace

// Before, each object of a load was looked for among all the report's objects one by one:
// 100,000 objects compared names five billion times.
TEST(LargeTemplate, LoadComparesAFewNamesPerObject)
{
    registerTestClasses();
    constexpr int kBands = 1000, kMemos = 100;
    constexpr uint64_t kObjects = kBands * (kMemos + 1);
    QStringList errors;
    const uint64_t before = nameComparisons();
    std::unique_ptr<TqnvComponent> root = load(templateXml(kBands, kMemos), errors);
    const uint64_t compared = nameComparisons() - before;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_LE(compared, 8 * kObjects);
    EXPECT_EQ(uint64_t(root->componentCount()), kObjects);
    ASSERT_NE(root->FindObject(QStringLiteral("MEMO77777")), nullptr);
    EXPECT_EQ(root->FindObject(QStringLiteral("MEMO77777"))->Parent()->name(), QStringLiteral("Band778"));
    EXPECT_EQ(root->findComponent(QStringLiteral("band1000")), root->FindObject(QStringLiteral("Band1000")));
}

// A large load looks each next element's name up ahead from the start of its text, and names
// the element's object with the name's hash worked out then: names written elsewhere, escaped,
// empty, never closed, invalid, of other letter cases or beyond ASCII are read as in a small
// load, the file's duplicates are refused as there, and each name given is found again.
TEST(LargeTemplate, NamesReadAheadInAnyForm)
{
    registerTestClasses();
    constexpr int kMemos = 70000, kOddEvery = 5000;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<TTestReport><TTestBand Name=\"Band1\">";
    const char *const odd[] = {"<TqnvTestMemoView Left=\"3\" Name=\"Late\"/>",
                               "<TqnvTestMemoView Name=\"&#77;arked\"/>",
                               "<TqnvTestMemoView Name=\"\" Left=\"4\"/>",
                               "<TqnvTestMemoView Name=\"Memo5\"/>",
                               "<TqnvTestMemoView Name=\"Open/>",
                               "<TqnvTestMemoView Name=\"9Lives\" Left=\"6\"/>",
                               "<TqnvTestMemoView Name=\"MEMO7\" Left=\"8\"/>",
                               "<TqnvTestMemoView Name=\"\xC6\xF3\xEA\" Left=\"9\"/>"}; // a file that names no encoding is 8-bit
    for (int m = 1; m <= kMemos; ++m) {
        xml += "<TqnvTestMemoView Name=\"Memo" + QByteArray::number(m) + "\" Left=\"" + QByteArray::number(m % 50) + "\"/>";
        if (m % kOddEvery == 0 && size_t(m / kOddEvery) <= std::size(odd))
            xml += odd[m / kOddEvery - 1];
    }
    xml += "</TTestBand></TTestReport>\n";
    QStringList errors;
    std::unique_ptr<TqnvComponent> root = load(xml, errors);
    ASSERT_NE(root, nullptr);
    const std::string all = errors.join(u'\n').toStdString();
    ASSERT_EQ(errors.size(), 3) << all;
    EXPECT_EQ(errors.filter(QStringLiteral("Duplicate name")).size(), 2) << all;
    EXPECT_EQ(errors.filter(QStringLiteral("Name=\"Memo5\": Duplicate name")).size(), 1) << all;
    EXPECT_EQ(errors.filter(QStringLiteral("Name=\"MEMO7\": Duplicate name")).size(), 1) << all;
    EXPECT_EQ(errors.filter(QStringLiteral("'9Lives' is not a valid component name")).size(), 1) << all;
    EXPECT_EQ(root->FindObject(QStringLiteral("late"))->Left(), 3);
    EXPECT_NE(root->FindObject(QStringLiteral("Marked")), nullptr);
    EXPECT_EQ(root->FindObject(QStringLiteral("Memo69999"))->Left(), 49);
    EXPECT_EQ(root->FindObject(QStringLiteral("Memo5"))->Left(), 5);
    EXPECT_EQ(root->FindObject(QStringLiteral("memo7"))->Left(), 7);
    EXPECT_EQ(root->FindObject(QStringLiteral("9Lives")), nullptr);
    ASSERT_NE(root->FindObject(QString::fromUtf8("\xD0\xB6\xD0\xA3\xD0\x9A")), nullptr);
    EXPECT_EQ(root->FindObject(QString::fromUtf8("\xD0\xB6\xD0\xA3\xD0\x9A"))->Left(), 9);
    // Every memo of the file is there: those refused a name stay, unnamed.
    EXPECT_EQ(size_t(root->FindObject(QStringLiteral("Band1"))->ObjectCount()), kMemos + std::size(odd));
}

// A load into an empty report looks no element's name up, since every name in the tree is one
// the load gave itself; it still finds the objects that were there before or that a constructor
// made, and fills them rather than making a second object of the name.
TEST(LargeTemplate, LoadLooksNamesUpOnlyWhereAnotherObjectMayHoldThem)
{
    registerTestClasses();
    RegisterClass(TBandWithInner::staticClassInfo());
    constexpr int kBands = 100, kMemos = 99;
    constexpr uint64_t kObjects = kBands * (kMemos + 1);
    QStringList errors;
    uint64_t before = nameComparisons();
    std::unique_ptr<TqnvComponent> fresh = load(templateXml(kBands, kMemos), errors);
    EXPECT_LE(nameComparisons() - before, kObjects + kObjects / 10); // the duplicate check of each name
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(uint64_t(fresh->componentCount()), kObjects);

    const auto read = [](TqnvComponent &root, const char *xml) {
        QByteArray bytes(xml);
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        TqnvXMLSerializer s(&in);
        s.ReadRootComponent(&root);
        return s.Errors();
    };
    TTestReport report;
    auto *band = new TTestBand;
    band->create(&report);
    band->SetName(QStringLiteral("Band1"));
    errors = read(report, "<?xml version=\"1.0\"?><TTestReport><TTestBand Name=\"band1\" Top=\"30\"/>"
                          "<TBandWithInner Name=\"Band2\"><TqnvTestMemoView Name=\"Inner\" Left=\"7\"/></TBandWithInner></TTestReport>");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(report.ObjectCount(), 2);
    EXPECT_EQ(report.Objects()[0], band);
    EXPECT_EQ(band->Top(), 30);
    const TqnvComponent *withInner = report.Objects()[1];
    ASSERT_EQ(withInner->ObjectCount(), 1);
    EXPECT_EQ(withInner->Objects()[0]->Left(), 7);

    // The same band made in an empty report: only the constructor's memo can hold the name.
    TTestReport empty;
    errors = read(empty, "<?xml version=\"1.0\"?><TTestReport><TBandWithInner Name=\"Band2\">"
                         "<TqnvTestMemoView Name=\"inner\" Left=\"9\"/></TBandWithInner></TTestReport>");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(empty.ObjectCount(), 1);
    ASSERT_EQ(empty.Objects()[0]->ObjectCount(), 1);
    EXPECT_EQ(empty.Objects()[0]->Objects()[0]->Left(), 9);
}

// What a loaded object holds and what its load allocates (the XML tree's read included): before,
// a load made 14 allocations an object, and each object held a font, a handle, owner lists and
// texts of its own that a plain view never uses (half as many bytes again); later the owner's and
// the tree's name indexes still made a node of 48 and 80 bytes for every name.
TEST(LargeTemplate, ObjectsHoldFewBytesAndAllocations)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "counted through the address sanitizer's allocator";
#else
    registerTestClasses();
    constexpr int kBands = 100, kMemos = 99;
    constexpr double kObjects = kBands * (kMemos + 1);
    constexpr double kMaxBytes = 520, kMaxAllocations = 6;
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
    ASSERT_TRUE(hooked);
    const QByteArray xml = templateXml(kBands, kMemos);
    QStringList errors;
    load(xml, errors); // fills the caches of classes and messages
    const size_t heldBefore = __sanitizer_get_current_allocated_bytes();
    const uint64_t madeBefore = allocationsMade;
    std::unique_ptr<TqnvComponent> root = load(xml, errors);
    const double held = double(__sanitizer_get_current_allocated_bytes() - heldBefore) / kObjects;
    const double made = double(allocationsMade - madeBefore) / kObjects;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_LE(held, kMaxBytes);
    EXPECT_LE(made, kMaxAllocations);
    std::printf("per object: %.0f bytes held, %.1f allocations to load\n", held, made);
#endif
}

// A million objects load, save and free with a few name comparisons each: before, such a
// template never finished loading, and freeing it erased from the middle of long lists.
TEST(LargeTemplate, MillionObjectsRoundTrip)
{
    registerTestClasses();
    constexpr int kBands = 10000, kMemos = 99;
    constexpr uint64_t kObjects = kBands * (kMemos + 1);
    static_assert(kObjects == 1000000);
    QStringList errors;
    const uint64_t before = nameComparisons();
    std::unique_ptr<TqnvComponent> root = load(templateXml(kBands, kMemos), errors);
    EXPECT_LE(nameComparisons() - before, 8 * kObjects);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    ASSERT_EQ(uint64_t(root->componentCount()), kObjects);
    EXPECT_EQ(root->FindObject(QStringLiteral("memo990000"))->Parent()->name(), QStringLiteral("Band10000"));

    QByteArray saved;
    {
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        root->SaveToStream(out);
    }
    root.reset();
    EXPECT_EQ(uint64_t(saved.count("<TqnvTestMemoView ")), kObjects - kBands);
    EXPECT_TRUE(saved.contains("<TqnvTestMemoView Name=\"Memo990000\""));
}

// A component's owner finds it by name whatever happens to it, in owning order among equal
// names, with the case rules of QString::compare.
TEST(LargeTemplate, OwnerIndexFollowsRenameMoveAndFree)
{
    Component owner, other;
    auto *a = new Component(&owner);
    a->setName(QStringLiteral("Alpha"));
    auto *b = new Component(&owner);
    b->setName(QStringLiteral("Beta"));
    auto *c = new Component(&owner);
    c->setName(QStringLiteral("ALPHA"));
    EXPECT_EQ(owner.findComponent(QStringLiteral("alpha")), a);
    a->setName(QStringLiteral("Gamma"));
    EXPECT_EQ(owner.findComponent(QStringLiteral("alpha")), c);
    EXPECT_EQ(owner.findComponent(QStringLiteral("gamma")), a);
    b->setOwner(&other);
    EXPECT_EQ(owner.findComponent(QStringLiteral("beta")), nullptr);
    EXPECT_EQ(other.findComponent(QStringLiteral("BETA")), b);
    delete c;
    EXPECT_EQ(owner.findComponent(QStringLiteral("alpha")), nullptr);
    ASSERT_EQ(owner.componentCount(), 1);
    EXPECT_EQ(owner.component(0), a);

    // Frees in the middle keep the order of the rest.
    std::vector<Component *> made;
    for (int i = 0; i < 9; ++i) {
        made.push_back(new Component(&owner));
        made.back()->setName(QStringLiteral("C%1").arg(i));
    }
    for (int i : {7, 1, 3, 5, 0})
        delete made[size_t(i)];
    QStringList left;
    for (int i = 0; i < owner.componentCount(); ++i)
        left << owner.component(i)->name();
    EXPECT_EQ(left.join(u' '), QStringLiteral("Gamma C2 C4 C6 C8"));
    EXPECT_EQ(owner.findComponent(QStringLiteral("c6")), made[6]);

    // Found exactly when QString::compare calls the names equal ignoring case.
    const std::pair<const char *, const char *> pairs[] = {
        {"Жук", "жУК"}, {"Straße", "STRASSE"}, {"\xF0\x90\x90\x80x", "\xF0\x90\x90\xA8X"}, {"Ǆa", "ǆA"}, {"İd", "id"}, {"Kelvin", "\xE2\x84\xAA" "elvin"},
        {"Memo1", "MEMO12"}, {"a@[", "A`{"}, {"Band_2", "bAND_2"},
    };
    for (const auto &[name, probe] : pairs) {
        Component holder;
        auto *named = new Component(&holder);
        named->setName(QString::fromUtf8(name));
        const bool equal = QString::compare(QString::fromUtf8(name), QString::fromUtf8(probe), Qt::CaseInsensitive) == 0;
        EXPECT_EQ(holder.findComponent(QString::fromUtf8(probe)) == named, equal) << name;
    }
}

// The owner's table keeps every name reachable while names come and go in any order: a slot
// freed in the middle of a run of equal hashes must not cut off the names probed past it, and
// freeing the owner finds each name by walking its list once the table is dropped. The table is
// made at the first lookup: before the churn, or after it from the names then held.
TEST(LargeTemplate, OwnerIndexSurvivesChurn)
{
    constexpr int kNames = 1500;
    for (const bool lookUpFirst : {true, false}) {
        SCOPED_TRACE(lookUpFirst ? "looked up first" : "looked up last");
        auto owner = std::make_unique<Component>();
        std::vector<Component *> made;
        for (int i = 0; i < kNames; ++i) {
            made.push_back(new Component(owner.get()));
            // Many equal names (in differing case) and many distinct ones share the table.
            made.back()->setName(i % 3 ? QStringLiteral("N%1").arg(i) : QString::fromLatin1(i % 2 ? "Same" : "SAME"));
        }
        if (lookUpFirst) {
            EXPECT_EQ(owner->findComponent(QStringLiteral("n1")), made[1]);
        }
        uint64_t seed = 12345;
        const auto random = [&seed](int below) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return int((seed >> 33) % uint64_t(below));
        };
        std::vector<bool> alive(kNames, true);
        for (int step = 0; step < kNames * 2; ++step) {
            const int i = random(kNames);
            if (alive[size_t(i)] && random(2)) {
                delete made[size_t(i)];
                alive[size_t(i)] = false;
            } else if (alive[size_t(i)]) {
                made[size_t(i)]->setName(QStringLiteral("R%1").arg(step));
            }
        }
        // What the owner must answer: the first living component of that name in owning order.
        const auto firstNamed = [&](const QString &name) -> Component * {
            for (int i = 0; i < kNames; ++i)
                if (alive[size_t(i)] && made[size_t(i)]->name().compare(name, Qt::CaseInsensitive) == 0)
                    return made[size_t(i)];
            return nullptr;
        };
        for (int i = 0; i < kNames; ++i) {
            const QString probes[] = {QStringLiteral("n%1").arg(i), QStringLiteral("r%1").arg(i * 2)};
            for (const QString &probe : probes)
                ASSERT_EQ(owner->findComponent(probe), firstNamed(probe)) << probe.toStdString();
        }
        EXPECT_EQ(owner->findComponent(QStringLiteral("same")), firstNamed(QStringLiteral("Same")));
        owner.reset();
    }
}

// The report's tree index: names follow renames, moves between trees and frees.
TEST(LargeTemplate, TreeIndexFollowsRenameMoveAndFree)
{
    registerTestClasses();
    TTestReport report, other;
    auto *band = new TTestBand;
    band->create(&report);
    band->SetName(QStringLiteral("Band1"));
    auto *memo = new TqnvTestMemoView;
    memo->create(band);
    memo->SetName(QStringLiteral("Жук"));
    EXPECT_EQ(report.FindObject(QStringLiteral("жУК")), memo);
    memo->SetName(QStringLiteral("Memo2"));
    EXPECT_EQ(report.FindObject(QStringLiteral("жук")), nullptr);
    EXPECT_EQ(report.FindObject(QStringLiteral("memo2")), memo);
    band->SetParent(&other);
    EXPECT_EQ(report.FindObject(QStringLiteral("memo2")), nullptr);
    EXPECT_EQ(other.FindObject(QStringLiteral("MEMO2")), memo);
    delete memo;
    EXPECT_EQ(other.FindObject(QStringLiteral("memo2")), nullptr);
    EXPECT_EQ(other.FindObject(QStringLiteral("band1")), band);

    // A subtree that brings a name the tree holds already (ignoring case) leaves the tree's own
    // object found under it; its other names enter.
    auto *twin = new TqnvTestMemoView;
    twin->create(band);
    twin->SetName(QStringLiteral("Twin"));
    auto *first = new TqnvTestMemoView;
    first->create(&report);
    first->SetName(QStringLiteral("TWIN"));
    const int indexed = report.NameIndex().Count();
    band->SetParent(&report);
    EXPECT_EQ(report.FindObject(QStringLiteral("twin")), first);
    EXPECT_EQ(report.FindObject(QStringLiteral("band1")), band);
    EXPECT_EQ(report.NameIndex().Count(), indexed + 1);
}
