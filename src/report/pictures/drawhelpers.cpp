/*
 * Stretches a graphic onto a canvas, either by letting it draw itself or by first drawing it into
 * a work bitmap of the graphic's own size. SafeStretchDraw makes that choice and hands the work
 * bitmap to one of the stretch functions, which end in canvas.stretchDraw. Transparency travels as
 * the alpha of a 32-bit image, taken from a mask or from a key colour. The mask functions compute
 * on 8-bit grey or 32-bit rows and store the result in the target's own pixel format. The canvas's
 * stretch mode is shared state, so it is changed only through a scope object that puts it back.
 */
#include "report/pictures/drawhelpers.h"

#include "report/pictures/metafile.h"

#include <QPainter>

namespace tarmin::report {

namespace {

// Rows are x mod 8, columns y mod 8. No entry is 0 and none is 255, so a fully transparent
// mask value stays transparent and a fully opaque one opaque everywhere.
constexpr uint8_t kDitherTable[8][8] = {
    {10, 128, 32, 160, 8, 136, 40, 168},  {192, 64, 224, 96, 200, 72, 232, 104}, {48, 176, 16, 144, 56, 184, 24, 152},
    {240, 112, 208, 80, 248, 120, 216, 88}, {12, 140, 44, 172, 4, 132, 36, 164},  {204, 76, 236, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148}, {252, 124, 220, 92, 244, 116, 212, 84}};

// The mask is stretched to exactly the asked size, ignoring its proportions, so callers can index
// its rows with the picture's own x and y.
QImage greyOf(const TBitmap &b, int width, int height)
{
    QImage g = b.Image().convertToFormat(QImage::Format_Grayscale8);
    if (g.width() != width || g.height() != height)
        g = g.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return g;
}

// The target keeps its pixel format but takes over the size of the grey image, because its whole
// image is replaced.
void setFromGrey(TBitmap &target, const QImage &grey)
{
    QImage out;
    if (target.PixelFormat() == TPixelFormat::pf1bit) {
        out = QImage(grey.size(), QImage::Format_Mono);
        out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < grey.height(); ++y) {
            const uchar *s = grey.constScanLine(y);
            uchar *d = out.scanLine(y);
            // A new QImage has undefined pixels and the loop below only sets bits, so the row must
            // be cleared first.
            memset(d, 0, size_t(out.bytesPerLine()));
            // The leftmost pixel sits in the high bit: x = 10 goes to byte 1 with 0x80 >> 2 =
            // 0x20. Grey 128 becomes white, 127 black.
            for (int x = 0; x < grey.width(); ++x)
                if (s[x] >= 128)
                    d[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    } else if (target.PixelFormat() == TPixelFormat::pf8bit) {
        out = grey.convertToFormat(QImage::Format_Indexed8);
        QList<QRgb> table;
        // Entry i is grey i, so the grey bytes can be copied unchanged as palette indexes.
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
        out = QImage(grey.size(), QImage::Format_Indexed8);
        out.setColorTable(table);
        for (int y = 0; y < grey.height(); ++y)
            memcpy(out.scanLine(y), grey.constScanLine(y), size_t(grey.width()));
    } else {
        out = grey.convertToFormat(target.Image().format());
    }
    target.MutableImage() = out;
}

// Restores the previous stretch mode on every way out, exceptions included. It holds a reference,
// so the canvas must outlive it; copying is barred because a copy would restore the mode a second
// time.
class StretchModeScope {
public:
    StretchModeScope(Canvas &c, StretchMode m) : c_(c), old_(c.stretchMode()) { c.setStretchMode(m); }
    ~StretchModeScope() { c_.setStretchMode(old_); }
    StretchModeScope(const StretchModeScope &) = delete;
    StretchModeScope &operator=(const StretchModeScope &) = delete;

private:
    Canvas &c_;
    StretchMode old_;
};

// The work bitmap's pixels with alpha taken from an 8-bit mask (black = transparent).
QImage withAlphaMask(const TBitmap &work, const TBitmap &mask)
{
    // Going through RGB32 drops the bitmap's own alpha, leaving the mask as the only source of it.
    QImage out = work.Image().convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    const QImage g = greyOf(mask, out.width(), out.height());
    for (int y = 0; y < out.height(); ++y) {
        auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        const uchar *m = g.constScanLine(y);
        // The colour stays unmultiplied, as ARGB32 expects: mask 64 turns 0xFF336699 into
        // 0x40336699. The cast comes before the shift because 255 << 24 would overflow a signed
        // int.
        for (int x = 0; x < out.width(); ++x)
            d[x] = (d[x] & 0x00FFFFFF) | uint32_t(m[x]) << 24;
    }
    return out;
}

} // namespace

// The pattern repeats every 8 pixels both ways: x = 9, y = 2 reads row 1, column 2, which is 224.
int ditherThreshold(int x, int y) { return kDitherTable[x & 7][y & 7]; }

// Grey 100 turns white at (0, 0), where the threshold is 10, and black at (0, 1), where it is 128,
// so a flat grey becomes a mix of both.
void DitherMask(TBitmap &bitmap)
{
    QImage g = bitmap.Image().convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < g.height(); ++y) {
        uchar *line = g.scanLine(y);
        for (int x = 0; x < g.width(); ++x)
            line[x] = line[x] >= ditherThreshold(x, y) ? 255 : 0;
    }
    setFromGrey(bitmap, g);
}

// Only ever blackens: pixels that pass the test keep what the target already held, so the result
// depends on its earlier content.
void MakeColorMask(TBitmap &target, const TBitmap &source, Color color, bool inverted)
{
    const int w = target.Width();
    const int h = target.Height();
    if (w <= 0 || h <= 0)
        return;
    QImage src = source.Image().convertToFormat(QImage::Format_RGB32);
    // Smooth scaling blends neighbouring colours, and a blended edge pixel no longer equals the
    // key exactly.
    if (src.width() != w || src.height() != h)
        src = src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRgb key = toQColor(colorToRGB(color)).rgb() & 0xFFFFFF;
    QImage t = target.Image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        auto *d = reinterpret_cast<QRgb *>(t.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The comparison with inverted acts as an exclusive or: a matching pixel is kept when
            // inverted is false and blackened when it is true.
            const bool white = ((s[x] & 0xFFFFFF) == key) != inverted;
            if (!white)
                d[x] = qRgb(0, 0, 0);
        }
    }
    if (target.PixelFormat() == TPixelFormat::pf1bit || target.PixelFormat() == TPixelFormat::pf8bit)
        setFromGrey(target, t.convertToFormat(QImage::Format_Grayscale8));
    else
        target.MutableImage() = t.convertToFormat(target.Image().format());
}

