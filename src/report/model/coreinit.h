#pragma once
// The ground floor's part of the current report environment: the string table with the
// English pack (which also gives the interpreter its messages), the class registry's core
// classes, the global variables. Installing again does nothing; the environment's destructor
// undoes it, DoneReportCore earlier.
namespace tarmin::report {

void InitReportCore();
void DoneReportCore();

} // namespace tarmin::report
