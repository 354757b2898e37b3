/*
 * Sets up and takes down the report object's layer in the current environment: its classes, script
 * functions, data set list and event object. Setup runs once per environment, guarded by a named
 * step, after the core and views it builds on. Teardown goes the other way, undoing this step
 * before views and core.
 */
#include "report/model/reportinit.h"

#include "report/model/coreinit.h"
#include "report/base/environment.h"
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

constexpr const char *kStep = "report object";

std::vector<const ClassInfo *> objectClasses()
{
    // Registration and undo both walk this list, so a class added here is covered by both.
    return {&TqnvReport::staticClassInfo(), &TqnvDataSet::staticClassInfo(), &TqnvUserDataSet::staticClassInfo(),
            &TqnvCustomDBDataSet::staticClassInfo()};
}

void removeReportFunctions()
{
    auto &modules = script::RTTIModuleClasses();
    modules.erase(std::remove(modules.begin(), modules.end(), &MakeReportFunctions), modules.end());
}

} // namespace

void InitReportObject()
{
    ReportEnvironment &env = ReportEnvironment::current();
    if (env.hasStep(kStep))
        return;
    script::vpRegisterBuiltinLanguages();
    InitReportCore();
    InitReportViews();
    // The undo reverses the setup order below. It holds env by reference, so the environment must
    // outlive the step.
    env.beginStep(kStep, [&env] {
        env.remove<TqnvQV2Events>();
        removeReportFunctions();
        for (const ClassInfo *c : objectClasses())
            UnregisterClass(*c);
        env.setDataSets(nullptr);
    });
    env.setDataSets(std::make_unique<TqnvGlobalDataSetList>());
    for (const ClassInfo *c : objectClasses())
        RegisterClass(*c);
    // Another environment may have left the module in the interpreter's list.
    removeReportFunctions();
    // With earlier entries removed first, the list holds this function exactly once.
    script::RTTIModuleClasses().push_back(&MakeReportFunctions);
    env.install(std::make_unique<TqnvQV2Events>());
}

void DoneReportObject()
{
    ReportEnvironment &env = ReportEnvironment::current();
    env.undoStep(kStep);
    DoneReportViews();
    DoneReportCore();
}

} // namespace tarmin::report
