// The post-processor: repeated values merged, deferred values filled in at their moment,
// the store saved and loaded with prepared pages.
#include "../views/views_support.h"

#include "report/model/postprocessor.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// A view whose deferred value is a text it is given.
class TTotalView : public TqnvView {
public:
    void ProcessDictionary(TqnvMacrosItem *Item, TqnvComponent *, TqnvPostProcessor *) override
    {
        ++evaluated;
        Item->SetItems(Item->Count() - 1, total);
    }
    bool LoadContentFromDictionary(TqnvComponent *, TqnvMacrosItem *Item) override
    {
        loaded = Item->Items(0);
        return merge;
    }
    QString total = QStringLiteral("42");
    QString loaded;
    int evaluated = 0;
    bool merge = false;
};

} // namespace

// Duplicates merged: A, A, B gives two lines and the second A shows line 0 again; after a
// reset for its band an equal value starts a new line; an empty line keeps its place.
TEST(PostProcessor, RepeatsAndResets)
{
    TqnvPostProcessor pp;
    EXPECT_EQ(pp.Add(QStringLiteral("Data1"), QStringLiteral("Memo1"), QStringLiteral("A"), paDefault, nullptr, true, false), 0);
    EXPECT_EQ(pp.Add(QStringLiteral("Data1"), QStringLiteral("Memo1"), QStringLiteral("A"), paDefault, nullptr, true, false), 0);
    EXPECT_EQ(pp.Add(QStringLiteral("Data1"), QStringLiteral("Memo1"), QStringLiteral("B"), paDefault, nullptr, true, false), 1);
    TqnvMacrosItem *m = pp.GetMacroList(QStringLiteral("memo1"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Count(), 2);
    pp.ResetDuplicates(QStringLiteral("Other"));
    EXPECT_EQ(pp.Add(QString(), QStringLiteral("Memo1"), QStringLiteral("B"), paDefault, nullptr, true, false), 1);
    pp.ResetDuplicates(QStringLiteral("Data1"));
    EXPECT_EQ(pp.Add(QString(), QStringLiteral("Memo1"), QStringLiteral("B"), paDefault, nullptr, true, false), 2);
    EXPECT_EQ(pp.Add(QString(), QStringLiteral("Memo1"), QStringLiteral("C"), paDefault, nullptr, false, true), 3);
    EXPECT_EQ(m->Items(3), QString());
    EXPECT_EQ(m->BandName(), QStringLiteral("Data1"));
    EXPECT_EQ(pp.GetMacroList(QStringLiteral("Nobody")), nullptr);
    EXPECT_EQ(pp.GetValue(0, 0), QString());
}

// A group total evaluated when the group where it was added ends; a data total only at its
// own data level; a value evaluated on the script's request.
TEST(PostProcessor, DeferredValues)
{
    initViews();
    TTotalView group, data, custom;
    TqnvPostProcessor pp;
    pp.EnterGroup();
    pp.EnterGroup();
    EXPECT_EQ(pp.Add(QString(), QStringLiteral("Total"), QStringLiteral("?"), paGroupFinished, &group, false, false), 0);
    TqnvMacrosItem *m = pp.GetMacroList(QStringLiteral("Total"));
    EXPECT_EQ(m->Items(0), QString()) << "pending lines read empty";
    pp.EnterGroup(); // a nested group ends first: not this total's
    pp.ProcessExpressions(nullptr, nullptr, paGroupFinished);
    EXPECT_EQ(group.evaluated, 0);
    EXPECT_EQ(pp.GroupLevel(), 2);
    pp.ProcessExpressions(nullptr, nullptr, paGroupFinished);
    EXPECT_EQ(group.evaluated, 1);
    EXPECT_EQ(m->Items(0), QStringLiteral("42"));
    EXPECT_TRUE(m->IsFinal(0));
    EXPECT_EQ(pp.GroupLevel(), 1);

    pp.EnterData();
    pp.Add(QString(), QStringLiteral("Sum"), QString(), paDataFinished, &data, false, false);
    pp.EnterData();
    pp.ProcessExpressions(nullptr, nullptr, paDataFinished);
    EXPECT_EQ(data.evaluated, 0);
    pp.LeaveData();
    pp.ProcessExpressions(nullptr, nullptr, paDataFinished);
    EXPECT_EQ(data.evaluated, 1);

    pp.Add(QString(), QStringLiteral("Asked"), QString(), paCustom, &custom, false, false);
    pp.ProcessObject(nullptr, &data);
    EXPECT_EQ(custom.evaluated, 0);
    pp.ProcessObject(nullptr, &custom);
    EXPECT_EQ(custom.evaluated, 1);
    EXPECT_EQ(pp.ProcessListCount(), 0);
    EXPECT_FALSE(pp.Processing());
    pp.LeaveData();
    pp.LeaveData();
    EXPECT_EQ(pp.DataLevel(), 0);
}

// Saved under the prepared pages' "postprocessing" element (written even when empty) and
// loaded back: every line kept, all final, the element's children cleared after loading. A
// line whose moment never came is saved as it reads, empty: never as the template's text,
// which a file read back would show.
TEST(PostProcessor, SaveAndLoad)
{
    TqnvPostProcessor pp;
    pp.Add(QString(), QStringLiteral("B"), QStringLiteral("x\"<y>"), paDefault, nullptr, false, false);
    pp.Add(QString(), QStringLiteral("A"), QStringLiteral("1"), paDefault, nullptr, false, false);
    pp.Add(QString(), QStringLiteral("A"), QStringLiteral("pending"), paPageFinished, nullptr, false, false);
    pp.Add(QString(), QStringLiteral("C"), QStringLiteral("c[<D.\"N\"> * 10]"), paReportFinished, nullptr, false, false);

    TqnvXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("preparedreport"));
    pp.SaveToXML(doc.Root()->Add(QStringLiteral("postprocessing")));
    TqnvPostProcessor empty;
    TqnvXMLDocument emptyDoc;
    emptyDoc.Root()->SetName(QStringLiteral("preparedreport"));
    empty.SaveToXML(emptyDoc.Root()->Add(QStringLiteral("postprocessing")));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    emptyDoc.SaveToStream(out);
    EXPECT_TRUE(bytes.contains("<postprocessing/>")) << bytes.toStdString();

    TqnvXMLItem *saved = doc.Root()->FindItem(QStringLiteral("postprocessing"));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Count(), 3);
    EXPECT_EQ(saved->Items(0)->Name(), QStringLiteral("A"));
    EXPECT_EQ(saved->Items(0)->Count(), 2);

    TqnvPostProcessor loaded;
    loaded.LoadFromXML(saved);
    EXPECT_EQ(saved->Count(), 0);
    TqnvMacrosItem *a = loaded.GetMacroList(QStringLiteral("A"));
    TqnvMacrosItem *b = loaded.GetMacroList(QStringLiteral("B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Items(1), QStringLiteral("pending"));
    EXPECT_TRUE(a->IsFinal(1));
    EXPECT_EQ(b->Items(0), QStringLiteral("x\"<y>"));
    EXPECT_EQ(a->BaseComponent(), nullptr);
    TqnvMacrosItem *c = loaded.GetMacroList(QStringLiteral("C"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(c->Items(0), QString());
}

// A page object takes its content from its item; a merged one is freed.
TEST(PostProcessor, LoadValue)
{
    initViews();
    TFakeReport report;
    auto *kept = new TTotalView;
    kept->create(&report);
    kept->SetName(QStringLiteral("M"));
    TqnvPostProcessor pp;
    pp.Add(QString(), QStringLiteral("M"), QStringLiteral("v"), paDefault, nullptr, false, false);
    EXPECT_FALSE(pp.LoadValue(kept));
    EXPECT_EQ(kept->loaded, QStringLiteral("v"));
    kept->merge = true;
    TqnvGuard<TqnvComponent> guard(kept);
    EXPECT_TRUE(pp.LoadValue(kept));
    EXPECT_FALSE(guard);
    auto *other = new TTotalView;
    other->create(&report);
    other->SetName(QStringLiteral("Unknown"));
    EXPECT_FALSE(pp.LoadValue(other));
}
