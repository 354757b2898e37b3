/*
 * Gives each kind of graphic a format object that can recognise, load, draw, scale and convert it,
 * and keeps a registry that picks the object for a given graphic, name, extension or stream. The
 * base class supplies the shared drawing and scaling steps and raises an error for operations a
 * format has to provide itself; the vector and bitmap formats override what differs. Registry
 * calls find a format by class and capability, then hand the work over, and mostly do nothing or
 * answer null when no format fits. Formats are registered by address and searched in registration
 * order, so the first match wins. Painting on a graphic passes through a canvas helper, which must
 * be released before the result is used.
 */
#include "report/pictures/graphicformats.h"

#include "common/rounding.h"
#include "report/pictures/drawhelpers.h"

namespace tarmin::report {

// Serves for comparing classes, not for making graphics: calling create raises the abstract error.
const GraphicClass TGraphicClass = {"TGraphic", nullptr, []() -> std::unique_ptr<TGraphic> {
                                        throw Exception(QStringLiteral("Cannot create an abstract graphic"), QStringLiteral("EAbstractError"));
                                    }};

// Starts as null, so code that calls through it has to test it first.
bool (*MetafileCanvasClass)(const Canvas &canvas) = nullptr;

// Peeks without moving the stream, so one format after another can test the same bytes. When too
// few bytes remain it answers false and leaves head untouched.
bool peekHead(QIODevice &stream, int count, QByteArray &head)
{
    // A sequential device cannot report a size, so what has already arrived is counted instead.
    const qint64 remaining = stream.isSequential() ? stream.bytesAvailable() : stream.size() - stream.pos();
    if (remaining < count)
        return false;
    head = stream.peek(count);
    return head.size() == count;
}

// --- canvas helpers --------------------------------------------------------------------------

TqnvGraphicCanvasHelper::~TqnvGraphicCanvasHelper()
{
    FGraphic = nullptr;
    FFormatClass = nullptr;
}

Canvas *TqnvGraphicCanvasHelper::GetCanvas()
{
    throw EAbstractGraphicFormatException(QStringLiteral("Method GetCanvas in %1").arg(QString::fromLatin1(ClassName())));
}

// The class is named outright because a virtual call in a destructor does not reach further
// derived classes. Releasing here also comes before the base destructor clears FGraphic, which
// ReleaseCanvas still needs.
TqnvBitmapCanvasHelper::~TqnvBitmapCanvasHelper() { TqnvBitmapCanvasHelper::ReleaseCanvas(); }

// The canvas is made on first request and then reused; the helper owns it. A graphic that is not a
// TBitmap gives null, so callers must test the result.
Canvas *TqnvBitmapCanvasHelper::GetCanvas()
{
    auto *bitmap = dynamic_cast<TBitmap *>(FGraphic);
    if (!bitmap)
        return nullptr;
    if (!canvas_)
        canvas_ = std::make_unique<TBitmapCanvas>(*bitmap);
    return canvas_.get();
}

void TqnvBitmapCanvasHelper::ReleaseCanvas()
{
    if (canvas_) {
        // Destroying the canvas writes the painted pixels into the bitmap, so it has to come
        // before Changed. If no canvas was requested, nothing was painted and no change is
        // reported.
        canvas_.reset();
        if (FGraphic)
            FGraphic->Changed();
    }
}

// --- TqnvCustomGraphicFormat -----------------------------------------------------------------

TqnvCustomGraphicFormat::~TqnvCustomGraphicFormat() = default;

// Raises at run time, so a format can be used without providing every operation. The text gives
// both the method and the class name of the actual format.
void TqnvCustomGraphicFormat::abstractMethod(const char *method) const
{
    throw EAbstractGraphicFormatException(QStringLiteral("Method %1 in %2").arg(QString::fromLatin1(method), QString::fromLatin1(ClassName())));
}

std::unique_ptr<TqnvGraphicCanvasHelper> TqnvCustomGraphicFormat::CreateCanvasHelper(TGraphic &) const
{
    abstractMethod("GetCanvasHelperClass");
}

std::unique_ptr<TGraphic> TqnvCustomGraphicFormat::ConvertFrom(const TGraphic &, TPixelFormat, int) const { abstractMethod("ConvertFrom"); }

// The format is set twice on purpose. The first call makes a drawn graphic land directly in the
// wanted format. Assigning from another TBitmap copies that bitmap's format, so with a 24-bit
// source and pf8bit wanted, the second call does the conversion.
std::unique_ptr<TGraphic> TqnvCustomGraphicFormat::ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(destPixelFormat);
    bitmap->Assign(graphic);
    bitmap->SetPixelFormat(destPixelFormat);
    return bitmap;
}

