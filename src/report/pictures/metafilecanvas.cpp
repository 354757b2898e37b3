/*
 * Turns drawing calls into EMF records and, at the end, into a complete metafile. Drawing methods
 * pack their fields into a byte array, record() frames it and appends it to body_, and include()
 * widens the bounds of what was drawn. Pens and brushes are recorded only when they differ from
 * the last ones, while a font is created and deleted around each text. finish() writes the header
 * last, because it needs the total size, the record count and the bounds. The destructor calls
 * finish(), so the metafile must outlive its canvas.
 */
#include "report/pictures/metafilecanvas.h"

#include "common/bytes.h"
#include "common/rounding.h"
#include "report/canvas/fontmetrics.h"
#include "report/pictures/metafile.h"
#include "report/pictures/metafiledrawing.h"

#include <algorithm>
#include <iterator>

namespace tarmin::report {

namespace {

void put32(QByteArray &b, uint32_t v)
{
    uint8_t x[4];
    putLe32(x, v);
    b.append(reinterpret_cast<const char *>(x), 4);
}

void putRect(QByteArray &b, const Rect &r)
{
    put32(b, uint32_t(r.left));
    put32(b, uint32_t(r.top));
    put32(b, uint32_t(r.right));
    put32(b, uint32_t(r.bottom));
}

// The code of a pen style in the records: its index in the players' table.
uint32_t penStyleCode(PenStyle s)
{
    // A style that is not in the table is recorded as code 0.
    const auto *found = std::find(std::begin(kPenStyles), std::end(kPenStyles), s);
    return found == std::end(kPenStyles) ? 0 : uint32_t(found - std::begin(kPenStyles));
}

// Each kind of object has one fixed handle that is used again for its next object. The header's
// handle count in finish() must grow if another is added.
constexpr uint32_t kPenHandle = 1;
constexpr uint32_t kBrushHandle = 2;
constexpr uint32_t kFontHandle = 3;

} // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile &metafile) : metafile_(&metafile)
{
    // Alignment 0 is left and top without updating the current position, so the point given to
    // extTextOut is the text's top left corner.
    QByteArray align;
    put32(align, 0);
    record(EMR_SETTEXTALIGN, align);
}

TMetafileCanvas::~TMetafileCanvas() { finish(); }

void TMetafileCanvas::include(const QRect &r) { bounds_ = bounds_.isNull() ? r : bounds_.united(r); }

void TMetafileCanvas::record(uint32_t type, const QByteArray &params)
{
    put32(body_, type);
    // The size counts the type and size words as well, so a record without fields is 8 bytes long.
    // EMF sizes are multiples of 4, so callers with odd data must pad it first.
    put32(body_, uint32_t(8 + params.size()));
    body_.append(params);
    ++records_;
}

void TMetafileCanvas::selectPen(const Pen &pen)
{
    if (havePen_ && pen.color == recordedPen_.color && pen.style == recordedPen_.style && pen.width == recordedPen_.width &&
        pen.geometric == recordedPen_.geometric)
        return;
    QByteArray b;
    // Stock object 7 is the black pen. Selecting it releases the recorded pen, since an object
    // should not be deleted while it is selected.
    put32(b, kStockObject | 7);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    // The handle is the whole of the delete record and also the first field of the create record,
    // so the buffer is not cleared between the two.
    put32(b, kPenHandle);
    if (havePen_)
        record(EMR_DELETEOBJECT, b);
    put32(b, penStyleCode(pen.style) | (pen.geometric ? kGeometricPen : 0));
    put32(b, uint32_t(pen.width));
    // The pen's width is stored as a point, of which only x counts.
    put32(b, 0);
    put32(b, uint32_t(colorToRGB(pen.color)));
    record(EMR_CREATEPEN, b);
    b.clear();
    put32(b, kPenHandle);
    record(EMR_SELECTOBJECT, b);
    havePen_ = true;
    recordedPen_ = pen;
}

void TMetafileCanvas::selectBrush(const Brush &brush)
{
    if (haveBrush_ && brush.color == recordedBrush_.color && brush.style == recordedBrush_.style)
        return;
    QByteArray b;
    // Stock object 0 is the white brush, selected so that the old brush can be deleted.
    put32(b, kStockObject | 0);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    put32(b, kBrushHandle);
    if (haveBrush_)
        record(EMR_DELETEOBJECT, b);
    uint32_t style = brush.style == BrushStyle::Clear ? kClearBrush : kSolidBrush;
    uint32_t hatch = 0;
    // A style found in the hatch table replaces the solid or clear choice made above, and its
    // index there becomes the hatch code.
    if (const auto *found = std::find(std::begin(kHatches), std::end(kHatches), brush.style); found != std::end(kHatches)) {
        style = kHatchedBrush;
        hatch = uint32_t(found - std::begin(kHatches));
    }
    put32(b, style);
    put32(b, uint32_t(colorToRGB(brush.color)));
    put32(b, hatch);
    record(EMR_CREATEBRUSHINDIRECT, b);
    b.clear();
    put32(b, kBrushHandle);
    record(EMR_SELECTOBJECT, b);
    haveBrush_ = true;
    recordedBrush_ = brush;
}

void TMetafileCanvas::selectObjects(bool withBrush)
{
    selectPen(pen());
    if (withBrush)
        selectBrush(brush());
    QByteArray b;
    // EMF numbers the background modes 1 for transparent and 2 for opaque. Unlike pen and brush,
    // mode and colour are written on each call.
    put32(b, bkMode() == BkMode::Transparent ? 1 : 2);
    record(EMR_SETBKMODE, b);
    // A hatch over an opaque background fills its gaps with the background colour.
    b.clear();
    put32(b, uint32_t(colorToRGB(bkColor())));
    record(EMR_SETBKCOLOR, b);
}

void TMetafileCanvas::saveClip() { record(EMR_SAVEDC, QByteArray()); }

void TMetafileCanvas::restoreClip()
{
    QByteArray b;
    // A negative number counts back from the current state, so -1 restores the latest save.
    put32(b, uint32_t(-1));
    record(EMR_RESTOREDC, b);
    // The device context comes back with the objects selected when it was saved.
    havePen_ = haveBrush_ = false;
}

void TMetafileCanvas::intersectClipRect(const Rect &r)
{
    QByteArray b;
    putRect(b, r);
    record(EMR_INTERSECTCLIPRECT, b);
}

// Only the path's bounding box is recorded, so shapes may show outside a curved path. The box is
// rounded outwards: edges at 1.2 and 3.7 become 1 and 4.
void TMetafileCanvas::intersectClipPath(const QPainterPath &path) { intersectClipRect(Rect::fromQRect(path.boundingRect().toAlignedRect())); }

void TMetafileCanvas::fillRect(const Rect &r)
{
    selectBrush(brush());
    QByteArray b;
    putRect(b, r);
    put32(b, uint32_t(r.left));
    put32(b, uint32_t(r.top));
    put32(b, uint32_t(r.width()));
    put32(b, uint32_t(r.height()));
    // This raster operation paints with the brush alone, which is why the record carries no bitmap
    // and no pen is selected.
    put32(b, kPatCopy);
    // The 14 words include a transform at k = 2 to 7. Words 2 and 5 are its two scales and hold
    // 1.0 as a float (0x3F800000), which makes it the identity.
    for (int k = 0; k < 2 + 6 + 1 + 1 + 4; ++k) // source point, transform, colour, usage, four DIB fields
        put32(b, k == 2 || k == 5 ? 0x3F800000u : 0);
    record(EMR_BITBLT, b);
    include(r.toQRect());
}

void TMetafileCanvas::recordBox(uint32_t type, const Rect &r)
{
    selectObjects(true);
    QByteArray b;
    putRect(b, r);
    record(type, b);
    include(r.toQRect());
}

void TMetafileCanvas::rectangle(const Rect &r) { recordBox(EMR_RECTANGLE, r); }

void TMetafileCanvas::ellipse(const Rect &r) { recordBox(EMR_ELLIPSE, r); }

void TMetafileCanvas::roundRect(const Rect &r, int cornerWidth, int cornerHeight)
{
    selectObjects(true);
    QByteArray b;
    putRect(b, r);
    put32(b, uint32_t(cornerWidth));
    put32(b, uint32_t(cornerHeight));
    record(EMR_ROUNDRECT, b);
    include(r.toQRect());
}

void TMetafileCanvas::recordPoints(uint32_t type, const QPolygon &points, bool withBrush)
{
    // A polyline has no interior, so it passes false and leaves the brush alone.
    selectObjects(withBrush);
    QByteArray b;
    const QRect br = points.boundingRect();
    putRect(b, Rect::fromQRect(br));
    put32(b, uint32_t(points.size()));
    for (const QPoint &p : points) {
        put32(b, uint32_t(p.x()));
        put32(b, uint32_t(p.y()));
    }
    record(type, b);
    include(br);
}

void TMetafileCanvas::polygon(const QPolygon &points) { recordPoints(EMR_POLYGON, points, true); }

void TMetafileCanvas::polyline(const QPolygon &points) { recordPoints(EMR_POLYLINE, points, false); }

void TMetafileCanvas::drawLine(QPoint from, QPoint to)
{
    selectObjects(false);
    QByteArray b;
    put32(b, uint32_t(from.x()));
    put32(b, uint32_t(from.y()));
    // EMR_LINETO holds only an end point and starts at the current position, so the move must come
    // directly before it.
    record(EMR_MOVETOEX, b);
    b.clear();
    put32(b, uint32_t(to.x()));
    put32(b, uint32_t(to.y()));
    record(EMR_LINETO, b);
    // A line may run leftwards or upwards, so its rectangle is put in order before it widens the
    // bounds.
    include(QRect(from, to).normalized());
}

void TMetafileCanvas::setPixel(int x, int y, Color c)
{
    QByteArray b;
    put32(b, uint32_t(x));
    put32(b, uint32_t(y));
    put32(b, uint32_t(colorToRGB(c)));
    record(EMR_SETPIXELV, b);
    include(QRect(x, y, 1, 1));
}

void TMetafileCanvas::stretchDraw(const Rect &dest, const QImage &image, const QRect &source)
{
    if (dest.isEmpty() || image.isNull())
        return;
    const QImage part = source.isNull() ? image : image.copy(source);
    // Alpha decides the record: EMR_ALPHABLEND, which expects premultiplied colours, or the plain
    // EMR_STRETCHDIBITS.
    const bool alpha = part.hasAlphaChannel();
    const QImage pixels = part.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const int w = pixels.width();
    const int h = pixels.height();
    QByteArray bmi;
    put32(bmi, 40);
    put32(bmi, uint32_t(w));
    put32(bmi, uint32_t(h));
    // Two 16-bit fields share this word: one plane in the low half and 32 bits per pixel in the
    // high half.
    put32(bmi, 1 | 32u << 16);
    put32(bmi, 0);
    put32(bmi, uint32_t(w * h * 4));
    for (int k = 0; k < 4; ++k)
        put32(bmi, 0);
    QByteArray bits;
    bits.reserve(w * h * 4);
    // A positive height in the bitmap header means that the bottom row comes first. Rows of 32-bit
    // pixels need no padding.
    for (int y = h - 1; y >= 0; --y)
        bits.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), w * 4);
    QByteArray b;
    putRect(b, dest);
    if (alpha) {
        // Offsets count from the start of the record, so the sum includes 8 bytes for type and
        // size. It comes to 108, putting the pixels at 108 + 40 = 148. A field added below must be
        // added here too.
        constexpr int kFixed = 16 + 4 * 4 + 4 + 8 + 24 + 4 + 4 + 16 + 8 + 8; // up to the bitmap info
        put32(b, uint32_t(dest.left));
        put32(b, uint32_t(dest.top));
        put32(b, uint32_t(dest.width()));
        put32(b, uint32_t(dest.height()));
        put32(b, 0x01FF0000); // source-over, constant alpha 255, per-pixel alpha
        put32(b, 0);
        put32(b, 0);
        for (int k = 0; k < 6; ++k)
            put32(b, k == 0 || k == 3 ? 0x3F800000u : 0);
        put32(b, 0);
        put32(b, 0);
        put32(b, uint32_t(kFixed));
        put32(b, uint32_t(bmi.size()));
        put32(b, uint32_t(kFixed + bmi.size()));
        put32(b, uint32_t(bits.size()));
        put32(b, uint32_t(w));
        put32(b, uint32_t(h));
        b.append(bmi);
        b.append(bits);
        record(EMR_ALPHABLEND, b);
    } else {
        // The same count for this record gives 80, so the pixels start at 120.
        constexpr int kFixed = 8 + 16 + 4 * 4 + 4 * 2 + 4 * 4 + 4 * 2 + 4 * 2;
        put32(b, uint32_t(dest.left));
        put32(b, uint32_t(dest.top));
        put32(b, 0);
        put32(b, 0);
        put32(b, uint32_t(w));
        put32(b, uint32_t(h));
        put32(b, uint32_t(kFixed));
        put32(b, uint32_t(bmi.size()));
        put32(b, uint32_t(kFixed + bmi.size()));
        put32(b, uint32_t(bits.size()));
        put32(b, 0);          // RGB colours
        put32(b, 0x00CC0020); // SRCCOPY
        put32(b, uint32_t(dest.width()));
        put32(b, uint32_t(dest.height()));
        b.append(bmi);
        b.append(bits);
        record(EMR_STRETCHDIBITS, b);
    }
    include(dest.toQRect());
}

