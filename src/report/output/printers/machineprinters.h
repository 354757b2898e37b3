#pragma once
// The machine's printers for the environments' printer lists: the queues of its printing
// system, or, when the environment variable TARMIN_TEST_PRINTERS holds "pdf:FOLDER", one
// recording printer that writes every document as a PDF file into FOLDER (so that the real
// program prints in tests). Lists made before the call keep the printers they were made with.

namespace tarmin::report {

void InstallMachinePrinters();

} // namespace tarmin::report