// Null means that the format offers no masked form.
std::unique_ptr<TGraphic> TqnvCustomGraphicFormat::ConvertToMaskedBitmap(const TGraphic &, TPixelFormat, Color) const { return nullptr; }

std::unique_ptr<TGraphic> TqnvCustomGraphicFormat::CreateNew(int, int, TPixelFormat, bool, int) const { abstractMethod("CreateNew"); }

std::unique_ptr<TGraphic> TqnvCustomGraphicFormat::CreateFromStream(QIODevice &stream) const
{
    std::unique_ptr<TGraphic> g = GetGraphicClass().create();
    g->LoadFromStream(stream);
    return g;
}

// The scaled picture is built apart and then assigned, so the caller's object and its OnChange
// stay the same, and an error while scaling leaves it untouched.
void TqnvCustomGraphicFormat::ScaleGraphic(TGraphic &graphic, int newWidth, int newHeight) const
{
    std::unique_ptr<TGraphic> scaled = ScaleGraphicToNew(graphic, newWidth, newHeight);
    if (scaled)
        graphic.Assign(*scaled);
}

std::unique_ptr<TGraphic> TqnvCustomGraphicFormat::ScaleGraphicToNew(const TGraphic &graphic, int newWidth, int newHeight) const
{
    const TqnvGraphicProps p = GetGraphicProps(graphic);
    // A key colour is needed just when transparency has no alpha to carry it. With alpha, the new
    // graphic is made at 32 bits instead.
    const bool useMaskColour = p.PixelFormat != TPixelFormat::pf32bit && p.Transparent && !p.HasAlpha;
    const TPixelFormat pf = p.HasAlpha ? TPixelFormat::pf32bit : p.PixelFormat;
    std::unique_ptr<TGraphic> result = CreateNew(newWidth, newHeight, pf, p.Transparent, p.Quality);
    std::unique_ptr<TqnvGraphicCanvasHelper> helper = CreateCanvasHelper(*result);
    if (useMaskColour)
        SetTransparentColor(*result, p.TransparentColor);
    if (Canvas *canvas = helper->GetCanvas()) {
        // Drawing skips the transparent pixels, so the surface is first filled with the key
        // colour. Those places then keep that colour and stay transparent in the result.
        if (useMaskColour && p.TransparentColor != clNone) {
            canvas->setBrush(Brush{p.TransparentColor, BrushStyle::Solid});
            canvas->fillRect(Rect{0, 0, newWidth, newHeight});
        }
        Draw(*canvas, graphic, Rect{0, 0, newWidth, newHeight}, gqDefault);
    }
    // Releasing the helper closes the canvas, and for a bitmap that is the moment the scaled
    // pixels reach the result.
    helper.reset();
    return result;
}

// Vector graphics and the ordinary qualities use the graphic's own Draw. Just gqHiQuality and
// gqPrint take the SafeStretchDraw path, here without any transparency arguments.
void TqnvCustomGraphicFormat::Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const
{
    if (IsVector() || (quality != gqHiQuality && quality != gqPrint)) {
        graphic.Draw(canvas, area);
        return;
    }
    SafeStretchDraw(canvas, area, graphic, quality == gqPrint, quality == gqHiQuality, false, clNone, nullptr);
}

void TqnvCustomGraphicFormat::DrawTransparent(Canvas &canvas, const TGraphic &graphic, const Rect &area, Color maskColor,
                                              TqnvGraphicQuality quality) const
{
    // A mask colour forces the SafeStretchDraw path even at ordinary quality, because the plain
    // Draw has no argument for it. A vector graphic ignores the mask colour.
    if (IsVector() || (quality != gqHiQuality && quality != gqPrint && maskColor == clNone)) {
        Draw(canvas, graphic, area, quality);
        return;
    }
    std::unique_ptr<TBitmap> mask;
    // An explicit mask colour takes precedence, so the alpha mask is fetched just when none was
    // given. The local pointer keeps that mask alive throughout the drawing call.
    if (HasAlphaChanel(graphic) && maskColor == clNone)
        mask = GetAlphaBitmap(graphic);
    SafeStretchDraw(canvas, area, graphic, quality == gqPrint, quality == gqHiQuality, maskColor != clNone || mask, maskColor, mask.get());
}

