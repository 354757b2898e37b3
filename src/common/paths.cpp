/*
 * Finds the program's folder and the user's documents folder afresh on each call, a non-empty
 * environment variable taking precedence over what Qt reports.
 */
#include "common/paths.h"

#include "common/applicationondemand.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace tarmin {

QString programDir()
{
    const QByteArray env = qgetenv("TARMIN_PROGRAM_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // applicationDirPath() needs an application object; if there is still none, the current folder
    // is used.
    ensureApplication();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString besideProgram(const QString &fileName) { return QDir(programDir()).filePath(fileName); }

QString documentsDir()
{
    const QByteArray env = qgetenv("TARMIN_DOCUMENTS_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}

} // namespace tarmin
