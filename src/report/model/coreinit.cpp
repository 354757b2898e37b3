#include "report/model/coreinit.h"

#include "report/model/component.h"
#include "report/model/registry.h"
#include "report/base/resources.h"
#include "report/model/styles.h"
#include "report/model/variables.h"

namespace tarmin::report {

namespace {
bool g_initialised = false;
}

void InitReportCore()
{
    if (g_initialised)
        return;
    g_initialised = true;
    InitStringResources();
    RegisterClasses({&TqnvComponent::staticClassInfo(), &TqnvPage::staticClassInfo(), &TqnvStyleItem::staticClassInfo()});
    SetGlobalVariables(new TqnvVariables);
}

void DoneReportCore()
{
    if (!g_initialised)
        return;
    g_initialised = false;
    delete GlobalVariables();
    SetGlobalVariables(nullptr);
    UnregisterClass(TqnvStyleItem::staticClassInfo());
    UnregisterClass(TqnvPage::staticClassInfo());
    UnregisterClass(TqnvComponent::staticClassInfo());
    FreeStringResources();
}

} // namespace tarmin::report
