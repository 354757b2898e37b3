#pragma once
// The metafile canvas: records what is drawn on it as EMF records, which the EMF player plays
// back to the same drawing calls.
#include "report/canvas/canvas.h"

#include <QByteArray>
#include <QImage>

namespace tarmin::report {

class TMetafile;

// Records EMF records for what is drawn on it; freeing it (or `finish`) completes the
// recording into its metafile, sized to the metafile's width and height at 96 pixels per inch.
class TMetafileCanvas : public Canvas {
public:
    explicit TMetafileCanvas(TMetafile &metafile);
    ~TMetafileCanvas() override;
    void finish();

    DeviceKind deviceKind() const override { return DeviceKind::Recording; }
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
    void setPixel(int x, int y, Color c) override;
    void stretchDraw(const Rect &dest, const QImage &image, const QRect &source = QRect()) override;
    void extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx) override;
    // A whole document of a registered kind (four bytes) drawn into `dest` when played back.
    void embedDocument(const Rect &dest, const QByteArray &kind, const QByteArray &document);

protected:
    void drawLine(QPoint from, QPoint to) override;

private:
    void record(uint32_t type, const QByteArray &params);
    // A shape given by its box, filled and outlined.
    void recordBox(uint32_t type, const Rect &r);
    void recordPoints(uint32_t type, const QPolygon &points, bool withBrush);
    void selectPen(const Pen &pen);
    void selectBrush(const Brush &brush);
    void selectObjects(bool withBrush);
    void include(const QRect &r);

    TMetafile *metafile_;
    QByteArray body_;
    int records_ = 0;
    QRect bounds_;
    bool finished_ = false;
    bool havePen_ = false;
    bool haveBrush_ = false;
    Pen recordedPen_;
    Brush recordedBrush_;
};

} // namespace tarmin::report
