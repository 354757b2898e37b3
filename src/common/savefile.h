#pragma once
// Saving a file whole or not at all. The bytes go to a new file beside the target; every
// write, the final flush, the sync and the close are checked, and only then does the new file
// take the target's name. On any failure the new file is removed, the target stays as it was
// and errorString() says why in the system's words ("No space left on device").
//
// A target that is not a regular file (a FIFO, a device such as /dev/null) is no file to
// replace: its bytes go to it as they are written, as copying onto it does, and it stays what
// it is. A folder is refused.
//
// QSaveFile is not enough: it reports success when its last flush fails, and the old file is
// gone by then.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

namespace tarmin {

class SaveFile : public QIODevice {
public:
    explicit SaveFile(const QString &fileName);
    ~SaveFile() override;
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // WriteOnly (Text is allowed). Refuses a target that exists but may not be written, as the
    // user protected it; a symbolic link is followed so that the link stays a link.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // Makes the written bytes the target's. False, with the reason, when anything failed;
    // the target is then untouched (a FIFO or a device has had what was written by then).
    bool commit();
    // Everything commit() does that can fail for want of room: the bytes are written and
    // synced, and only the rename is left. False, with the reason, when anything failed.
    bool finishWriting();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

    QString fileName() const { return target_; }
    // The new file the bytes go to before they take the target's name, for a writer that
    // opens files by name and checks none of its writes (the printer's PDF engine). It writes
    // there between open() and commit(), and the caller checks that what it left is whole.
    // For a target that is not a regular file it is a file in the temporary folder whose bytes
    // commit() copies to the target. Empty, with the reason, when no such file can be made.
    QString partFileName();
    // What the other writer left is incomplete: finds out why by writing a block more after
    // it (the system's words, such as "No space left on device"), or takes `reason` when the
    // block goes in. The save has failed; the target stays as it was.
    void failCutShort(const QString &reason);
    // "Cannot create file "name". reason": the message a caller shows as it is.
    QString failureMessage() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool fail(const QString &reason);
    bool failErrno(int error);
    bool openInPlace();
    bool createPart(const QString &beside);
    bool flushBuffer();
    bool writeAll(int fd, const char *data, qint64 size);
    bool checkWrittenElsewhere();
    bool commitInPlace();
    bool copyPartToTarget();
    int sink() const { return partFd_ >= 0 ? partFd_ : direct_; }
    void removeTemp();
    void closeTarget();
    void discard();

    QString target_;
    QString resolved_;
    QString temp_;
    QByteArray buffer_;
    qint64 written_ = 0;
    // The new file, beside the target or in the temporary folder.
    int partFd_ = -1;
    // A target that is not a regular file, written in place.
    int direct_ = -1;
    // Where the signal handler finds the new file's name, -1 when it is not noted.
    int tracked_ = -1;
    bool failed_ = false;
    bool finished_ = false;
};

// The whole content at once; on failure `error` (when given) gets failureMessage().
bool SaveBytes(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);

// Commits several saves as one output: each is written whole first, and only then do they all
// take their targets' names, so that a failure of any leaves every target as it was (short of
// a rename refused once others went through). False, with the failing save's
// failureMessage() in `error`; the saves not committed are dropped.
bool CommitTogether(const std::vector<SaveFile *> &saves, QString &error);

// A test seam: while one lives, every save fails with "No space left on device" once it has
// put `bytes` bytes into its file.
class ScopedDiskFull {
public:
    explicit ScopedDiskFull(qint64 bytes);
    ~ScopedDiskFull();
    ScopedDiskFull(const ScopedDiskFull &) = delete;
    ScopedDiskFull &operator=(const ScopedDiskFull &) = delete;
};

} // namespace tarmin
