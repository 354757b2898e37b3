#pragma once
#include "report/pictures/svg/svgcanvas.h"

#include <QBrush>
#include <QPainter>

#include <array>
#include <optional>

// The SVG canvas on Qt's painter, for screens, printers, PDF and pictures alike.
namespace tarmin::report {

// Draws through the painter it is made on and composes with the painter's own state: its
// transform stays below every SVG transform and its clip below every SVG clip, so a picture in
// a clipped or zoomed view stays in its frame. The painter is restored when the canvas ends.
class TSVGGDIPCanvas final : public TSVGCanvas {
public:
    explicit TSVGGDIPCanvas(QPainter &painter);
    ~TSVGGDIPCanvas() override;
    TSVGGDIPCanvas(const TSVGGDIPCanvas &) = delete;
    TSVGGDIPCanvas &operator=(const TSVGGDIPCanvas &) = delete;

    void SetTransform(const TSVGTransform &matrix) override { transform_ = matrix; }
    TSVGTransform GetTransform() const override { return transform_; }
    void ResetTransform() override { transform_ = IdentityTransform(); }
    void SetClip(const TSVGCanvasPath &path) override;
    void IntersectClip(const TSVGCanvasPath &path) override;
    void ResetClip() override;
    void SetStroke(const TSVGStrokeData &stroke) override;
    void DrawImage(const TSVGCanvasImage &image, const TSingleBounds &bounds, double opacity) override;

    // Brushes built since the canvas was made, for tests of the rebuild rule.
    int BrushesBuilt() const { return brushesBuilt_; }

protected:
    void ApplySolidColor(TSVGDrawType drawType) override;
    void ApplyLinearGradient(TSVGDrawType drawType) override;
    void ApplyRadialGradient(TSVGDrawType drawType) override;
    void ApplyPattern(TSVGDrawType drawType) override;
    void StrokePath(const TSVGCanvasPath &path) override;
    void FillPath(const TSVGCanvasPath &path) override;

private:
    QTransform deviceTransform() const;
    std::optional<QBrush> &brushSlot(TSVGFillerType filler, TSVGDrawType drawType);
    void fillDevicePath(const QPainterPath &userPath, const QBrush &brush);

    QPainter &painter_;
    QTransform base_;
    bool hasBaseClip_ = false;
    QPainterPath baseClip_;
    double baseOpacity_ = 1;
    TSVGTransform transform_;
    std::array<std::array<std::optional<QBrush>, 2>, 4> brushes_;
    bool hasPen_ = false;
    TSVGStrokeData stroke_;
    int brushesBuilt_ = 0;
};

class TSVGGDIPCanvasClass final : public TSVGCanvasClass {
public:
    std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *painter) const override;
};

// Gradient stops as Qt keeps them: offsets never decreasing, equal offsets moved apart by a
// millionth so that a hard colour edge stays one (Qt would merge them), all within 0..1.
QGradientStops SVGGradientStops(const TSVGGradientArray &stops);

} // namespace tarmin::report
