// The values a row shows again at the top of a new page or column.
#include "report/engine/engine.h"

#include "report/engine/previewpages.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/responsive.h"

namespace tarmin::report {

void TqnvEngine::ResetSuppressRepeated(TqnvBand *Band)
{
    // The first row on a new page or column shows its values again; the band is stretched
    // once more by its caller, now with them.
    for (TqnvComponent *c : Band->Objects())
        if (auto *memo = dynamic_cast<TqnvCustomMemoView *>(c); memo && memo->SuppressRepeated())
            memo->ResetSuppress();
    run_.FCurLine = runs_.Of(Band).LineN;
    run_.FCurLineThrough = runs_.Of(Band).LineThrough;
}

} // namespace tarmin::report
