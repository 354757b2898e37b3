/*
 * Renders an SVG document into a QImage. The file and byte entry points give the root its external
 * bounds, load the document and pass it to RenderSVGRoot, which settles the image size and scale,
 * fills the ground and paints.
 */
#include "report/pictures/svg/svgrender.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/pictures/svg/svgelements.h"

#include <QPainter>

namespace tarmin::report {

namespace {

constexpr int kMaxImageSide = 16384;

} // namespace

QImage RenderSVGRoot(TSVGRootObj &root, int width, int height, const QColor &background)
{
    const double outerWidth = root.GetOuterWidth(), outerHeight = root.GetOuterHeight();
    if (width <= 0 || height <= 0) {
        // Rounding could give 0, so a side is kept between 1 and kMaxImageSide.
        width = std::clamp(roundToInt(outerWidth), 1, kMaxImageSide);
        height = std::clamp(roundToInt(outerHeight), 1, kMaxImageSide);
    } else if (outerWidth > 0 && outerHeight > 0) {
        // Each axis has its own factor: an outer size of 200 by 100 drawn into 400 by 400 scales
        // by 2 and 4.
        root.SetExternalScale(MakePoint(width / outerWidth, height / outerHeight));
        root.SetExternalCentered(true);
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    root.PaintTo(&painter);
    painter.end();
    return image;
}

QImage RenderSVGFile(const QString &fileName, int width, int height, const QColor &background, QString *imageProblem)
{
    TSVGRootObj root;
    // The bounds go in before loading, because loading already prepares the document with them.
    if (width > 0 && height > 0)
        root.SetExternalBounds(MakeBounds(0, 0, width, height));
    root.LoadFromFile(fileName);
    // A file of another kind reads as an empty picture, which would draw as a blank pixel.
    if (root.Source().isEmpty())
        throw Exception(QStringLiteral("%1 is not an SVG picture").arg(fileName), QStringLiteral("EInvalidGraphic"));
    QImage image = RenderSVGRoot(root, width, height, background);
    if (imageProblem)
        *imageProblem = root.ImageProblem();
    return image;
}

QImage RenderSVGBytes(const QByteArray &bytes, int width, int height, const QColor &background)
{
    TSVGRootObj root;
    if (width > 0 && height > 0)
        root.SetExternalBounds(MakeBounds(0, 0, width, height));
    root.LoadFromStream(bytes);
    return RenderSVGRoot(root, width, height, background);
}

} // namespace tarmin::report
