#pragma once
// A canvas that keeps every text-output call (text, font, position, box, advances) and passes
// all drawing on to another canvas when it has one. Find in the preview, the dump and the
// tests read what was written from it.
#include "report/canvas/canvas.h"

#include <vector>

namespace tarmin::report {

struct RecordedText {
    int x = 0;
    int y = 0;
    int options = 0;
    Rect box;
    QString text;
    std::vector<int> dx;
    CanvasFont font;
};

class RecordingCanvas : public Canvas {
public:
    // With no target nothing is drawn; the device then counts as a screen at `ppi`.
    explicit RecordingCanvas(Canvas *target = nullptr, int ppi = 96);

    const std::vector<RecordedText> &texts() const { return texts_; }
    void clear() { texts_.clear(); }

    DeviceKind deviceKind() const override;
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
    void setPixel(int x, int y, Color c) override;
    void stretchDraw(const Rect &dest, const QImage &image, const QRect &source = QRect()) override;
    void extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx) override;

protected:
    void drawLine(QPoint from, QPoint to) override;

private:
    // The target draws with this canvas's pen, brush, font and modes.
    Canvas *sync();

    Canvas *target_;
    int ppi_;
    std::vector<RecordedText> texts_;
};

} // namespace tarmin::report
