// The parts of the export filter that hold the picture hash map.
#include "report/output/exportfilter.h"
#include "report/engine/storage.h"

namespace tarmin::report {

TqnvCustomExportFilter::TqnvCustomExportFilter(bool NoRegister) : FNoRegister(NoRegister) { Register(); }

TqnvCustomExportFilter::~TqnvCustomExportFilter() { Unregister(); }

bool TqnvCustomExportFilter::DoStart()
{
    if (UsesPictureHash())
        FqnvPictureHashMap = std::make_unique<storage::TqnvPictureHashMap>(CalculatePictureHash);
    BeforeStart();
    return Start();
}

void TqnvCustomExportFilter::DoFinish()
{
    FqnvPictureHashMap.reset();
    Finish();
    AfterFinish();
}

} // namespace tarmin::report
