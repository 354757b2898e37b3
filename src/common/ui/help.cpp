#include "common/ui/help.h"

#include "common/paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QWidget>

namespace tarmin {
namespace {

HelpHook g_helpHook;

void openWithViewer(const QString &fileName, int /*context*/)
{
    const QString path = besideProgram(fileName);
    if (!QFileInfo::exists(path))
        return;
    // Viewers of compiled help that may be on the system, the first one found. They take no
    // help context on their command line, so the file opens at its start.
    for (const char *viewer : {"kchmviewer", "xchm"}) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
        if (!exe.isEmpty()) {
            QProcess::startDetached(exe, {path});
            return;
        }
    }
}

} // namespace

void showHelp(const QString &fileName, int context)
{
    if (g_helpHook)
        g_helpHook(fileName, context);
    else
        openWithViewer(fileName, context);
}

void installHelpKey(QWidget *window, const QString &fileName, int context)
{
    auto *key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [fileName, context] { showHelp(fileName, context); });
}

HelpHook setHelpHook(HelpHook hook)
{
    HelpHook previous = std::move(g_helpHook);
    g_helpHook = std::move(hook);
    return previous;
}

} // namespace tarmin
