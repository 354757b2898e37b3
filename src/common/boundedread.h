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
    NotRegular, // a FIFO, a device or a socket, where only a regular file is read
    Outside,    // a name that leaves the folder it must stay in
};

// Reads the whole file into `out` when it holds at most `limit` bytes. A regular file larger
// than the limit is refused by its size before reading; anything else (a pipe, a device) is
// read up to the limit and one byte more, so that it is refused as well. For files the user
// names: a FIFO waits for its writer, as any program reading it would.
BoundedRead readBoundedFile(const QString &path, qint64 limit, QByteArray &out);

// The same for a file whose name comes from a document or a script rather than from the user:
// only a regular file is read, and nothing waits. A FIFO, a device or a socket is refused
// (NotRegular) without reading a byte and without waiting for a writer.
BoundedRead readRegularFile(const QString &path, qint64 limit, QByteArray &out);

// A regular file that a document names beside itself: `name` is relative, without "..", and
// the file it reaches, symbolic links followed, lies inside `folder` (Outside otherwise).
BoundedRead readFileBeneath(const QString &folder, const QString &name, qint64 limit, QByteArray &out);

// What went wrong, for a message: "not a regular file", "larger than N bytes", ...; empty for Ok.
QString boundedReadProblem(BoundedRead result, qint64 limit);

// A value taken from a file, cut for a message: at most `max` characters, with "..." after a
// cut, so that a hostile file cannot fill a message box or a log.
QString cutForMessage(const QString &text, qsizetype max = 64);

} // namespace tarmin
