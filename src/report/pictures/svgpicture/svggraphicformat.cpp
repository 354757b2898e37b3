/*
 * Recognises SVG data by its first bytes and presents SVG pictures to the format registry. The
 * format object creates, converts, copies and draws TqnvSVGGraphic pictures, leaving the document
 * work to that class. initSVGGraphics registers the picture class, the format and the painter for
 * documents embedded in metafiles, and doneSVGGraphics removes them in reverse order.
 */
#include "report/pictures/svgpicture/svggraphicformat.h"

#include "report/pictures/svgpicture/svggraphic.h"

namespace tarmin::report {

bool svgIsSupportedFormat(QIODevice &stream)
{
    // Three bytes of byte-order mark plus the five of "<?xml", the longest start tested.
    constexpr int kHead = 8;
    // A sequential device has no meaningful size or position, so its waiting bytes are counted
    // instead.
    if (stream.isSequential() ? stream.bytesAvailable() < kHead : stream.size() - stream.pos() < kHead)
        return false;
    QByteArray head = stream.peek(kHead);
    if (head.size() < kHead)
        return false;
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    head = head.toLower();
    // An XML declaration is enough; the root element after it is not looked at.
    return head.startsWith("<svg") || head.startsWith("<?xml");
}

const TqnvSVGGraphicFormat &TqnvSVGGraphicFormat::Instance()
{
    // One shared object, so registering and unregistering pass the same address.
    static const TqnvSVGGraphicFormat instance;
    return instance;
}

const GraphicClass &TqnvSVGGraphicFormat::GetGraphicClass() const { return TqnvSVGGraphic::Class; }

TqnvGraphicFormatCaps TqnvSVGGraphicFormat::GetFormatCapabilities() const
{
    return capsOf({gcSaveTo, gcLoadFrom, gcDraw, gcConvert, gcConvertToBitmap});
}

TqnvGraphicProps TqnvSVGGraphicFormat::GetGraphicProps(const TGraphic &) const
{
    TqnvGraphicProps props;
    props.HasAlpha = true;
    props.Transparent = true;
    props.TransparentColor = clNone;
    props.Quality = 100;
    props.PixelFormat = TPixelFormat::pfDevice;
    return props;
}

std::unique_ptr<TGraphic> TqnvSVGGraphicFormat::CreateNew(int width, int height, TPixelFormat, bool, int) const
{
    // The size goes into the external bounds of a document without elements, so the picture counts
    // as empty and draws nothing until it is loaded.
    auto graphic = std::make_unique<TqnvSVGGraphic>();
    graphic->SetWidth(width);
    graphic->SetHeight(height);
    return graphic;
}

std::unique_ptr<TGraphic> TqnvSVGGraphicFormat::ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const
{
    std::unique_ptr<TGraphic> result = CreateNew(graphic.Width(), graphic.Height(), destPixelFormat, true, destQuality);
    // Assign also replaces the bounds set by CreateNew with those of the source.
    if (dynamic_cast<const TqnvSVGGraphic *>(&graphic))
        result->Assign(graphic);
    return result;
}

std::unique_ptr<TGraphic> TqnvSVGGraphicFormat::ScaleGraphicToNew(const TGraphic &graphic, int, int) const
{
    const TqnvGraphicProps props = GetGraphicProps(graphic);
    std::unique_ptr<TGraphic> result = CreateNew(graphic.Width(), graphic.Height(), props.PixelFormat, props.Transparent, props.Quality);
    // Assign raises for a graphic that is not SVG, where ConvertFrom returns an empty picture.
    result->Assign(graphic);
    return result;
}

void TqnvSVGGraphicFormat::DrawExt(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &area, double scaleX,
                                   double scaleY) const
{
    const auto *svg = dynamic_cast<const TqnvSVGGraphic *>(&graphic);
    // A percentage on one side is enough to take this path.
    if (svg && svg->HasPercentSize())
        DrawWithProps(gprops, canvas, graphic, area, scaleX, scaleY);
    else
        TqnvCustomVectorGraphicFormat::DrawExt(gprops, canvas, graphic, area, scaleX, scaleY);
}

void initSVGGraphics()
{
    TPicture::RegisterFileFormat(QStringLiteral("SVG"), QStringLiteral("Scalable Vector Graphics"), TqnvSVGGraphic::Class);
    GlobalGraphicFormats().RegisterFormat(&TqnvSVGGraphicFormat::Instance());
    RegisterEmbeddedDocumentPainter(kSvgDocumentKind, &PaintEmbeddedSVG);
}

void doneSVGGraphics()
{
    UnregisterEmbeddedDocumentPainter(kSvgDocumentKind);
    // The registry is touched only while it still exists.
    if (GraphicFormatsExist())
        GlobalGraphicFormats().UnregisterFormat(&TqnvSVGGraphicFormat::Instance());
    TPicture::UnregisterGraphicClass(TqnvSVGGraphic::Class);
}

} // namespace tarmin::report
