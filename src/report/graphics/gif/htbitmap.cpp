/*
 * Holds a bitmap with an optional one-bit mask and paints it through QPainter. Draw passes the
 * whole bitmap to StretchDraw, which clips the source rectangle, shrinks the destination to match
 * and, when the mask flag is set, paints a copy whose masked-out pixels are cleared. In masks from
 * makeTransparentMask index 0 is opaque black and index 1 transparent white.
 */
#include "report/graphics/gif/htbitmap.h"

#include <QPainter>

#include <new>

namespace tarmin::report {

namespace {

constexpr QRgb kMaskOpaque = 0xFF000000;
constexpr QRgb kMaskTransparent = 0xFFFFFFFF;

// Pixels of `image` inside `src` with the alpha of the mask: opaque where the mask is black.
QImage maskedCopy(const QImage &image, const QImage &mask, const QRect &src)
{
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    // The caller passes a non-empty rectangle, so a null image here means that memory ran out.
    if (out.isNull())
        throw std::bad_alloc();
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < src.height(); ++y) {
        const uchar *from = rgb.constScanLine(src.top() + y) + 3 * src.left();
        // Rows and columns beyond the mask count as transparent: a mask 8 pixels wide over a
        // picture of 10 hides columns 8 and 9.
        const uchar *bits = src.top() + y < mask.height() ? mask.constScanLine(src.top() + y) : nullptr;
        auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x, from += 3) {
            const int mx = src.left() + x;
            const bool clear = !bits || mx >= mask.width() || maskBitTransparent(bits, mx);
            to[x] = clear ? 0 : qRgb(from[0], from[1], from[2]);
        }
    }
    return out;
}

} // namespace

QImage makeTransparentMask(int width, int height)
{
    QImage mask(width, height, QImage::Format_Mono);
    // An empty size also gives a null image, which is a valid result; only a positive size that
    // yields null is an allocation failure.
    if (mask.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    mask.setColorTable({kMaskOpaque, kMaskTransparent});
    // Index 1 is the transparent entry, so a new mask hides everything until bits are cleared.
    mask.fill(1);
    return mask;
}

TqnvHtBitmap::TqnvHtBitmap(bool withTransparentMask) : FTransparentMask(withTransparentMask) {}

TqnvHtBitmap::~TqnvHtBitmap() = default;

void TqnvHtBitmap::Assign(const TqnvHtBitmap &source)
{
    if (&source == this)
        return;
    m_image = source.m_image;
    Transparent = source.Transparent;
    TransparentColorValue = source.TransparentColorValue;
    FTransparentMask = source.FTransparentMask;
    FMask = source.FMask;
}

void TqnvHtBitmap::AssignImage(const QImage &image)
{
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB888);
}

void TqnvHtBitmap::SetWidth(int width)
{
    if (width == m_image.width())
        return;
    // Cutting keeps the left part, and widening adds black columns, because copy() fills what lies
    // outside the image with zeros.
    m_image = width > 0 && m_image.height() > 0 ? m_image.copy(0, 0, width, m_image.height()) : QImage();
}

void TqnvHtBitmap::SetHeight(int height)
{
    if (height == m_image.height())
        return;
    m_image = height > 0 && m_image.width() > 0 ? m_image.copy(0, 0, m_image.width(), height) : QImage();
}

void TqnvHtBitmap::SetBitmapMask(const QImage *mask)
{
    if (!mask) {
        FMask = QImage();
        FTransparentMask = false;
        return;
    }
    if (mask->format() == QImage::Format_Mono && mask->colorTable() == QList<QRgb>{kMaskOpaque, kMaskTransparent})
        FMask = *mask;
    else
        FMask = mask->convertToFormat(QImage::Format_Mono, {kMaskOpaque, kMaskTransparent}, Qt::ThresholdDither);
    // StretchDraw looks at this flag alone to choose masked drawing, so it has to change together
    // with FMask.
    FTransparentMask = true;
}

void TqnvHtBitmap::Draw(QPainter &canvas, const QRect &rect) const
{
    StretchDraw(canvas, rect, QRect(0, 0, m_image.width(), m_image.height()));
}

void TqnvHtBitmap::StretchDraw(QPainter &canvas, const QRect &destRect, const QRect &srcRect) const
{
    const QRect src = srcRect.intersected(m_image.rect());
    // Leaving here also keeps a zero source width or height out of the divisions below.
    if (src.isEmpty() || destRect.isEmpty())
        return;
    // Parts of the source rectangle outside the bitmap are not drawn; the destination shrinks
    // with them so that the scale stays the one asked for.
    const double sx = double(destRect.width()) / srcRect.width();
    const double sy = double(destRect.height()) / srcRect.height();
    // For a 10x10 bitmap, source (-5, 0, 20, 10) and destination (0, 0, 40, 20), the scale is 2
    // and the visible part lands at x 10 with size 20x20.
    const QRectF dest(destRect.left() + (src.left() - srcRect.left()) * sx, destRect.top() + (src.top() - srcRect.top()) * sy,
                      src.width() * sx, src.height() * sy);
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (FTransparentMask)
        canvas.drawImage(dest, maskedCopy(m_image, FMask, src));
    else
        canvas.drawImage(dest, m_image, QRectF(src));
    canvas.restore();
}

} // namespace tarmin::report
