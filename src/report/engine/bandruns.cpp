#include "report/engine/bandruns.h"

#include "report/model/band.h"
#include "report/model/datasets.h"

namespace tarmin::report {

TqnvBandRuns::TqnvBandRuns() = default;

TqnvBandRuns::~TqnvBandRuns() = default;

TqnvDataSet *TqnvBandRuns::DataSetOf(TqnvBand *Band)
{
    auto *data = dynamic_cast<TqnvDataBand *>(Band);
    if (!data)
        return nullptr;
    if (auto *ds = dynamic_cast<TqnvDataSet *>(data->DataSet()))
        return ds;
    if (data->RowCount() <= 0)
        return nullptr;
    auto &own = FVirtualDataSets[Band];
    if (!own) {
        own = std::make_unique<TqnvUserDataSet>();
        own->SetRangeEnd(reCount);
    }
    // The count is read again each time: a script may change it between runs of the band.
    own->SetRangeEndCount(data->RowCount());
    return own.get();
}

void TqnvBandRuns::Clear()
{
    FVirtualDataSets.clear();
    runs_.clear();
}

} // namespace tarmin::report
