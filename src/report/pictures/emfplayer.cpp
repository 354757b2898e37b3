// The EMF player: walks the records of an enhanced metafile and turns each into the drawing
// operations. Fields are read in their order in the record, through a reader bounded to the
// record, so a record too short for its fields raises instead of drawing zeros.
#include "report/pictures/metafiledrawing.h"

#include <algorithm>

namespace tarmin::report {

namespace {

// Offsets inside a record count from its start, the type and size before its parameters.
constexpr size_t kRecordHead = 8;
// Where the header keeps what the player needs.
constexpr size_t kHandlesAt = 56;
constexpr size_t kDeviceAt = 72;

LogicalPoint pointL(ByteReader &in)
{
    LogicalPoint p;
    p.x = in.i32le();
    p.y = in.i32le();
    return p;
}

LogicalRect rectL(ByteReader &in)
{
    LogicalRect r;
    r.left = in.i32le();
    r.top = in.i32le();
    r.right = in.i32le();
    r.bottom = in.i32le();
    return r;
}

// A destination given as its corner and size.
LogicalRect cornerAndSize(ByteReader &in)
{
    const LogicalPoint at = pointL(in);
    const LogicalPoint size = pointL(in);
    return LogicalRect{at.x, at.y, at.x + size.x, at.y + size.y};
}

RecordBitmap bitmapFields(ByteReader &in)
{
    RecordBitmap b;
    b.offBmi = in.i32le();
    b.cbBmi = in.i32le();
    b.offBits = in.i32le();
    b.cbBits = in.i32le();
    return b;
}

// `n` bytes that a field of the record points at, counted from the record's start.
ByteReader pointedAt(const ByteReader &params, uint32_t offset, size_t n)
{
    if (offset < kRecordHead)
        throw ReadPastEnd(params.offset(), n, 0);
    return params.slice(offset - kRecordHead, n);
}

void textOut(MetafileDrawing &d, ByteReader &in)
{
    in.skip(16 + 12); // bounds, graphics mode and scales
    const LogicalPoint at = pointL(in);
    // Texts are cut at kMaxTextChars, so that a line's width stays an integer.
    const int chars = int(std::min<uint32_t>(in.u32le(), kMaxTextChars));
    const uint32_t offString = in.u32le();
    const uint32_t options = in.u32le();
    const LogicalRect box = rectL(in);
    const uint32_t offDx = in.u32le();
    // An empty text that points nowhere draws nothing, not even its box.
    if (chars == 0 && offString < kRecordHead)
        return;
    ByteReader string = pointedAt(in, offString, size_t(chars) * 2);
    QString s;
    s.reserve(chars);
    while (!string.atEnd())
        s.append(QChar(char16_t(string.u16le())));
    std::vector<int> dx;
    // An offset that points no further than the record's head means there are no advances.
    if (offDx > kRecordHead) {
        ByteReader advances = pointedAt(in, offDx, size_t(chars) * 4);
        dx = d.advances(advances, chars, true);
    }
    d.text(at.x, at.y, s, dx, int(options) & (etoOpaque | etoClipped), &box);
}

// A comment record: only the documents this program embeds are played, by their kind's painter.
void comment(MetafileDrawing &d, ByteReader &in)
{
    constexpr size_t kMarkSize = sizeof kEmbeddedDocumentMark;
    constexpr size_t kKindSize = 4;
    if (!in.has(4))
        return;
    const size_t size = in.u32le();
    if (size < kMarkSize + kKindSize + 16 || !in.has(size))
        return;
    const std::span<const uint8_t> mark = in.bytes(kMarkSize);
    if (!std::equal(mark.begin(), mark.end(), reinterpret_cast<const uint8_t *>(kEmbeddedDocumentMark)))
        return;
    const std::span<const uint8_t> kindBytes = in.bytes(kKindSize);
    // Kinds shorter than their field are padded with zeros.
    QByteArray kind(reinterpret_cast<const char *>(kindBytes.data()), qsizetype(kindBytes.size()));
    while (kind.endsWith('\0'))
        kind.chop(1);
    const EmbeddedDocumentPainter painter = FindEmbeddedDocumentPainter(kind);
    const LogicalRect dest = rectL(in);
    const std::span<const uint8_t> document = in.bytes(size - kMarkSize - kKindSize - 16);
    if (painter)
        d.embedded(painter, dest, QByteArray(reinterpret_cast<const char *>(document.data()), qsizetype(document.size())));
}

void blit(MetafileDrawing &d, ByteReader &in)
{
    in.skip(16); // bounds
    const LogicalRect dest = cornerAndSize(in);
    const uint32_t rop = in.u32le();
    in.skip(8 + 24 + 4 + 4); // source corner, transform, background colour, colour usage
    const RecordBitmap bitmap = bitmapFields(in);
    if (bitmap.cbBmi == 0 && rop == kPatCopy)
        d.fillRect(dest);
    else
        d.image(in, kRecordHead, bitmap, dest, false);
}

void stretchDiBits(MetafileDrawing &d, ByteReader &in)
{
    in.skip(16); // bounds
    const LogicalPoint at = pointL(in);
    in.skip(16); // source rectangle
    const RecordBitmap bitmap = bitmapFields(in);
    in.skip(8); // colour usage, raster operation
    const LogicalPoint size = pointL(in);
    d.image(in, kRecordHead, bitmap, LogicalRect{at.x, at.y, at.x + size.x, at.y + size.y}, false);
}

void alphaBlend(MetafileDrawing &d, ByteReader &in)
{
    in.skip(16); // bounds
    const LogicalRect dest = cornerAndSize(in);
    in.skip(4 + 8 + 24 + 4 + 4); // blend function, source corner, transform, background, usage
    const RecordBitmap bitmap = bitmapFields(in);
    d.image(in, kRecordHead, bitmap, dest, true);
}

constexpr std::pair<uint32_t, PointOperation> kPointRecords[] = {
    {EMR_SETWINDOWEXTEX, &MetafileDrawing::setWindowExtent}, {EMR_SETWINDOWORGEX, &MetafileDrawing::setWindowOrigin},
    {EMR_SETVIEWPORTEXTEX, &MetafileDrawing::setViewportExtent}, {EMR_SETVIEWPORTORGEX, &MetafileDrawing::setViewportOrigin},
    {EMR_MOVETOEX, &MetafileDrawing::moveTo}, {EMR_LINETO, &MetafileDrawing::lineTo},
};
constexpr std::pair<uint32_t, BoxOperation> kBoxRecords[] = {
    {EMR_RECTANGLE, &MetafileDrawing::rectangle}, {EMR_ELLIPSE, &MetafileDrawing::ellipse},
    {EMR_INTERSECTCLIPRECT, &MetafileDrawing::intersectClip},
};

void playRecord(MetafileDrawing &d, const MetafileRecord &r)
{
    ByteReader in(r.params);
    if (const PointOperation op = operationFor(kPointRecords, r.type)) {
        const LogicalPoint p = pointL(in);
        (d.*op)(p.x, p.y);
        return;
    }
    if (const BoxOperation op = operationFor(kBoxRecords, r.type)) {
        (d.*op)(rectL(in));
        return;
    }
    switch (r.type) {
    case EMR_SETMAPMODE:
        d.setMapMode(in.i32le());
        break;
    case EMR_SETBKMODE:
        d.setBkMode(in.i32le());
        break;
    case EMR_SETSTRETCHBLTMODE:
        d.setStretchMode(in.i32le());
        break;
    case EMR_SETTEXTALIGN:
        d.setTextAlign(in.u32le());
        break;
    case EMR_SETTEXTCOLOR:
        d.setTextColor(in.u32le());
        break;
    case EMR_SETBKCOLOR:
        d.setBkColor(in.u32le());
        break;
    case EMR_SAVEDC:
        d.saveDc();
        break;
    case EMR_RESTOREDC:
        d.restoreDcTo(in.i32le());
        break;
    case EMR_SELECTOBJECT:
        d.select(in.u32le());
        break;
    case EMR_DELETEOBJECT:
        d.remove(in.u32le());
        break;
    case EMR_CREATEPEN: {
        const uint32_t index = in.u32le();
        const uint32_t style = in.u32le();
        const int width = in.i32le();
        in.skip(4); // the width's unused y
        d.store(index, penFrom(style, width, Color(in.u32le())));
        break;
    }
    case EMR_EXTCREATEPEN: {
        const uint32_t index = in.u32le();
        in.skip(16); // the brush bitmap's place and size
        const uint32_t style = in.u32le();
        const int width = in.i32le();
        in.skip(4); // brush style
        d.store(index, penFrom(style, width, Color(in.u32le())));
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const uint32_t index = in.u32le();
        const uint32_t style = in.u32le();
        const Color color = Color(in.u32le());
        d.store(index, brushFrom(style, color, in.u32le()));
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const uint32_t index = in.u32le();
        d.store(index, d.font(in, true));
        break;
    }
    case EMR_ROUNDRECT: {
        const LogicalRect box = rectL(in);
        const LogicalPoint corner = pointL(in);
        d.roundRect(box, corner.x, corner.y);
        break;
    }
    case EMR_SETPIXELV: {
        const LogicalPoint p = pointL(in);
        d.setPixel(p.x, p.y, in.u32le());
        break;
    }
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYGON16:
    case EMR_POLYLINE16: {
        in.skip(16); // bounds
        const uint32_t count = in.u32le();
        d.poly(in, count, r.type == EMR_POLYGON16 || r.type == EMR_POLYLINE16, r.type == EMR_POLYGON || r.type == EMR_POLYGON16);
        break;
    }
    case EMR_POLYPOLYGON16: {
        in.skip(16); // bounds
        const uint32_t polys = in.u32le();
        in.skip(4); // the count of all points
        d.polyPolygon(in, polys, 4);
        break;
    }
    case EMR_EXTTEXTOUTW:
        textOut(d, in);
        break;
    case EMR_STRETCHDIBITS:
        stretchDiBits(d, in);
        break;
    case EMR_ALPHABLEND:
        alphaBlend(d, in);
        break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
        blit(d, in);
        break;
    case EMR_GDICOMMENT:
        comment(d, in);
        break;
    default:
        break;
    }
}

} // namespace

bool walkEmf(const QByteArray &data, std::vector<MetafileRecord> *out)
{
    ByteReader in(data);
    int count = 0;
    while (in.has(kRecordHead)) {
        const uint32_t type = in.u32le();
        const uint32_t size = in.u32le();
        if (size < kRecordHead || size % 4 != 0 || !in.has(size - kRecordHead) || ++count > kMaxMetafileRecords)
            return false;
        if (count == 1 && type != EMR_HEADER)
            return false;
        const std::span<const uint8_t> params = in.bytes(size - kRecordHead);
        if (out)
            out->push_back({type, QByteArray(reinterpret_cast<const char *>(params.data()), qsizetype(params.size()))});
        if (type == EMR_EOF)
            return true;
    }
    return false;
}

void playEmf(const QByteArray &data, Canvas &canvas, const Rect &rect)
{
    const std::vector<MetafileRecord> records = [&] {
        std::vector<MetafileRecord> out;
        walkEmf(data, &out);
        return out;
    }();
    const ByteReader file(data);
    ByteReader frameL = file.slice(kEmfFrameAt, 16);
    ByteReader device = file.slice(kDeviceAt, 16);
    const double devW = device.i32le();
    const double devH = device.i32le();
    const double mmW = device.i32le();
    const double mmH = device.i32le();
    // The frame is kept in hundredths of a millimetre; the player wants it in device pixels of
    // the reference device the header names.
    const double kx = devW > 0 && mmW > 0 ? devW / (mmW * 100) : 96.0 / 2540;
    const double ky = devH > 0 && mmH > 0 ? devH / (mmH * 100) : 96.0 / 2540;
    const LogicalRect frame = rectL(frameL);
    MetafileDrawing drawing(canvas, rect, true);
    drawing.setFrame(QRectF(frame.left * kx, frame.top * ky, (frame.right - frame.left) * kx, (frame.bottom - frame.top) * ky));
    drawing.setObjectCount(file.slice(kHandlesAt, 2).u16le());
    for (const MetafileRecord &r : records)
        playRecord(drawing, r);
}

} // namespace tarmin::report
