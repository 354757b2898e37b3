/*
 * Turns drawing into an ordered list of strings that a test can compare after the code under test
 * has drawn through the Canvas interface. Each override formats its arguments, adding the current
 * pen, brush or font where the shape uses them, and appends one line to the shared list. A change
 * of pen, brush or font gets no line here; it shows in the next call that prints it. Nothing is
 * cleared between drawings, so a reused canvas keeps its earlier lines.
 */
#pragma once
// A canvas that writes every drawing call as one line of text, with the pen and brush it was
// drawn with, so that tests compare what was drawn, call by call.
#include "report/canvas/canvas.h"

#include <QStringList>

namespace tarmin::test {

class CallLogCanvas : public report::Canvas {
public:
    QStringList calls;
    // Saves minus restores: 0 after balanced drawing, negative once a restore comes without its
    // save.
    int clipDepth = 0;

    report::DeviceKind deviceKind() const override { return report::DeviceKind::Screen; }
    void saveClip() override
    {
        ++clipDepth;
        calls << QStringLiteral("saveClip");
    }
    void restoreClip() override
    {
        --clipDepth;
        calls << QStringLiteral("restoreClip");
    }
    void intersectClipRect(const report::Rect &r) override { calls << QStringLiteral("clip %1").arg(rect(r)); }
    // The path itself is not logged, so two different clip paths give the same line.
    void intersectClipPath(const QPainterPath &) override { calls << QStringLiteral("clipPath"); }
    void fillRect(const report::Rect &r) override { calls << QStringLiteral("fillRect %1 %2").arg(rect(r), brushText()); }
    void rectangle(const report::Rect &r) override { calls << QStringLiteral("rectangle %1 %2 %3").arg(rect(r), penText(), brushText()); }
    void ellipse(const report::Rect &r) override { calls << QStringLiteral("ellipse %1 %2 %3").arg(rect(r), penText(), brushText()); }
    void roundRect(const report::Rect &r, int w, int h) override
    {
        calls << QStringLiteral("roundRect %1 %2 %3 %4 %5").arg(rect(r)).arg(w).arg(h).arg(penText(), brushText());
    }
    void polygon(const QPolygon &p) override { calls << QStringLiteral("polygon %1 %2 %3").arg(points(p), penText(), brushText()); }
    void polyline(const QPolygon &p) override { calls << QStringLiteral("polyline %1 %2").arg(points(p), penText()); }
    // The colour is padded to six hex digits: 255 is logged as 0000ff.
    void setPixel(int x, int y, report::Color c) override { calls << QStringLiteral("pixel %1,%2 %3").arg(x).arg(y).arg(c, 6, 16, QLatin1Char('0')); }
    // The source rectangle is left out, and the size logged is that of the whole image. The image
    // is stored too, so the first "image" line belongs to images[0], the second to images[1].
    void stretchDraw(const report::Rect &dest, const QImage &image, const QRect &) override
    {
        calls << QStringLiteral("image %1 %2x%3").arg(rect(dest)).arg(image.width()).arg(image.height());
        images.push_back(image);
    }
    void extTextOut(int x, int y, int options, const report::Rect &box, const QString &text, const std::vector<int> &dx) override
    {
        QStringList adv;
        for (int d : dx)
            adv << QString::number(d);
        // The advances are joined by spaces, so 5, 6 and 7 give "dx [5 6 7]" and an empty vector
        // gives "dx []". The box is not part of the line.
        calls << QStringLiteral("text %1,%2 %3 \"%4\" font %5 %6 colour %7 dx [%8]")
                     .arg(x)
                     .arg(y)
                     .arg(options)
                     .arg(text, font().name)
                     .arg(font().height)
                     .arg(font().color, 6, 16, QLatin1Char('0'))
                     .arg(adv.join(' '));
        (void)box;
    }
    std::vector<QImage> images;

protected:
    void drawLine(QPoint from, QPoint to) override
    {
        calls << QStringLiteral("line %1,%2-%3,%4 %5").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()).arg(penText());
    }

private:
    // Prints the right and bottom edges, not a width and height.
    static QString rect(const report::Rect &r) { return QStringLiteral("(%1,%2,%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom); }
    static QString points(const QPolygon &p)
    {
        QStringList s;
        for (const QPoint &q : p)
            s << QStringLiteral("%1,%2").arg(q.x()).arg(q.y());
        return s.join(' ');
    }
    // Colour, style number and width: colour 255, style 0 and width 1 give "pen 0000ff/0/1". The
    // style is the enum's number, so renumbering the enum changes expected logs.
    QString penText() const
    {
        return QStringLiteral("pen %1/%2/%3").arg(pen().color, 6, 16, QLatin1Char('0')).arg(int(pen().style)).arg(pen().width);
    }
    QString brushText() const { return QStringLiteral("brush %1/%2").arg(brush().color, 6, 16, QLatin1Char('0')).arg(int(brush().style)); }
};

} // namespace tarmin::test
