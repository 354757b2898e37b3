#pragma once
// Process-wide state of the report engine's ground floor, made by one explicit call from
// main (after the application object) and freed in reverse: the string table with the
// English pack and the interpreter's messages, the class registry's core classes, the
// global variables. Calling InitReportCore again does nothing.
namespace tarmin::report {

void InitReportCore();
void DoneReportCore();

} // namespace tarmin::report
