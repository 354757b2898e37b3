#pragma once
// What the save tests read back of a file: its bytes and its permission bits.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace tarmin::test {

// The file's bytes, or "<missing>" when there is none.
inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace tarmin::test
