#pragma once
// Recognising SVG text by its first bytes, and the SVG format of the picture-format registry.
#include "report/pictures/graphicformats.h"

#include <QIODevice>

namespace tarmin::report {

// True when at least 8 bytes remain and they begin (after a UTF-8 byte-order mark) with "<svg"
// or "<?xml", letters in either case. The stream's position is left where it was.
bool svgIsSupportedFormat(QIODevice &stream);

class TqnvSVGGraphicFormat : public TqnvCustomVectorGraphicFormat {
public:
    static const TqnvSVGGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvSVGGraphicFormat"; }
    const GraphicClass &GetGraphicClass() const override;
    QString GetGraphicMime() const override { return QStringLiteral("image/svg+xml"); }
    QString GetGraphicName() const override { return QStringLiteral("SVG"); }
    QString GetGraphicExt() const override { return QStringLiteral(".svg"); }
    int GetGraphicConst() const override { return 6; }
    // Everything but a canvas to paint into an SVG picture.
    TqnvGraphicFormatCaps GetFormatCapabilities() const override;
    bool IsTranslucent() const override { return true; }
    bool HasAlphaChanel(const TGraphic &) const override { return true; }
    TqnvGraphicProps GetGraphicProps(const TGraphic &graphic) const override;
    bool IsSupportedFormat(QIODevice &stream) const override { return svgIsSupportedFormat(stream); }

    std::unique_ptr<TGraphic> CreateNew(int width, int height, TPixelFormat pixelFormat, bool transparent, int quality) const override;
    // An SVG graphic is copied deeply; any other graphic gives a new, empty SVG picture of its
    // size (no raster content is carried over).
    std::unique_ptr<TGraphic> ConvertFrom(const TGraphic &graphic, TPixelFormat destPixelFormat, int destQuality) const override;
    // A copy at the graphic's own size: an SVG picture is scaled when it is drawn.
    std::unique_ptr<TGraphic> ScaleGraphicToNew(const TGraphic &graphic, int newWidth, int newHeight) const override;
    // A document sized in percent fills the area as it stands: it has no size of its own to
    // stretch, centre or keep the aspect of.
    void DrawExt(const TqnvDrawGraphicExt &gprops, Canvas &canvas, const TGraphic &graphic, const Rect &area, double scaleX,
                 double scaleY) const override;
};

// Registers the SVG picture class and format (first in the program's order).
void initSVGGraphics();
void doneSVGGraphics();

} // namespace tarmin::report
