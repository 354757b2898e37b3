#pragma once
// The picture-format registry: the report asks it for the format that handles a graphic
// class, a file extension, a name, a format constant or the first bytes of a stream, and
// that format loads, draws, scales, converts and answers questions about the picture. A
// format is a stateless object; the registry keeps them in registration order, and that
// order decides every lookup (the first qualifying format wins).
#include "common/exception.h"
#include "report/base/environment.h"
#include "report/pictures/graphic.h"

#include <QIODevice>
#include <QStringList>

#include <climits>
#include <memory>
#include <mutex>
#include <vector>

namespace tarmin::report {

enum TqnvGraphicFormatCap : uint8_t { gcSaveTo, gcLoadFrom, gcGetCanvas, gcDraw, gcConvert, gcConvertToBitmap };
// A set of capabilities: bit i for value i.
using TqnvGraphicFormatCaps = uint8_t;
constexpr TqnvGraphicFormatCaps capsOf(std::initializer_list<TqnvGraphicFormatCap> caps)
{
    TqnvGraphicFormatCaps s = 0;
    for (TqnvGraphicFormatCap c : caps)
        s = TqnvGraphicFormatCaps(s | (1u << c));
    return s;
}

enum TqnvGraphicStringType : uint8_t { stClassName, stName, stExtension, stMime };
enum TqnvGraphicQuality : uint8_t { gqDefault, gqFast, gqHiQuality, gqPrint };
enum TqnvGraphicDrawProp : uint8_t {
    fgdAutoSize, fgdCenter, fgdKeepAspectRatio, fgdStretch, fgdTransparent, fgdClip, fgdDefaultMaskColor, fgdHiQuality
};
using TqnvGraphicDrawProps = uint8_t;
constexpr bool hasProp(TqnvGraphicDrawProps s, TqnvGraphicDrawProp p) { return (s >> p) & 1; }
constexpr TqnvGraphicDrawProps propsOf(std::initializer_list<TqnvGraphicDrawProp> props)
{
    TqnvGraphicDrawProps s = 0;
    for (TqnvGraphicDrawProp p : props)
        s = TqnvGraphicDrawProps(s | (1u << p));
    return s;
}

struct TqnvGraphicProps {
    bool HasAlpha = false;
    bool Transparent = false;
    Color TransparentColor = clNone;
    int Quality = 100;
    TPixelFormat PixelFormat = TPixelFormat::pfDevice;
};

struct TqnvDrawGraphicExt {
    TqnvGraphicDrawProps DrawProps = 0;
    Color TransparentColor = clNone;
    TqnvGraphicQuality Quality = gqDefault;
};

// A class-level operation a format does not have.
class EAbstractGraphicFormatException : public Exception {
public:
    explicit EAbstractGraphicFormatException(const QString &message)
        : Exception(message, QStringLiteral("EAbstractGraphicFormatException"))
    {
    }
};

class TqnvCustomGraphicFormat;

// A canvas that paints into a graphic of a format. The painted content reaches the graphic
// when the canvas is released (or the helper freed).
class TqnvGraphicCanvasHelper {
public:
    TqnvGraphicCanvasHelper(TGraphic *graphic, const TqnvCustomGraphicFormat *format) : FGraphic(graphic), FFormatClass(format) {}
    virtual ~TqnvGraphicCanvasHelper();
    TqnvGraphicCanvasHelper(const TqnvGraphicCanvasHelper &) = delete;
    TqnvGraphicCanvasHelper &operator=(const TqnvGraphicCanvasHelper &) = delete;

    virtual const char *ClassName() const { return "TqnvGraphicCanvasHelper"; }
    virtual Canvas *GetCanvas();
    virtual TGraphic *CanvasGraphic() const { return FGraphic; }
    virtual void ReleaseCanvas() {}

protected:
    TGraphic *FGraphic;
    const TqnvCustomGraphicFormat *FFormatClass;
};

class TqnvBitmapCanvasHelper : public TqnvGraphicCanvasHelper {
public:
    using TqnvGraphicCanvasHelper::TqnvGraphicCanvasHelper;
    ~TqnvBitmapCanvasHelper() override;
    const char *ClassName() const override { return "TqnvBitmapCanvasHelper"; }
    Canvas *GetCanvas() override;
    void ReleaseCanvas() override;

private:
    std::unique_ptr<TBitmapCanvas> canvas_;
};

class TqnvCustomGraphicFormat {
public:
    virtual ~TqnvCustomGraphicFormat();
    virtual const char *ClassName() const { return "TqnvCustomGraphicFormat"; }

