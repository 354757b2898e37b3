// Aggregates over a small band tree: finding the calls in a footer's texts, feeding rows,
// reading, resetting and keeping.
#include "object_support.h"

namespace tarmin::test {
namespace {

// Checks how aggregate calls in a band's memo text turn into items and how those items gather
// values row by row. The fixture builds a page with a master band, a footer band and a user data
// set whose rows come from a list in memory. A test puts calls into a footer memo, lets ScanBand
// create the items, fills the list and feeds it, then reads the items by index. Scanning has to
// come before feeding, since the fed rows go into the items that the scan found.
class AggregateTest : public ReportObjectTest {
protected:
    void SetUp() override
    {
        report.EngineOptions()->NewSilentMode = simSilent;
        page = new TqnvPage;
        page->create(&report);
        page->setName("Page1");
        master = add<TTestBand>(page, "MasterData1");
        footer = add<TTestBand>(page, "GroupFooter1");
        ds = add<TqnvUserDataSet>(page, "Rows");
        // The field name is ignored: row n gives values[n] for whatever field is asked, and a row
        // past the end of the list gives an invalid QVariant.
        ds->OnGetValue = [this](const QString &, QVariant &v) { v = values.value(ds->RecNo()); };
        report.DataSets()->Add(ds);
        ASSERT_TRUE(report.PrepareScript());
    }
    template <class T>
    T *add(TqnvComponent *parent, const char *name)
    {
        auto *c = new T;
        c->create(parent);
        c->setName(name);
        return c;
    }
    TTestMemo *memo(const QString &text)
    {
        auto *m = add<TTestMemo>(footer, "Memo1");
        m->SetMemoText(text);
        return m;
    }
    // Feeds the rows of `values` to the items of MasterData1.
    void feed()
    {
        // The loop is left before Next on the last row, so the data set still stands on that row
        // when the test goes on. An empty list feeds nothing.
        for (ds->First(); ds->RecNo() < values.size(); ds->Next()) {
            report.Aggregates()->AddValue(master);
            if (ds->RecNo() == values.size() - 1)
                break;
        }
    }
    QVariant value(int index) { return report.Aggregates()->Items(index)->Value(); }

