// The PNG format: keeps per-pixel alpha and single-colour transparency when drawing at high
// quality, when printing and when drawing into metafiles.
#include "common/exception.h"
#include "common/rounding.h"
#include "report/pictures/drawhelpers.h"
#include "report/pictures/formatclasses.h"

#include <QPainter>

namespace tarmin::report {

namespace {

// Printing counts as high quality, so Draw and its callers treat both values alike.
bool qualityHigh(TqnvGraphicQuality q) { return q == gqHiQuality || q == gqPrint; }
// The hook is null until the metafile formats are initialised, and then the answer is false. It
// must be tested before it is called.
bool metafileCanvas(const Canvas &c) { return MetafileCanvasClass && MetafileCanvasClass(c); }

} // namespace

const TqnvPNGGraphicFormat &TqnvPNGGraphicFormat::Instance()
{
    static const TqnvPNGGraphicFormat instance;
    return instance;
}

std::unique_ptr<TPNGObject> MakeRGBAPng(const TPngImage &source)
{
    auto result = std::make_unique<TPNGObject>();
    const int w = source.Width();
    const int h = source.Height();
    // A picture that already has RGBA samples is copied as it stands. The rest of the function
    // builds 8-bit RGBA row by row.
    if (source.ColorType() == COLOR_RGBALPHA) {
        result->Assign(source);
        if (source.BitDepth() != 8) {
            // Callers read four bytes per pixel, so 16-bit samples are reduced. ToImage does the
            // reduction before CreateBlank makes the 8-bit rows that receive it.
            const QImage pixels = source.ToImage();
            result->CreateBlank(COLOR_RGBALPHA, 8, w, h);
            result->SetPixels(pixels);
        }
        return result;
    }
    result->CreateBlank(COLOR_RGBALPHA, 8, w, h);
    if (source.ColorType() == COLOR_PALETTE) {
        const int depth = source.BitDepth();
        // The index arithmetic below works only for depths that divide a byte evenly; other depths
        // raise an exception.
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
            throw Exception(QStringLiteral("Unknown PNG BitDepth"));
        const auto &palette = source.Palette();
        for (int y = 0; y < h; ++y) {
            const uint8_t *s = source.Scanline(y);
            uint8_t *d = result->MutableScanline(y);
            for (int x = 0; x < w; ++x) {
                // Pixels are packed from the high bit down. With depth 4 and x = 3, bit is 12, so
                // byte 1 is shifted right by 8 - 4 - 4 = 0 and masked with 15: the low half of the
                // second byte.
                const int bit = x * depth;
                const int index = (s[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
                // An index past the end of the palette becomes black, so a damaged picture cannot
                // read beyond the table.
                const auto entry = size_t(index) < palette.size() ? palette[size_t(index)] : std::array<uint8_t, 3>{0, 0, 0};
                d[4 * x] = entry[0];
                d[4 * x + 1] = entry[1];
                d[4 * x + 2] = entry[2];
                // Entries that the transparency table does not reach come back from PaletteAlpha
                // as 255, opaque.
                d[4 * x + 3] = uint8_t(source.HasTrns() ? source.PaletteAlpha(index) : 255);
            }
        }
        return result;
    }
    // Grey and RGB: the colours as drawn, opaque; grey with alpha keeps its alpha line.
    const QImage pixels = source.ToImage();
    const bool keepAlpha = source.ColorType() == COLOR_GRAYSCALEALPHA;
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        uint8_t *d = result->MutableScanline(y);
        for (int x = 0; x < w; ++x) {
            d[4 * x] = uint8_t(qRed(s[x]));
            d[4 * x + 1] = uint8_t(qGreen(s[x]));
            d[4 * x + 2] = uint8_t(qBlue(s[x]));
            d[4 * x + 3] = uint8_t(keepAlpha ? qAlpha(s[x]) : 255);
        }
    }
    return result;
}

std::unique_ptr<TBitmap> PremultipliedBitmap(const TPngImage &png)
{
    const int w = png.Width();
    const int h = png.Height();
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    // Rows of 8-bit RGBA are read in place, which saves the intermediate image. Other pictures go
    // through ToImage, and then s is null and c is used.
    const bool direct = png.ColorType() == COLOR_RGBALPHA && png.BitDepth() == 8;
    const QImage converted = direct ? QImage() : png.ToImage();
    for (int y = 0; y < h; ++y) {
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        const uint8_t *s = direct ? png.Scanline(y) : nullptr;
        const auto *c = direct ? nullptr : reinterpret_cast<const QRgb *>(converted.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int r = direct ? s[4 * x] : qRed(c[x]);
            const int g = direct ? s[4 * x + 1] : qGreen(c[x]);
            const int b = direct ? s[4 * x + 2] : qBlue(c[x]);
            const int a = direct ? s[4 * x + 3] : qAlpha(c[x]);
            // Each colour is scaled by its alpha: 200 at alpha 128 becomes 200 * 128 / 255, about
            // 100. Alpha 255 leaves the colour as it is, and alpha 0 clears the pixel to 0.
            d[x] = uint32_t(a) << 24 | uint32_t(mulDiv(r, a, 255)) << 16 | uint32_t(mulDiv(g, a, 255)) << 8 | uint32_t(mulDiv(b, a, 255));
        }
    }
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetImage(out);
    return bitmap;
}

bool TryPremultipliedBitmap(const TPngImage &png, std::unique_ptr<TBitmap> &bitmap)
{
    const TPNGTransparencyMode mode = png.TransparencyMode();
    // An opaque picture is answered with false and the bitmap stays as it was, so the caller has
    // to test the result before using it.
    if (mode != TPNGTransparencyMode::ptmBit && mode != TPNGTransparencyMode::ptmPartial)
        return false;
    // Other colour types are brought to RGBA first. The temporary picture lives until the end of
    // the statement, long enough for its pixels to be read.
    if (png.ColorType() == COLOR_RGBALPHA)
        bitmap = PremultipliedBitmap(png);
    else
        bitmap = PremultipliedBitmap(*MakeRGBAPng(png));
    return true;
}

void StorePremultipliedBitmap(TPngImage &png, const TBitmap &bitmap)
{
    // Only the area common to both pictures is copied; the PNG keeps its own size.
    const int w = std::min(png.Width(), bitmap.Width());
    const int h = std::min(png.Height(), bitmap.Height());
    QImage src = bitmap.Image();
    // Either 32-bit layout is read directly, with its colours taken as already multiplied by
    // alpha. Other formats are converted to that layout.
    if (src.format() != QImage::Format_ARGB32_Premultiplied && src.format() != QImage::Format_ARGB32)
        src = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(png.Width(), png.Height(), QImage::Format_ARGB32);
    // Pixels outside the common area stay transparent black, or become opaque black below if the
    // PNG has no alpha channel.
    out.fill(0);
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(s[x]);
            // Undoes the multiplication: 100 at alpha 128 becomes 100 * 255 / 128, about 199.
            // Rounding can therefore move a colour by a step on the way there and back. Alpha 0
            // gets factor 0, which avoids a division by zero.
            const double factor = a ? 255.0 / a : 0.0;
            // A colour above its alpha (painted opaquely onto a translucent pixel) would go past
            // 255 here; it stays at 255 instead of wrapping round to a wrong, dark colour.
            auto channel = [&](int c) { return std::min(255, roundToInt(c * factor)); };
            d[x] = qRgba(channel(qRed(s[x])), channel(qGreen(s[x])), channel(qBlue(s[x])), a);
        }
    }
    const bool hasAlpha = png.ColorType() == COLOR_RGBALPHA || png.ColorType() == COLOR_GRAYSCALEALPHA;
    // These pictures cannot store alpha, so it is set to 255 after the colours have been divided
    // by the real value.
    if (!hasAlpha)
        for (int y = 0; y < out.height(); ++y) {
            auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                d[x] |= 0xFF000000u;
        }
    // 8-bit RGBA rows are written in place. MutableScanline drops the cached image and the kept
    // file bytes, and Changed is called once after the last row.
    if (png.ColorType() == COLOR_RGBALPHA && png.BitDepth() == 8) {
        for (int y = 0; y < out.height(); ++y) {
            const auto *s = reinterpret_cast<const QRgb *>(out.constScanLine(y));
            uint8_t *d = png.MutableScanline(y);
            for (int x = 0; x < out.width(); ++x) {
                d[4 * x] = uint8_t(qRed(s[x]));
                d[4 * x + 1] = uint8_t(qGreen(s[x]));
                d[4 * x + 2] = uint8_t(qBlue(s[x]));
                d[4 * x + 3] = uint8_t(qAlpha(s[x]));
            }
        }
        png.Changed();
    } else {
        // SetPixels fits the colours to the PNG's own colour type, for example to its palette, and
        // leaves it 8 bits deep.
        png.SetPixels(out);
    }
}

