// The parts of the export filter that hold the picture hash map; kept apart from the report
// object's headers, whose variable arrays share a class name with the preparation arrays.
#include "report/io/exportfilter.h"
#include "report/text/storage.h"

namespace tarmin::report {

TqnvCustomExportFilter::TqnvCustomExportFilter(bool NoRegister) : FNoRegister(NoRegister) { Register(); }

TqnvCustomExportFilter::~TqnvCustomExportFilter() { Unregister(); }

bool TqnvCustomExportFilter::DoStart()
{
    if (UsesPictureHash())
        FqnvPictureHashMap = std::make_unique<TqnvPictureHashMap>(CalculatePictureHash);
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