void TransparentStretchDraw(Canvas &canvas, const Rect &rect, const TBitmap &bitmap, const TBitmap *maskBitmap, Color maskColor, bool)
{
    if (bitmap.Empty() || rect.isEmpty())
        return;
    QImage out = bitmap.Image().convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    if (maskBitmap && !maskBitmap->Empty()) {
        const QImage g = greyOf(*maskBitmap, out.width(), out.height());
        // White means transparent here, the opposite of withAlphaMask, and the cut at 128 leaves
        // no partial alpha.
        for (int y = 0; y < out.height(); ++y) {
            auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
            const uchar *m = g.constScanLine(y);
            for (int x = 0; x < out.width(); ++x)
                if (m[x] >= 128)
                    d[x] = 0;
        }
    } else if (maskColor != clNone) {
        // Reached only without a usable mask. The match is exact, so a colour one step away stays
        // opaque.
        const QRgb key = toQColor(colorToRGB(maskColor)).rgb() & 0xFFFFFF;
        for (int y = 0; y < out.height(); ++y) {
            auto *d = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if ((d[x] & 0xFFFFFF) == key)
                    d[x] = 0;
        }
    }
    // The mode follows the source bitmap's format, since the converted image is 32-bit in every
    // case.
    StretchModeScope mode(canvas, bitmap.PixelFormat() == TPixelFormat::pf1bit ? StretchMode::BlackOnWhite : StretchMode::Halftone);
    canvas.stretchDraw(rect, out);
}

void AlphaStretchDraw(Canvas &canvas, const Rect &rect, const TBitmap &bitmap)
{
    if (bitmap.Empty() || rect.isEmpty())
        return;
    QImage pixels = bitmap.Image();
    // Channels already multiplied by alpha would be multiplied again if read as plain ARGB32,
    // darkening translucent pixels. Only the label of this local image changes; the bitmap keeps
    // its own.
    if (pixels.format() == QImage::Format_ARGB32 && bitmap.AlphaFormat() != TAlphaFormat::afDefined)
        pixels.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    StretchModeScope mode(canvas, StretchMode::Halftone);
    canvas.stretchDraw(rect, pixels);
}

