#pragma once
// Small drawing routines of the engine's own controls (the flat combo box, the tree's corner
// button, tool strips): shapes that the toolkit's style does not draw the way they must look.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

class QPainter;
class QPaintDevice;

namespace tarmin::report {

// Transparent text and hatch backgrounds, or opaque ones in the painter's background brush.
void SetCanvasBkMode(QPainter &Canvas, Qt::BGMode Mode);
// A 50 % checkerboard of Colour over the rectangle (right and bottom excluded); the other
// pixels keep what was there.
void DrawHatchRect(QPainter &Canvas, int Left, int Top, int Right, int Bottom, const QColor &Colour);
// Bitmap becomes one cell of the list (the first image's size) on Background with item Index.
void ImageListItemToBitmap(const QList<QImage> &List, QImage &Bitmap, int Index, const QColor &Background);
// The bitmap at (X, Y) without the pixels of its transparent colour (its bottom-left pixel's).
void DrawMaskedBitmap(QPainter &Canvas, int X, int Y, const QImage &Bitmap);
// A 32-bit copy of Bitmap whose pixels of colour Transparent are fully transparent.
QImage WithTransparentColour(const QImage &Bitmap, QRgb Transparent);
// A filled triangle with a one-pixel outline, centred in Area, its base half the area's width
// (height when not Horizontal): down, or up when Reversed; right, or left when Reversed, when
// not Horizontal.
void DrawArrowTriangle(QPainter &Canvas, const QRect &Area, const QColor &Colour, bool Reversed, bool Horizontal);
// Count chevrons one after another, 2 x Spacing apart, inside Area shrunk by Inset: pointing
// down (up when Reversed) when Vertical, else right (left when Reversed).
void DrawChevrons(QPainter &Canvas, const QRect &Area, const QColor &Colour, int Count, int Inset, int Spacing, bool Reversed,
                  bool Vertical);
// The device's pixels per inch over 96 in each direction. Unless Keep, a factor of 1 on a
// desktop that scales its pixels (device pixel ratio above 1) takes that ratio instead.
void DisplayScale(const QPaintDevice &Device, bool Keep, double &ScaleX, double &ScaleY);

} // namespace tarmin::report
