#pragma once
#include <QString>

namespace tarmin::test {

// Folder of the fixtures under tests/data.
QString dataDir();
// Path of a fixture, relative to tests/data.
QString dataPath(const QString &relative);
// Folder of the built programs (bin/), for tests that start the simulator or the tools.
QString binDir();

// Registers the process-wide hooks that every test wants (fixed format settings and so on).
// Subsystems add their own init to this when they need one.
void initProcess();

} // namespace tarmin::test
