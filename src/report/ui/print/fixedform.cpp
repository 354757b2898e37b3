/*
 * Closing passes through FormHide, which may refuse it, and showing calls FormShow until FShown is
 * set.
 */
#include "report/ui/print/fixedform.h"

namespace tarmin::report {

void TqnvFixedForm::done(int Result)
{
    if (FormHide(Result))
        TqnvBaseForm::done(Result);
}

void TqnvFixedForm::showEvent(QShowEvent *Event)
{
    TqnvBaseForm::showEvent(Event);
    if (!FShown)
        FormShow();
}

} // namespace tarmin::report
