/*
 * Prepares the process environment for the window system: a runtime folder is named through a
 * variable, display variables are tested, and a message is worded for when no display is found.
 */
#include "common/displayenv.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tarmin {

void choosePrivateRuntimeFolder()
{
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // The user id keeps users of one temporary folder apart: uid 1000 gets runtime-1000.
    const QString dir = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
    // The window system accepts the folder only when it is the user's alone.
    if (QDir().mkpath(dir) && QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
#endif
}

bool windowSystemAvailable()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // "offscreen" passes, "wayland-egl" fails by its prefix, and an unset platform fails too.
    return !platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland"));
}

QString noDisplayMessage(const QString &what, const QString &command)
{
    return QStringLiteral("%1 needs a display (DISPLAY or WAYLAND_DISPLAY); run it under one, e.g. xvfb-run -a%2")
        .arg(what, command.isEmpty() ? QString() : QLatin1Char(' ') + command);
}

} // namespace tarmin
