#pragma once
// What a run keeps about the bands of the template, which it reads and never writes for them:
// each band's record counters and the height it took when last put out, and the data set of
// its own that a band with only a row count walks.
#include <map>
#include <memory>

namespace tarmin::report {

class TqnvBand;
class TqnvDataSet;
class TqnvUserDataSet;

struct TqnvBandRun {
    int LineN = 0, LineThrough = 0;
    double StretchedHeight = 0;
    void StartRecords() { LineN = LineThrough = 1; }
    void NextRecord()
    {
        ++LineN;
        ++LineThrough;
    }
};

class TqnvBandRuns {
public:
    TqnvBandRuns();
    ~TqnvBandRuns();

    // The band's record: made for the report's bands when the run starts (for a band made
    // during the run when it first shows).
    TqnvBandRun &Of(const TqnvBand *Band) { return runs_[Band]; }
    void Add(const TqnvBand *Band) { runs_.try_emplace(Band); }
    // A band made for a moment only (the page's loose objects) leaves with it.
    void Drop(const TqnvBand *Band) { runs_.erase(Band); }
    // The rows of a data band: its data set, or a data set of its own with RowCount records;
    // none for a band without either, or for a band of another kind.
    TqnvDataSet *DataSetOf(TqnvBand *Band);
    // The run has ended: nothing is kept.
    void Clear();

private:
    std::map<const TqnvBand *, TqnvBandRun> runs_;
    std::map<const TqnvBand *, std::unique_ptr<TqnvUserDataSet>> FVirtualDataSets;
};

} // namespace tarmin::report
