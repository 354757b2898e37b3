/*
 * Walks the report's objects and writes a note on the error stream for each dialog page due before
 * preparing, since its template values are used unasked.
 */
#include "dialogpages.h"

#include "report/model/pages.h"
#include "report/model/report.h"

using namespace tarmin::report;

void noteUnshownDialogs(const TqnvReport &Report, QTextStream &err)
{
    for (TqnvComponent *c : Report.Objects()) {
        const auto *page = dynamic_cast<const TqnvDialogPage *>(c);
        if (!page || !page->ShowsBeforePreparing())
            continue;
        err << "note: dialog page " << page->name() << " is not shown without a window; the report is prepared with its "
            << "template's values\n";
    }
}
