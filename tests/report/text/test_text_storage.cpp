// Arrays, the keyed object list with its sort order, and the picture digest maps.
#include "common/exception.h"
#include "report/engine/storage.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::storage;

namespace {

// An object that says when it is freed.
class Counted : public Object {
public:
    // Keeps a reference, so the counter must outlive the object; the test below declares it before
    // the list that owns the objects.
    explicit Counted(int &freed) : freed_(freed) {}
    ~Counted() override { ++freed_; }

private:
    int &freed_;
};

} // namespace

TEST(TextStorage, GrowthSlotsAndRanges)
{
    TqnvExtArray a;
    // Filled just when the capacity changes, so it lists the growth steps and not the 80 appends.
    std::vector<int> capacities;
    for (int i = 0; i < 80; ++i) {
        const int before = a.Capacity();
        a.Append(i);
        if (a.Capacity() != before)
            capacities.push_back(a.Capacity());
    }
    // The steps are 4 up to 12, then 16 up to 76, then a quarter of the capacity: 76 + 19 = 95.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));

    // 0, 1, 2... becomes 0, 0.5, 1, 2... and, with the first item deleted, 0.5, 1, 2... The count
    // goes to 81 and back to 80, which fits in 95.
    a.Insert(1, 0.5);
    a.Delete(0);
    EXPECT_EQ(a.GetItem(0), 0.5);
    EXPECT_EQ(a.GetItem(1), 1);
    EXPECT_EQ(a.Count(), 80);
    EXPECT_EQ(a.Capacity(), 95) << "deleting keeps the capacity";

    a.SetCount(100);
    EXPECT_EQ(a.Capacity(), 100) << "a count past the capacity sets it exactly";
    // Slots 80 to 99 were never written. Not-a-number is unequal even to itself, so an equality
    // check could not be used.
    EXPECT_TRUE(std::isnan(a.GetItem(99))) << "new slots read as not-a-number";
    TqnvExtArray z;
    z.SetZero(true);
    z.SetCount(3);
    EXPECT_EQ(z.GetItem(2), 0);

    for (int bad : {-1, 100})
        EXPECT_THROW(a.GetItem(bad), Exception) << bad;
    // 100 is the count here: adding at the end is Append's work, and Insert refuses it.
    EXPECT_THROW(a.Insert(100, 1), Exception) << "insert only at an existing position";
    EXPECT_THROW(a.Delete(100), Exception);
    // Caught by hand because the message is checked too; the failure line is reached when nothing
    // was thrown.
    try {
        a.Exchange(0, 200);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Index out of bounds")));
    }
    // Unlike Delete, Clear gives the capacity back as well.
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(TextStorage, ObjectListSortsLikeTheReferenceQuicksort)
{
    // Keys within a hundredth of a pixel are equal (5.004 and 5.001), a little more apart not
    // (5.006); many equal keys make the order depend on the exact exchanges.
    const std::vector<double> keys = {5.0, 1.0, 5.001, 3.0, 5.004, 1.0, 2.5, 5.0,  3.0, 0.5,
                                      5.002, 1.004, 3.0, 2.5, 5.006, 1.0, 5.0, 10.004, 10.001, 2.5};
    QStringList args = {QStringLiteral(TEXT_ORACLE_DIR "/quicksort_oracle.py")};
    // 17 significant digits bring a double back exactly, so the script sorts the same values as
    // the list, near-equal keys included.
    for (double k : keys)
        args << QString::number(k, 'g', 17);
    const auto r = tarmin::test::runProcess(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();

    int freed = 0;
    // Plain pointers in order of insertion, used to name each object by its original index after
    // sorting; the list is the owner.
    std::vector<Object *> objects;
    {
        // The inner block ends the list's life before the count of freed objects is checked.
        TqnvExtendedObjectList list;
        list.SetFreeObjects(true);
        for (double k : keys) {
            objects.push_back(new Counted(freed));
            list.AppendObject(k, objects.back());
        }
        list.SortList();
        QStringList order;
        for (int i = 0; i < list.Count(); ++i)
            order << QString::number(std::find(objects.begin(), objects.end(), list.GetObject(i)) - objects.begin());
        EXPECT_EQ(order.join(u' '), r.outText().trimmed()) << "equal keys end in the reference order";

        // Deleting an entry that holds null frees nothing, so the count stays 0 until the list
        // itself goes.
        list.InsertObject(0, -1, nullptr);
        EXPECT_EQ(list.GetObject(0), nullptr);
        list.Delete(0);
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, int(keys.size())) << "an owning list frees its objects";
}

TEST(TextStorage, DigestMapsFindPicturesAgain)
{
    TqnvDataHashMap map;
    map.AddPicture(QStringLiteral("abc"), 7);
    map.AddPicture(QStringLiteral("ABC"), 8);
    map.AddPicture(QStringLiteral("def"));
    // The second call is the same digest in another case: it adds no entry and leaves the stored 7
    // alone.
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(map.FindPicture(QStringLiteral("aBc")), 0);
    EXPECT_EQ(map.GetData(0), 7);
    // -1 stands both for an entry added without data and, below, for an index past the end.
    EXPECT_EQ(map.GetData(1), -1);
    EXPECT_EQ(map.GetData(2), -1);
    EXPECT_EQ(map.FindPicture(QStringLiteral("x")), -1);

    // Makes a callback that writes the bytes up to the terminating zero. It keeps just the
    // pointer, which is fine for string literals.
    auto picture = [](const char *bytes) { return [bytes](QIODevice &d) { d.write(bytes); }; };
    TqnvPictureHashMap digests(true);
    EXPECT_EQ(digests.FindOrAddGraphic(picture("one"), phmIndex, 40), 0);
    EXPECT_TRUE(digests.IsLastNew());
    // phmIndex returns the entry's position, phmData the number stored with it. A later call with
    // 99 still gets 41, since the first number is kept.
    EXPECT_EQ(digests.FindOrAddGraphic(picture("two"), phmData, 41), 41);
    EXPECT_EQ(digests.FindOrAddGraphic(picture("one"), phmIndex, 99), 0);
    EXPECT_FALSE(digests.IsLastNew());
    EXPECT_EQ(digests.FindOrAddGraphic(picture("two"), phmData, 99), 41);

    // Without real digests equal contents are not recognized: each call counts as new and gets the
    // next number.
    TqnvPictureHashMap counter(false);
    EXPECT_EQ(counter.FindOrAddGraphic(picture("one"), phmIndex, 0), 0);
    EXPECT_EQ(counter.FindOrAddGraphic(picture("one"), phmIndex, 0), 1);
    EXPECT_TRUE(counter.IsLastNew());
    counter.SetRealHash(true);
    // The first picture digested after the switch gets 0, not 2: the numbers counted before do not
    // shift it.
    EXPECT_EQ(counter.FindOrAddGraphic(picture("one"), phmIndex, 5), 0);
}
