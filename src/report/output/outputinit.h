#pragma once
// Puts printing and export into the current report environment: the runner's Print and Export
// reach the print job and the export of the prepared pages, a report selects its printer in
// the environment's printer list, and templates load and save through the file transport and
// the registered compressor and crypter.
namespace tarmin::report {

class ReportEnvironment;

// Call after the report object's init; installing again does nothing. The environment's
// destructor undoes it, UninstallPrinting earlier.
void InstallPrinting();
void UninstallPrinting();
// Only the printer selection (for code that prints without the runner).
void InstallPrinterChoice(ReportEnvironment &Env);

} // namespace tarmin::report
