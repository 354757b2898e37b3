#pragma once
#include "report/graphics/svg/svgcanvas.h"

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

    void SetTransform(const TSVGTransform &matrix) override { m_transform = matrix; }
    TSVGTransform GetTransform() const override { return m_transform; }
    void ResetTransform() override { m_transform = IdentityTransform(); }
    void SetClip(const TSVGCanvasPath &path) override;
    void IntersectClip(const TSVGCanvasPath &path) override;
    void ResetClip() override;
    void SetStroke(const TSVGStrokeData &stroke) override;
    void DrawImage(const TSVGCanvasImage &image, const TSingleBounds &bounds, double opacity) override;

    // Brushes built since the canvas was made, for tests of the rebuild rule.
    int BrushesBuilt() const { return m_brushesBuilt; }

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

    QPainter &m_painter;
    QTransform m_base;
    bool m_hasBaseClip = false;
    QPainterPath m_baseClip;
    double m_baseOpacity = 1;
    TSVGTransform m_transform;
    std::array<std::array<std::optional<QBrush>, 2>, 4> m_brushes;
    bool m_hasPen = false;
    TSVGStrokeData m_stroke;
    int m_brushesBuilt = 0;
};

class TSVGGDIPCanvasClass final : public TSVGCanvasClass {
public:
    std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *painter) const override;
};

// Gradient stops as Qt keeps them: offsets never decreasing, equal offsets moved apart by a
// millionth so that a hard colour edge stays one (Qt would merge them), all within 0..1.
QGradientStops SVGGradientStops(const TSVGGradientArray &stops);

} // namespace tarmin::report
