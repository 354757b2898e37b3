/*
 * Looks up the byte arrays built into the program, inflates them with zlib, and describes and
 * applies the option objects for cached pictures. UnpackGzipResource rebuilds a zlib stream from a
 * gzip-like container and hands it to InflateBuffer, whose failures all leave through raiseZ as
 * exceptions. The option classes publish their properties through class descriptions built on
 * first use. GetPercentFor then picks one of the two reducers and tests a picture's size against
 * its limits.
 */
#include "report/base/packedres.h"

#include "common/exception.h"

#include <QBuffer>
#include <zlib.h>

namespace tarmin::report {

namespace embedded {
extern const unsigned char kPreviewButtons[];
// The array is declared without a length, so sizeof cannot be used on it and the size comes as a
// symbol of its own.
extern const unsigned kPreviewButtons_size;
} // namespace embedded

namespace {

constexpr qsizetype kStep = 256;
// Only the program's own resources are inflated; anything larger is a broken build artefact.
constexpr qsizetype kMaxOutput = 64 * 1024 * 1024;
constexpr uint8_t kFName = 8;
constexpr int kTrailer = 8;

const char *zlibText(int code)
{
    switch (code) {
    case Z_ERRNO: return "file error";
    case Z_STREAM_ERROR: return "stream error";
    case Z_DATA_ERROR: return "data error";
    case Z_MEM_ERROR: return "insufficient memory";
    case Z_BUF_ERROR: return "buffer error";
    case Z_VERSION_ERROR: return "incompatible version";
    case Z_NEED_DICT: return "need dictionary";
    default: return "data error";
    }
}

[[noreturn]] void raiseZ(int code)
{
    // Control never returns from here, so callers release their zlib state first.
    throw Exception(QString::fromLatin1(zlibText(code)), QStringLiteral("EZDecompressionError"));
}

} // namespace

QByteArray PackedResource(const QString &Name)
{
    // The name matches in any letter case. The result refers to the embedded bytes without copying
    // them, which holds because the array lives as long as the program.
    if (Name.compare(QLatin1String("PreviewButtons"), Qt::CaseInsensitive) == 0)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(embedded::kPreviewButtons),
                                       qsizetype(embedded::kPreviewButtons_size));
    throw Exception(QStringLiteral("Resource %1 not found").arg(Name), QStringLiteral("EResNotFound"));
}

QByteArray InflateBuffer(const QByteArray &Input, qsizetype Estimate)
{
    // The step is both the first buffer size and the amount of each growth. Without an estimate it
    // is the input size rounded up to a multiple of 256, and at least 256: 300 bytes of input give
    // 512, empty input gives 256.
    const qsizetype step = Estimate > 0 ? Estimate : std::max<qsizetype>(kStep, (Input.size() + kStep - 1) / kStep * kStep);
    QByteArray out(step, Qt::Uninitialized);
    z_stream z{};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Input.constData()));
    z.avail_in = uInt(Input.size());
    int rc = inflateInit(&z);
    if (rc != Z_OK)
        raiseZ(rc);
    qsizetype produced = 0;
    for (;;) {
        // Set again on each pass, because growing the array may move its data.
        z.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        z.avail_out = uInt(out.size() - produced);
        rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - qsizetype(z.avail_out);
        if (rc == Z_STREAM_END)
            break;
        // Z_NEED_DICT is a positive code, so the test for negative ones would miss it. Input that
        // ends too early also stops here: once zlib can make no more progress it returns
        // Z_BUF_ERROR.
        if (rc < 0 || rc == Z_NEED_DICT) {
            inflateEnd(&z);
            raiseZ(rc);
        }
        // Only a full buffer is enlarged. With a step of 512, 1200 bytes of output take the buffer
        // from 512 to 1024 and then 1536, and the final truncate cuts it to 1200.
        if (z.avail_out == 0) {
            if (out.size() + step > kMaxOutput) {
                inflateEnd(&z);
                raiseZ(Z_MEM_ERROR);
            }
            out.resize(out.size() + step);
        }
    }
    rc = inflateEnd(&z);
    if (rc < 0)
        raiseZ(rc);
    out.truncate(produced);
    return out;
}

