/*
 * Keeps saved picture bytes in append-only segments and hands out decoded graphics that several
 * holders can share. A picture being added is saved, looked up by its digest when hashing is on,
 * and appended to the originals; a thumbnail is stored only where it gets the same index. A
 * request runs the other way, from the live graphics to the stored bytes and then the decoder. An
 * index is a position in the entry list, so entries go only when a whole store is cleared, and an
 * unreadable item still takes a place on load. File caching and its folder have to be chosen
 * before the first picture is stored.
 */
#include "report/engine/picturecache.h"

#include "common/exception.h"
#include "report/base/md5.h"
#include "report/base/utils.h"
#include "report/engine/outline.h"
#include "report/pictures/graphicformats.h"

#include <QBuffer>
#include <QDir>
#include <QMutexLocker>
#include <QTemporaryFile>

namespace tarmin::report {

namespace {

// Decoded graphics held past their last holder, newest first, up to this many bytes of pixels
// (the newest always): a page drawn again finds its pictures still decoded.
constexpr qint64 kKeptDecodedBytes = qint64(64) << 20;
// Decoded size is reckoned at four bytes a pixel whatever the graphic's own format, so the budget
// above is an estimate: one picture of 4096 x 4096 fills it exactly.
constexpr int kBytesPerPixel = 4;
constexpr const char *kTempFilePrefix = "qvPic";

// One counter serves every cache in the process, so a number is not shared by two caches, nor by
// one cache before and after it is cleared.
std::atomic<uint64_t> g_generations{0};

uint64_t nextGeneration() { return ++g_generations; }

QByteArray digestOf(const QByteArray &bytes)
{
    TqnvMD5 md5;
    md5.Update(bytes.constData(), bytes.size());
    md5.Finalize();
    return md5.Digest();
}

int readSize(const TqnvXMLItem *item, const char *name)
{
    bool ok = false;
    // A missing, unreadable, zero or negative value becomes 0, which stands for an unknown size:
    // "120" gives 120, "-5" gives 0.
    const int v = item->GetProp(QLatin1String(name)).toInt(&ok);
    return ok && v > 0 ? v : 0;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Why a stored stream does not convert whole (the conversion stops at the first digit that is
// none and drops a last odd digit); empty when it does.
QString hexTextProblem(const QString &text)
{
    // The position reported counts from 1: for "12G4" it is 3, and one byte is left in front of
    // it.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!isHexDigit(text.at(i)))
            return QStringLiteral("the stream holds a character that is no hexadecimal digit at position %1; the picture "
                                  "ends before it")
                .arg(i + 1);
    if (text.size() % 2 != 0)
        return QStringLiteral("the stream has an odd number of digits (%1); the last one is dropped").arg(text.size());
    return QString();
}

QString messageOf(const std::exception &e)
{
    // The program's own exceptions carry their text as a QString, which is taken unchanged; what()
    // of the others is read in the local 8-bit encoding.
    if (const auto *x = dynamic_cast<const Exception *>(&e))
        return x->message();
    return QString::fromLocal8Bit(e.what());
}

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

QByteArray savedBytes(const TGraphic &graphic)
{
    // An exception from SaveToStream passes through here. Both callers catch it and turn it into a
    // reported problem and index 0.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    graphic.SaveToStream(out);
    return out.data();
}

// Every write goes to the disk as it is made, so that a full disk is known before the entry it
// holds is counted; a buffered file would report it later, for bytes already counted as
// written.
std::unique_ptr<QIODevice> openSegmentFile(const QString &folder, QString &problem)
{
    auto file = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QLatin1String(kTempFilePrefix) + QStringLiteral("XXXXXX")));
    // QTemporaryFile hides the open() that takes a mode, so it is reached through the base class;
    // the public one without arguments could not ask for unbuffered access.
    if (!static_cast<QIODevice *>(file.get())->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        problem = file->errorString();
        return nullptr;
    }
    return file;
}

// Writes all of `bytes` at `offset`; false when the device refuses some (its error string says
// why). A write may take part of the bytes and refuse the rest: the next one says why.
bool appendTo(QIODevice &segment, qint64 offset, const QByteArray &bytes)
{
    // Reading an entry moves the same device's position, so each append has to seek to its own
    // offset first.
    if (!segment.seek(offset))
        return false;
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = segment.write(bytes.constData() + done, bytes.size() - done);
        // Zero bytes taken counts as a failure too; otherwise the loop would try again forever on
        // a device that accepts nothing.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

qint64 pixelBytes(const TGraphic *graphic)
{
    // The width is widened before the multiplication: 30000 x 30000 pixels make 3.6 billion bytes,
    // more than an int holds.
    return graphic ? qint64(graphic->Width()) * graphic->Height() * kBytesPerPixel : 0;
}

} // namespace

QString BytesToHexText(const QByteArray &Bytes)
{
    // QBuffer wants an array it may modify, so it gets a copy; opened for reading only, that copy
    // goes on sharing the caller's data.
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return StreamToHexText(buffer);
}

QByteArray HexTextToBytes(const QString &Text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    HexTextToStream(Text, buffer);
    return bytes;
}

// ---- one store

TqnvInternalPictureCache::TqnvInternalPictureCache() = default;

TqnvInternalPictureCache::~TqnvInternalPictureCache() { Clear(); }

void TqnvInternalPictureCache::Clear()
{
    // Entries point into segments by number, so both lists are emptied under one lock. Numbering
    // starts again at 1, and an index from before may later name a different picture.
    const QMutexLocker lock(&crit_);
    items_.clear();
    // Temporary files remove themselves when closed.
    segments_.clear();
}

void TqnvInternalPictureCache::SetUseFileCache(bool Value)
{
    // Once a segment exists the call is ignored without notice; the store must be cleared before
    // the setting can change.
    if (segments_.empty())
        useFileCache_ = Value;
}

void TqnvInternalPictureCache::SetTempDir(const QString &Value)
{
    if (segments_.empty())
        tempDir_ = Value;
}

QStringList TqnvInternalPictureCache::TempFiles() const
{
    QStringList names;
    // Segments in memory, and devices from an opener that are not temporary files, fail the cast
    // and are left out.
    for (const auto &s : segments_)
        if (const auto *file = dynamic_cast<const QTemporaryFile *>(s.get()))
            names << file->fileName();
    return names;
}

QIODevice *TqnvInternalPictureCache::segmentForNewEntry(QString *Error)
{
    // The size is tested before the write, so an entry is not split and a segment may pass the
    // limit by its last entry. With a limit of 100 and a size of 100, an entry of 50 still goes in
    // at offset 100; the next one finds 150 and starts a new segment.
    if (!segments_.empty() && segments_.back()->size() <= segmentLimit_)
        return segments_.back().get();
    std::unique_ptr<QIODevice> segment;
    if (useFileCache_) {
        const QString dir = tempDir_.isEmpty() ? QDir::tempPath() : tempDir_;
        QString problem;
        segment = open_ ? open_(dir, problem) : openSegmentFile(dir, problem);
        if (segment)
            fileFolder_ = dir;
        else
            // The pictures still go somewhere: a report that cannot write its temporary
            // folder prepares with its pictures in memory.
            setError(Error, QStringLiteral("cannot create a picture cache file in %1 (%2); pictures are kept in memory")
                                .arg(QDir::toNativeSeparators(dir), problem));
    }
    // Reached both when file caching is off and when the file could not be made. The buffer then
    // stays the current segment until it passes the limit, and only then is a file tried again.
    if (!segment) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        segment = std::move(buffer);
    }
    segments_.push_back(std::move(segment));
    return segments_.back().get();
}

int TqnvInternalPictureCache::appendEntry(const QByteArray &Bytes, int Width, int Height, QString *Error)
{
    // The lock spans choosing the segment, writing and listing the entry, so two additions cannot
    // be given the same offset.
    const QMutexLocker lock(&crit_);
    QIODevice *segment = segmentForNewEntry(Error);
    const qint64 offset = segment->size();
    // The entry is counted only once the segment holds every byte of it: a write that fails (a
    // full disk) leaves no half entry behind, and the run hears the disk's reason.
    if (!appendTo(*segment, offset, Bytes)) {
        // The reason is copied before the cleanup, because resizing the file may replace the
        // device's error string.
        const QString reason = segment->errorString();
        if (auto *file = qobject_cast<QFileDevice *>(segment))
            file->resize(offset);
        else if (auto *buffer = qobject_cast<QBuffer *>(segment))
            buffer->buffer().truncate(offset);
        throw Exception(QStringLiteral("Cannot write the picture cache file in \"%1\": %2").arg(QDir::toNativeSeparators(fileFolder_), reason),
                        QStringLiteral("EWriteError"));
    }
    Entry &e = items_.emplace_back();
    // The bytes went to the last segment, since segmentForNewEntry returns either the existing
    // last one or one it has just appended.
    e.segment = int(segments_.size()) - 1;
    e.offset = offset;
    e.size = Bytes.size();
    e.width = Width;
    e.height = Height;
    // An entry starts out pending and counts as absent for IsExist and Bytes, so this comes after
    // its place and size are filled in.
    e.pending.exchange(0);
    return Count();
}

int TqnvInternalPictureCache::AddPicture(const TGraphic *Graphic, QString *Error)
{
    if (!Graphic || (Graphic->Width() == 0 && Graphic->Height() == 0))
        return 0;
    QByteArray bytes;
    try {
        bytes = savedBytes(*Graphic);
    } catch (const std::exception &x) {
        setError(Error, QStringLiteral("a picture cannot be stored in the picture cache: %1").arg(messageOf(x)));
        return 0;
    }
    // This call stands outside the try block, so a failed write reaches the caller as an exception
    // and not as index 0.
    return appendEntry(bytes, Graphic->Width(), Graphic->Height(), Error);
}

int TqnvInternalPictureCache::AddBytes(const QByteArray &Bytes, int Width, int Height, QString *Error)
{
    // One positive side is enough: 0 x 50 is stored, 0 x 0 is refused.
    if (Bytes.isEmpty() || (Width <= 0 && Height <= 0))
        return 0;
    return appendEntry(Bytes, Width, Height, Error);
}

const TqnvInternalPictureCache::Entry *TqnvInternalPictureCache::entry(int Index) const
{
    // Index 1 is the first element. Index 0, negative numbers and anything above Count() give
    // null, which the lookups built on this treat as no picture.
    return Index >= 1 && Index <= Count() ? &items_[size_t(Index - 1)] : nullptr;
}

bool TqnvInternalPictureCache::IsExist(int Index) const
{
    const Entry *e = entry(Index);
    return e && e->pending.load() == 0;
}

QSize TqnvInternalPictureCache::GetSize(int Index) const
{
    const Entry *e = entry(Index);
    // For an unknown index the default QSize is invalid (-1 x -1), which differs from an entry
    // whose recorded size is 0 x 0.
    return e ? QSize(e->width, e->height) : QSize();
}

void TqnvInternalPictureCache::SetSize(int Index, QSize Size)
{
    // storeIn calls this even when its add returned 0; the range check makes that call do nothing.
    if (Index >= 1 && Index <= Count()) {
        items_[size_t(Index - 1)].width = Size.width();
        items_[size_t(Index - 1)].height = Size.height();
    }
}

QByteArray TqnvInternalPictureCache::Bytes(int Index, QString *Error) const
{
    // Seeking and reading share the device's position with appendEntry, so they need the same
    // lock. The mutex is not recursive: nothing called below may take it, and entry() and Count()
    // do not.
    const QMutexLocker lock(&crit_);
    const Entry *e = entry(Index);
    if (!e || e->pending.load() != 0 || e->segment < 0 || e->segment >= int(segments_.size())) {
        setError(Error, QStringLiteral("picture %1 is not in the picture cache, which holds %2").arg(Index).arg(Count()));
        return QByteArray();
    }
    QIODevice &segment = *segments_[size_t(e->segment)];
    QByteArray bytes;
    if (segment.seek(e->offset))
        bytes = segment.read(e->size);
    // An entry loaded without data has size 0, passes this test and comes back empty with no
    // error. An empty result alone is therefore no sign of a failed read.
    if (bytes.size() != e->size) {
        // Someone cut the cache file short (or the disk lost it): the picture is not there whole.
        setError(Error, QStringLiteral("picture %1: the picture cache holds %2 of its %3 bytes").arg(Index).arg(bytes.size()).arg(e->size));
        return QByteArray();
    }
    return bytes;
}

std::unique_ptr<TGraphic> TqnvInternalPictureCache::GetPicture(int Index, QString *Error) const
{
    QByteArray bytes = Bytes(Index, Error);
    if (bytes.isEmpty())
        return nullptr;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TGraphic> graphic;
    QString problem;
    try {
        // When no formats exist nothing is tried and nothing is thrown, so the message below is
        // given without a reason after it.
        if (GraphicFormatsExist())
            graphic = GlobalGraphicFormats().LoadFromStream(in);
    } catch (const std::exception &x) {
        problem = messageOf(x);
    }
    if (!graphic)
        setError(Error, QStringLiteral("picture %1 cannot be decoded%2").arg(Index).arg(problem.isEmpty() ? QString() : QLatin1String(": ") + problem));
    return graphic;
}

void TqnvInternalPictureCache::SaveToXML(TqnvXMLItem *Store, QStringList &Errors) const
{
    Store->Clear();
    for (int i = 1; i <= Count(); ++i) {
        QString problem;
        const QByteArray bytes = Bytes(i, &problem);
        // An entry that cannot be read keeps its place, so that the indexes on the pages still match.
        if (!problem.isEmpty())
            Errors << problem;
        TqnvXMLItem *item = Store->Add(QStringLiteral("item"));
        item->SetProp(QStringLiteral("stream"), BytesToHexText(bytes));
        TqnvXMLItem *size = item->Add(QStringLiteral("size"));
        size->SetProp(QStringLiteral("w"), QString::number(entry(i)->width));
        size->SetProp(QStringLiteral("h"), QString::number(entry(i)->height));
    }
}

void TqnvInternalPictureCache::LoadFromXML(const TqnvXMLItem *Store, const QString &What, QStringList &Errors)
{
    Clear();
    for (int i = 0; i < Store->Count(); ++i) {
        const TqnvXMLItem *item = Store->Items(i);
        QByteArray bytes;
        int width = 0, height = 0;
        QString problem;
        try {
            const QString text = item->GetProp(QStringLiteral("stream"));
            problem = hexTextProblem(text);
            // The text is converted even when a problem was found: "12G4" is reported, yet its
            // first byte is still stored.
            bytes = HexTextToBytes(text);
            if (item->Count() > 0) {
                width = readSize(item->Items(0), "w");
                height = readSize(item->Items(0), "h");
            }
        } catch (const Exception &x) {
            problem = x.message();
        }
        if (problem.isEmpty() && bytes.isEmpty())
            problem = QStringLiteral("no picture data");
        if (!problem.isEmpty())
            Errors << QStringLiteral("%1 %2: %3").arg(What).arg(i + 1).arg(problem);
        // Every item keeps its place, so that image indexes on the pages still match; a store
        // that cannot take one more takes none of the rest.
        QString writeProblem;
        try {
            // AddBytes would refuse empty bytes or an unknown size, and each later item would then
            // move down by one index; appendEntry takes them as they are.
            appendEntry(bytes, width, height, &writeProblem);
        } catch (const Exception &x) {
            Errors << x.message();
            return;
        }
        if (!writeProblem.isEmpty())
            Errors << writeProblem;
    }
}

// ---- the cache

TqnvPictureCache::TqnvPictureCache() : generation_(nextGeneration()) {}

TqnvPictureCache::~TqnvPictureCache() = default;

void TqnvPictureCache::error(const QString &Message)
{
    // Empty messages are dropped, so callers can pass on their problem text without first asking
    // whether anything went wrong.
    if (OnError && !Message.isEmpty())
        OnError(Message);
}

void TqnvPictureCache::SetUseFileCache(bool Value)
{
    // Each store checks its own segments, so one of them may take the new value while the other,
    // already in use, keeps the old.
    FPictureCache.SetUseFileCache(Value);
    FThumbnailCache.SetUseFileCache(Value);
}

void TqnvPictureCache::SetTempDir(const QString &Value)
{
    FPictureCache.SetTempDir(Value);
    FThumbnailCache.SetTempDir(Value);
}

int TqnvPictureCache::storeIn(TqnvInternalPictureCache &Store, TqnvCachedGraphicType Kind, const TGraphic &Graphic)
{
    const int width = Graphic.Width(), height = Graphic.Height();
    const int percent = FOptions.GetPercentFor(Kind, width, height);
    // The percentage is what gets taken away: 1000 x 600 reduced by 75 becomes 250 x 150. The
    // division rounds down, and a side that comes to nothing keeps its full length, so 3 pixels
    // reduced by 75 percent stay 3.
    int newWidth = int(qint64(width) * (100 - percent) / 100);
    int newHeight = int(qint64(height) * (100 - percent) / 100);
    if (newWidth == 0)
        newWidth = width;
    if (newHeight == 0)
        newHeight = height;
    QString problem;
    int index = 0;
    std::unique_ptr<TGraphic> scaled;
    // The originals pass through here as well, so they too are reduced when their options say so.
    // With tbtNone neither kind is. A failed reduction is reported and the graphic is then stored
    // at full size.
    if ((newWidth != width || newHeight != height) && UsesThumbnails() && GraphicFormatsExist()) {
        try {
            scaled = GlobalGraphicFormats().ScaleGraphicToNew(Graphic, newWidth, newHeight);
        } catch (const std::exception &x) {
            error(QStringLiteral("a picture of %1 x %2 cannot be reduced: %3").arg(width).arg(height).arg(messageOf(x)));
        }
    }
    if (scaled) {
        index = Store.AddPicture(scaled.get(), &problem);
        // AddPicture recorded the reduced size. The full one is put back, so that 1000 x 600 is
        // still answered for bytes that decode to 250 x 150.
        Store.SetSize(index, QSize(width, height));
    } else {
        index = Store.AddPicture(&Graphic, &problem);
    }
    error(problem);
    return index;
}

int TqnvPictureCache::AddPicture(const TGraphic *Graphic)
{
    if (!Graphic || Graphic->Empty())
        return 0;
    QByteArray digest;
    if (FOptions.CalculateHash()) {
        try {
            // The digest covers the graphic as handed in, before any reduction, so a repeated
            // picture is recognised without being scaled again.
            digest = digestOf(savedBytes(*Graphic));
        } catch (const std::exception &x) {
            error(QStringLiteral("a picture cannot be saved: %1").arg(messageOf(x)));
            return 0;
        }
        if (const auto found = byDigest_.constFind(digest); found != byDigest_.constEnd())
            return found.value();
    }
    const int index = storeIn(FPictureCache, cgOriginal, *Graphic);
    if (index == 0)
        return 0;
    // Thumbnails share the originals' indexes: one is stored only where it lands on its own.
    if (FOptions.CachedImagesBuildType() == tbtAtPrepare && FThumbnailCache.Count() == index - 1)
        storeIn(FThumbnailCache, cgThumbnail, *Graphic);
    // Recorded only after the store took the picture, so one that failed is tried afresh when it
    // is added again.
    if (!digest.isEmpty())
        byDigest_.insert(digest, index);
    return index;
}

// No digest is recorded, so the same bytes added twice take two indexes. The thumbnail store falls
// behind by one entry here, and AddPicture then skips thumbnails for later pictures while the
// counts differ.
int TqnvPictureCache::AddPictureBytes(const QByteArray &Bytes, int Width, int Height)
{
    QString problem;
    const int index = FPictureCache.AddBytes(Bytes, Width, Height, &problem);
    error(problem);
    return index;
}

int TqnvPictureCache::AddImage(const QImage &Image)
{
    if (Image.isNull())
        return 0;
    TBitmap bitmap;
    bitmap.SetImage(Image);
    return AddPicture(&bitmap);
}

QSize TqnvPictureCache::OriginalSize(int Index) const { return FPictureCache.GetSize(Index); }

std::shared_ptr<const TGraphic> TqnvPictureCache::decode(TqnvCachedGraphicType Kind, int Index)
{
    const TqnvInternalPictureCache &store = Kind == cgThumbnail ? FThumbnailCache : FPictureCache;
    if (!store.IsExist(Index) || undecodable_.count({int(Kind), Index}))
        return nullptr;
    // Counted before the read, so a failed attempt counts too. It happens once per entry, because
    // the failure is remembered below and the next request stops at the test above.
    ++decodes_;
    QString problem;
    std::unique_ptr<TGraphic> graphic = store.GetPicture(Index, &problem);
    if (!graphic) {
        undecodable_.insert({int(Kind), Index});
        error(Kind == cgThumbnail ? QLatin1String("thumbnail: ") + problem : problem);
    }
    // A null unique_ptr turns into an empty shared_ptr, so a failure needs no separate return.
    return std::shared_ptr<const TGraphic>(std::move(graphic));
}

// Decodes anew at each call and gives the caller sole ownership. It bypasses both the shared
// graphics and the list of entries that would not decode, so a bad entry is read and reported
// again each time.
std::unique_ptr<TGraphic> TqnvPictureCache::GetGraphic(int Index)
{
    if (!FPictureCache.IsExist(Index))
        return nullptr;
    ++decodes_;
    QString problem;
    std::unique_ptr<TGraphic> graphic = FPictureCache.GetPicture(Index, &problem);
    error(problem);
    return graphic;
}

bool TqnvPictureCache::GetGraphic(TGraphic &Graphic, int Index)
{
    QString problem;
    QByteArray bytes = FPictureCache.Bytes(Index, &problem);
    if (bytes.isEmpty()) {
        error(problem);
        return false;
    }
    ++decodes_;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    try {
        // The bytes are read by the class of the graphic passed in; unlike in the overload above,
        // no format is looked up for them.
        Graphic.LoadFromStream(in);
        return true;
    } catch (const std::exception &x) {
        error(QStringLiteral("picture %1 cannot be decoded: %2").arg(Index).arg(messageOf(x)));
        return false;
    }
}

bool TqnvPictureCache::GetPicture(TPicture &Picture, int Index)
{
    // The picture takes ownership, so it needs a graphic of its own and not one that other views
    // share.
    std::unique_ptr<TGraphic> graphic = GetGraphic(Index);
    if (!graphic)
        return false;
    Picture.TakeGraphic(std::move(graphic));
    return true;
}

QImage TqnvPictureCache::GetImage(int Index)
{
    const std::shared_ptr<IqnvCachedGraphic> cached = GetCachedBitmap(cgOriginal, Index);
    // The raw pointer stays valid because the shared holder above lives until the function
    // returns.
    const TGraphic *g = cached ? cached->GetGraphic(cgOriginal) : nullptr;
    if (!g || g->Empty())
        return QImage();
    if (const auto *bitmap = dynamic_cast<const TBitmap *>(g))
        return bitmap->ToARGB();
    return renderGraphic(*g, g->Width(), g->Height());
}

std::shared_ptr<const TGraphic> TqnvPictureCache::liveOriginal(int Index) const
{
    // An original can also be listed under the thumbnail kind, where GetCachedBitmap puts it when
    // no thumbnail was found. Both keys are searched, and IsOriginal keeps a truly reduced graphic
    // from being taken for the original.
    for (const int kind : {int(cgOriginal), int(cgThumbnail)}) {
        const auto found = live_.find({kind, Index});
        if (found == live_.end())
            continue;
        if (const std::shared_ptr<TqnvAutoRefGraphic> g = found->second.lock(); g && g->IsOriginal())
            return g->Shared();
    }
    return nullptr;
}

void TqnvPictureCache::keepAlive(const std::shared_ptr<TqnvAutoRefGraphic> &Graphic)
{
    // A graphic already held moves to the front instead of being listed twice, which keeps the
    // list in order of last use.
    const auto it = std::find(kept_.begin(), kept_.end(), Graphic);
    if (it != kept_.end())
        kept_.erase(it);
    kept_.push_front(Graphic);
    // Sizes are added from the newest on, and the first graphic that passes the budget is dropped
    // with everything older. With 40, 20 and 10 MiB the sum reaches 70 at the third, so two stay;
    // a single one of 100 MiB is kept.
    qint64 total = 0;
    for (size_t i = 0; i < kept_.size(); ++i) {
        total += pixelBytes(kept_[i]->Shared().get());
        if (i > 0 && total > kKeptDecodedBytes) {
            kept_.resize(i);
            break;
        }
    }
}

std::shared_ptr<IqnvCachedGraphic> TqnvPictureCache::GetCachedBitmap(TqnvCachedGraphicType Kind, int Index)
{
    if (Index <= 0)
        return nullptr;
    const bool thumbnail = Kind == cgThumbnail;
    // Any kind other than cgThumbnail is filed as the original, so two keys at most exist for an
    // index.
    const std::pair<int, int> key{thumbnail ? int(cgThumbnail) : int(cgOriginal), Index};
    if (const auto found = live_.find(key); found != live_.end()) {
        if (std::shared_ptr<TqnvAutoRefGraphic> g = found->second.lock()) {
            keepAlive(g);
            return g;
        }
        // The last holder has gone and only the expired weak pointer is left; it is removed before
        // the graphic is made again.
        live_.erase(found);
    }
    std::shared_ptr<const TGraphic> graphic;
    bool original = false;
    if (thumbnail && !FIsUpdating)
        graphic = decode(cgThumbnail, Index);
    if (!graphic) {
        // No thumbnail: the original serves, marked with the kind asked for.
        original = true;
        graphic = liveOriginal(Index);
        if (!graphic)
            graphic = decode(cgOriginal, Index);
    }
    if (!graphic)
        return nullptr;
    // The wrapper carries the stored full size, whichever graphic it holds. The flag tells
    // liveOriginal whether these pixels may serve a later request for the original.
    auto cached = std::make_shared<TqnvAutoRefGraphic>(graphic, Index, thumbnail ? cgThumbnail : cgOriginal, OriginalSize(Index), original);
    live_[key] = cached;
    keepAlive(cached);
    return cached;
}

void TqnvPictureCache::BuildFinished()
{
    // While the flag is set GetCachedBitmap skips the thumbnail store and serves originals. It
    // stays set until Clear or buildMissingThumbnails lowers it.
    if (FOptions.CachedImagesBuildType() == tbtAtPreview)
        FIsUpdating = true;
}

void TqnvPictureCache::forgetDecoded()
{
    // All of these are keyed by index, and an index may name another picture after a clear or a
    // load, so none of them may outlive the stores' old contents.
    live_.clear();
    kept_.clear();
    undecodable_.clear();
    generation_ = nextGeneration();
}

void TqnvPictureCache::Clear()
{
    forgetDecoded();
    FPictureCache.Clear();
    FThumbnailCache.Clear();
    byDigest_.clear();
    FIsUpdating = false;
    // Raised last, so that a handler that asks for pictures at once already meets the empty
    // stores.
    if (OnThumbnailUpdated)
        OnThumbnailUpdated(true);
}

void TqnvPictureCache::buildMissingThumbnails()
{
    FIsUpdating = true;
    // Starts behind the last thumbnail: with 5 originals and 3 thumbnails it makes 4 and 5. The
    // first failure ends the loop, because every later thumbnail would land on an index that
    // belongs to another picture.
    for (int i = FThumbnailCache.Count() + 1; i <= FPictureCache.Count(); ++i) {
        std::unique_ptr<TGraphic> original = GetGraphic(i);
        if (!original || storeIn(FThumbnailCache, cgThumbnail, *original) != i)
            break;
    }
    FIsUpdating = false;
}

void TqnvPictureCache::SaveToXML(TqnvXMLItem *Root)
{
    const TqnvThumbnailBuildType build = FOptions.CachedImagesBuildType();
    // The missing thumbnails have to be in their store before it is written out below.
    if (build == tbtAtSave)
        buildMissingThumbnails();
    QStringList problems;
    FPictureCache.SaveToXML(Root->FindItem(QStringLiteral("picturecache")), problems);
    if (build == tbtAtPrepare || build == tbtAtSave)
        FThumbnailCache.SaveToXML(Root->FindItem(QStringLiteral("thumbnailcache")), problems);
    for (const QString &p : problems)
        error(p);
}

void TqnvPictureCache::LoadFromXML(TqnvXMLItem *Root, QStringList &Errors)
{
    // A root without this item leaves the originals already held, and their digests, as they are.
    if (TqnvXMLItem *store = ExistingChild(Root, QStringLiteral("picturecache"))) {
        forgetDecoded();
        // The digests are rebuilt below from the stored bytes. Where two entries hold the same
        // bytes the later index wins, since insert replaces the earlier value.
        byDigest_.clear();
        FPictureCache.LoadFromXML(store, QStringLiteral("picture"), Errors);
        // A picture the loaded store holds is not stored again.
        if (FOptions.CalculateHash())
            for (int i = 1; i <= FPictureCache.Count(); ++i)
                if (const QByteArray bytes = FPictureCache.Bytes(i); !bytes.isEmpty())
                    byDigest_.insert(digestOf(bytes), i);
    }
    if (TqnvXMLItem *store = ExistingChild(Root, QStringLiteral("thumbnailcache"))) {
        // Repeated here because a root may hold thumbnails without originals; after the first call
        // it costs only another generation number.
        forgetDecoded();
        FThumbnailCache.LoadFromXML(store, QStringLiteral("thumbnail"), Errors);
        // With tbtNone UsesThumbnails would answer false although thumbnails are now loaded.
        // tbtOriginal makes it true, and neither AddPicture nor SaveToXML builds thumbnails for
        // that value.
        if (FOptions.CachedImagesBuildType() == tbtNone)
            FOptions.SetCachedImagesBuildType(tbtOriginal);
    }
}

} // namespace tarmin::report