// Works out the target rectangle from the flags and leaves the drawing to DrawWithProps. The scale
// factors matter for the layout only when the graphic is not stretched.
void TqnvCustomGraphicFormat::DrawExt(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &area,
                                      double scaleX, double scaleY) const
{
    const bool clip = hasProp(gprops.DrawProps, fgdClip);
    if (clip) {
        canvas.saveClip();
        canvas.intersectClipRect(area);
    }
    // Restores the clip on leaving the method, also when drawing throws, so each saveClip has its
    // restoreClip.
    struct ClipGuard {
        Canvas &c;
        bool on;
        ~ClipGuard()
        {
            if (on)
                c.restoreClip();
        }
    } guard{canvas, clip};

    // Held in 64 bits so that the centring subtractions below cannot overflow.
    const int64_t aw = area.width();
    const int64_t ah = area.height();
    const int w = graphic.Width();
    const int h = graphic.Height();
    Rect r = area;
    // Stretching without keeping the aspect ratio fills the whole area, and centring then has
    // nothing to do.
    if (hasProp(gprops.DrawProps, fgdStretch)) {
        if (hasProp(gprops.DrawProps, fgdKeepAspectRatio)) {
            // A graphic with no width or height gets a factor of 0 and not a division by zero.
            const double kx = w ? double(aw) / w : 0;
            const double ky = h ? double(ah) / h : 0;
            // The smaller factor wins so that the graphic fits both ways. A 200 by 100 graphic in
            // a 400 by 400 area has kx = 2 and ky = 4, so the height becomes 100 * 2 = 200;
            // centring then moves it down by (400 - 200) / 2 = 100.
            if (!(ky <= kx))
                r.bottom = r.top + roundToInt(h * kx);
            else
                r.right = r.left + roundToInt(w * ky);
            if (hasProp(gprops.DrawProps, fgdCenter)) {
                const int dx = int((aw - r.width()) / 2);
                const int dy = int((ah - r.height()) / 2);
                r = Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            }
        }
    } else {
        if (hasProp(gprops.DrawProps, fgdCenter)) {
            // The offset comes from the scaled size: width 100 at scale 1.5 is 150, and in an area
            // 300 wide it starts 75 in. A graphic larger than the area gets a negative offset and
            // overhangs on both sides, which fgdClip cuts off.
            const int dx = int((aw - int64_t(roundToInt(w * scaleX))) / 2);
            const int dy = int((ah - int64_t(roundToInt(h * scaleY))) / 2);
            r = Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        }
        // Right and bottom are set anew from the scaled size, so of the shift above only left and
        // top remain.
        r.right = r.left + roundToInt(scaleX * w);
        r.bottom = r.top + roundToInt(scaleY * h);
    }
    DrawWithProps(gprops, canvas, graphic, r, scaleX, scaleY);
}

// The last step of DrawExt, with the rectangle already laid out, and virtual so that a format can
// replace it. fgdDefaultMaskColor comes before fgdTransparent; a format that reports clNone as its
// colour then relies on its alpha mask, if it has one.
void TqnvCustomGraphicFormat::DrawWithProps(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &r,
                                            double, double) const
{
    if (hasProp(gprops.DrawProps, fgdDefaultMaskColor))
        DrawTransparent(canvas, graphic, r, GetTransparentColor(graphic), gprops.Quality);
    else if (hasProp(gprops.DrawProps, fgdTransparent))
        DrawTransparent(canvas, graphic, r, gprops.TransparentColor, gprops.Quality);
    else
        Draw(canvas, graphic, r, gprops.Quality);
}

// A registered format needs its own version of these. The registry's searches call them on one
// format after another, so a format that lacks one makes a search that reaches it raise an error.
const GraphicClass &TqnvCustomGraphicFormat::GetGraphicClass() const { abstractMethod("GetGraphicClass"); }
QString TqnvCustomGraphicFormat::GetGraphicMime() const { abstractMethod("GetGraphicMime"); }
QString TqnvCustomGraphicFormat::GetGraphicName() const { abstractMethod("GetGraphicName"); }
QString TqnvCustomGraphicFormat::GetGraphicExt() const { abstractMethod("GetGraphicExt"); }
int TqnvCustomGraphicFormat::GetGraphicConst() const { abstractMethod("GetGraphicConst"); }
bool TqnvCustomGraphicFormat::IsSupportedFormat(QIODevice &) const { abstractMethod("IsSupportedFormat"); }