    // The canvas helper of the format for this graphic (owned by the caller).
    virtual std::unique_ptr<TqnvGraphicCanvasHelper> CreateCanvasHelper(TGraphic &graphic) const;
    virtual std::unique_ptr<TGraphic> ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const;
    virtual std::unique_ptr<TGraphic> ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const;
    virtual std::unique_ptr<TGraphic> ConvertToMaskedBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat, Color transparentMask) const;
    virtual std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const;
    virtual std::unique_ptr<TGraphic> CreateFromStream(QIODevice &stream) const;
    virtual void ScaleGraphic(TGraphic &graphic, int newWidth, int newHeight) const;
    virtual std::unique_ptr<TGraphic> ScaleGraphicToNew(const TGraphic &graphic, int newWidth, int newHeight) const;
    virtual void Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const;
    virtual void DrawTransparent(Canvas &canvas, const TGraphic &graphic, const Rect &area, Color maskColor, TqnvGraphicQuality quality) const;
    virtual void DrawExt(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &area, double scaleX,
                         double scaleY) const;
    virtual const GraphicClass &GetGraphicClass() const;
    virtual QString GetGraphicMime() const;
    virtual QString GetGraphicName() const;
    virtual QString GetGraphicExt() const;
    virtual int GetGraphicConst() const;
    virtual TqnvGraphicProps GetGraphicProps(const TGraphic &graphic) const;
    virtual TqnvGraphicFormatCaps GetFormatCapabilities() const;
    virtual std::unique_ptr<TBitmap> GetAlphaBitmap(const TGraphic &graphic) const;
    virtual std::unique_ptr<TBitmap> GetMaskBitmap(const TGraphic &graphic, Color transparentMask) const;
    virtual bool HasAlphaChanel(const TGraphic &graphic) const;
    virtual bool HasMaskColor(const TGraphic &graphic) const;
    virtual bool IsTransparent(const TGraphic *graphic) const;
    virtual bool IsTranslucent() const { return false; }
    virtual bool IsSupportedFormat(QIODevice &stream) const;
    virtual bool IsVector() const { return false; }
    virtual bool LoadFromStream(TPicture &picture, QIODevice &stream) const;
    virtual void SetTransparent(TGraphic &graphic, bool transparent) const;
    virtual void SetTransparentColor(TGraphic &graphic, Color color) const;
    virtual Color GetTransparentColor(const TGraphic &graphic) const;

    bool HasCaps(TqnvGraphicFormatCaps required) const { return (required & ~GetFormatCapabilities()) == 0; }

protected:
    // The last step of DrawExt: the picture into its computed rectangle.
    virtual void DrawWithProps(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &r, double scaleX,
                               double scaleY) const;
    [[noreturn]] void abstractMethod(const char *method) const;
};

class TqnvFullAbilitiesGraphicFormat : public TqnvCustomGraphicFormat {
public:
    const char *ClassName() const override { return "TqnvFullAbilitiesGraphicFormat"; }
    TqnvGraphicFormatCaps GetFormatCapabilities() const override;
};

class TqnvCustomVectorGraphicFormat : public TqnvFullAbilitiesGraphicFormat {
public:
    const char *ClassName() const override { return "TqnvCustomVectorGraphicFormat"; }
    std::unique_ptr<TGraphic> ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const override;
    std::unique_ptr<TBitmap> GetAlphaBitmap(const TGraphic &graphic) const override;
    bool HasAlphaChanel(const TGraphic &graphic) const override { return graphic.Transparent(); }
    bool IsVector() const override { return true; }
};

// The fallback that draws any graphic; it is never in the registry.
class TqnvDefaultGraphicFormat : public TqnvCustomGraphicFormat {
public:
    static const TqnvDefaultGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvDefaultGraphicFormat"; }
    TqnvGraphicFormatCaps GetFormatCapabilities() const override { return capsOf({gcLoadFrom, gcDraw}); }
    const GraphicClass &GetGraphicClass() const override;
    int GetGraphicConst() const override { return INT_MAX; }
    QString GetGraphicMime() const override { return QString(); }
    QString GetGraphicName() const override { return QString(); }
    QString GetGraphicExt() const override { return QString(); }
};

// The abstract graphic class the default format answers for.
extern const GraphicClass TGraphicClass;

