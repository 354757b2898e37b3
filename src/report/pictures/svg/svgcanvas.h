#pragma once
#include "report/pictures/svg/svgcolor.h"
#include "report/pictures/svg/svgcomponents.h"
#include "report/pictures/svg/svghelpers.h"
#include "report/pictures/svg/svgkerningtext.h"

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QPainter;

// The drawing surface the SVG elements paint through, so that the element model does not
// depend on a graphics library, and the records exchanged across it.
namespace tarmin::report {

enum class TSVGDrawType : uint8_t { dtFill, dtStroke };
enum class TSVGFillerType : uint8_t { ftSolidColor, ftLinearGradient, ftRadialGradient, ftPattern };

struct TSVGGradientStopData {
    TSVGColor SVGColor;
    double Offset = 0;
};
using TSVGGradientArray = std::vector<TSVGGradientStopData>;

struct TSVGGradientData {
    TSVGSpecificWord gradientUnits = TSVGSpecificWord::svg_objectBoundingBox;
    TSVGSpecificWord spreadMethod = TSVGSpecificWord::svg_pad;
    TSingleBounds UserBounds;
    TSVGTransform gradientTransform;
    TSVGGradientArray GradientArray;
    TSVGFillerType FillerType = TSVGFillerType::ftLinearGradient;
    // Linear: x1, x2, y1, y2; radial: cx, cy, r, fx, fy and the focal radius.
    std::array<double, 6> C{};
};

struct TSVGPatternData {
    // The tile; the canvas keeps it once handed over.
    std::shared_ptr<QImage> Bitmap;
    double x = 0, y = 0, Width = 0, Height = 0;
    double Factor = 1;
    TSinglePoint Offset;
    TSVGTransform Matrix;
};

struct TSVGDashData {
    double Offset = 0;
    std::vector<double> Arr;
};

struct TSVGStrokeData {
    double Width = 1;
    double Miterlimit = 4;
    TSVGSpecificWord LineCap = TSVGSpecificWord::svg_butt;
    TSVGSpecificWord LineJoin = TSVGSpecificWord::svg_miter;
    TSVGDashData Dash;
};

// What text elements hand to the canvas to measure and outline their runs.
struct TSVGFontData {
    QString Names;
    double Size = 16;
    TSVGSpecificWord Style = TSVGSpecificWord::svg_normal;
    int Weight = 400;
    TSVGWordSet Decoration;
};

// The bars a text run may carry, in the order the text elements keep their paths.
enum class TTextDecoration : uint8_t { tdUnderline, tdLineThrow, tdOwerline };
constexpr size_t kTextDecorationCount = 3;

// A geometric path in user units. Consecutive lines and curves join into one figure until
// StartFigure or CloseFigure; ellipses and rectangles are closed figures of their own.
class TSVGCanvasPath {
public:
    virtual ~TSVGCanvasPath() = default;
    virtual std::unique_ptr<TSVGCanvasPath> Clone() const = 0;
    virtual void Transform(const TSVGTransform &matrix) = 0;
    virtual TSingleBounds Bounds() const = 0;
    // Angles in degrees, clockwise on the y-down page.
    virtual void AddArc(double x, double y, double width, double height, double startAngle, double sweepAngle) = 0;
    virtual void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) = 0;
    virtual void AddCircle(double cx, double cy, double r) = 0;
    virtual void AddEllipse(double cx, double cy, double rx, double ry) = 0;
    virtual void AddLine(double x1, double y1, double x2, double y2) = 0;
    virtual void AddPath(const TSVGCanvasPath &path, bool connect) = 0;
    virtual void AddRectangle(double x, double y, double width, double height, double rx, double ry) = 0;
    virtual void CloseFigure() = 0;
    virtual void StartFigure() = 0;
    virtual QString Log() const = 0;
    // The geometry as Qt holds it, for canvases that draw with Qt.
    virtual QPainterPath PainterPath() const = 0;
    // Adds the figures of a Qt path (glyph outlines and the like), each a figure of its own;
    // a figure that ends where it began is closed.
    virtual void AddFigures(const QPainterPath &figures);