void TMetafileCanvas::extTextOut(int x, int y, int options, const Rect &box, const QString &text, const std::vector<int> &dx)
{
    const CanvasFont &f = font();
    QByteArray b;
    put32(b, kFontHandle);
    // LOGFONTW: the cell is given as a negative em height.
    put32(b, uint32_t(-f.height));
    put32(b, 0);
    put32(b, uint32_t(f.orientation));
    put32(b, uint32_t(f.orientation));
    put32(b, (f.style & fsBold) ? 700 : 400);
    b.append(char((f.style & fsItalic) ? 1 : 0));
    b.append(char((f.style & fsUnderline) ? 1 : 0));
    b.append(char((f.style & fsStrikeOut) ? 1 : 0));
    b.append(char(f.charset));
    // Four one-byte fields, from output precision to pitch and family, left at their defaults.
    put32(b, 0);
    // The face name fills exactly 32 UTF-16 units, low byte first. Shorter names are padded with
    // zeros and longer ones are cut.
    for (int k = 0; k < 32; ++k) {
        const char16_t c = k < f.name.size() ? f.name[k].unicode() : 0;
        b.append(char(c & 0xFF));
        b.append(char(c >> 8));
    }
    record(EMR_EXTCREATEFONTINDIRECTW, b);
    b.clear();
    put32(b, kFontHandle);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    put32(b, uint32_t(colorToRGB(f.color)));
    record(EMR_SETTEXTCOLOR, b);
    b.clear();
    put32(b, bkMode() == BkMode::Transparent ? 1 : 2);
    record(EMR_SETBKMODE, b);
    b.clear();
    put32(b, uint32_t(colorToRGB(bkColor())));
    record(EMR_SETBKCOLOR, b);

    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    const int n = int(text.size());
    constexpr int kTextAt = 8 + 16 + 12 + 8 + 4 + 4 + 4 + 16 + 4; // record start to the string
    // The string is rounded up to whole words so that the spacing array starts aligned: 3 units
    // take 6 bytes, rounded to 8, and the array begins at 76 + 8 = 84. The padding loop below must
    // arrive at the same length.
    const int stringBytes = (n * 2 + 3) & ~3;
    b.clear();
    putRect(b, box);
    put32(b, 1); // GM_COMPATIBLE
    put32(b, 0x3F800000);
    put32(b, 0x3F800000);
    put32(b, uint32_t(x));
    put32(b, uint32_t(y));
    put32(b, uint32_t(n));
    put32(b, uint32_t(kTextAt));
    put32(b, uint32_t(options));
    putRect(b, box);
    // Without spacing values the offset is 0 and no array follows the string.
    put32(b, dx.empty() ? 0u : uint32_t(kTextAt + stringBytes));
    for (int k = 0; k < n; ++k) {
        b.append(char(text[k].unicode() & 0xFF));
        b.append(char(text[k].unicode() >> 8));
    }
    while (b.size() % 4)
        b.append('\0');
    for (int d : dx)
        put32(b, uint32_t(d));
    record(EMR_EXTTEXTOUTW, b);
    b.clear();
    // Stock object 13 is the system font. Selecting it frees the recorded font for deletion, and
    // its handle for the next text.
    put32(b, kStockObject | 13);
    record(EMR_SELECTOBJECT, b);
    b.clear();
    put32(b, kFontHandle);
    record(EMR_DELETEOBJECT, b);
    // The width is an estimate of half the font height per unit, not a measurement: 10 units at
    // height 12 count as 60 pixels.
    include(QRect(x, y, std::max(1, n * f.height / 2), f.height));
}

