#pragma once
#include "report/base/environment.h"

#include <QtGlobal>

namespace tarmin {

// The report engine's environment for the program's whole run, its layers installed in order
// (the report object, the picture formats, the engine's windows, the preparation, the preview,
// the printing) and taken down in reverse by the environment. One instance lives in main.
class ReportEngineSession {
public:
    ReportEngineSession();
    ReportEngineSession(const ReportEngineSession &) = delete;
    ReportEngineSession &operator=(const ReportEngineSession &) = delete;

private:
    report::ReportEnvironment env_;
};

} // namespace tarmin
