#pragma once
#include <QtGlobal>

namespace tarmin {

// The report engine's process-wide state, brought up in layer order (the report object, the
// picture formats, the engine's windows, the preparation, the preview, the printing) and
// taken down in reverse. One instance lives in main for the program's whole run.
class ReportEngineSession {
public:
    ReportEngineSession();
    ~ReportEngineSession();
    ReportEngineSession(const ReportEngineSession &) = delete;
    ReportEngineSession &operator=(const ReportEngineSession &) = delete;
};

} // namespace tarmin
