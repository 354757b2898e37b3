#include "report/model/reportinit.h"

#include "report/model/coreinit.h"
#include "report/model/viewsinit.h"
#include "report/model/registry.h"
#include "report/model/bindings.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "script/vp_grammar.h"

#include <algorithm>
#include <vector>

namespace tarmin::report {

namespace {
bool g_initialised = false;

std::vector<const ClassInfo *> objectClasses()
{
    return {&TqnvReport::staticClassInfo(), &TqnvDataSet::staticClassInfo(), &TqnvUserDataSet::staticClassInfo(),
            &TqnvCustomDBDataSet::staticClassInfo()};
}
} // namespace

void InitReportObject()
{
    if (g_initialised)
        return;
    g_initialised = true;
    script::vpRegisterBuiltinLanguages();
    InitReportCore();
    InitReportViews();
    SetGlobalDataSetList(new TqnvGlobalDataSetList);
    for (const ClassInfo *c : objectClasses())
        RegisterClass(*c);
    script::RTTIModuleClasses().push_back(&MakeReportFunctions);
    SetQV2Events(new TqnvQV2Events);
}

void DoneReportObject()
{
    if (!g_initialised)
        return;
    g_initialised = false;
    delete QV2Events();
    SetQV2Events(nullptr);
    auto &modules = script::RTTIModuleClasses();
    modules.erase(std::remove(modules.begin(), modules.end(), &MakeReportFunctions), modules.end());
    for (const ClassInfo *c : objectClasses())
        UnregisterClass(*c);
    delete GlobalDataSetList();
    SetGlobalDataSetList(nullptr);
    DoneReportViews();
    DoneReportCore();
}

} // namespace tarmin::report
