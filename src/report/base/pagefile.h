#pragma once
// The file that a document's unloaded subtrees go to (the prepared pages' page file). A subtree
// is written whole at the file's end, and only once every byte of it went to the disk does its
// element let go of it in memory: a write that fails leaves the element as it was, gives the
// file back its old end and raises the disk's reason, so that no page is ever lost to a full
// disk.
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarmin {
class XmlItem;
}

namespace tarmin::report {

class TqnvPageFile {
public:
    // The store an element unloaded here names (XmlItem::UnloadStore); 0 is the source a partial
    // load kept.
    static constexpr int kStore = 1;

    TqnvPageFile() = default;
    ~TqnvPageFile();
    TqnvPageFile(const TqnvPageFile &) = delete;
    TqnvPageFile &operator=(const TqnvPageFile &) = delete;

    // The folder the next file is made in; the system's temporary folder when empty or missing.
    void SetFolder(const QString &Folder) { folder_ = Folder; }
    // The file's path; empty while there is none.
    const QString &FileName() const { return fileName_; }
    // Whether an element's subtree lies in this file.
    static bool Holds(const XmlItem *Item);

    // Appends Item's subtree (parts of it that lie elsewhere are read back through ReadBack
    // first) and then empties the element, which is unloaded here from then on. Raises
    // EFCreateError when no file can be made and EWriteError when it cannot take the subtree,
    // each naming the folder and the system's reason; Item then stays whole in memory.
    void Unload(XmlItem *Item, const std::function<void(XmlItem *)> &ReadBack);
    // Reads the subtree of an element unloaded here back into it; EReadError when the file
    // cannot give it.
    void ReadBack(XmlItem *Item);
    // Closes and removes the file: nothing unloaded to it comes back.
    void Drop();

    // Makes the device a new file's bytes go to, with FileName set to its path, or null with
    // Error set. Tests give a device that fails at a chosen byte; by default it is a new
    // unbuffered temporary file "qv..." in the folder.
    using Opener = std::function<std::unique_ptr<QIODevice>(const QString &Folder, QString &FileName, QString &Error)>;
    void SetOpener(Opener Open) { open_ = std::move(Open); }

private:
    QString folder() const;
    QIODevice &device();
    void append(const QByteArray &Bytes);

    QString folder_;
    QString fileName_;
    Opener open_;
    std::unique_ptr<QIODevice> device_;
    // Where the next subtree goes: the end of what was written whole.
    qint64 end_ = 0;
    // Where each subtree begins and how many bytes it takes, in the order written.
    std::vector<std::pair<qint64, qint64>> written_;
    // A subtree's bytes, made in memory before they go to the file, and those read back; kept
    // to be reused.
    QByteArray bytes_;
    QByteArray readBytes_;
};

} // namespace tarmin::report