// Fills in what the base can know; the other properties keep their defaults, and ScaleGraphicToNew
// reads them as they are.
TqnvGraphicProps TqnvCustomGraphicFormat::GetGraphicProps(const TGraphic &graphic) const
{
    TqnvGraphicProps p;
    p.HasAlpha = HasAlphaChanel(graphic);
    p.Transparent = IsTransparent(&graphic);
    return p;
}

// gcGetCanvas is absent here, so the registry's scaling calls pass over a format that has just
// these capabilities.
TqnvGraphicFormatCaps TqnvCustomGraphicFormat::GetFormatCapabilities() const { return capsOf({gcLoadFrom, gcDraw, gcConvertToBitmap}); }

std::unique_ptr<TBitmap> TqnvCustomGraphicFormat::GetAlphaBitmap(const TGraphic &) const { return nullptr; }

std::unique_ptr<TBitmap> TqnvCustomGraphicFormat::GetMaskBitmap(const TGraphic &graphic, Color transparentMask) const
{
    const int w = graphic.Width();
    const int h = graphic.Height();
    auto mask = std::make_unique<TBitmap>(w, h, TPixelFormat::pf8bit);
    // The graphic is painted over a background of the mask colour, so the pixels it leaves undrawn
    // carry that colour when the mask is made. With clNone the background stays the white of a new
    // bitmap.
    TBitmap tmp(w, h, TPixelFormat::pf24bit);
    {
        // Painting a 24-bit bitmap happens on a 32-bit copy, so this scope has to close before tmp
        // is read for the mask.
        TBitmapCanvas c(tmp);
        if (transparentMask != clNone) {
            c.setBrush(Brush{transparentMask, BrushStyle::Solid});
            c.fillRect(Rect{0, 0, w, h});
        }
        graphic.Draw(c, Rect{0, 0, w, h});
    }
    MakeColorMask(*mask, tmp, transparentMask, true);
    return mask;
}

bool TqnvCustomGraphicFormat::HasAlphaChanel(const TGraphic &) const { return false; }
bool TqnvCustomGraphicFormat::HasMaskColor(const TGraphic &) const { return false; }
bool TqnvCustomGraphicFormat::IsTransparent(const TGraphic *graphic) const { return graphic && graphic->Transparent(); }

// The picture is replaced only once loading has succeeded. Failure shows as an exception, never as
// false.
bool TqnvCustomGraphicFormat::LoadFromStream(TPicture &picture, QIODevice &stream) const
{
    std::unique_ptr<TGraphic> g = GetGraphicClass().create();
    g->LoadFromStream(stream);
    picture.TakeGraphic(std::move(g));
    return true;
}

void TqnvCustomGraphicFormat::SetTransparent(TGraphic &graphic, bool transparent) const { graphic.SetTransparent(transparent); }
// By default there is no key colour: setting one does nothing and asking for one gives clNone.
void TqnvCustomGraphicFormat::SetTransparentColor(TGraphic &, Color) const {}
Color TqnvCustomGraphicFormat::GetTransparentColor(const TGraphic &) const { return clNone; }

// Adds the capabilities to save, paint and convert. A format that inherits them also has to supply
// CreateCanvasHelper, CreateNew and ConvertFrom, which raise an error in the base.
TqnvGraphicFormatCaps TqnvFullAbilitiesGraphicFormat::GetFormatCapabilities() const
{
    return TqnvGraphicFormatCaps(TqnvCustomGraphicFormat::GetFormatCapabilities() | capsOf({gcSaveTo, gcGetCanvas, gcConvert}));
}

// --- vector base -----------------------------------------------------------------------------

std::unique_ptr<TGraphic> TqnvCustomVectorGraphicFormat::ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const
{
    // Paints the graphic on white and, for 32 bits, adds the alpha in a second pass, since the
    // white fill has already made all pixels opaque.
    const int w = graphic.Width();
    const int h = graphic.Height();
    auto bitmap = std::make_unique<TBitmap>(w, h, destPixelFormat);
    bitmap->SetTransparent(destPixelFormat == TPixelFormat::pf32bit);
    if (bitmap->Empty())
        return bitmap;
    {
        TBitmapCanvas c(*bitmap);
        c.setBrush(Brush{clWhite, BrushStyle::Solid});
        c.fillRect(Rect{0, 0, w, h});
        graphic.Draw(c, Rect{0, 0, w, h});
    }
    if (destPixelFormat == TPixelFormat::pf32bit) {
        std::unique_ptr<TBitmap> mask = GetAlphaBitmap(graphic);
        QImage &img = bitmap->MutableImage();
        // The mask is used without a null test and read as one bit per pixel, so an override of
        // GetAlphaBitmap has to return a mono bitmap of the graphic's size.
        const QImage &m = mask->Image();
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            const uchar *bits = m.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5. A
                // set bit means opaque; a clear one makes the alpha 0 and leaves the colour alone.
                const bool set = (bits[x >> 3] >> (7 - (x & 7))) & 1;
                line[x] = (line[x] & 0x00FFFFFF) | (set ? 0xFF000000u : 0u);
            }
        }
        // Until now the fourth byte counted as ignored. Both settings store ARGB32, so this makes
        // the new alpha count without touching the pixels.
        bitmap->SetAlphaFormat(TAlphaFormat::afDefined);
    }
    return bitmap;
}