QString UnpackGzipResource(QIODevice &Resource, QIODevice &Target)
{
    const QByteArray all = Resource.readAll();
    const auto *b = reinterpret_cast<const uint8_t *>(all.constData());
    const qsizetype n = all.size();
    QString name;
    qsizetype at = 0;
    QByteArray adler(4, '\0');
    if (n >= 10 && b[0] == 0x1F && b[1] == 0x8B && b[2] == 8) {
        const uint8_t flags = b[3];
        // The four bytes where gzip keeps its modification time are taken as the Adler-32
        // checksum, which a zlib stream needs at its end and gzip does not have.
        adler = all.mid(4, 4);
        at = 10; // MTIME, XFL and OS read
        if (flags & kFName) {
            // The stored name runs up to a zero byte, and the compressed data starts right after
            // it. A name without its end is a data error.
            const qsizetype end = all.indexOf('\0', at);
            if (end < 0)
                raiseZ(Z_DATA_ERROR);
            name = QString::fromLatin1(all.constData() + at, end - at);
            at = end + 1;
        }
    } else {
        at = std::min<qsizetype>(4, n);
    }
    // The sizes are signed, so input shorter than the trailer gives a negative number here and is
    // refused too.
    if (n - kTrailer < at)
        raiseZ(Z_DATA_ERROR);
    // The deflate data gets a two-byte zlib header in front and the checksum behind, so that
    // inflate accepts it and verifies the output. The gzip trailer is left out: with 30 bytes and
    // data from offset 12, the 10 bytes up to offset 22 are taken.
    QByteArray zlibStream("\x78\xDA", 2);
    zlibStream += all.mid(at, n - kTrailer - at);
    zlibStream += adler;
    const QByteArray data = InflateBuffer(zlibStream);
    // Nothing is written until everything has been inflated, so a damaged resource leaves the
    // target untouched.
    if (Target.write(data) != data.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    return name;
}

void OpenHelpTopic(const QString &) {}

// ---------------------------------------------------------------------------------------------

const ClassInfo &TqnvPictureConverterOptions::staticClassInfo()
{
    static const ClassInfo info = [] {
        using T = TqnvPictureConverterOptions;
        ClassInfo c{QStringLiteral("TqnvPictureConverterOptions"), &Persistent::staticClassInfo(),
                    [] { return new T; }, {}};
        // The description is captured by reference, as this helper runs only while it is being
        // built. The accessors are captured by value because the stored property outlives the
        // helper.
        const auto intProp = [&c](const char *name, int (T::*get)() const, void (T::*set)(int), QVariant def) {
            PropInfo p = typedProperty<T>(name, PropKind::Integer, "Integer", [get](T *o) { return QVariant((o->*get)()); },
                                          [set](T *o, const QVariant &v) { (o->*set)(v.toInt()); });
            p.defaultValue = def;
            c.properties.push_back(p);
        };
        intProp("MinWidth", &T::MinWidth, &T::SetMinWidth, kMinSide);
        // The largest int as default means no upper limit, since no width can exceed it.
        intProp("MaxWidth", &T::MaxWidth, &T::SetMaxWidth, 2147483647);
        intProp("MinHeight", &T::MinHeight, &T::SetMinHeight, kMinSide);
        intProp("MaxHeight", &T::MaxHeight, &T::SetMaxHeight, 2147483647);
        intProp("ReducePercent", &T::ReducePercent, &T::SetReducePercent, QVariant());
        return c;
    }();
    return info;
}

const ClassInfo &TqnvPictureConverterOptions::classInfo() const { return staticClassInfo(); }

void TqnvPictureConverterOptions::assign(const Persistent *Source)
{
    // A null source or one of another type fails the cast and changes nothing.
    if (const auto *s = dynamic_cast<const TqnvPictureConverterOptions *>(Source)) {
        FReducePercent = s->FReducePercent;
        FMinHeight = s->FMinHeight;
        FMaxWidth = s->FMaxWidth;
        FMinWidth = s->FMinWidth;
        FMaxHeight = s->FMaxHeight;
    }
}

const ClassInfo &TqnvPictureCacheOptions::staticClassInfo()
{
    static const ClassInfo info = [] {
        using T = TqnvPictureCacheOptions;
        ClassInfo c{QStringLiteral("TqnvPictureCacheOptions"), &Persistent::staticClassInfo(), [] { return new T; }, {}};
        PropInfo hash = typedProperty<T>("CalculateHash", PropKind::Bool, "Boolean",
                                         [](T *o) { return QVariant(o->CalculateHash()); },
                                         [](T *o, const QVariant &v) { o->SetCalculateHash(v.toBool()); });
        hash.defaultValue = false;
        c.properties.push_back(hash);
        c.properties.push_back(typedProperty<T>(
            "OriginalQualityReducer", PropKind::Class, "TqnvPictureConverterOptions",
            [](T *o) { return QVariant::fromValue<Object *>(o->OriginalQualityReducer()); },
            [](T *o, const QVariant &v) { o->OriginalQualityReducer()->assign(dynamic_cast<Persistent *>(v.value<Object *>())); }));
        PropInfo build = typedProperty<T>("CachedImagesBuildType", PropKind::Enum, "TqnvThumbnailBuildType",
                                          [](T *o) { return QVariant(int(o->CachedImagesBuildType())); },
                                          [](T *o, const QVariant &v) {
                                              // Out-of-range numbers are pulled to the nearest end
                                              // before the cast: 7 becomes 4 and -1 becomes 0.
                                              o->SetCachedImagesBuildType(TqnvThumbnailBuildType(std::clamp(v.toInt(), 0, 4)));
                                          });
        build.defaultValue = int(tbtNone);
        c.properties.push_back(build);
        c.properties.push_back(typedProperty<T>(
            "ThumbnailQualityReducer", PropKind::Class, "TqnvPictureConverterOptions",
            [](T *o) { return QVariant::fromValue<Object *>(o->ThumbnailQualityReducer()); },
            [](T *o, const QVariant &v) { o->ThumbnailQualityReducer()->assign(dynamic_cast<Persistent *>(v.value<Object *>())); }));
        return c;
    }();
    return info;
}

const ClassInfo &TqnvPictureCacheOptions::classInfo() const { return staticClassInfo(); }

void TqnvPictureCacheOptions::assign(const Persistent *Source)
{
    if (const auto *s = dynamic_cast<const TqnvPictureCacheOptions *>(Source)) {
        FCachedImagesBuildType = s->FCachedImagesBuildType;
        // The reducers are members, so each copies its values and the two option objects share
        // nothing afterwards.
        FThumbnailQualityReducer.assign(&s->FThumbnailQualityReducer);
        FOriginalQualityReducer.assign(&s->FOriginalQualityReducer);
        FCalculateHash = s->FCalculateHash;
    }
}

int TqnvPictureCacheOptions::GetPercentFor(TqnvCachedGraphicType CacheType, int Width, int Height) const
{
    // Any type other than cgThumbnail uses the reducer for originals.
    const TqnvPictureConverterOptions &r = CacheType == cgThumbnail ? FThumbnailQualityReducer : FOriginalQualityReducer;
    const bool widthIn = Width >= std::max(r.MinWidth(), TqnvPictureConverterOptions::kMinSide) && Width <= r.MaxWidth();
    const bool heightIn = Height >= std::max(r.MinHeight(), TqnvPictureConverterOptions::kMinSide) && Height <= r.MaxHeight();
    // One side within its limits is enough. If both ranges run from 500 to 1000 and kMinSide is no
    // higher, 800 x 2000 gets the percentage through its width, while 2000 x 2000 gets 0.
    return widthIn || heightIn ? r.ReducePercent() : 0;
}

} // namespace tarmin::report
