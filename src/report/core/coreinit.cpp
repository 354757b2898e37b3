/*
 * Sets up the string resources, class registrations and global variables, and takes them down in
 * reverse order; a shared flag makes a repeated call of either function do nothing.
 */
#include "report/core/coreinit.h"

#include "report/core/component.h"
#include "report/core/registry.h"
#include "report/core/resources.h"
#include "report/core/styles.h"
#include "report/core/variables.h"

namespace tarmin::report {

namespace {
bool g_initialised = false;
}

void InitReportCore()
{
    // Calls are not counted: after two starts, a single DoneReportCore takes everything down.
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
    // Cleared so that the global does not go on pointing at the deleted object.
    SetGlobalVariables(nullptr);
    UnregisterClass(TqnvStyleItem::staticClassInfo());
    UnregisterClass(TqnvPage::staticClassInfo());
    UnregisterClass(TqnvComponent::staticClassInfo());
    FreeStringResources();
}

} // namespace tarmin::report