// --- canvas helper ---------------------------------------------------------------------------

TqnvPNGCanvasHelper::~TqnvPNGCanvasHelper() { TqnvPNGCanvasHelper::ReleaseCanvas(); }

Canvas *TqnvPNGCanvasHelper::GetCanvas()
{
    auto *png = dynamic_cast<TPngImage *>(FGraphic);
    if (!png)
        return nullptr;
    // The canvas stays the same until ReleaseCanvas, so several calls paint on one bitmap.
    if (canvas_)
        return canvas_.get();
    // A picture with partial alpha is painted on a 32-bit bitmap with premultiplied colours; one
    // without it on an opaque copy. Which of FBitmap and plain_ is set tells ReleaseCanvas how to
    // write the pixels back.
    if (TqnvPNGGraphicFormat::Instance().HasAlphaChanel(*png)) {
        std::unique_ptr<TGraphic> b = TqnvPNGGraphicFormat::Instance().ConvertToBitmap(*png, TPixelFormat::pf32bit);
        FBitmap.reset(dynamic_cast<TBitmap *>(b.release()));
        if (!FBitmap)
            return nullptr;
        canvas_ = std::make_unique<TBitmapCanvas>(*FBitmap);
    } else {
        // The picture's own canvas: its pixels painted as a bitmap and written back on release.
        plain_ = std::make_unique<TBitmap>();
        plain_->SetImage(png->ToImage().convertToFormat(QImage::Format_RGB32));
        canvas_ = std::make_unique<TBitmapCanvas>(*plain_);
    }
    return canvas_.get();
}

