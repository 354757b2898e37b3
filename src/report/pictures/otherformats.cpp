// The JPEG, icon and metafile formats.
#include "common/bytereader.h"
#include "common/exception.h"
#include "report/pictures/formatclasses.h"

#include <QPainter>

namespace tarmin::report {

// --- JPEG ------------------------------------------------------------------------------------

const TqnvJPEGPictureFormat &TqnvJPEGPictureFormat::Instance()
{
    // Built on the first call and kept until the program ends. initJPEGGraphics and
    // doneJPEGGraphics both pass this address, so the pointer that is unregistered is the one that
    // was registered.
    static const TqnvJPEGPictureFormat instance;
    return instance;
}

TqnvGraphicFormatCaps TqnvJPEGPictureFormat::GetFormatCapabilities() const
{
    // The three capabilities are OR-ed onto the inherited set, so what the base class offers stays
    // in force.
    return TqnvGraphicFormatCaps(TqnvCustomGraphicFormat::GetFormatCapabilities() | capsOf({gcSaveTo, gcGetCanvas, gcConvert}));
}

std::unique_ptr<TqnvGraphicCanvasHelper> TqnvJPEGPictureFormat::CreateCanvasHelper(TGraphic &graphic) const
{
    return std::make_unique<TqnvJPEGCanvasHelper>(&graphic, this);
}

std::unique_ptr<TGraphic> TqnvJPEGPictureFormat::CreateNew(int width, int height, TPixelFormat pixelFormat, bool, int quality) const
{
    auto jpeg = std::make_unique<TJPEGImage>();
    // Depths up to 8 bits give a grey JPEG. Other depths, pf32bit included, give 24-bit colour, so
    // an alpha channel has no place here.
    const bool grey = pixelFormat == TPixelFormat::pf1bit || pixelFormat == TPixelFormat::pf4bit || pixelFormat == TPixelFormat::pf8bit;
    jpeg->SetPixelFormat(grey ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit);
    jpeg->SetCompressionQuality(quality);
    // With a zero width or height the picture stays without pixels. ConvertFrom uses this: it asks
    // for 0 by 0 because Assign brings the size along.
    if (width != 0 && height != 0) {
        TBitmap blank(width, height, TPixelFormat::pf24bit);
        jpeg->Assign(blank);
    }
    return jpeg;
}

std::unique_ptr<TGraphic> TqnvJPEGPictureFormat::ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const
{
    std::unique_ptr<TGraphic> result = CreateNew(0, 0, destPixelFormat, false, destQuality);
    try {
        result->Assign(graphic);
    } catch (const Exception &e) {
        // Exceptions are told apart by class name rather than by C++ type. Only a failed
        // conversion leads to the detour through a bitmap; other errors travel on unchanged.
        if (e.className() != QLatin1String("EConvertError"))
            throw;
        // A JPEG has no alpha, so a 32-bit request is lowered to 24 bits before the registry is
        // asked for a bitmap.
        const TPixelFormat pf = destPixelFormat == TPixelFormat::pf32bit ? TPixelFormat::pf24bit : destPixelFormat;
        std::unique_ptr<TGraphic> bitmap = GraphicFormatsExist() ? GlobalGraphicFormats().ConvertToBitmap(graphic, pf) : nullptr;
        // The bare throw raises the original EConvertError again, so the caller gets the first
        // error and not an empty JPEG.
        if (!bitmap)
            throw;
        result->Assign(*bitmap);
    }
    return result;
}

void TqnvJPEGPictureFormat::Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const
{
    const auto *jpeg = dynamic_cast<const TJPEGImage *>(&graphic);
    // A JPEG whose bitmap is null draws nothing. Graphics of other classes skip this test and go
    // straight to the base drawing.
    if (jpeg && jpeg->Bitmap().isNull())
        return;
    TqnvCustomGraphicFormat::Draw(canvas, graphic, area, quality);
}

TqnvGraphicProps TqnvJPEGPictureFormat::GetGraphicProps(const TGraphic &graphic) const
{
    TqnvGraphicProps p;
    p.Transparent = graphic.Transparent();
    const auto *jpeg = dynamic_cast<const TJPEGImage *>(&graphic);
    // A graphic that is not a JPEG is reported with quality 100 and, on the next line, as 24-bit.
    p.Quality = jpeg ? jpeg->CompressionQuality() : 100;
    p.PixelFormat = jpeg && jpeg->PixelFormat() == TJPEGPixelFormat::jf8Bit ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
    return p;
}

bool TqnvJPEGPictureFormat::IsSupportedFormat(QIODevice &stream) const
{
    QByteArray head;
    // The two bytes are the JPEG start-of-image marker. The bytes are read only after peekHead has
    // succeeded, so a stream that is too short is answered with false and no index runs past its
    // end.
    return peekHead(stream, 2, head) && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xD8;
}

// Pixels painted but not yet released are written back here. FGraphic must therefore outlive the
// helper. The call is qualified because virtual dispatch no longer reaches derived classes in a
// destructor.
TqnvJPEGCanvasHelper::~TqnvJPEGCanvasHelper() { TqnvJPEGCanvasHelper::ReleaseCanvas(); }

Canvas *TqnvJPEGCanvasHelper::GetCanvas()
{
    auto *jpeg = dynamic_cast<TJPEGImage *>(FGraphic);
    if (!jpeg)
        return nullptr;
    // Later calls return the same canvas until ReleaseCanvas, so pixels painted between two calls
    // are kept. The pointer belongs to the helper and dies with the release.
    if (!canvas_) {
        FBitmap = std::make_unique<TBitmap>(jpeg->Width(), jpeg->Height(),
                                            jpeg->PixelFormat() == TJPEGPixelFormat::jf8Bit ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
        // The pixels take the format and colour table of the new bitmap, so an 8-bit picture keeps
        // the palette the bitmap was made with. An empty JPEG starts from the blank bitmap.
        if (!jpeg->Empty())
            FBitmap->MutableImage() = jpeg->Bitmap().convertToFormat(FBitmap->Image().format(), FBitmap->Image().colorTable());
        canvas_ = std::make_unique<TBitmapCanvas>(*FBitmap);
    }
    return canvas_.get();
}

void TqnvJPEGCanvasHelper::ReleaseCanvas()
{
    // The canvas paints on FBitmap, so it has to go before the bitmap is assigned back and freed.
    canvas_.reset();
    if (FBitmap) {
        // The bitmap goes back into the JPEG even if nothing was painted. A second release finds
        // no FBitmap and does nothing.
        if (auto *jpeg = dynamic_cast<TJPEGImage *>(FGraphic); jpeg && !FBitmap->Empty())
            jpeg->Assign(*FBitmap);
        FBitmap.reset();
    }
}

// --- ICO -------------------------------------------------------------------------------------

const TqnvICOGraphicFormat &TqnvICOGraphicFormat::Instance()
{
    static const TqnvICOGraphicFormat instance;
    return instance;
}

std::unique_ptr<TGraphic> TqnvICOGraphicFormat::ConvertToBitmap(const TGraphic &graphic, TPixelFormat destPixelFormat) const
{
    auto bitmap = std::make_unique<TBitmap>(graphic.Width(), graphic.Height(), destPixelFormat);
    // An icon without a size yields the empty bitmap; there is nothing to draw on.
    if (!bitmap->Empty()) {
        TBitmapCanvas c(*bitmap);
        graphic.Draw(c, Rect{0, 0, graphic.Width(), graphic.Height()});
    }
    return bitmap;
}

std::unique_ptr<TGraphic> TqnvICOGraphicFormat::CreateNew(int width, int height, TPixelFormat, bool, int) const
{
    auto icon = std::make_unique<TIcon>();
    // An icon takes only its size from the arguments; pixel format, transparency and quality are
    // ignored.
    icon->SetSize(width, height);
    return icon;
}

bool TqnvICOGraphicFormat::IsSupportedFormat(QIODevice &stream) const
{
    QByteArray head;
    if (!peekHead(stream, 6, head))
        return false;
    // The header holds little-endian words: the bytes 00 00 01 00 give reserved 0 and type 1,
    // which is accepted. Type 2, used by cursors, is refused, and the last two bytes are not
    // looked at.
    ByteReader h(head);
    const uint16_t reserved = h.u16le();
    const uint16_t type = h.u16le();
    return reserved == 0 && (type == 0 || type == 1);
}

// --- metafiles -------------------------------------------------------------------------------

std::unique_ptr<TqnvGraphicCanvasHelper> TqnvBaseMetafileGraphicFormat::CreateCanvasHelper(TGraphic &graphic) const
{
    return std::make_unique<TqnvMetaCanvasHelper>(&graphic, this);
}

std::unique_ptr<TGraphic> TqnvBaseMetafileGraphicFormat::CreateNew(int width, int height, TPixelFormat, bool, int) const
{
    // The class comes from the virtual GetGraphicClass, so derived formats share this method. The
    // cast below requires that class to be TMetafile or derived from it.
    std::unique_ptr<TGraphic> g = GetGraphicClass().create();
    auto *m = static_cast<TMetafile *>(g.get());
    // The plain kind is the default; TqnvEMFGraphicFormat::CreateNew calls this method first and
    // then switches the flag on.
    m->SetEnhanced(false);
    m->SetSize(width, height);
    return g;
}

std::unique_ptr<TGraphic> TqnvBaseMetafileGraphicFormat::ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const
{
    // CreateNew is virtual, so an EMF format gets an enhanced metafile here without overriding
    // ConvertFrom.
    std::unique_ptr<TGraphic> result = CreateNew(graphic.Width(), graphic.Height(), destPixelFormat, true, destQuality);
    if (dynamic_cast<const TMetafile *>(&graphic)) {
        result->Assign(graphic);
        return result;
    }
    const TqnvCustomGraphicFormat *f = GraphicFormatsExist() ? GlobalGraphicFormats().FindByGraphic(graphic.graphicClass()) : nullptr;
    // Without a registry or a matching format the result is a blank metafile of the source's size,
    // not null.
    if (!f)
        return result;
    std::unique_ptr<TGraphic> bitmap = f->ConvertToBitmap(graphic, destPixelFormat);
    if (bitmap) {
        // The canvas lives only in this block, so it is destroyed before the metafile is handed to
        // the caller.
        TMetafileCanvas canvas(static_cast<TMetafile &>(*result));
        bitmap->Draw(canvas, Rect{0, 0, bitmap->Width(), bitmap->Height()});
    }
    return result;
}

TqnvGraphicProps TqnvBaseMetafileGraphicFormat::GetGraphicProps(const TGraphic &graphic) const
{
    TqnvGraphicProps p;
    p.Transparent = graphic.Transparent();
    return p;
}

const TqnvWMFGraphicFormat &TqnvWMFGraphicFormat::Instance()
{
    static const TqnvWMFGraphicFormat instance;
    return instance;
}

bool TqnvWMFGraphicFormat::IsSupportedFormat(QIODevice &stream) const
{
    QByteArray head;
    // Only files that open with the key of a placeable metafile match, and at least 18 bytes must
    // be there.
    return peekHead(stream, 18, head) && head.left(4) == QByteArray("\xD7\xCD\xC6\x9A", 4);
}

const TqnvEMFGraphicFormat &TqnvEMFGraphicFormat::Instance()
{
    static const TqnvEMFGraphicFormat instance;
    return instance;
}

std::unique_ptr<TGraphic> TqnvEMFGraphicFormat::CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const
{
    std::unique_ptr<TGraphic> g = TqnvBaseMetafileGraphicFormat::CreateNew(width, height, pixelFormat, transparent, quality);
    // This has to follow the base call, which sets the flag to false.
    static_cast<TMetafile &>(*g).SetEnhanced(true);
    return g;
}

bool TqnvEMFGraphicFormat::IsSupportedFormat(QIODevice &stream) const
{
    QByteArray head;
    // The signature of an enhanced metafile stands 40 bytes into its header, so bytes 40 to 43 are
    // compared once 108 bytes could be read.
    return peekHead(stream, 108, head) && head.mid(40, 4) == QByteArray(" EMF", 4);
}

const TqnvQVEMFGraphicFormat &TqnvQVEMFGraphicFormat::Instance()
{
    static const TqnvQVEMFGraphicFormat instance;
    return instance;
}

// Destroying the helper ends the painting, as an explicit ReleaseCanvas would.
TqnvMetaCanvasHelper::~TqnvMetaCanvasHelper() { TqnvMetaCanvasHelper::ReleaseCanvas(); }

Canvas *TqnvMetaCanvasHelper::GetCanvas()
{
    auto *m = dynamic_cast<TMetafile *>(FGraphic);
    if (!m)
        return nullptr;
    // One canvas serves repeated calls, so the painting goes on in the same metafile until the
    // release.
    if (!FCanvas)
        FCanvas = std::make_unique<TMetafileCanvas>(*m);
    return FCanvas.get();
}

void TqnvMetaCanvasHelper::ReleaseCanvas() { FCanvas.reset(); }

namespace {

// initMetafileGraphics installs this test as MetafileCanvasClass, and the PNG format asks it
// before it chooses how to draw.
bool isMetafileCanvas(const Canvas &canvas) { return dynamic_cast<const TMetafileCanvas *>(&canvas) != nullptr; }

} // namespace

void initJPEGGraphics()
{
    // Both extensions lead to the same class, so a single UnregisterGraphicClass call is made for
    // them at the end.
    TPicture::RegisterFileFormat(QStringLiteral("jpg"), QStringLiteral("JPEG Image File"), TJPEGImage::Class);
    TPicture::RegisterFileFormat(QStringLiteral("jpeg"), QStringLiteral("JPEG Image File"), TJPEGImage::Class);
    GlobalGraphicFormats().RegisterFormat(&TqnvJPEGPictureFormat::Instance());
}

void doneJPEGGraphics()
{
    // The registry may already be gone at shutdown, so it is asked for only while it exists.
    if (GraphicFormatsExist())
        GlobalGraphicFormats().UnregisterFormat(&TqnvJPEGPictureFormat::Instance());
    TPicture::UnregisterGraphicClass(TJPEGImage::Class);
}

void initICOGraphics()
{
    TPicture::RegisterFileFormat(QStringLiteral("ico"), QStringLiteral("Icons"), TIcon::Class);
    GlobalGraphicFormats().RegisterFormat(&TqnvICOGraphicFormat::Instance());
}

void doneICOGraphics()
{
    if (GraphicFormatsExist())
        GlobalGraphicFormats().UnregisterFormat(&TqnvICOGraphicFormat::Instance());
    TPicture::UnregisterGraphicClass(TIcon::Class);
}

void initMetafileGraphics()
{
    TPicture::RegisterFileFormat(QStringLiteral("emf"), QStringLiteral("Enhanced Metafiles"), TMetafile::Class);
    TPicture::RegisterFileFormat(QStringLiteral("wmf"), QStringLiteral("Metafiles"), TMetafile::Class);
    TPicture::RegisterClass(TqnvMetafile::Class);
    // From here on metafile canvases are recognised; while the pointer is null, the PNG format
    // treats each canvas as an ordinary one.
    MetafileCanvasClass = &isMetafileCanvas;
    TqnvGraphicFormats &r = GlobalGraphicFormats();
    r.RegisterFormat(&TqnvWMFGraphicFormat::Instance());
    r.RegisterFormat(&TqnvEMFGraphicFormat::Instance());
    r.RegisterFormat(&TqnvQVEMFGraphicFormat::Instance());
}

void doneMetafileGraphics()
{
    // The hook is cleared first, so no drawing asks for metafiles while their formats are being
    // removed.
    MetafileCanvasClass = nullptr;
    if (GraphicFormatsExist()) {
        GlobalGraphicFormats().UnregisterFormat(&TqnvEMFGraphicFormat::Instance());
        // The test is repeated before each call, so a registry that goes away along with one of
        // its formats is not touched again.
        if (GraphicFormatsExist())
            GlobalGraphicFormats().UnregisterFormat(&TqnvWMFGraphicFormat::Instance());
        if (GraphicFormatsExist())
            GlobalGraphicFormats().UnregisterFormat(&TqnvQVEMFGraphicFormat::Instance());
    }
    TPicture::UnregisterGraphicClass(TqnvMetafile::Class);
    TPicture::UnregisterGraphicClass(TMetafile::Class);
}

} // namespace tarmin::report
