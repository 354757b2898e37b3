#include "dialogpages.h"

#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/reportrunner.h"
#include "report/ui/forms/dialogrunner.h"


using namespace tarmin::report;

ShownDialogs::ShownDialogs()
{
    CurrentReportRunner().RunDialog = [this](TqnvDialogPage &Page) {
        const int result = RunDialogPage(Page);
        if (result == kModalCancel)
            cancelled_ = true;
        return result;
    };
}

ShownDialogs::~ShownDialogs() { UninstallDialogRunner(); }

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
