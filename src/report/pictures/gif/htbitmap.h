#pragma once
// A bitmap that may carry a transparency mask (white = transparent, black = opaque), drawn
// through that mask.
#include "report/canvas/canvas.h"

#include <QImage>
#include <QRect>

#include <cstdint>

namespace tarmin::report {

class TqnvHtBitmap {
public:
    explicit TqnvHtBitmap(bool withTransparentMask = false);
    virtual ~TqnvHtBitmap();
    TqnvHtBitmap(const TqnvHtBitmap &) = delete;
    TqnvHtBitmap &operator=(const TqnvHtBitmap &) = delete;

    // The bitmap's pixels, with the transparency flags and, when `source` uses one, its mask.
    void Assign(const TqnvHtBitmap &source);
    // A plain bitmap's assignment: pixels only, no mask.
    void AssignImage(const QImage &image);

    QImage &Image() { return image_; }
    const QImage &Image() const { return image_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    // Resizing keeps the top-left part; new area is black.
    void SetWidth(int width);
    void SetHeight(int height);
    bool Empty() const { return image_.isNull(); }

    // The mask, only while it is in use.
    const QImage *BitmapMask() const { return FTransparentMask ? &FMask : nullptr; }
    // Null frees the mask; an image is copied into it (monochrome).
    void SetBitmapMask(const QImage *mask);
    bool TransparentMask() const { return FTransparentMask; }

    // The toolkit bitmap's transparency: pixels of the transparent colour are not drawn by
    // whoever honours it.
    bool Transparent = false;
    uint32_t TransparentColorValue = 0;

    void Draw(Canvas &canvas, const Rect &rect) const;
    // The source rectangle scaled to the destination picking pixels (no smoothing), through the
    // mask when one is in use.
    void StretchDraw(Canvas &canvas, const Rect &destRect, const QRect &srcRect) const;

protected:
    QImage image_;
    QImage FMask;
    bool FTransparentMask = false;
};

// A monochrome mask image of the given size, all transparent (white). Bit 1 is white.
QImage makeTransparentMask(int width, int height);

inline bool maskBitTransparent(const uchar *line, int x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; }
inline void setMaskBit(uchar *line, int x, bool transparent)
{
    const uchar bit = uchar(0x80 >> (x & 7));
    if (transparent)
        line[x >> 3] |= bit;
    else
        line[x >> 3] &= uchar(~bit);
}

} // namespace tarmin::report
