#pragma once
// The picture cache of prepared pages: pictures are kept as their saved bytes, once per
// picture with CalculateHash, and views on prepared pages refer to them by a 1-based image
// index (0: no picture). Two stores, originals for printing and export and reduced thumbnails
// for the screen, each in memory or in temporary files. Decoded graphics are handed out shared,
// one per index and kind. In the prepared-report document the stores are "picturecache" and
// "thumbnailcache", one "item" per picture with its bytes in hexadecimal and its original size.
#include "report/base/packedres.h"
#include "report/base/xml.h"
#include "report/pictures/cachedgraphic.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QIODevice>
#include <QMutex>
#include <QSize>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

namespace tarmin::report {

// One store of saved pictures: entries in segments (memory, or temporary files named
// "qvPic..."), a new segment once the last passes the segment limit.
class TqnvInternalPictureCache {
public:
    // Keeps every offset within 32 bits.
    static constexpr qint64 kSegmentLimit = 1'789'569'705;

    TqnvInternalPictureCache();
    ~TqnvInternalPictureCache();
    TqnvInternalPictureCache(const TqnvInternalPictureCache &) = delete;
    TqnvInternalPictureCache &operator=(const TqnvInternalPictureCache &) = delete;

    // Frees the segments (deleting their files) and the entries.
    void Clear();
    // Saves the graphic; its index, 0 for none, an empty one or one that cannot be saved (Error
    // says). A segment file that cannot take the bytes (a full disk) raises EWriteError naming
    // its folder and the system's reason, and the store stays as it was.
    int AddPicture(const TGraphic *Graphic, QString *Error = nullptr);
    // An entry of bytes a graphic saved before, with the picture's size; raises as AddPicture.
    int AddBytes(const QByteArray &Bytes, int Width, int Height, QString *Error = nullptr);
    int Count() const { return int(items_.size()); }
    bool IsExist(int Index) const;
    QSize GetSize(int Index) const;
    void SetSize(int Index, QSize Size);
    // The bytes of an entry; empty with Error set when the entry or its segment cannot be read.
    QByteArray Bytes(int Index, QString *Error = nullptr) const;
    // A new graphic of the first format that recognises the entry; null (Error set) otherwise.
    std::unique_ptr<TGraphic> GetPicture(int Index, QString *Error = nullptr) const;

    void SaveToXML(TqnvXMLItem *Store, QStringList &Errors) const;
    // What names an entry in the errors ("picture", "thumbnail").
    void LoadFromXML(const TqnvXMLItem *Store, const QString &What, QStringList &Errors);

    // Both take effect only while the store has no segment.
    bool UseFileCache() const { return useFileCache_; }
    void SetUseFileCache(bool Value);
    QString TempDir() const { return tempDir_; }
    void SetTempDir(const QString &Value);
    void SetSegmentLimit(qint64 Value) { segmentLimit_ = Value; }
    int SegmentCount() const { return int(segments_.size()); }
    QStringList TempFiles() const;
    // Makes the device a new segment file's bytes go to, or null with Problem set. Tests give a
    // device that fails at a chosen byte; by default it is a new unbuffered temporary file
    // "qvPic..." in the folder.
    using Opener = std::function<std::unique_ptr<QIODevice>(const QString &Folder, QString &Problem)>;
    void SetOpener(Opener Open) { open_ = std::move(Open); }

private:
    struct Entry {
        int segment = 0;
        qint64 offset = 0;
        qint64 size = 0;
        std::atomic<int> pending{1};
        int width = 0;
        int height = 0;
    };
    QIODevice *segmentForNewEntry(QString *Error);
    int appendEntry(const QByteArray &Bytes, int Width, int Height, QString *Error);
    const Entry *entry(int Index) const;

    std::deque<Entry> items_;
    std::vector<std::unique_ptr<QIODevice>> segments_;
    bool useFileCache_ = false;
    QString tempDir_;
    qint64 segmentLimit_ = kSegmentLimit;
    Opener open_;
    // Where the segment files are made.
    QString fileFolder_;
    mutable QMutex crit_;
};

// A decoded graphic shared by the views that show one image index in one kind.
class TqnvAutoRefGraphic : public IqnvCachedGraphic {
public:
    TqnvAutoRefGraphic(std::shared_ptr<const TGraphic> Graphic, int Index, TqnvCachedGraphicType Kind, QSize OriginalSize, bool Original)
        : FGraphic(std::move(Graphic)), FIndex(Index), FCacheType(Kind), FOriginalSize(OriginalSize), FOriginal(Original)
    {
    }
    const TGraphic *GetGraphic(TqnvCachedGraphicType) const override { return FGraphic.get(); }
    TqnvCachedGraphicType CacheType() const override { return FCacheType; }
    void SetCacheType(TqnvCachedGraphicType Value) override { FCacheType = Value; }
    QSize OriginalSize() const override { return FOriginalSize; }
    int Index() const { return FIndex; }
    // Whether the graphic is the full-size original (a thumbnail asked for without one is).
    bool IsOriginal() const { return FOriginal; }
    const std::shared_ptr<const TGraphic> &Shared() const { return FGraphic; }

private:
    std::shared_ptr<const TGraphic> FGraphic;
    int FIndex;
    TqnvCachedGraphicType FCacheType;
    QSize FOriginalSize;
    bool FOriginal;
};

class TqnvPictureCache : public IqnvPictureCache {
public:
    TqnvPictureCache();
    ~TqnvPictureCache() override;
    TqnvPictureCache(const TqnvPictureCache &) = delete;
    TqnvPictureCache &operator=(const TqnvPictureCache &) = delete;