// Finds the drawn pixels by painting the graphic twice, on white and on black: a pixel that
// follows the background was not drawn. The result is one bit per pixel, 1 for drawn, so partly
// transparent areas end up fully in or fully out.
std::unique_ptr<TBitmap> TqnvCustomVectorGraphicFormat::GetAlphaBitmap(const TGraphic &graphic) const
{
    const int w = graphic.Width();
    const int h = graphic.Height();
    auto drawOn = [&](Color background) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(toQColor(background));
        {
            PainterCanvas c(&img);
            graphic.Draw(c, Rect{0, 0, w, h});
        }
        return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    };
    auto a = std::make_unique<TBitmap>(w, h, TPixelFormat::pf1bit);
    if (a->Empty())
        return a;
    QImage am = drawOn(clWhite);
    const QImage bm = drawOn(clBlack);
    // Mono images made by conversion may number white as 0 or 1: read them through their tables.
    const bool aWhiteIsOne = qGray(am.color(1)) > 127;
    const bool bWhiteIsOne = qGray(bm.color(1)) > 127;
    QImage out(w, h, QImage::Format_Mono);
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Whole bytes are handled at once, eight pixels each, rounded up so that a width of 10 takes 2
    // bytes.
    const int bytes = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        const uchar *sa = am.constScanLine(y);
        const uchar *sb = bm.constScanLine(y);
        uchar *d = out.scanLine(y);
        for (int i = 0; i < bytes; ++i) {
            // Inverts where necessary so that 1 means white in both values.
            const uchar va = aWhiteIsOne ? sa[i] : uchar(~sa[i]);
            const uchar vb = bWhiteIsOne ? sb[i] : uchar(~sb[i]);
            // An undrawn pixel is white on white and black on black: va = 1 and vb = 0 give 0.
            // Drawn black gives va = 0, vb = 0 and so 1; drawn white gives 1 and 1, again 1.
            d[i] = uchar(~va | vb);
        }
    }
    a->MutableImage() = out;
    return a;
}

// --- default and BMP -------------------------------------------------------------------------

const TqnvDefaultGraphicFormat &TqnvDefaultGraphicFormat::Instance()
{
    static const TqnvDefaultGraphicFormat instance;
    return instance;
}

const GraphicClass &TqnvDefaultGraphicFormat::GetGraphicClass() const { return TGraphicClass; }

// One shared object, because the registry keeps its address and unregisters by that same address.
const TqnvBitmapGraphicFormat &TqnvBitmapGraphicFormat::Instance()
{
    static const TqnvBitmapGraphicFormat instance;
    return instance;
}

std::unique_ptr<TqnvGraphicCanvasHelper> TqnvBitmapGraphicFormat::CreateCanvasHelper(TGraphic &graphic) const
{
    return std::make_unique<TqnvBitmapCanvasHelper>(&graphic, this);
}

// A bitmap with alpha is blended by that alpha when fgdTransparent is set. This comes before the
// mask colour flags of the base version, and the quality setting is not used.
void TqnvBitmapGraphicFormat::DrawWithProps(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &r,
                                            double scaleX, double scaleY) const
{
    const auto *bitmap = dynamic_cast<const TBitmap *>(&graphic);
    if (bitmap && HasAlphaChanel(graphic) && hasProp(gprops.DrawProps, fgdTransparent)) {
        AlphaStretchDraw(canvas, r, *bitmap);
        return;
    }
    TqnvCustomGraphicFormat::DrawWithProps(gprops, canvas, graphic, r, scaleX, scaleY);
}

