#pragma once
// The canvas over QPainter: screen widgets, images and printers, and PDF files.
#include "report/canvas/canvas.h"

#include <QGlyphRun>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <optional>
#include <vector>

namespace tarmin::report {

class FontFace;

class PainterCanvas : public Canvas {
public:
    // Draws with a painter that the caller has begun (and keeps ending).
    PainterCanvas(QPainter *painter, DeviceKind kind);
    // Begins its own painter on `device` (an image, a widget, a printer) and ends it when freed.
    explicit PainterCanvas(QPaintDevice *device, DeviceKind kind = DeviceKind::Image);
    ~PainterCanvas() override;

    QPainter *painter() const { return p_; }

    DeviceKind deviceKind() const override { return kind_; }
    int ppiX() const override;
    int ppiY() const override;
    bool hasRasterOps() const override;

    void saveClip() override;
    void restoreClip() override;
    void intersectClipRect(const Rect &r) override;
    void intersectClipPath(const QPainterPath &path) override;

    void fillRect(const Rect &r) override;
    void rectangle(const Rect &r) override;
    void ellipse(const Rect &r) override;
    void roundRect(const Rect &r, int cornerWidth, int cornerHeight) override;
    void polygon(const QPolygon &points) override;
    void polyline(const QPolygon &points) override;
    void frameRect(const Rect &r) override;
    void setPixel(int x, int y, Color c) override;
    void stretchDraw(const Rect &dest, const QImage &image, const QRect &source = QRect()) override;
    void extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx) override;

protected:
    PainterCanvas(DeviceKind kind);
    void attach(QPainter *painter);
    void drawLine(QPoint from, QPoint to) override;

private:
    bool cosmetic() const;
    static QPen qtPen(const Pen &pen);
    void applyPen();
    void applyBrush();
    void applyMode(PenMode mode);
    void applyBackground(bool patterned);
    bool dashedPen() const;
    bool hatchedBrush() const;
    void applyFigureState();
    QRect figureRect(const Rect &r) const;
    void useTextColor(const QColor &color);
    const FontFace &currentFace();

    QPainter *p_ = nullptr;
    std::unique_ptr<QPainter> own_;
    DeviceKind kind_;
    int clipDepth_ = 0;
    bool rasterOps_ = false;
    // Scratch of extTextOut.
    std::vector<int> advances_;
    std::vector<quint32> glyphs_;
    std::vector<quint32> runGlyphs_;
    std::vector<QPointF> positions_;
    QGlyphRun run_;
    // The Qt pen last built and the pen it was built from.
    QPen qtPen_;
    std::optional<Pen> qtPenOf_;
    const FontFace *runFace_ = nullptr;
    // The face of the font last drawn with, and what it was looked up by.
    const FontFace *face_ = nullptr;
    QString faceName_;
    int faceHeight_ = 0;
    int faceStyle_ = 0;
};

// A PDF file drawn through the printer's PDF engine: pages of a given size in millimetres at
// a resolution in dots per inch (the canvas's device pixels).
class PdfCanvas : public PainterCanvas {
public:
    PdfCanvas(const QString &fileName, const QSizeF &pageMillimetres, int resolution);
    // Into a device opened for writing, which checks the writes itself (a save file).
    PdfCanvas(QIODevice *device, const QSizeF &pageMillimetres, int resolution);
    ~PdfCanvas() override;
    // Starts the next page with the same size.
    bool newPage();
    // Starts the next page with a size of its own.
    bool newPage(const QSizeF &pageMillimetres);
    // Ends the document; false when the file could not be written.
    bool finish();
    // The writer's resolution, fixed when it starts: asked for every text drawn.
    int ppiX() const override { return resolution_; }
    int ppiY() const override { return resolution_; }

private:
    void start(const QSizeF &pageMillimetres, int resolution);

    int resolution_ = 0;

    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    bool finished_ = false;
};

} // namespace tarmin::report
