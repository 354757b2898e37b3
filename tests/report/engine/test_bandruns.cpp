// The records a run keeps of the template's bands, alone: each band counts its own records,
// and a band with only a row count walks a data set of its own with that many rows.
#include "store_support.h"

#include "report/engine/bandruns.h"
#include "report/model/datasets.h"

using namespace tarmin::report;

namespace {

class BandRunsTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvPage Name="Data">
    <TqnvUserDataSet Name="R" UserName="R" Fields.Text="Name"/>
  </TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TqnvHeader Name="H" Top="0" Height="20" Width="300"/>
    <TqnvMasterData Name="WithData" Top="40" Height="20" Width="300" DataSet="R"/>
    <TqnvMasterData Name="Counted" Top="80" Height="20" Width="300" RowCount="3"/>
    <TqnvMasterData Name="Empty" Top="120" Height="20" Width="300"/>
  </TqnvReportPage>
</TqnvReport>)"));
    }

    TqnvBand *band(const char *Name) { return dynamic_cast<TqnvBand *>(report.FindObject(Name)); }
};

int recordsOf(TqnvDataSet *DataSet)
{
    int records = 0;
    for (DataSet->First(); !DataSet->Eof() && records < 100; DataSet->Next())
        ++records;
    return records;
}

TEST_F(BandRunsTest, EachBandWalksItsOwnRows)
{
    TqnvBandRuns runs;
    EXPECT_EQ(runs.DataSetOf(band("WithData")), report.FindObject("R"));
    EXPECT_EQ(runs.DataSetOf(band("Empty")), nullptr);
    EXPECT_EQ(runs.DataSetOf(band("H")), nullptr);

    TqnvDataSet *own = runs.DataSetOf(band("Counted"));
    ASSERT_TRUE(own);
    EXPECT_EQ(recordsOf(own), 3);
    // The same data set each time, with the count the band has now.
    static_cast<TqnvDataBand *>(band("Counted"))->SetRowCount(5);
    EXPECT_EQ(runs.DataSetOf(band("Counted")), own);
    EXPECT_EQ(recordsOf(own), 5);
}

TEST_F(BandRunsTest, RecordsAreKeptPerBandUntilTheRunEnds)
{
    TqnvBandRuns runs;
    runs.Add(band("WithData"));
    runs.Of(band("WithData")).StartRecords();
    runs.Of(band("WithData")).NextRecord();
    runs.Of(band("Counted")).StartRecords();
    EXPECT_EQ(runs.Of(band("WithData")).LineN, 2);
    EXPECT_EQ(runs.Of(band("WithData")).LineThrough, 2);
    EXPECT_EQ(runs.Of(band("Counted")).LineN, 1);
    // A band's record made again does not start it over.
    runs.Add(band("WithData"));
    EXPECT_EQ(runs.Of(band("WithData")).LineN, 2);
    runs.Drop(band("Counted"));
    EXPECT_EQ(runs.Of(band("Counted")).LineN, 0);
    runs.Clear();
    EXPECT_EQ(runs.Of(band("WithData")).LineN, 0);
}

} // namespace
