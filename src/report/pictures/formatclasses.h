/*
 * Gives each picture type a format object that names it (MIME type, extension, number) and
 * creates, converts, recognises and draws its graphics through common virtual calls. Concrete
 * formats are reached through a static Instance as const references, so the state of a picture
 * lives in the TGraphic passed in or in a canvas helper. A helper comes from CreateCanvasHelper,
 * lends a canvas through GetCanvas and is finished with ReleaseCanvas. New graphics, bitmaps and
 * helpers are returned as unique_ptr, so the caller owns them. Whatever a class does not override
 * comes from its base.
 */
#pragma once
// The PNG, JPEG, icon and metafile formats of the registry.
#include "report/pictures/graphicformats.h"
#include "report/pictures/icon.h"
#include "report/pictures/jpegimage.h"
#include "report/pictures/metafile.h"
#include "report/pictures/pngimage.h"

namespace tarmin::report {

// The one format here that overrides the alpha, mask colour and transparency calls. The setters
// are const because they change the graphic passed in, not the format.
class TqnvPNGGraphicFormat : public TqnvFullAbilitiesGraphicFormat {
public:
    static const TqnvPNGGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvPNGGraphicFormat"; }
    std::unique_ptr<TqnvGraphicCanvasHelper> CreateCanvasHelper(TGraphic &graphic) const override;
    // Converts towards PNG from any TGraphic, while ConvertToBitmap goes the other way; both leave
    // the source untouched and return a new object.
    std::unique_ptr<TGraphic> ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const override;
    std::unique_ptr<TGraphic> ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const override;
    std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const override;
    std::unique_ptr<TGraphic> CreateFromStream(QIODevice &stream) const override;
    void Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const override;
    void DrawTransparent(Canvas &canvas, const TGraphic &graphic, const Rect &area, Color maskColor, TqnvGraphicQuality quality) const override;
    const GraphicClass &GetGraphicClass() const override { return TPngImage::Class; }
    QString GetGraphicMime() const override { return QStringLiteral("image/png"); }
    QString GetGraphicName() const override { return QStringLiteral("PNG"); }
    QString GetGraphicExt() const override { return QStringLiteral(".png"); }
    int GetGraphicConst() const override { return 5; }
    TqnvGraphicProps GetGraphicProps(const TGraphic &graphic) const override;
    std::unique_ptr<TBitmap> GetAlphaBitmap(const TGraphic &graphic) const override;
    bool HasAlphaChanel(const TGraphic &graphic) const override;
    bool HasMaskColor(const TGraphic &graphic) const override;
    // Takes no graphic, so it answers for the format as a whole; HasAlphaChanel is the question to
    // ask about one picture.
    bool IsTranslucent() const override { return true; }
    bool IsSupportedFormat(QIODevice &stream) const override;
    // Loads into a whole TPicture and reports by its result, where CreateFromStream returns a
    // graphic that the caller owns.
    bool LoadFromStream(TPicture &picture, QIODevice &stream) const override;
    void SetTransparent(TGraphic &graphic, bool transparent) const override;
    void SetTransparentColor(TGraphic &graphic, Color color) const override;
    Color GetTransparentColor(const TGraphic &graphic) const override;

protected:
    void DrawWithProps(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &r, double scaleX,
                       double scaleY) const override;
};

// The PNG helpers of the format.
std::unique_ptr<TPNGObject> MakeRGBAPng(const TPngImage &source);
// Premultiplied means each colour channel is already scaled by alpha: red 255 at alpha 128 is held
// as 128. At alpha 0 the colour is held as 0 and cannot be recovered.
std::unique_ptr<TBitmap> PremultipliedBitmap(const TPngImage &png);
// The owning pointer is passed by reference, so a bitmap it already holds is freed if a new one is
// put there.
bool TryPremultipliedBitmap(const TPngImage &png, std::unique_ptr<TBitmap> &bitmap);
// Here the bitmap is the source and the existing png is what changes.
void StorePremultipliedBitmap(TPngImage &png, const TBitmap &bitmap);

// Lends a bitmap canvas for a PNG, with the drawing held in bitmaps owned by the helper.
class TqnvPNGCanvasHelper : public TqnvGraphicCanvasHelper {
public:
    using TqnvGraphicCanvasHelper::TqnvGraphicCanvasHelper;
    ~TqnvPNGCanvasHelper() override;
    const char *ClassName() const override { return "TqnvPNGCanvasHelper"; }
    Canvas *GetCanvas() override;
    // Lends the bitmap without giving it up. The result is null while FBitmap is empty and dangles
    // once FBitmap is reset or replaced.
    TGraphic *CanvasGraphic() const override { return FBitmap.get(); }
    void ReleaseCanvas() override;

private:
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TBitmap> plain_;
    // Must stay declared after the bitmaps: members are destroyed in reverse order, so the canvas
    // goes before any bitmap it draws on.
    std::unique_ptr<TBitmapCanvas> canvas_;
};

// Leaves the alpha and mask calls to its base, unlike the PNG format, and is the only one here to
// override GetFormatCapabilities.
class TqnvJPEGPictureFormat : public TqnvCustomGraphicFormat {
public:
    static const TqnvJPEGPictureFormat &Instance();
    const char *ClassName() const override { return "TqnvJPEGPictureFormat"; }
    std::unique_ptr<TqnvGraphicCanvasHelper> CreateCanvasHelper(TGraphic &graphic) const override;
    std::unique_ptr<TGraphic> ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const override;
    // The signature is shared by all formats, so transparent is passed here too, although JPEG
    // itself stores no alpha.
    std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const override;
    void Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const override;
    const GraphicClass &GetGraphicClass() const override { return TJPEGImage::Class; }
    QString GetGraphicMime() const override { return QStringLiteral("image/jpeg"); }
    // Spelled JPG, while the MIME type says jpeg, so a comparison by name has to use this form.
    QString GetGraphicName() const override { return QStringLiteral("JPG"); }
    QString GetGraphicExt() const override { return QStringLiteral(".jpg"); }
    int GetGraphicConst() const override { return 4; }
    TqnvGraphicFormatCaps GetFormatCapabilities() const override;
    TqnvGraphicProps GetGraphicProps(const TGraphic &graphic) const override;
    bool IsSupportedFormat(QIODevice &stream) const override;
};

// Like the PNG helper it draws through a TBitmapCanvas, but it keeps one bitmap and does not
// override CanvasGraphic.
class TqnvJPEGCanvasHelper : public TqnvGraphicCanvasHelper {
public:
    using TqnvGraphicCanvasHelper::TqnvGraphicCanvasHelper;
    ~TqnvJPEGCanvasHelper() override;
    const char *ClassName() const override { return "TqnvJPEGCanvasHelper"; }
    Canvas *GetCanvas() override;
    void ReleaseCanvas() override;

private:
    std::unique_ptr<TBitmap> FBitmap;
    // Declared after FBitmap so that it is destroyed first; swapping the two would leave it on a
    // dead bitmap.
    std::unique_ptr<TBitmapCanvas> canvas_;
};

// Overrides neither Draw, ConvertFrom nor CreateCanvasHelper, so drawing, converting to an icon
// and painting on one follow the base class.
class TqnvICOGraphicFormat : public TqnvCustomGraphicFormat {
public:
    static const TqnvICOGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvICOGraphicFormat"; }
    std::unique_ptr<TGraphic> ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const override;
    std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const override;
    const GraphicClass &GetGraphicClass() const override { return TIcon::Class; }
    QString GetGraphicMime() const override { return QStringLiteral("image/vnd.microsoft.icon"); }
    QString GetGraphicName() const override { return QStringLiteral("ICO"); }
    QString GetGraphicExt() const override { return QStringLiteral(".ico"); }
    int GetGraphicConst() const override { return 3; }
    bool IsSupportedFormat(QIODevice &stream) const override;
};

// Holds what WMF and EMF share: conversion, canvas helper, MIME type and properties. It has no
// Instance and leaves name, extension, number and stream test to the classes below.
class TqnvBaseMetafileGraphicFormat : public TqnvCustomVectorGraphicFormat {
public:
    const char *ClassName() const override { return "TqnvBaseMetafileGraphicFormat"; }
    std::unique_ptr<TqnvGraphicCanvasHelper> CreateCanvasHelper(TGraphic &graphic) const override;
    std::unique_ptr<TGraphic> ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const override;
    std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const override;
    const GraphicClass &GetGraphicClass() const override { return TMetafile::Class; }
    QString GetGraphicMime() const override { return QStringLiteral("image/metafile"); }
    TqnvGraphicProps GetGraphicProps(const TGraphic &graphic) const override;
};

// Shares graphic class and MIME type with EMF, so only the name, extension, number or stream test
// tells the two apart.
class TqnvWMFGraphicFormat : public TqnvBaseMetafileGraphicFormat {
public:
    static const TqnvWMFGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvWMFGraphicFormat"; }
    QString GetGraphicName() const override { return QStringLiteral("WMF"); }
    QString GetGraphicExt() const override { return QStringLiteral(".wmf"); }
    int GetGraphicConst() const override { return 1; }
    bool IsSupportedFormat(QIODevice &stream) const override;
};

class TqnvEMFGraphicFormat : public TqnvBaseMetafileGraphicFormat {
public:
    static const TqnvEMFGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvEMFGraphicFormat"; }
    // Replaces the shared metafile version, which WMF still uses; the QVEMF format inherits this
    // one.
    std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const override;
    QString GetGraphicName() const override { return QStringLiteral("EMF"); }
    QString GetGraphicExt() const override { return QStringLiteral(".emf"); }
    int GetGraphicConst() const override { return 2; }
    bool IsSupportedFormat(QIODevice &stream) const override;
};

// Differs from EMF in graphic class and name only. It inherits number 2, the .emf extension and
// the stream test, so none of these can tell the two apart.
class TqnvQVEMFGraphicFormat : public TqnvEMFGraphicFormat {
public:
    static const TqnvQVEMFGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvQVEMFGraphicFormat"; }
    const GraphicClass &GetGraphicClass() const override { return TqnvMetafile::Class; }
    QString GetGraphicName() const override { return QStringLiteral("QVEMF"); }
};

// Keeps no bitmap, unlike the PNG and JPEG helpers: the one thing it owns is a metafile canvas.
class TqnvMetaCanvasHelper : public TqnvGraphicCanvasHelper {
public:
    using TqnvGraphicCanvasHelper::TqnvGraphicCanvasHelper;
    ~TqnvMetaCanvasHelper() override;
    const char *ClassName() const override { return "TqnvMetaCanvasHelper"; }
    Canvas *GetCanvas() override;
    void ReleaseCanvas() override;

private:
    // Owned here, so any plain pointer to this canvas is dead once it is reset or the helper is
    // destroyed.
    std::unique_ptr<TMetafileCanvas> FCanvas;
};

} // namespace tarmin::report