    TqnvPictureCacheOptions &Options() { return FOptions; }
    const TqnvPictureCacheOptions &Options() const { return FOptions; }

    // IqnvPictureCache
    int AddPicture(const TGraphic *Graphic) override;
    bool GetGraphic(TGraphic &Graphic, int Index) override;
    std::unique_ptr<TGraphic> GetGraphic(int Index) override;
    bool GetPicture(TPicture &Picture, int Index) override;
    std::shared_ptr<IqnvCachedGraphic> GetCachedBitmap(TqnvCachedGraphicType Kind, int Index) override;
    bool UsesThumbnails() const override { return FOptions.CachedImagesBuildType() != tbtNone; }
    QSize OriginalSize(int Index) const override;
    uint64_t Generation() const override { return generation_; }

    // Stores saved picture bytes as they are (no reduction, no thumbnail); 0 for empty bytes
    // or a 0 x 0 size.
    int AddPictureBytes(const QByteArray &Bytes, int Width, int Height);
    // Stores the image as a bitmap.
    int AddImage(const QImage &Image);
    int Count() const { return FPictureCache.Count(); }
    // The stored bytes of an original (empty outside 1..Count).
    QByteArray Bytes(int Index) const { return FPictureCache.Bytes(Index); }
    // The original decoded as an image; a null image when the index or the bytes are bad.
    QImage GetImage(int Index);

    // Preparation has ended: with tbtAtPreview thumbnails are no longer served from the
    // thumbnail store.
    void BuildFinished();
    // Forgets the pictures and what they hashed to, so that a picture added after a clear is
    // stored again rather than answered with an index into the emptied store. Shared graphics
    // live on with their holders.
    void Clear();

    void SaveToXML(TqnvXMLItem *Root);
    // Reads "picturecache" and "thumbnailcache" when the root has them; problems go to Errors.
    void LoadFromXML(TqnvXMLItem *Root, QStringList &Errors);

    // Both take effect only while the store of originals has no segment.
    void SetUseFileCache(bool Value);
    void SetTempDir(const QString &Value);
    TqnvInternalPictureCache &Originals() { return FPictureCache; }
    TqnvInternalPictureCache &Thumbnails() { return FThumbnailCache; }

    // Pictures decoded so far (each store read that made a graphic, or failed to).
    int DecodeCount() const { return decodes_; }
    // Problems met while storing and decoding, each told once per clear.
    std::function<void(const QString &)> OnError;
    // Raised with true when the cache is cleared, so that shown thumbnails are repainted.
    std::function<void(bool)> OnThumbnailUpdated;

private:
    int storeIn(TqnvInternalPictureCache &Store, TqnvCachedGraphicType Kind, const TGraphic &Graphic);
    std::shared_ptr<const TGraphic> decode(TqnvCachedGraphicType Kind, int Index);
    std::shared_ptr<const TGraphic> liveOriginal(int Index) const;
    void keepAlive(const std::shared_ptr<TqnvAutoRefGraphic> &Graphic);
    void forgetDecoded();
    void buildMissingThumbnails();
    void error(const QString &Message);

    TqnvInternalPictureCache FPictureCache;
    TqnvInternalPictureCache FThumbnailCache;
    TqnvPictureCacheOptions FOptions;
    bool FIsUpdating = false;
    // The live shared graphics by kind and index; each lives as long as its holders.
    std::map<std::pair<int, int>, std::weak_ptr<TqnvAutoRefGraphic>> live_;
    // The last graphics handed out, held a little longer so that a page built again after its
    // holders went (printing frees every page after its sheet) does not decode them anew.
    std::deque<std::shared_ptr<TqnvAutoRefGraphic>> kept_;
    QHash<QByteArray, int> byDigest_;
    // Entries that would not decode, by kind and index: asked again, they fail at once.
    std::set<std::pair<int, int>> undecodable_;
    uint64_t generation_;
    int decodes_ = 0;
};

// The stored form of picture bytes: upper-case hexadecimal, two digits per byte, read back up
// to the first character that is no hexadecimal digit (an odd last digit is dropped).
QString BytesToHexText(const QByteArray &Bytes);
QByteArray HexTextToBytes(const QString &Text);

} // namespace tarmin::report