void StretchDrawDIB(Canvas &canvas, const Rect &rect, const TBitmap &bitmap)
{
    StretchModeScope mode(canvas, StretchMode::Halftone);
    canvas.stretchDraw(rect, bitmap.Image().convertToFormat(QImage::Format_RGB32));
}

void StretchDrawBlt(Canvas &canvas, const Rect &rect, const TBitmap &bitmap) { StretchDrawDIB(canvas, rect, bitmap); }

bool IsAlphaBlendDevice(const Canvas &) { return true; }

void SafeStretchDraw(Canvas &canvas, const Rect &rect, const TGraphic &graphic, bool isPrint, bool isHiQuality, bool transparent,
                     Color maskColor, const TBitmap *mask)
{
    canvas.setBrushColor(clWhite);
    // The copy in the work bitmap below no longer knows what the picture was.
    const LossyPictureScope lossy(canvas, graphic.Lossy());
    const auto *bitmap = dynamic_cast<const TBitmap *>(&graphic);
    // Metafiles skip the work bitmap altogether. On a plain-quality screen only a transparent
    // non-bitmap goes on, because a mask or key colour needs pixels to act on.
    if (dynamic_cast<const TMetafile *>(&graphic) || (!isPrint && !isHiQuality && (!transparent || bitmap))) {
        if (bitmap && transparent)
            TransparentStretchDraw(canvas, rect, *bitmap, mask, maskColor, false);
        else
            graphic.Draw(canvas, rect);
        return;
    }
    const int w = graphic.Width();
    const int h = graphic.Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap work(w, h, isPrint && !transparent ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
    const bool ownMask = !(mask && mask->PixelFormat() == TPixelFormat::pf1bit);
    {
        TBitmapCanvas wc(work);
        if (transparent) {
            // Whatever the graphic leaves unpainted shows this fill, so it later matches the mask
            // colour. With neither mask nor colour nothing is filled.
            const Color fill = mask && maskColor == clNone ? clWhite : maskColor;
            if (fill != clNone) {
                wc.setBrush(Brush{fill, BrushStyle::Solid});
                wc.fillRect(Rect{0, 0, w, h});
            }
        }
        graphic.Draw(wc, Rect{0, 0, w, h});
    }
    // Keeps a mask built here alive until the final draw; m merely borrows this one or the
    // caller's.
    std::unique_ptr<TBitmap> ownM;
    const TBitmap *m = nullptr;
    if (isPrint && transparent) {
        if (!ownMask) {
            m = mask;
        } else if (mask) {
            ownM = std::make_unique<TBitmap>(rect.width(), rect.height(), TPixelFormat::pf1bit);
            TBitmap tmp(rect.width(), rect.height(), TPixelFormat::pf8bit);
            tmp.MutableImage() = greyOf(*mask, rect.width(), rect.height()).convertToFormat(QImage::Format_Indexed8, tmp.Image().colorTable());
            DitherMask(tmp);
            // Turns the polarity round: black, transparent in the alpha mask, is the key and is
            // spared, while everything else becomes black, which means opaque in a 1-bit mask.
            MakeColorMask(*ownM, tmp, clBlack, false);
            m = ownM.get();
        } else {
            ownM = std::make_unique<TBitmap>(w, h, TPixelFormat::pf1bit);
            MakeColorMask(*ownM, work, maskColor, false);
            m = ownM.get();
        }
    }
    if (transparent) {
        if (!isPrint && mask && mask->PixelFormat() != TPixelFormat::pf1bit) {
            // An alpha mask on the screen: its alpha is kept as it is (the plain mask colour
            // would lose it, leaving the picture opaque on white).
            StretchModeScope mode(canvas, StretchMode::Halftone);
            canvas.stretchDraw(rect, withAlphaMask(work, *mask));
        } else {
            TransparentStretchDraw(canvas, rect, work, m, maskColor, isPrint);
        }
    } else if (isPrint) {
        StretchDrawDIB(canvas, rect, work);
    } else {
        StretchDrawBlt(canvas, rect, work);
    }
}

} // namespace tarmin::report
