#pragma once
// Process-wide state of the report object: the core's (string table, class registry, global
// variables) first, then the global data-set list and the report classes for template
// reading. Called once from main after the application object; Done frees in reverse.
namespace tarmin::report {

void InitReportObject();
void DoneReportObject();

} // namespace tarmin::report
