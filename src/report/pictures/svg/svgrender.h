#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// Drawing a whole SVG document into an image, for the developer tool, tests and benchmarks.
namespace tarmin::report {

class TSVGRootObj;

// The picture at its own outer size (width or height 0), or scaled so that its outer size fills
// width by height pixels; the ground is filled with the colour first.
QImage RenderSVGRoot(TSVGRootObj &root, int width, int height, const QColor &background);
// `imageProblem`, when given, takes why images of the picture were left out (empty when none was).
// A file that holds no SVG document raises.
QImage RenderSVGFile(const QString &fileName, int width, int height, const QColor &background, QString *imageProblem = nullptr);
QImage RenderSVGBytes(const QByteArray &bytes, int width, int height, const QColor &background);

} // namespace tarmin::report
