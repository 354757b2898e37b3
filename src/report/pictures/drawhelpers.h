#pragma once
// Putting a graphic into a rectangle of a screen, printer, PDF or metafile canvas: stretched
// with halftoning, transparently through a mask or a transparent colour, or with per-pixel
// alpha. Transparency is always given to the canvas as alpha (never as raster operations,
// which printers and PDF lack): where a mask is white, or a pixel has the mask colour, the
// destination stays as it was; everywhere else it becomes the picture.
#include "report/pictures/graphic.h"

namespace tarmin::report {

// Draws Graphic into Rect. Mask is an 8-bit alpha mask (black = transparent) or a 1-bit AND
// mask (white = transparent), or none; MaskColor a colour or clNone.
void SafeStretchDraw(Canvas &canvas, const Rect &rect, const TGraphic &graphic, bool isPrint, bool isHiQuality, bool transparent,
                     Color maskColor, const TBitmap *mask);
// Draws a bitmap transparently: the transparent pixels are those white in MaskBitmap when
// there is one, else those of MaskColor. UseDIB is kept for the printer path's callers: the
// pixels reach every device the same way here.
void TransparentStretchDraw(Canvas &canvas, const Rect &rect, const TBitmap &bitmap, const TBitmap *maskBitmap, Color maskColor,
                            bool useDIB);
// Blends a 32-bit premultiplied bitmap into Rect with halftoning.
void AlphaStretchDraw(Canvas &canvas, const Rect &rect, const TBitmap &bitmap);
// The printer and screen paths of an opaque work bitmap: both stretch with halftoning.
void StretchDrawDIB(Canvas &canvas, const Rect &rect, const TBitmap &bitmap);
void StretchDrawBlt(Canvas &canvas, const Rect &rect, const TBitmap &bitmap);

// Makes Target's pixels black wherever Source (stretched to Target's size with halftoning
// when the sizes differ) does not have Color, or, Inverted, wherever it has it.
void MakeColorMask(TBitmap &target, const TBitmap &source, Color color, bool inverted);
// Thresholds an 8-bit bitmap in place with the ordered 8 x 8 table.
void DitherMask(TBitmap &bitmap);
// The threshold for column x and row y.
int ditherThreshold(int x, int y);

// Whether the device can blend per-pixel alpha. Every device the canvas drives (screens,
// images, printers through Qt's print engine, PDF, metafiles) can.
bool IsAlphaBlendDevice(const Canvas &canvas);

} // namespace tarmin::report
