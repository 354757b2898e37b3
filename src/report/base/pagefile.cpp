#include "report/base/pagefile.h"

#include "report/base/xml.h"

#include "common/exception.h"

#include <QBuffer>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace tarmin::report {

namespace {

// Every write goes to the disk as it is made, so that a full disk is known before the element
// it holds lets go; a buffered file would report it later, for bytes already counted as
// written.
std::unique_ptr<QIODevice> openTemporaryFile(const QString &Folder, QString &FileName, QString &Error)
{
    auto file = std::make_unique<QTemporaryFile>(QDir(Folder).filePath(QStringLiteral("qvXXXXXX")));
    if (!static_cast<QIODevice *>(file.get())->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        Error = file->errorString();
        return nullptr;
    }
    FileName = file->fileName();
    return file;
}

QString nativeName(const QString &Path) { return QDir::toNativeSeparators(Path); }

} // namespace

TqnvPageFile::~TqnvPageFile() = default;

bool TqnvPageFile::Holds(const XmlItem *Item) { return Item->UnloadStore() == kStore; }

QString TqnvPageFile::folder() const { return !folder_.isEmpty() && QDir(folder_).exists() ? folder_ : QDir::tempPath(); }

QIODevice &TqnvPageFile::device()
{
    if (device_)
        return *device_;
    const QString dir = folder();
    QString name, error;
    device_ = open_ ? open_(dir, name, error) : openTemporaryFile(dir, name, error);
    if (!device_)
        throw Exception(QStringLiteral("Cannot create the page file in \"%1\": %2").arg(nativeName(dir), error),
                        QStringLiteral("EFCreateError"));
    fileName_ = name;
    end_ = 0;
    return *device_;
}

void TqnvPageFile::append(const QByteArray &Bytes)
{
    QIODevice &file = device();
    qint64 done = 0;
    bool written = file.seek(end_);
    // A write may take part of the bytes and refuse the rest: the next one says why.
    while (written && done < Bytes.size()) {
        const qint64 n = file.write(Bytes.constData() + done, Bytes.size() - done);
        written = n > 0;
        done += std::max<qint64>(n, 0);
    }
    if (written) {
        end_ += Bytes.size();
        return;
    }
    const QString reason = file.errorString();
    // The room the part took goes back to the disk; the next subtree would write over it anyway.
    if (auto *onDisk = qobject_cast<QFileDevice *>(&file))
        onDisk->resize(end_);
    throw Exception(QStringLiteral("Cannot write the page file in \"%1\": %2").arg(nativeName(QFileInfo(fileName_).absolutePath()), reason),
                    QStringLiteral("EWriteError"));
}

void TqnvPageFile::Unload(XmlItem *Item, const std::function<void(XmlItem *)> &ReadBack)
{
    {
        QBuffer buffer(&bytes_);
        buffer.open(QIODevice::WriteOnly | QIODevice::Truncate);
        TqnvXMLWriter writer(buffer);
        writer.SetReadBack(ReadBack);
        writer.WriteRootItem(Item);
    }
    const qint64 at = end_;
    append(bytes_);
    written_.emplace_back(at, bytes_.size());
    Item->Clear();
    Item->SetOffset(at);
    Item->SetUnloadStore(kStore);
    Item->SetLoaded(false);
}

void TqnvPageFile::ReadBack(XmlItem *Item)
{
    const auto fail = [this](const QString &Reason) {
        throw Exception(QStringLiteral("Cannot read the page file \"%1\": %2").arg(nativeName(fileName_), Reason),
                        QStringLiteral("EReadError"));
    };
    const auto at = std::lower_bound(written_.begin(), written_.end(), Item->Offset(),
                                     [](const std::pair<qint64, qint64> &w, qint64 Offset) { return w.first < Offset; });
    if (!device_ || at == written_.end() || at->first != Item->Offset())
        fail(QStringLiteral("no page was written at %1").arg(Item->Offset()));
    // Read whole before it is parsed: a read that fails midway would end the subtree where
    // it failed, and the page would come back with part of its objects.
    const qint64 size = at->second;
    readBytes_.resize(size);
    if (!device_->seek(at->first))
        fail(device_->errorString());
    for (qint64 done = 0; done < size;) {
        const qint64 n = device_->read(readBytes_.data() + done, size - done);
        if (n <= 0)
            fail(n < 0 ? device_->errorString() : QStringLiteral("the file ends within a page"));
        done += n;
    }
    QBuffer buffer(&readBytes_);
    buffer.open(QIODevice::ReadOnly);
    QString damage;
    try {
        TqnvXMLReader reader(buffer);
        reader.ReadRootItem(Item, true);
        if (reader.Position() != size)
            damage = QStringLiteral("the page at %1 ends after %2 of its %3 bytes").arg(at->first).arg(reader.Position()).arg(size);
    } catch (const Exception &e) {
        damage = e.message();
    }
    if (!damage.isEmpty())
        fail(damage);
}

void TqnvPageFile::Drop()
{
    device_.reset();
    fileName_.clear();
    end_ = 0;
    written_.clear();
}

} // namespace tarmin::report
