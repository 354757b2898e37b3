// Data sets: the walk's events and limits, user names, the global list and the report's lists.
#include "object_support.h"

#include "report/model/serializer.h"

namespace tarmin::test {
namespace {

using DataSetTest = ReportObjectTest;

// RecNo starts at 0 and has already moved when OnNext fires, so the first Next logs 1, not 0. With
// a count of 3 the records are 0, 1 and 2, and RecNo stays on 2 at the end instead of running to
// 3.
TEST_F(DataSetTest, CountedWalkFiresEventsInOrderAndClampsAtTheEnd)
{
    TqnvUserDataSet ds;
    ds.SetRangeEnd(reCount);
    ds.SetRangeEndCount(3);
    QStringList log;
    ds.OnFirst = [&](TqnvDataSet *s) { log << QStringLiteral("first %1").arg(s->RecNo()); };
    ds.OnNext = [&](TqnvDataSet *s) { log << QStringLiteral("next %1").arg(s->RecNo()); };
    // OnGetValue is handed only the field name and the value, so the handler captures ds to learn
    // which record is being read.
    ds.OnGetValue = [&](const QString &f, QVariant &v) {
        log << QStringLiteral("get %1 %2").arg(f).arg(ds.RecNo());
        v = ds.RecNo() * 10;
    };
    ds.First();
    while (!ds.Eof()) {
        ds.GetValue(QStringLiteral("F"));
        ds.Next();
    }
    EXPECT_EQ(log, QStringList({"first 0", "get F 0", "next 1", "get F 1", "next 2", "get F 2"}));
    EXPECT_EQ(ds.RecNo(), 2); // the third Next stops without firing
    EXPECT_TRUE(ds.Eof());
}

// RecordCount gives the count only for rbFirst with reCount. Its 0 does not mean empty: the
// rbCurrent case reports 0 records while Eof is still false after First.
TEST_F(DataSetTest, EndOfDataAndRecordCount)
{
    struct Case {
        int rangeBegin, rangeEnd, count;
        bool eofAfterFirst;
        int recordCount;
    } cases[] = {
        {rbFirst, reCount, 0, true, 0},
        {rbFirst, reCount, 2, false, 2},
        {rbFirst, reLast, 5, false, 0},  // never ends by itself
        {rbCurrent, reCount, 4, false, 0},
    };
    for (const Case &c : cases) {
        TqnvUserDataSet ds;
        ds.SetRangeBegin(c.rangeBegin);
        ds.SetRangeEnd(c.rangeEnd);
        ds.SetRangeEndCount(c.count);
        ds.First();
        EXPECT_EQ(ds.Eof(), c.eofAfterFirst) << c.rangeEnd << " " << c.count;
        EXPECT_EQ(ds.RecordCount(), c.recordCount) << c.rangeBegin << " " << c.count;
    }
    // A check handler decides alone, either way.
    TqnvUserDataSet ds;
    ds.SetRangeEnd(reCount);
    // The handler inverts the flag it is handed, so Eof being false below means it was given true
    // and its answer was taken over that.
    ds.OnCheckEOF = [](TqnvDataSet *, bool &eof) { eof = !eof; };
    ds.First();
    EXPECT_FALSE(ds.Eof());
}

// Both handlers work on one value in turn: OnGetValue puts in 7, then OnNewGetValue sees 7 and
// makes it 8. For the display text OnNewGetValue sees a null value, so the 7 never reaches it and
// the answer is "fresh".
TEST_F(DataSetTest, ValueHandlersChainAndDisplayTextStartsAfresh)
{
    TqnvUserDataSet ds;
    ds.OnGetValue = [](const QString &, QVariant &v) { v = 7; };
    ds.OnNewGetValue = [](TqnvDataSet *, const QString &, QVariant &v) { v = v.isNull() ? QVariant("fresh") : QVariant(v.toInt() + 1); };
    EXPECT_EQ(ds.GetValue("x").toInt(), 8);
    EXPECT_EQ(ds.GetDisplayText("x"), "fresh");
}

TEST_F(DataSetTest, BlankUserNameIsRefusedAndTheOldNameKept)
{
    TqnvUserDataSet ds;
    ds.SetUserName("Orders");
    // The name is checked before it is stored, so the throw leaves "Orders" in place.
    EXPECT_THROW(ds.SetUserName("   "), Exception);
    EXPECT_EQ(ds.UserName(), "Orders");
    // Without a user name of its own, a data set answers with its component name.
    TqnvUserDataSet unnamed;
    unnamed.setName("qnvUserDataSet7");
    EXPECT_EQ(unnamed.UserName(), "qnvUserDataSet7");
}

// The second argument of FindDataSet is the fallback: a name that matches nothing gives it back,
// while an empty name gives null even when a fallback is passed.
TEST_F(DataSetTest, GlobalLookupIgnoresCaseTakesTheFirstAndSkipsOtherReports)
{
    TqnvReport asking, other;
    Component form;
    form.setName("Form3");
    auto *first = new TqnvUserDataSet;
    first->setOwner(&form);
    first->SetUserName("Orders");
    auto *second = new TqnvUserDataSet;
    second->setOwner(&form);
    // This name also matches "orders" when case is ignored, so only the order of creation makes
    // the lookup below choose the other one.
    second->SetUserName("ORDERS");
    auto *foreign = new TqnvUserDataSet;
    foreign->create(&other);
    foreign->SetUserName("Lines");
    TqnvUserDataSet current;

    EXPECT_EQ(FindDataSet(&asking, nullptr, "orders"), first);
    EXPECT_EQ(FindDataSet(&asking, &current, "Lines"), &current); // the other report's is not seen
    EXPECT_EQ(FindDataSet(&other, nullptr, "Lines"), foreign);
    EXPECT_EQ(FindDataSet(&asking, &current, "Nothing"), &current);
    EXPECT_EQ(FindDataSet(&asking, &current, ""), nullptr);

    // With the global list off only the enabled data sets count.
    asking.EngineOptions()->UseGlobalDataSetList = false;
    // With the global list off, a name that is not found gives null, not the fallback as before.
    EXPECT_EQ(FindDataSet(&asking, &current, "Orders"), nullptr);
    asking.EnabledDataSets()->Add(second);
    // The global list would have given the first "Orders"; now the second is found because it
    // alone is enabled.
    EXPECT_EQ(FindDataSet(&asking, &current, "Orders"), second);
}

TEST_F(DataSetTest, ReportListsFindByAliasAndFullNameAndForgetFreedDataSets)
{
    Component form;
    form.setName("Form3");
    auto *ds = new TqnvUserDataSet;
    ds->setOwner(&form);
    ds->setName("qnvUserDataSet1");
    // The item names its data set through the form, so the form has to be registered before the
    // load. The list then holds the data set itself, which is why lookups still work once the form
    // is unregistered.
    RegisterForm(&form);
    TqnvReport r;
    r.EngineOptions()->NewSilentMode = simSilent;
    loadReport(r, reportXml("", "<Datasets><item DataSet=\"Form3.qnvUserDataSet1\"/></Datasets>"));
    UnregisterForm(&form);
    EXPECT_EQ(r.Errors(), QStringList());
    EXPECT_EQ(r.GetDataset("QNVUSERDATASET1"), ds);
    TqnvDataSet *found = nullptr;
    QString field;
    r.GetDatasetAndField("qnvUserDataSet1.\"FosName\"", found, field);
    EXPECT_EQ(found, ds);
    EXPECT_EQ(field, "FosName");
    // A field without quotes is not split off. Both results are overwritten, so the data set and
    // field found by the call before do not linger.
    r.GetDatasetAndField("qnvUserDataSet1.FosName", found, field);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(field, "");
    EXPECT_EQ(r.GetAlias(ds), "qnvUserDataSet1");
    TqnvUserDataSet outside;
    // A data set outside the list gets this text as its alias, so a caller cannot test for an
    // empty string.
    EXPECT_EQ(r.GetAlias(&outside), "(dataset is not included in Report.DataSets)");

    // The report's entry must not outlive the data set: after the delete the same name finds null
    // instead of a dangling pointer.
    delete ds;
    EXPECT_EQ(r.GetDataset("qnvUserDataSet1"), nullptr);
}

} // namespace
} // namespace tarmin::test