    TqnvReport report;
    // The fixture deletes none of these: the page is created under the report, the bands and the
    // data set under the page.
    TqnvPage *page = nullptr;
    TTestBand *master = nullptr;
    TTestBand *footer = nullptr;
    TqnvUserDataSet *ds = nullptr;
    QVariantList values;
};

TEST_F(AggregateTest, CallsInAFooterTextBecomeItems)
{
    memo("Total: [SUM(Rows.\"V\", MasterData1)] of [COUNT(MasterData1)] rows, [AVG (Rows.\"V\")] ['SUM(x)'] [MAX(Rows.\"V\",,2)]");
    report.Aggregates()->ScanBand(footer, nullptr);
    ASSERT_EQ(report.Aggregates()->Count(), 3); // no call with a blank before "(" or inside quotes
    const TqnvAggregateItem *sum = report.Aggregates()->Items(0);
    EXPECT_EQ(sum->FAggregateFunction, agSum);
    EXPECT_EQ(sum->FExpression, "Rows.\"V\"");
    EXPECT_EQ(sum->FDataRow.get(), master);
    EXPECT_EQ(sum->FParentContainer.get(), footer);
    EXPECT_EQ(sum->FOriginalName, "SUM(Rows.\"V\", MasterData1)");
    EXPECT_EQ(sum->FMemoName, "Memo1");
    const TqnvAggregateItem *count = report.Aggregates()->Items(1);
    EXPECT_EQ(count->FAggregateFunction, agCount);
    EXPECT_EQ(count->FExpression, "");
    EXPECT_EQ(count->FDataRow.get(), master);
    // The empty second argument of MAX leaves its item without a data band, and the flag 2 sets
    // FDontReset.
    EXPECT_TRUE(report.Aggregates()->Items(2)->FDontReset);
    EXPECT_EQ(report.Aggregates()->Items(2)->FDataRow.get(), nullptr);
}

TEST_F(AggregateTest, ValuesOfEachFunction)
{
    memo("[SUM(Rows.\"V\", MasterData1)][AVG(Rows.\"V\", MasterData1)][MIN(Rows.\"V\", MasterData1)]"
         "[MAX(Rows.\"V\", MasterData1)][COUNT(MasterData1)]");
    report.Aggregates()->ScanBand(footer, nullptr);
    ASSERT_EQ(report.Aggregates()->Count(), 5);
    EXPECT_EQ(value(1).toInt(), 0); // an average of no rows
    values = {5, 3, 7};
    feed();
    // 5 + 3 + 7 = 15, and 15 over 3 rows averages 5.
    EXPECT_EQ(value(0).toInt(), 15);
    EXPECT_EQ(value(1).toDouble(), 5.0);
    EXPECT_EQ(value(2).toInt(), 3);
    EXPECT_EQ(value(3).toInt(), 7);
    EXPECT_EQ(value(4).toInt(), 3);
    // The expression evaluator reads the item of the band being printed.
    report.SetCurrentBand(footer);
    EXPECT_EQ(report.Calc("SUM(Rows.\"V\", MasterData1)").toInt(), 15);
    EXPECT_EQ(report.Calc("COUNT(MasterData1)").toInt(), 3);
}

TEST_F(AggregateTest, AverageSkipsNullRows)
{
    report.EngineOptions()->ConvertNulls = false;
    memo("[AVG(Rows.\"V\", MasterData1)]");
    report.Aggregates()->ScanBand(footer, nullptr);
    values = {2, QVariant(), 4};
    // The null row is read as Null, not 0, so it does not count.
    values[1] = NullValue();
    feed();
    EXPECT_EQ(report.Aggregates()->Items(0)->FItemsCount, 2);
    // (2 + 4) / 2 = 3; a null row counted as 0 would give 6 / 3 = 2.
    EXPECT_EQ(value(0).toDouble(), 3.0);
}

TEST_F(AggregateTest, ResetKeepsRunningTotalsAndKeepingMerges)
{
    memo("[SUM(Rows.\"V\", MasterData1, 2)][SUM(Rows.\"V\", MasterData1)]");
    report.Aggregates()->ScanBand(footer, nullptr);
    values = {1, 2};
    feed();
    // Both sums stand at 1 + 2 = 3 here. Reset spares the one with flag 2, while ClearValues
    // further down zeroes that one too.
    report.Aggregates()->Reset(footer);
    EXPECT_EQ(value(0).toInt(), 3); // running total
    EXPECT_EQ(value(1).toInt(), 0);
    report.Aggregates()->ClearValues();
    EXPECT_EQ(value(0).toInt(), 0);

    TqnvAggregateItem *item = report.Aggregates()->Items(1);
    item->FIsPageFooter = true;
    feed();
    // Takes the last row out again: a sum of 3 over two rows goes back to 1 over one row.
    report.Aggregates()->DeleteValue(master); // back to before the last row
    EXPECT_EQ(item->FItemsCount, 1);
    EXPECT_EQ(value(1).toInt(), 1);
    report.Aggregates()->ClearValues();
    feed();
    // Rows fed from here on are gathered apart: the value stays 3 until EndKeep merges the second
    // 3 into it, giving 6 over 2 + 2 = 4 rows.
    report.Aggregates()->StartKeep();
    feed();
    EXPECT_EQ(value(1).toInt(), 3); // kept rows are not in the value yet
    report.Aggregates()->EndKeep();
    EXPECT_EQ(value(1).toInt(), 6);
    EXPECT_EQ(item->FItemsCount, 4);
}

TEST_F(AggregateTest, CallsInsideVariablesAreFoundAndCyclesEnd)
{
    report.Variables()->SetVariables("Total", "SUM(Rows.\"V\", MasterData1) * 2");
    report.Variables()->SetVariables("A", "B + 1");
    // A and B refer to each other, so a scan that followed variables without noticing the repeat
    // would not return.
    report.Variables()->SetVariables("B", "A + 1");
    memo("[Total] [A]");
    report.Aggregates()->ScanBand(footer, nullptr);
    ASSERT_EQ(report.Aggregates()->Count(), 1);
    // Only the call itself becomes the item's name; the "* 2" around it in the variable is left
    // out.
    EXPECT_EQ(report.Aggregates()->Items(0)->FOriginalName, "SUM(Rows.\"V\", MasterData1)");
}

TEST_F(AggregateTest, BadFlagsAndColumnsRaise)
{
    memo("[SUM(Rows.\"V\", MasterData1, x)]");
    EXPECT_THROW(report.Aggregates()->ScanBand(footer, nullptr), Exception);
    // Cleared so that item 0 below comes from the second scan, of the corrected text.
    report.Aggregates()->Clear();
    footer->Objects()[0]->SetMemoText("[SUM(Rows.\"V\", MasterData1)]");
    report.Aggregates()->ScanBand(footer, nullptr);
    values = {1};
    ds->First();
    // Column 1000 is still accepted and 1001 raises, so the pair pins the upper limit.
    report.Aggregates()->AddValue(master, 1000);
    EXPECT_EQ(value(0).toInt(), 1);
    EXPECT_THROW(report.Aggregates()->AddValue(master, 1001), Exception);
}

} // namespace
} // namespace tarmin::test