void TqnvPNGCanvasHelper::ReleaseCanvas()
{
    // The canvas refers to one of the two bitmaps, so it ends before they are read and freed.
    canvas_.reset();
    auto *png = dynamic_cast<TPngImage *>(FGraphic);
    if (FBitmap && png)
        StorePremultipliedBitmap(*png, *FBitmap);
    if (plain_ && png) {
        // The mode and the transparent colour are read before SetPixels replaces the rows and the
        // bit depth they depend on.
        const TPNGTransparencyMode mode = png->TransparencyMode();
        const Color key = png->TransparentColor();
        png->SetPixels(plain_->Image());
        // The colour is set again so that it stays cut out after painting. A palette picture is
        // left alone, because its transparency is stored per entry and SetPixels keeps the
        // entries.
        if (mode == TPNGTransparencyMode::ptmBit && key != clNone && png->ColorType() != COLOR_PALETTE)
            png->SetTransparentColor(key);
    }
    FBitmap.reset();
    plain_.reset();
}

// --- the format ------------------------------------------------------------------------------

std::unique_ptr<TqnvGraphicCanvasHelper> TqnvPNGGraphicFormat::CreateCanvasHelper(TGraphic &graphic) const
{
    return std::make_unique<TqnvPNGCanvasHelper>(&graphic, this);
}

void TqnvPNGGraphicFormat::DrawWithProps(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &r,
                                         double scaleX, double scaleY) const
{
    // High quality without a transparency flag goes directly to the base Draw. The qualified call
    // passes over this class's own Draw, which would bring in alpha or the mask colour by itself.
    if (hasProp(gprops.DrawProps, fgdHiQuality) && !hasProp(gprops.DrawProps, fgdTransparent) &&
        !hasProp(gprops.DrawProps, fgdDefaultMaskColor)) {
        TqnvCustomGraphicFormat::Draw(canvas, graphic, r, gprops.Quality);
        return;
    }
    TqnvCustomGraphicFormat::DrawWithProps(gprops, canvas, graphic, r, scaleX, scaleY);
}

