#pragma once
// Packed image resources (gzip members inflated with zlib), the help binding, and the option
// records that steer how the picture cache of prepared reports reduces pictures.
#include "common/classinfo.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <algorithm>

namespace tarmin::report {

// The program's packed resources by name (only "PreviewButtons" exists). A name the program
// does not carry raises EResNotFound "Resource NAME not found".
QByteArray PackedResource(const QString &Name);

// Unpacks one gzip member (only the FNAME flag is honoured; MTIME holds the Adler-32 of the
// data, big-endian) into Target and returns the member's file name. Corrupt data or a wrong
// Adler-32 raises EZDecompressionError "data error".
QString UnpackGzipResource(QIODevice &Resource, QIODevice &Target);
// Inflates a complete zlib stream. The buffer starts at Estimate (or the smallest multiple of
// 256 not below the input size) and grows by that step; output beyond 64 MiB, a stream that
// asks for a preset dictionary and every zlib failure raise EZDecompressionError with zlib's
// text ("data error", "buffer error", ...).
QByteArray InflateBuffer(const QByteArray &Input, qsizetype Estimate = 0);

// Help topics open nowhere here: the program ships no help viewer binding.
void OpenHelpTopic(const QString &PathWithTopic);

enum TqnvThumbnailBuildType { tbtNone, tbtOriginal, tbtAtPrepare, tbtAtSave, tbtAtPreview };
enum TqnvCachedGraphicType { cgNone = 0, cgOriginal = 1, cgThumbnail = 2 };

// Bounds within which a picture is reduced by ReducePercent. A new object has 0 minimums; the
// published defaults (32) are only what the template writer compares with.
class TqnvPictureConverterOptions : public Persistent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;

    int ReducePercent() const { return FReducePercent; }
    void SetReducePercent(int Value) { FReducePercent = std::clamp(Value, 0, 100); }
    int MinWidth() const { return FMinWidth; }
    // Below 32 stores 32.
    void SetMinWidth(int Value) { FMinWidth = std::max(Value, kMinSide); }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value) { FMaxWidth = Value; }
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value) { FMinHeight = std::max(Value, kMinSide); }
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int Value) { FMaxHeight = Value; }

    static constexpr int kMinSide = 32;

private:
    int FReducePercent = 0;
    int FMinHeight = 0;
    int FMaxWidth = 2147483647;
    int FMinWidth = 0;
    int FMaxHeight = 2147483647;
};

class TqnvPictureCacheOptions : public Persistent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;

    TqnvThumbnailBuildType CachedImagesBuildType() const { return FCachedImagesBuildType; }
    void SetCachedImagesBuildType(TqnvThumbnailBuildType Value) { FCachedImagesBuildType = Value; }
    TqnvPictureConverterOptions *ThumbnailQualityReducer() { return &FThumbnailQualityReducer; }
    TqnvPictureConverterOptions *OriginalQualityReducer() { return &FOriginalQualityReducer; }
    const TqnvPictureConverterOptions *ThumbnailQualityReducer() const { return &FThumbnailQualityReducer; }
    const TqnvPictureConverterOptions *OriginalQualityReducer() const { return &FOriginalQualityReducer; }
    bool CalculateHash() const { return FCalculateHash; }
    void SetCalculateHash(bool Value) { FCalculateHash = Value; }

    // ReducePercent of the thumbnail reducer (cgThumbnail) or of the original one, when the
    // width or the height lies within its bounds (minimums at least 32), else 0.
    int GetPercentFor(TqnvCachedGraphicType CacheType, int Width, int Height) const;

private:
    TqnvThumbnailBuildType FCachedImagesBuildType = tbtNone;
    TqnvPictureConverterOptions FThumbnailQualityReducer;
    TqnvPictureConverterOptions FOriginalQualityReducer;
    bool FCalculateHash = false;
};

} // namespace tarmin::report