class TqnvBitmapGraphicFormat : public TqnvFullAbilitiesGraphicFormat {
public:
    static const TqnvBitmapGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvBitmapGraphicFormat"; }
    std::unique_ptr<TqnvGraphicCanvasHelper> CreateCanvasHelper(TGraphic &graphic) const override;
    std::unique_ptr<TGraphic> ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const override;
    std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const override;
    const GraphicClass &GetGraphicClass() const override { return TBitmap::Class; }
    QString GetGraphicMime() const override { return QStringLiteral("image/bitmap"); }
    QString GetGraphicName() const override { return QStringLiteral("BMP"); }
    QString GetGraphicExt() const override { return QStringLiteral(".bmp"); }
    int GetGraphicConst() const override { return 0; }
    TqnvGraphicProps GetGraphicProps(const TGraphic &graphic) const override;
    std::unique_ptr<TBitmap> GetAlphaBitmap(const TGraphic &graphic) const override;
    bool HasAlphaChanel(const TGraphic &graphic) const override;
    bool IsSupportedFormat(QIODevice &stream) const override;
    void SetTransparent(TGraphic &graphic, bool transparent) const override;
    void SetTransparentColor(TGraphic &graphic, Color color) const override;
    Color GetTransparentColor(const TGraphic &graphic) const override;

protected:
    void DrawWithProps(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &r, double scaleX,
                       double scaleY) const override;
};

class TqnvGraphicFormats {
public:
    void RegisterFormat(const TqnvCustomGraphicFormat *format);
    void UnregisterFormat(const TqnvCustomGraphicFormat *format);
    int Count() const { return int(items_.size()); }
    const TqnvCustomGraphicFormat *Items(int index) const { return items_.at(size_t(index)); }

    const TqnvCustomGraphicFormat *FindByGraphic(const GraphicClass &graphicClass, TqnvGraphicFormatCaps requiredCaps = 0) const;
    const TqnvCustomGraphicFormat *FindByExt(const QString &ext, TqnvGraphicFormatCaps requiredCaps = 0) const;
    const TqnvCustomGraphicFormat *FindByName(const QString &name, TqnvGraphicFormatCaps requiredCaps = 0) const;
    const TqnvCustomGraphicFormat *FindByConst(int index, TqnvGraphicFormatCaps requiredCaps = 0) const;
    const TqnvCustomGraphicFormat *FindByFormat(QIODevice &stream, TqnvGraphicFormatCaps requiredCaps = 0) const;
    const TqnvCustomGraphicFormat *GetDefault() const { return &TqnvDefaultGraphicFormat::Instance(); }

    std::unique_ptr<TGraphic> LoadFromStream(QIODevice &stream) const;
    bool LoadFromStream(TPicture &picture, QIODevice &stream) const;

    void Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const;
    void DrawExt(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &area, double scaleX, double scaleY) const;
    void ScaleGraphic(TGraphic &graphic, int newWidth, int newHeight) const;
    std::unique_ptr<TGraphic> ScaleGraphicToNew(const TGraphic &graphic, int newWidth, int newHeight) const;
    std::unique_ptr<TGraphic> ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const;
    bool HasAlphaChanel(const TGraphic &graphic) const;
    bool IsTransparent(const TGraphic &graphic) const;
    std::unique_ptr<TGraphic> Convert(const TGraphic &source, const QString &destFormat, TPixelFormat destPixelFormat, int destQuality) const;

    QStringList BuildFormatsStrings(TqnvGraphicStringType type, TqnvGraphicFormatCaps requiredCaps = 0) const;
    // The same lines as one delimited text; a line with a blank, a double quote or the
    // delimiter is quoted, its quotes doubled. The separator must not be empty.
    QString BuildFormatsString(TqnvGraphicStringType type, const QString &separator, TqnvGraphicFormatCaps requiredCaps = 0) const;

private:
    std::vector<const TqnvCustomGraphicFormat *> items_;
    std::mutex FGFormatsCS;
};

// The current environment's registry, made on first use; it is destroyed when its last format
// unregisters.
inline TqnvGraphicFormats &GlobalGraphicFormats() { return ReportEnvironment::current().graphicFormats(); }
// Whether a registry exists (without making one).
inline bool GraphicFormatsExist() { return ReportEnvironment::current().find<TqnvGraphicFormats>() != nullptr; }

// Set while the metafile formats are registered: recognises a canvas that records into a
// metafile.
extern bool (*MetafileCanvasClass)(const Canvas &canvas);

// The bytes at the stream's position when at least `count` remain (the position is left where
// it was); nothing otherwise.
bool peekHead(QIODevice &stream, int count, QByteArray &head);

// The formats of this library register and unregister themselves; the start-up code calls
// these in the registration order of the program (see report/pictures/formats).
void initPNGGraphics();
void donePNGGraphics();
void initJPEGGraphics();
void doneJPEGGraphics();
void initICOGraphics();
void doneICOGraphics();
void initMetafileGraphics();
void doneMetafileGraphics();
void initBitmapGraphics();
void doneBitmapGraphics();

} // namespace tarmin::report