// Leaves the work to the format of the source graphic, which knows how to turn itself into a
// bitmap. Null means that there is no registry or no format for the source class. The quality
// argument has no use for a bitmap.
std::unique_ptr<TGraphic> TqnvBitmapGraphicFormat::ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int) const
{
    if (!GraphicFormatsExist())
        return nullptr;
    const TqnvCustomGraphicFormat *f = GlobalGraphicFormats().FindByGraphic(graphic.graphicClass());
    return f ? f->ConvertToBitmap(graphic, destPixelFormat) : nullptr;
}

std::unique_ptr<TGraphic> TqnvBitmapGraphicFormat::CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int) const
{
    auto b = std::make_unique<TBitmap>(width, height, pixelFormat);
    b->SetTransparent(transparent);
    return b;
}

TqnvGraphicProps TqnvBitmapGraphicFormat::GetGraphicProps(const TGraphic &graphic) const
{
    TqnvGraphicProps p;
    const auto *b = dynamic_cast<const TBitmap *>(&graphic);
    if (!b)
        return TqnvCustomGraphicFormat::GetGraphicProps(graphic);
    // Any 32-bit bitmap counts here, even one with ignored alpha, so scaling keeps 32 bits and
    // uses no key colour. HasAlphaChanel is stricter.
    p.HasAlpha = b->PixelFormat() == TPixelFormat::pf32bit;
    p.Transparent = b->Transparent();
    p.TransparentColor = b->TransparentColor();
    p.PixelFormat = b->PixelFormat();
    return p;
}

// The 8-bit result has a 256-step grey table, so an index equals its alpha value: 0 is black and
// transparent, 255 white and opaque. Below 32 bits the new bitmap stays white, which means opaque
// throughout.
std::unique_ptr<TBitmap> TqnvBitmapGraphicFormat::GetAlphaBitmap(const TGraphic &graphic) const
{
    const auto *b = dynamic_cast<const TBitmap *>(&graphic);
    if (!b)
        return nullptr;
    auto alpha = std::make_unique<TBitmap>(b->Width(), b->Height(), TPixelFormat::pf8bit);
    if (b->PixelFormat() == TPixelFormat::pf32bit && !alpha->Empty()) {
        QImage &a = alpha->MutableImage();
        const QImage &src = b->Image();
        for (int y = 0; y < src.height(); ++y) {
            const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
            uchar *d = a.scanLine(y);
            for (int x = 0; x < src.width(); ++x)
                d[x] = uchar(qAlpha(s[x]));
        }
    }
    return alpha;
}

// Having 32 bits is not enough: the fourth byte must be in use by the alpha format, or the bitmap
// must be flagged transparent.
bool TqnvBitmapGraphicFormat::HasAlphaChanel(const TGraphic &graphic) const
{
    const auto *b = dynamic_cast<const TBitmap *>(&graphic);
    return b && b->PixelFormat() == TPixelFormat::pf32bit && (b->AlphaFormat() != TAlphaFormat::afIgnored || b->Transparent());
}

// Asks for 16 bytes although it compares two, so a very short stream is turned down even if it
// begins with BM.
bool TqnvBitmapGraphicFormat::IsSupportedFormat(QIODevice &stream) const
{
    QByteArray head;
    return peekHead(stream, 16, head) && head[0] == 'B' && head[1] == 'M';
}

void TqnvBitmapGraphicFormat::SetTransparent(TGraphic &graphic, bool transparent) const { graphic.SetTransparent(transparent); }

void TqnvBitmapGraphicFormat::SetTransparentColor(TGraphic &graphic, Color color) const
{
    if (auto *b = dynamic_cast<TBitmap *>(&graphic))
        b->SetTransparentColor(color);
}

// With no colour set, this is the bottom-left pixel, and that is what fgdDefaultMaskColor then
// cuts out.
Color TqnvBitmapGraphicFormat::GetTransparentColor(const TGraphic &graphic) const
{
    const auto *b = dynamic_cast<const TBitmap *>(&graphic);
    return b ? b->TransparentColor() : clNone;
}

// --- registry --------------------------------------------------------------------------------

TqnvGraphicFormats &ReportEnvironment::graphicFormats() { return get<TqnvGraphicFormats>(); }

// The registry does not own the format, which has to live until it is unregistered. Registering
// twice makes two entries, and one UnregisterFormat removes both.
void TqnvGraphicFormats::RegisterFormat(const TqnvCustomGraphicFormat *format)
{
    std::lock_guard lock(FGFormatsCS);
    items_.push_back(format);
}