namespace tarmin::test {
namespace {

// A template that names the report's data set by the published DataSet reference (as well as
// DataSetName) binds it; the bases of database data sets and connections answer no blobs, no
// connection and no text of their own.
TEST_F(DataSetTest, TheReportsDataSetIsPublishedAndTheDatabaseBasesAnswerNothing)
{
    TqnvReport r;
    // The attribute refers to an object defined inside the same template, so the reference can be
    // bound only once that object exists.
    loadReport(r, reportXml(" DataSet=\"Orders\"", "<TqnvDataPage Name=\"Data\"><TqnvUserDataSet Name=\"Orders\"/></TqnvDataPage>"));
    EXPECT_EQ(r.DataSet(), r.FindObject("Orders"));
    EXPECT_EQ(r.DataSetName(), "Orders");
    const PropInfo *published = r.classInfo().findProperty(QStringLiteral("DataSet"));
    ASSERT_TRUE(published);
    EXPECT_EQ(published->kind, PropKind::Class);

    TqnvUserDataSet user;
    EXPECT_FALSE(user.IsMemoBlobField("Notes"));
    EXPECT_FALSE(user.IsWideMemoBlobField("Notes"));
    TqnvCustomDatabase database;
    // The base accepts both setters without keeping anything: the getters below still answer false
    // and an empty name.
    database.SetConnected(true);
    database.SetDatabaseName("orders.db");
    EXPECT_FALSE(database.GetConnected());
    EXPECT_EQ(database.GetDatabaseName(), "");
    EXPECT_EQ(database.GetParams(), nullptr);
    EXPECT_EQ(database.ToString(), "");
    EXPECT_TRUE(database.inheritsFrom(TqnvDialogComponent::staticClassInfo()));
    TqnvDBComponents components;
    EXPECT_EQ(components.GetDescription(), "");
    // Unlike the database base, which is a dialog component, this class stands outside the
    // TqnvComponent line, so a class check for TqnvComponent does not catch it.
    EXPECT_FALSE(components.inheritsFrom(TqnvComponent::staticClassInfo()));
}

} // namespace
} // namespace tarmin::test
