#pragma once
// Reading a whole file that comes from outside, with a size limit checked before anything is
// read: a file from mail or a drive may be of any size, or a device that never ends.
#include <QByteArray>
#include <QString>

namespace tarmin {

enum class BoundedRead {
    Ok,
    CannotOpen, // missing, a folder, or no permission
    TooLarge,   // more than the limit; nothing but the limit and one byte has been read
    ReadError,
};

// Reads the whole file into `out` when it holds at most `limit` bytes. A regular file larger
// than the limit is refused by its size before reading; anything else (a pipe, a device) is
// read up to the limit and one byte more, so that it is refused as well.
BoundedRead readBoundedFile(const QString &path, qint64 limit, QByteArray &out);

// A value taken from a file, cut for a message: at most `max` characters, with "..." after a
// cut, so that a hostile file cannot fill a message box or a log.
QString cutForMessage(const QString &text, qsizetype max = 64);

} // namespace tarmin
