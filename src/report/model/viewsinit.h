#pragma once
// Registers the view classes with the report's class registry (templates can then name
// them); called by the report engine's init after the core's, undone in reverse.
namespace tarmin::report {

void InitReportViews();
void DoneReportViews();

} // namespace tarmin::report
