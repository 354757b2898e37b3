#pragma once
#include <QString>

namespace tarmin {

// Folder of the program: files "beside the program" (device catalogue, report template,
// config.dat, help files) are looked up here. TARMIN_PROGRAM_DIR overrides it (tests).
QString programDir();
QString besideProgram(const QString &fileName);
// The user's documents folder (TARMIN_DOCUMENTS_DIR overrides it).
QString documentsDir();

} // namespace tarmin
