#pragma once
// Puts printing and export on the report's runner, so that a report's Print and Export reach
// the print job and the export of its prepared pages.
namespace tarmin::report {

// Fills the runner's Print and Export; call after the report object's init. Calling it again
// does nothing new.
void InstallPrinting();
// Empties them (at shutdown, before the report object's teardown).
void UninstallPrinting();

} // namespace tarmin::report
