#pragma once
// What the save tests read back of a file (its bytes and its permission bits), and saving as
// a user that permissions bind.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace tarmin::test {

// The file's bytes, or "<missing>" when there is none.
inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs `body` with the effective user nobody, so that permissions count even for root; false
// when the user cannot be taken.
template <typename Body> bool asNobody(Body body)
{
    constexpr uid_t kNobody = 65534;
    const uid_t was = ::geteuid();
    if (was == 0 && ::seteuid(kNobody) != 0)
        return false;
    body();
    return was != 0 || ::seteuid(0) == 0;
}

inline mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace tarmin::test