void TMetafileCanvas::embedDocument(const Rect &dest, const QByteArray &kind, const QByteArray &document)
{
    constexpr int kKindSize = 4;
    constexpr int kHeadSize = int(sizeof kEmbeddedDocumentMark) + kKindSize + 16;
    QByteArray data(kEmbeddedDocumentMark, sizeof kEmbeddedDocumentMark);
    // The kind fills exactly four bytes: a shorter one is padded with zeros and a longer one is
    // cut.
    data.append(kind.left(kKindSize).leftJustified(kKindSize, '\0'));
    putRect(data, dest);
    data.append(document);
    QByteArray b;
    // The length leaves out the padding added below, so a reader can recover the document exactly.
    // A 5-byte document gives 24 + 5 = 29, while the fields grow from 33 to 36 bytes.
    put32(b, uint32_t(kHeadSize + document.size()));
    b.append(data);
    while (b.size() % 4)
        b.append('\0');
    record(EMR_GDICOMMENT, b);
    include(dest.toQRect());
}

void TMetafileCanvas::finish()
{
    // A second call would append another end record and store the metafile again.
    if (finished_)
        return;
    finished_ = true;
    QByteArray eof;
    // The end record has no palette entries, and its last word repeats its own size: 8 + 12 = 20.
    put32(eof, 0);
    put32(eof, 16);
    put32(eof, 20);
    record(EMR_EOF, eof);
    // A size already set on the metafile wins. Otherwise the picture reaches from 0 to the drawn
    // edge, plus 1 because right() is the last pixel inside: 99 gives 100. With nothing drawn it
    // is 1 x 1.
    const int w = metafile_->Width() > 0 ? metafile_->Width() : std::max(1, bounds_.right() + 1);
    const int h = metafile_->Height() > 0 ? metafile_->Height() : std::max(1, bounds_.bottom() + 1);
    const QRect bounds = bounds_.isNull() ? QRect(0, 0, 1, 1) : bounds_;
    QByteArray head;
    put32(head, EMR_HEADER);
    put32(head, uint32_t(kEmfHeaderSize));
    put32(head, uint32_t(bounds.left()));
    put32(head, uint32_t(bounds.top()));
    put32(head, uint32_t(bounds.right()));
    put32(head, uint32_t(bounds.bottom()));
    // The frame: the picture's size in hundredths of a millimetre at 96 pixels per inch.
    put32(head, 0);
    put32(head, 0);
    // The reverse of the conversion in loadEmf: 192 pixels become 5080.
    put32(head, uint32_t(mulDiv(w, 2540, 96)));
    put32(head, uint32_t(mulDiv(h, 2540, 96)));
    put32(head, kEmfSignature);
    put32(head, 0x10000);
    // The header is not part of body_ or records_, so its bytes and its one record are added here.
    // kEmfHeaderSize must match the 27 words, 108 bytes, put into head.
    put32(head, uint32_t(kEmfHeaderSize + body_.size()));
    put32(head, uint32_t(records_ + 1));
    put32(head, 4); // handles: the table slot 0 and pen, brush and font
    put32(head, 0);
    put32(head, 0);
    put32(head, 0);
    // Reference device: 960 x 960 pixels on 254 x 254 mm, i.e. 96 pixels per inch.
    put32(head, 960);
    put32(head, 960);
    put32(head, 254);
    put32(head, 254);
    put32(head, 0);
    put32(head, 0);
    put32(head, 0);
    // The same 254 millimetres again, in micrometres.
    put32(head, 254000);
    put32(head, 254000);
    metafile_->SetRecorded(head + body_, w, h);
}

} // namespace tarmin::report

