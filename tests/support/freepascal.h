#pragma once
// Free Pascal as the oracle for what the platform's own arithmetic and formatting give.
#include <QString>

class QTemporaryDir;

namespace tarmin::test {

// The fpc compiler's path; empty when it is not installed.
QString freePascal();

// Compiles `prelude` followed by the program at `programPath` with Free Pascal (-Mobjfpc -Sh)
// in `tmp` under `name` and runs it; returns its output, or sets `failure` when it could not be
// compiled or run.
QString runFreePascal(const QTemporaryDir &tmp, const QString &prelude, const QString &programPath, const QString &name,
                      QString *failure);

} // namespace tarmin::test