void TqnvPNGGraphicFormat::Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const
{
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    // A single transparent colour at high quality is handed to the base class as an explicit mask
    // colour, without building an alpha bitmap.
    if (png && qualityHigh(quality) && png->TransparencyMode() == TPNGTransparencyMode::ptmBit) {
        TqnvCustomGraphicFormat::DrawTransparent(canvas, graphic, area, png->TransparentColor(), quality);
        return;
    }
    if (qualityHigh(quality) || metafileCanvas(canvas)) {
        // The mask test matters for metafile canvases at lower quality; at high quality such a PNG
        // has already returned above.
        if (HasAlphaChanel(graphic) || HasMaskColor(graphic))
            DrawTransparent(canvas, graphic, area, clNone, quality);
        else
            TqnvCustomGraphicFormat::Draw(canvas, graphic, area, quality);
        return;
    }
    TqnvCustomGraphicFormat::Draw(canvas, graphic, area, quality);
}

void TqnvPNGGraphicFormat::DrawTransparent(Canvas &canvas, const TGraphic &graphic, const Rect &area, Color maskColor,
                                           TqnvGraphicQuality quality) const
{
    // Fast drawing ignores transparency unless a mask colour was given or the target is a
    // metafile. Draw does not come back here in this case: at gqFast on an ordinary canvas it goes
    // straight to the base class, so the two methods do not call each other for ever.
    if (quality == gqFast && !metafileCanvas(canvas) && maskColor == clNone) {
        Draw(canvas, graphic, area, quality);
        return;
    }
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    std::unique_ptr<TBitmap> p;
    // A given mask colour takes precedence over the picture's own alpha. Opaque pictures and
    // graphics of other classes also fall through to the base class.
    if (maskColor == clNone && png && TryPremultipliedBitmap(*png, p)) {
        // A device that can blend gets the premultiplied pixels directly. For the others the
        // registered bitmap format draws them, and the base class is the last resort.
        if (IsAlphaBlendDevice(canvas)) {
            AlphaStretchDraw(canvas, area, *p);
            return;
        }
        const TqnvCustomGraphicFormat *f = GraphicFormatsExist() ? GlobalGraphicFormats().FindByGraphic(p->graphicClass()) : nullptr;
        if (f) {
            // The flag is set before the bitmap format draws, and clNone leaves it without an
            // explicit mask colour.
            p->SetTransparent(true);
            f->DrawTransparent(canvas, *p, area, clNone, quality);
        } else {
            TqnvCustomGraphicFormat::DrawTransparent(canvas, graphic, area, maskColor, quality);
        }
        return;
    }
    TqnvCustomGraphicFormat::DrawTransparent(canvas, graphic, area, maskColor, quality);
}

std::unique_ptr<TGraphic> TqnvPNGGraphicFormat::ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const
{
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    std::unique_ptr<TGraphic> result;
    const TPNGTransparencyMode mode = png ? png->TransparencyMode() : TPNGTransparencyMode::ptmNone;
    // RGBA pictures keep their alpha as premultiplied pixels, whatever depth was asked for. The
    // step below brings the result to the wanted depth.
    if (png && mode != TPNGTransparencyMode::ptmNone && png->ColorType() == COLOR_RGBALPHA)
        result = PremultipliedBitmap(*png);
    else
        result = TqnvCustomGraphicFormat::ConvertToBitmap(graphic, destPixelFormat);
    // A bitmap of fewer than 32 bits has no room for alpha, so the picture is blended over black:
    // 200 at alpha 128 ends up near 100. This replaces the result made above.
    if (png && HasAlphaChanel(graphic) && destPixelFormat != TPixelFormat::pf32bit) {
        auto blended = std::make_unique<TBitmap>(png->Width(), png->Height(), destPixelFormat);
        {
            // The inner block ends the canvas before the bitmap it paints on is moved away.
            TBitmapCanvas c(*blended);
            c.setBrush(Brush{clBlack, BrushStyle::Solid});
            c.fillRect(Rect{0, 0, png->Width(), png->Height()});
            c.painter()->drawImage(0, 0, png->ToImage());
        }
        result = std::move(blended);
    }
    return result;
}

