/*
 * Draws small pictures with QPainter, with no image files behind them. Each picture starts from a
 * transparent pixmap made by blank and gets its sheets from drawSheet, where later sheets cover
 * earlier ones if they overlap. The coordinates are fixed for the pixmap sizes given here, so a
 * size cannot change alone.
 */
#include "report/ui/print/pictures.h"

#include <QPainter>

namespace tarmin::report {

namespace {

// A sheet with a folded corner and, when given, a number on it.
void drawSheet(QPainter &p, const QRectF &r, const QString &number = QString())
{
    // The fold is a quarter of the shorter side: 8.5 for a 34 x 42 sheet.
    const double fold = std::min(r.width(), r.height()) / 4;
    QPolygonF outline;
    outline << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold) << r.bottomRight()
            << r.bottomLeft();
    // The brush and pen stay set on the painter after the call, so a caller that draws its own
    // lines sets its pen afterwards.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.drawPolygon(outline);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    if (!number.isEmpty()) {
        QFont font = p.font();
        // The digit follows the sheet's height: 42 gives int(16.8), so 16 pixels.
        font.setPixelSize(int(r.height() / 2.5));
        font.setBold(true);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, number);
    }
}

QPixmap blank(int w, int h)
{
    // A new pixmap has undefined contents, so it is filled before anything is painted.
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap CollatePicture(bool Collate)
{
    QPixmap pixmap = blank(136, 64);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Two copies of three pages: stacked 3-2-1 per copy when collated, pairs of one page when not.
    const QString collated[2][3] = {{"3", "2", "1"}, {"3", "2", "1"}};
    const QString plain[3][2] = {{"3", "3"}, {"2", "2"}, {"1", "1"}};
    if (Collate) {
        // Each sheet lies 9 right and 8 below the one before, so page 1 is drawn last and on top.
        // The last sheet of the second stack ends at 122 x 62, inside the 136 x 64 pixmap.
        for (int stack = 0; stack < 2; ++stack)
            for (int i = 0; i < 3; ++i)
                drawSheet(p, QRectF(4 + stack * 66 + i * 9, 4 + i * 8, 34, 42), collated[stack][i]);
    } else {
        for (int stack = 0; stack < 3; ++stack)
            for (int i = 0; i < 2; ++i)
                drawSheet(p, QRectF(4 + stack * 44 + i * 8, 8 + i * 8, 30, 40), plain[stack][i]);
    }
    return pixmap;
}

QPixmap PrintModePicture(TqnvPrintMode Mode)
{
    QPixmap pixmap = blank(64, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Mode) {
    case pmDefault: drawSheet(p, QRectF(24, 3, 18, 26)); break;
    case pmSplit:
        // One big page over two sheets.
        drawSheet(p, QRectF(2, 3, 34, 26));
        p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        // The dashed line halves the sheet: 2 + 34 / 2 = 19.
        p.drawLine(QPointF(19, 3), QPointF(19, 29));
        drawSheet(p, QRectF(42, 6, 9, 13));
        drawSheet(p, QRectF(53, 6, 9, 13));
        break;
    case pmJoin:
        // Two small pages on one sheet.
        drawSheet(p, QRectF(2, 6, 9, 13));
        drawSheet(p, QRectF(13, 6, 9, 13));
        drawSheet(p, QRectF(30, 3, 32, 26));
        p.setPen(QPen(Qt::darkGray, 1));
        p.drawRect(QRectF(33, 7, 12, 18));
        p.drawRect(QRectF(47, 7, 12, 18));
        break;
    case pmScale:
        drawSheet(p, QRectF(2, 1, 21, 30));
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawLine(QPointF(27, 16), QPointF(37, 16));
        p.drawLine(QPointF(33, 12), QPointF(37, 16));
        p.drawLine(QPointF(33, 20), QPointF(37, 16));
        drawSheet(p, QRectF(44, 8, 12, 17));
        break;
    }
    return pixmap;
}

QPixmap OrientationPicture(bool Landscape)
{
    QPixmap pixmap = blank(48, 48);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawSheet(p, Landscape ? QRectF(2, 10, 44, 30) : QRectF(9, 2, 30, 44), QStringLiteral("A"));
    return pixmap;
}

} // namespace tarmin::report