void TqnvGraphicFormats::UnregisterFormat(const TqnvCustomGraphicFormat *format)
{
    bool empty = false;
    {
        // The emptiness is noted under the lock, but the registry is removed after the lock is
        // released, since removal may end this object. For the same reason nothing touches a
        // member after that.
        std::lock_guard lock(FGFormatsCS);
        std::erase(items_, format);
        empty = items_.empty();
    }
    ReportEnvironment &env = ReportEnvironment::current();
    // Checks that the current environment holds this very registry, so emptying another one does
    // not remove it.
    if (empty && env.find<TqnvGraphicFormats>() == this)
        env.remove<TqnvGraphicFormats>();
}

// A format also answers for classes derived from its own, so one for a derived class has to be
// registered before one for its ancestor to be found.
const TqnvCustomGraphicFormat *TqnvGraphicFormats::FindByGraphic(const GraphicClass &graphicClass, TqnvGraphicFormatCaps requiredCaps) const
{
    for (const TqnvCustomGraphicFormat *f : items_)
        if (graphicClass.inheritsFrom(f->GetGraphicClass()) && f->HasCaps(requiredCaps))
            return f;
    return nullptr;
}

// Ignores case, but the text must otherwise equal what GetGraphicExt returns, including whether it
// has a dot.
const TqnvCustomGraphicFormat *TqnvGraphicFormats::FindByExt(const QString &ext, TqnvGraphicFormatCaps requiredCaps) const
{
    const QString wanted = ext.toUpper();
    for (const TqnvCustomGraphicFormat *f : items_)
        if (f->GetGraphicExt().toUpper() == wanted && f->HasCaps(requiredCaps))
            return f;
    return nullptr;
}

const TqnvCustomGraphicFormat *TqnvGraphicFormats::FindByName(const QString &name, TqnvGraphicFormatCaps requiredCaps) const
{
    for (const TqnvCustomGraphicFormat *f : items_)
        if (f->GetGraphicName() == name && f->HasCaps(requiredCaps))
            return f;
    return nullptr;
}

const TqnvCustomGraphicFormat *TqnvGraphicFormats::FindByConst(int index, TqnvGraphicFormatCaps requiredCaps) const
{
    for (const TqnvCustomGraphicFormat *f : items_)
        if (f->GetGraphicConst() == index && f->HasCaps(requiredCaps))
            return f;
    return nullptr;
}

// Each probe has to leave the stream where it was, as peekHead does, or the next format would test
// the wrong bytes.
const TqnvCustomGraphicFormat *TqnvGraphicFormats::FindByFormat(QIODevice &stream, TqnvGraphicFormatCaps requiredCaps) const
{
    for (const TqnvCustomGraphicFormat *f : items_)
        if (f->IsSupportedFormat(stream) && f->HasCaps(requiredCaps))
            return f;
    return nullptr;
}

// A format that returns null lets the search go on, while an exception from its reader ends it.
// Capabilities are tested first, so formats that cannot load are not probed.
std::unique_ptr<TGraphic> TqnvGraphicFormats::LoadFromStream(QIODevice &stream) const
{
    for (const TqnvCustomGraphicFormat *f : items_)
        if (f->HasCaps(capsOf({gcLoadFrom})) && f->IsSupportedFormat(stream))
            if (std::unique_ptr<TGraphic> g = f->CreateFromStream(stream))
                return g;
    return nullptr;
}

// Null and false have the same role here: the first format that reports success ends the search,
// and false means that none did.
bool TqnvGraphicFormats::LoadFromStream(TPicture &picture, QIODevice &stream) const
{
    for (const TqnvCustomGraphicFormat *f : items_)
        if (f->HasCaps(capsOf({gcLoadFrom})) && f->IsSupportedFormat(stream) && f->LoadFromStream(picture, stream))
            return true;
    return false;
}

void TqnvGraphicFormats::Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const
{
    if (const TqnvCustomGraphicFormat *f = FindByGraphic(graphic.graphicClass()))
        f->Draw(canvas, graphic, area, quality);
}

void TqnvGraphicFormats::DrawExt(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &area, double scaleX,
                                 double scaleY) const
{
    if (const TqnvCustomGraphicFormat *f = FindByGraphic(graphic.graphicClass()))
        f->DrawExt(gprops, canvas, graphic, area, scaleX, scaleY);
}

// Scaling paints onto a new graphic, hence the need for gcGetCanvas. Without such a format the
// graphic keeps its size and no error is raised.
void TqnvGraphicFormats::ScaleGraphic(TGraphic &graphic, int newWidth, int newHeight) const
{
    if (const TqnvCustomGraphicFormat *f = FindByGraphic(graphic.graphicClass(), capsOf({gcGetCanvas})))
        f->ScaleGraphic(graphic, newWidth, newHeight);
}