std::unique_ptr<TGraphic> TqnvPNGGraphicFormat::ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const
{
    if (dynamic_cast<const TPngImage *>(&graphic)) {
        std::unique_ptr<TGraphic> result =
            CreateNew(graphic.Width(), graphic.Height(), destPixelFormat, destPixelFormat == TPixelFormat::pf32bit, destQuality);
        result->Assign(graphic);
        return result;
    }
    std::unique_ptr<TGraphic> temporary;
    const TBitmap *b = dynamic_cast<const TBitmap *>(&graphic);
    if (!b) {
        // The converted bitmap is owned by temporary, while b only points into it, so temporary
        // has to live until the end of the method.
        if (GraphicFormatsExist())
            temporary = GlobalGraphicFormats().ConvertToBitmap(graphic, destPixelFormat);
        b = dynamic_cast<const TBitmap *>(temporary.get());
        // Null tells the caller that no bitmap could be made, either for want of a registry or
        // because the conversion gave something else.
        if (!b)
            return nullptr;
    }
    // Alpha is taken over only if both sides have 32 bits. Otherwise Assign decides what becomes
    // of the pixels.
    const bool useAlpha = destPixelFormat == TPixelFormat::pf32bit && b->PixelFormat() == TPixelFormat::pf32bit;
    std::unique_ptr<TGraphic> result = CreateNew(b->Width(), b->Height(), destPixelFormat, useAlpha, destQuality);
    if (useAlpha)
        StorePremultipliedBitmap(static_cast<TPngImage &>(*result), *b);
    else
        result->Assign(*b);
    return result;
}

std::unique_ptr<TGraphic> TqnvPNGGraphicFormat::CreateNew(int width, int height, TPixelFormat pixelFormat, bool, int) const
{
    auto png = std::make_unique<TPNGObject>();
    PngColorType type = COLOR_RGB;
    // The depth asked for selects a colour type, not a bit depth: CreateBlank below is always
    // given 8 bits per sample. For pf1bit and pf4bit that means 8-bit grey.
    switch (pixelFormat) {
    case TPixelFormat::pf1bit:
    case TPixelFormat::pf4bit:
        type = COLOR_GRAYSCALE;
        break;
    case TPixelFormat::pf8bit:
        // CreateBlank fills the palette with 256 greys, so index and brightness agree in a new
        // picture.
        type = COLOR_PALETTE;
        break;
    case TPixelFormat::pf32bit:
        type = COLOR_RGBALPHA;
        break;
    default:
        break;
    }
    png->CreateBlank(type, 8, width, height);
    return png;
}

std::unique_ptr<TGraphic> TqnvPNGGraphicFormat::CreateFromStream(QIODevice &stream) const
{
    std::unique_ptr<TGraphic> g = TqnvCustomGraphicFormat::CreateFromStream(stream);
    // Signals the change once more after the base class has loaded the picture.
    g->Changed();
    return g;
}

TqnvGraphicProps TqnvPNGGraphicFormat::GetGraphicProps(const TGraphic &graphic) const
{
    TqnvGraphicProps p;
    p.HasAlpha = HasAlphaChanel(graphic);
    p.Transparent = graphic.Transparent();
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    p.TransparentColor = png ? png->TransparentColor() : clNone;
    p.PixelFormat = TPixelFormat::pf24bit;
    if (png) {
        switch (png->ColorType()) {
        // This mirrors CreateNew, where pf4bit leads to grey, so the reported format leads back to
        // the same colour type.
        case COLOR_GRAYSCALE:
            p.PixelFormat = TPixelFormat::pf4bit;
            break;
        case COLOR_PALETTE:
            p.PixelFormat = TPixelFormat::pf8bit;
            break;
        case COLOR_RGBALPHA:
            p.PixelFormat = TPixelFormat::pf32bit;
            break;
        default:
            break;
        }
    }
    return p;
}

