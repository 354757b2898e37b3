/*
 * Holds a bitmap with an optional one-bit mask and draws it stretched. FTransparentMask alone
 * decides whether StretchDraw uses the mask; if so, maskedCopy first merges both into an image
 * with alpha. Resizing crops or extends the bitmap and does not touch the mask.
 */
#include "report/pictures/gif/htbitmap.h"

#include <new>

namespace tarmin::report {

namespace {

// In the mask's colour table bit 0 is this opaque black and bit 1 the transparent white below, so
// the order of the two entries matters.
constexpr QRgb kMaskOpaque = 0xFF000000;
constexpr QRgb kMaskTransparent = 0xFFFFFFFF;

// The bitmap with the alpha of the mask: opaque where the mask is black.
QImage maskedCopy(const QImage &image, const QImage &mask)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation as a null image. An empty source would look the same, but
    // StretchDraw returns before it gets here with one.
    if (out.isNull())
        throw std::bad_alloc();
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *from = rgb.constScanLine(y);
        const uchar *bits = y < mask.height() ? mask.constScanLine(y) : nullptr;
        auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < image.width(); ++x, from += 3) {
            // Pixels beyond the mask count as transparent: an 8 x 8 mask on a 10 x 8 bitmap clears
            // columns 8 and 9, and a null mask clears everything.
            const bool clear = !bits || x >= mask.width() || maskBitTransparent(bits, x);
            // Alpha is only ever 0 or 255 here, so the premultiplied format needs no scaling of
            // the colours.
            to[x] = clear ? 0 : qRgb(from[0], from[1], from[2]);
        }
    }
    return out;
}

} // namespace

QImage makeTransparentMask(int width, int height)
{
    QImage mask(width, height, QImage::Format_Mono);
    // A size of zero also gives a null image, which is returned rather than raised as an error.
    if (mask.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    mask.setColorTable({kMaskOpaque, kMaskTransparent});
    // Sets every bit to 1, so a new mask starts fully transparent.
    mask.fill(1);
    return mask;
}

TqnvHtBitmap::TqnvHtBitmap(bool withTransparentMask) : FTransparentMask(withTransparentMask) {}

TqnvHtBitmap::~TqnvHtBitmap() = default;

void TqnvHtBitmap::Assign(const TqnvHtBitmap &source)
{
    if (&source == this)
        return;
    image_ = source.image_;
    Transparent = source.Transparent;
    TransparentColorValue = source.TransparentColorValue;
    FTransparentMask = source.FTransparentMask;
    FMask = source.FMask;
}

void TqnvHtBitmap::AssignImage(const QImage &image)
{
    image_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB888);
}

void TqnvHtBitmap::SetWidth(int width)
{
    if (width == image_.width())
        return;
    // Widening adds black columns on the right, since QImage::copy fills the area outside the
    // source with zero.
    image_ = width > 0 && image_.height() > 0 ? image_.copy(0, 0, width, image_.height()) : QImage();
}

void TqnvHtBitmap::SetHeight(int height)
{
    if (height == image_.height())
        return;
    image_ = height > 0 && image_.width() > 0 ? image_.copy(0, 0, image_.width(), height) : QImage();
}

void TqnvHtBitmap::SetBitmapMask(const QImage *mask)
{
    if (!mask) {
        FMask = QImage();
        FTransparentMask = false;
        return;
    }
    // A mono mask with exactly this table is taken as it is, because its bits already have the
    // meaning maskedCopy relies on.
    if (mask->format() == QImage::Format_Mono && mask->colorTable() == QList<QRgb>{kMaskOpaque, kMaskTransparent})
        FMask = *mask;
    else
        FMask = mask->convertToFormat(QImage::Format_Mono, {kMaskOpaque, kMaskTransparent}, Qt::ThresholdDither);
    FTransparentMask = true;
}

void TqnvHtBitmap::Draw(Canvas &canvas, const Rect &rect) const
{
    StretchDraw(canvas, rect, QRect(0, 0, image_.width(), image_.height()));
}

void TqnvHtBitmap::StretchDraw(Canvas &canvas, const Rect &destRect, const QRect &srcRect) const
{
    if (image_.isNull() || destRect.isEmpty() || srcRect.isEmpty())
        return;
    canvas.setStretchMode(StretchMode::ColorOnColor);
    if (FTransparentMask)
        canvas.stretchDraw(destRect, maskedCopy(image_, FMask), srcRect);
    else
        canvas.stretchDraw(destRect, image_, srcRect);
}

} // namespace tarmin::report