std::unique_ptr<TGraphic> TqnvGraphicFormats::ScaleGraphicToNew(const TGraphic &graphic, int newWidth, int newHeight) const
{
    const TqnvCustomGraphicFormat *f = FindByGraphic(graphic.graphicClass(), capsOf({gcGetCanvas}));
    return f ? f->ScaleGraphicToNew(graphic, newWidth, newHeight) : nullptr;
}

std::unique_ptr<TGraphic> TqnvGraphicFormats::ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const
{
    const TqnvCustomGraphicFormat *f = FindByGraphic(graphic.graphicClass(), capsOf({gcConvertToBitmap}));
    return f ? f->ConvertToBitmap(graphic, destPixelFormat) : nullptr;
}

bool TqnvGraphicFormats::HasAlphaChanel(const TGraphic &graphic) const
{
    const TqnvCustomGraphicFormat *f = FindByGraphic(graphic.graphicClass());
    return f && f->HasAlphaChanel(graphic);
}

bool TqnvGraphicFormats::IsTransparent(const TGraphic &graphic) const
{
    const TqnvCustomGraphicFormat *f = FindByGraphic(graphic.graphicClass());
    return f && f->IsTransparent(&graphic);
}

// The format looked up is that of the destination; it decides for itself whether it can take the
// source and may answer null.
std::unique_ptr<TGraphic> TqnvGraphicFormats::Convert(const TGraphic &source, const QString &destFormat, TPixelFormat destPixelFormat,
                                                      int destQuality) const
{
    const TqnvCustomGraphicFormat *f = FindByName(destFormat, capsOf({gcConvert}));
    return f ? f->ConvertFrom(source, destPixelFormat, destQuality) : nullptr;
}

QStringList TqnvGraphicFormats::BuildFormatsStrings(TqnvGraphicStringType type, TqnvGraphicFormatCaps requiredCaps) const
{
    QStringList lines;
    for (const TqnvCustomGraphicFormat *f : items_) {
        if (!f->HasCaps(requiredCaps))
            continue;
        switch (type) {
        case stClassName:
            lines << QString::fromLatin1(f->ClassName());
            break;
        case stName:
            lines << f->GetGraphicName();
            break;
        case stExtension:
            // The star goes directly in front of the extension, so ".bmp" becomes "*.bmp" for a
            // file filter.
            lines << QLatin1Char('*') + f->GetGraphicExt();
            break;
        case stMime:
            lines << f->GetGraphicMime();
            break;
        }
    }
    return lines;
}

QString TqnvGraphicFormats::BuildFormatsString(TqnvGraphicStringType type, const QString &separator, TqnvGraphicFormatCaps requiredCaps) const
{
    if (separator.isEmpty())
        throw Exception(QStringLiteral("The separator of a format list must not be empty"));
    // Just the first character separates the entries, so ", " joins them with a bare comma.
    const QChar delimiter = separator[0];
    QStringList quoted;
    for (const QString &line : BuildFormatsStrings(type, requiredCaps)) {
        // Entries with a space, a quote or the delimiter are quoted so that the list can be split
        // again: with a semicolon as delimiter, a;b becomes "a;b". Inner quotes are doubled first,
        // before the outer pair is added.
        if (line.contains(QLatin1Char(' ')) || line.contains(QLatin1Char('"')) || line.contains(delimiter)) {
            QString q = line;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            quoted << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            quoted << line;
        }
    }
    return quoted.join(delimiter);
}

// --- registration of BMP ---------------------------------------------------------------------

void initBitmapGraphics()
{
    // Two tables are filled: this one serves picture files and stored class names, the one below
    // recognises streams and handles drawing and conversion.
    TPicture::RegisterFileFormat(QStringLiteral("bmp"), QStringLiteral("Bitmaps"), TBitmap::Class);
    GlobalGraphicFormats().RegisterFormat(&TqnvBitmapGraphicFormat::Instance());
}

void doneBitmapGraphics()
{
    // The registry may already be gone, as it removes itself with its last format, so it is asked
    // for only if it exists.
    if (GraphicFormatsExist())
        GlobalGraphicFormats().UnregisterFormat(&TqnvBitmapGraphicFormat::Instance());
    TPicture::UnregisterGraphicClass(TBitmap::Class);
}

} // namespace tarmin::report