std::unique_ptr<TBitmap> TqnvPNGGraphicFormat::GetAlphaBitmap(const TGraphic &graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    if (!png)
        return nullptr;
    // Going through RGBA puts alpha at byte 3 of each pixel, whichever way the source stores it.
    std::unique_ptr<TPNGObject> rgba = MakeRGBAPng(*png);
    auto alpha = std::make_unique<TBitmap>(png->Width(), png->Height(), TPixelFormat::pf8bit);
    // A picture without pixels gives an empty bitmap, while a graphic of another class gives null.
    if (alpha->Empty())
        return alpha;
    QImage &a = alpha->MutableImage();
    for (int y = 0; y < png->Height(); ++y) {
        const uint8_t *s = rgba->Scanline(y);
        uchar *d = a.scanLine(y);
        for (int x = 0; x < png->Width(); ++x)
            d[x] = s[4 * x + 3];
    }
    return alpha;
}

bool TqnvPNGGraphicFormat::HasAlphaChanel(const TGraphic &graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    // Partial and single-colour transparency are separate modes, so this and HasMaskColor are
    // never both true; for an opaque picture both are false.
    return png && png->TransparencyMode() == TPNGTransparencyMode::ptmPartial;
}

bool TqnvPNGGraphicFormat::HasMaskColor(const TGraphic &graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    return png && png->TransparencyMode() == TPNGTransparencyMode::ptmBit;
}

bool TqnvPNGGraphicFormat::IsSupportedFormat(QIODevice &stream) const
{
    QByteArray head;
    // The full eight-byte PNG signature is compared, including its line-end bytes, which a
    // transfer in text mode would alter.
    return peekHead(stream, 8, head) && head == QByteArray("\x89PNG\r\n\x1a\n", 8);
}

bool TqnvPNGGraphicFormat::LoadFromStream(TPicture &picture, QIODevice &stream) const
{
    const bool ok = TqnvCustomGraphicFormat::LoadFromStream(picture, stream);
    // The change is signalled even if loading reported a failure, provided the picture holds a
    // graphic.
    if (picture.Graphic())
        picture.Graphic()->Changed();
    return ok;
}

void TqnvPNGGraphicFormat::SetTransparent(TGraphic &graphic, bool transparent) const { graphic.SetTransparent(transparent); }

void TqnvPNGGraphicFormat::SetTransparentColor(TGraphic &graphic, Color color) const
{
    auto *png = dynamic_cast<TPngImage *>(&graphic);
    if (!png)
        return;
    // Partial alpha is removed first, so that the single colour is the only transparency left. For
    // a palette picture this clears the alpha values of its entries.
    if (HasAlphaChanel(*png))
        png->RemoveTransparency();
    png->SetTransparentColor(color);
}

Color TqnvPNGGraphicFormat::GetTransparentColor(const TGraphic &graphic) const
{
    const auto *png = dynamic_cast<const TPngImage *>(&graphic);
    // Only a picture in single-colour mode without an alpha channel has a colour to report;
    // otherwise the answer is clNone.
    if (!png || png->ColorType() == COLOR_RGBALPHA || png->ColorType() == COLOR_GRAYSCALEALPHA ||
        png->TransparencyMode() != TPNGTransparencyMode::ptmBit)
        return clNone;
    return png->TransparentColor();
}

void initPNGGraphics()
{
    // Two classes are registered under different extensions, while one format object serves both,
    // as it casts to their common base TPngImage.
    TPicture::RegisterFileFormat(QStringLiteral("png"), QStringLiteral("Portable Network Graphics"), TPngImage::Class);
    TPicture::RegisterFileFormat(QStringLiteral("PNG_OLD"), QStringLiteral("Portable Network Graphics"), TPNGObject::Class);
    GlobalGraphicFormats().RegisterFormat(&TqnvPNGGraphicFormat::Instance());
}

void donePNGGraphics()
{
    if (GraphicFormatsExist())
        GlobalGraphicFormats().UnregisterFormat(&TqnvPNGGraphicFormat::Instance());
    // The derived class is removed before its base, the reverse of the order in which they were
    // registered.
    TPicture::UnregisterGraphicClass(TPNGObject::Class);
    TPicture::UnregisterGraphicClass(TPngImage::Class);
}

} // namespace tarmin::report
