#pragma once
// Reading a whole file that comes from outside, with a size limit checked before anything is
// read: a file from mail or a drive may be of any size, or a device that never ends.
#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

namespace tarmin {

enum class BoundedRead {
    Ok,
    CannotOpen, // missing, a folder, or no permission
    TooLarge,   // more than the limit; nothing but the limit and one byte has been read
    ReadError,
    NotRegular, // a FIFO, a device or a socket, where only a regular file is read
    Outside,    // a name that leaves the folder it must stay in
};

// What `from` holds from where it stands to its end, but never more than `limit` bytes and one
// (which tells the caller that it holds more). Memory is taken as the bytes come, not for the
// whole limit at once.
QByteArray readUpTo(QIODevice &from, qint64 limit);

// Reads the whole file into `out` when it holds at most `limit` bytes. A regular file larger
// than the limit is refused by its size before reading; anything else (a pipe, a device) is
// read up to the limit and one byte more, so that it is refused as well. For files the user
// names: a FIFO waits for its writer, as any program reading it would.
BoundedRead readBoundedFile(const QString &path, qint64 limit, QByteArray &out);

// The same for a file whose name comes from a document or a script rather than from the user:
// only a regular file is read, and nothing waits. A FIFO, a device or a socket is refused
// (NotRegular) without reading a byte and without waiting for a writer.
BoundedRead readRegularFile(const QString &path, qint64 limit, QByteArray &out);

// Opens `file` on the regular file at `path` without waiting, as readRegularFile reads one, for
// a reader that streams it rather than reading it whole, or for a writer. `mode` is ReadOnly,
// WriteOnly or ReadWrite, with Truncate and ExistingOnly as QFile takes them (a writer makes a
// missing file unless ExistingOnly). The file is opened through its descriptor, so its
// fileName() is empty.
BoundedRead openRegularFile(const QString &path, QFile &file, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// A regular file that a document names beside itself: `name` is relative, without "..", and
// the file it reaches, symbolic links followed, lies inside `folder` (Outside otherwise).
BoundedRead readFileBeneath(const QString &folder, const QString &name, qint64 limit, QByteArray &out);

// What went wrong, for a message: "Not a regular file ...", "The file is larger than N bytes",
// ...; empty for Ok.
QString boundedReadProblem(BoundedRead result, qint64 limit);
// The same after ". ", for a message that already says the file could not be opened: empty
// for a file that is missing or not allowed, as such messages said before they said more.
QString boundedReadSuffix(BoundedRead result, qint64 limit);

// A value taken from a file, cut for a message: at most `max` characters, with "..." after a
// cut, so that a hostile file cannot fill a message box or a log.
QString cutForMessage(const QString &text, qsizetype max = 64);

} // namespace tarmin
