#pragma once
// The report object's part of the current report environment: the core's (string table, class
// registry, global variables) and the views' first, then the global data-set list and the
// report classes for template reading. Installing again does nothing; the environment's
// destructor undoes it, DoneReportObject earlier (with the core and the views).
namespace tarmin::report {

void InitReportObject();
void DoneReportObject();

} // namespace tarmin::report