    void AddBezier(const TSinglePoint &p1, const TSinglePoint &p2, const TSinglePoint &p3, const TSinglePoint &p4)
    {
        AddBezier(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
    }
    void AddLine(const TSinglePoint &p1, const TSinglePoint &p2) { AddLine(p1.X, p1.Y, p2.X, p2.Y); }
    void AddRectangle(const TSingleBounds &b, double rx, double ry) { AddRectangle(b.X, b.Y, b.Width, b.Height, rx, ry); }

    // The matrix under which a clip path applies.
    TSVGTransform FMatrix;
    TSVGSpecificWord FFillRule = TSVGSpecificWord::svg_nonzero;
};

// A decoded raster image.
class TSVGCanvasImage {
public:
    virtual ~TSVGCanvasImage() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

using TSVGDecorationPaths = std::array<TSVGCanvasPath *, kTextDecorationCount>;

// Text laid along a guide, made by the canvas class on the guide's geometry.
class TSVGCanvasPathText {
public:
    virtual ~TSVGCanvasPathText() = default;
    // Places the text into `path` from `indent` along the guide; returns the length of guide
    // the placed characters cover.
    virtual double AddPathText(TSVGCanvasPath &path, const QString &text, double indent, const TSVGFontData &font) = 0;

    // The transform of the element whose text is being placed, for canvases that apply it to
    // each glyph.
    TSVGTransform FAdditionalMatrix;
};

// The surface of one paint: transform, clip, paint state, fill and stroke of paths, images.
class TSVGCanvas {
public:
    virtual ~TSVGCanvas() = default;

    virtual void SetTransform(const TSVGTransform &matrix) = 0;
    virtual TSVGTransform GetTransform() const = 0;
    virtual void ResetTransform() = 0;
    virtual void SetClip(const TSVGCanvasPath &path) = 0;
    virtual void IntersectClip(const TSVGCanvasPath &path) = 0;
    virtual void ResetClip() = 0;
    virtual void SetStroke(const TSVGStrokeData &stroke) = 0;
    virtual void DrawImage(const TSVGCanvasImage &image, const TSingleBounds &bounds, double opacity) = 0;

    // A brush is rebuilt only when the record differs from the one stored for the draw type.
    void SetSolidColor(TSVGDrawType drawType, const TSVGColor &color);
    void SetGradient(TSVGDrawType drawType, const TSVGGradientData &data);
    void SetPattern(TSVGDrawType drawType, const TSVGPatternData &data);
    // Fill first, then stroke; nothing for no path.
    void PaintPath(TSVGCanvasPath *path, TSVGSpecificWord fillRule);

    TSVGFillerType FillerType(TSVGDrawType t) const { return FFillerType[size_t(t)]; }

protected:
    virtual void ApplySolidColor(TSVGDrawType drawType) = 0;
    virtual void ApplyLinearGradient(TSVGDrawType drawType) = 0;
    virtual void ApplyRadialGradient(TSVGDrawType drawType) = 0;
    virtual void ApplyPattern(TSVGDrawType drawType) = 0;
    virtual void StrokePath(const TSVGCanvasPath &path) = 0;
    virtual void FillPath(const TSVGCanvasPath &path) = 0;

    std::array<TSVGFillerType, 2> FFillerType{TSVGFillerType::ftSolidColor, TSVGFillerType::ftSolidColor};
    std::array<TSVGColor, 2> FSolidColorData{};
    std::array<TSVGGradientData, 2> FGradientData{};
    std::array<TSVGPatternData, 2> FPatternData{};

private:
    // Nothing is stored before the first set, so the first one always builds its brush.
    std::array<bool, 2> hasSolid_{};
    std::array<bool, 2> hasGradient_{};
    std::array<bool, 2> hasPattern_{};
};

// The class-level side of a canvas: what makes canvases, paths and images of one kind.
class TSVGCanvasClass {
public:
    virtual ~TSVGCanvasClass() = default;
    // A canvas drawing through the painter (which may be null for canvases that draw nowhere).
    virtual std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *painter) const = 0;
    virtual std::unique_ptr<TSVGCanvasPath> CreatePath() const;
    // An image that no reader knows has size 0 and draws nothing; one past the raster limits
    // (its size, a JPEG's scans) or with bad JPEG data raises the decoder's error.
    virtual std::unique_ptr<TSVGCanvasImage> CreateImage(const QByteArray &bytes) const;

    // Text, from the font's own tables (no device is needed to measure).
    // Raises "Path is invalid" when the guide has no geometry.
    virtual std::unique_ptr<TSVGCanvasPathText> CreatePathText(const TSVGCanvasPath *guide) const;
    virtual double GetPathLength(const TSVGCanvasPath &path) const;
    // The kerned width of the text and the font's cell ascent at its size.
    virtual void MeasureString(const QString &text, const TSVGFontData &font, double &width, double &fontHeight) const;
    // The glyphs of the run into `path` with the top of the first em box at the origin, and
    // the bars into the decoration paths that are given.
    virtual void AddStringToPath(const QString &text, TSVGCanvasPath &path, const TSVGDecorationPaths &decorations,
                                 const TTextOrigin &origin, const TSVGFontData &font) const;
    // The font's line metrics in user units for a font of round(size) units; false when the
    // face has none.
    virtual bool GetFontMetrics(const TSVGFontData &font, TSVGTextMetrics &metrics) const;
};

// The face a font-family list names: the family itself when it is installed under exactly that
// name, else the first installed family the list resolves to, else "Arial".
QString GetFontFamily(const QString &names);
// CSS weights from 600 up are drawn bold; the faces come in regular and bold.
int SVGFaceWeight(int weight);
bool SVGFaceItalic(const TSVGFontData &font);

// The path of the Qt canvases: the figure rules over a QPainterPath, whose own closeSubpath and
// moveTo behave differently. Coordinates that are not finite are read as 0.
class TSVGGDIGraphicsPath final : public TSVGCanvasPath {
public:
    std::unique_ptr<TSVGCanvasPath> Clone() const override;
    void Transform(const TSVGTransform &matrix) override;
    TSingleBounds Bounds() const override;
    void AddArc(double x, double y, double width, double height, double startAngle, double sweepAngle) override;
    void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void AddCircle(double cx, double cy, double r) override;
    void AddEllipse(double cx, double cy, double rx, double ry) override;
    void AddLine(double x1, double y1, double x2, double y2) override;
    void AddPath(const TSVGCanvasPath &path, bool connect) override;
    void AddRectangle(double x, double y, double width, double height, double rx, double ry) override;
    void CloseFigure() override;
    void StartFigure() override;
    QString Log() const override;
    QPainterPath PainterPath() const override { return path_; }
    void AddFigures(const QPainterPath &figures) override;
    using TSVGCanvasPath::AddBezier;
    using TSVGCanvasPath::AddLine;
    using TSVGCanvasPath::AddRectangle;

private:
    // Joins the figure to p: a line when a figure is open and p differs from its end, else a
    // new figure starting at p.
    void continueAt(const QPointF &p);
    QPainterPath path_;
    bool figureOpen_ = false;
};

class TSVGGDIPImage final : public TSVGCanvasImage {
public:
    explicit TSVGGDIPImage(const QByteArray &bytes);
    int GetWidth() const override { return image_.width(); }
    int GetHeight() const override { return image_.height(); }
    const QImage &Image() const { return image_; }

private:
    QImage image_;
};

QTransform ToQTransform(const TSVGTransform &t);
TSVGTransform FromQTransform(const QTransform &t);

} // namespace tarmin::report
