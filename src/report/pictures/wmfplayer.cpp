// The WMF player: walks the records of a placeable Windows metafile and turns each into the
// drawing operations. WMF fields are 16-bit and mostly come in reverse order (y before x,
// bottom-right before top-left); they are read in their order in the record, through a reader
// bounded to the record, so a record too short for its fields raises instead of drawing zeros.
#include "report/pictures/metafiledrawing.h"

namespace tarmin::report {

namespace {

constexpr size_t kWmfRecordHead = 6; // size in words and function
constexpr size_t kObjectsAt = 10; // of the WMF header
constexpr uint16_t kHeaderWords = 9;

LogicalPoint pointYX(ByteReader &in)
{
    LogicalPoint p;
    p.y = in.i16le();
    p.x = in.i16le();
    return p;
}

// A rectangle as the drawing records give it: bottom, right, top, left.
LogicalRect rectBRTL(ByteReader &in)
{
    LogicalRect r;
    r.bottom = in.i16le();
    r.right = in.i16le();
    r.top = in.i16le();
    r.left = in.i16le();
    return r;
}

// A destination as the bitmap records give it: height, width, y, x.
LogicalRect sizeThenCorner(ByteReader &in)
{
    const LogicalPoint size = pointYX(in);
    const LogicalPoint at = pointYX(in);
    return LogicalRect{at.x, at.y, at.x + size.x, at.y + size.y};
}

QString latin1(ByteReader &in, size_t n)
{
    const std::span<const uint8_t> bytes = in.bytes(n);
    QString s = QString::fromLatin1(reinterpret_cast<const char *>(bytes.data()), qsizetype(n));
    in.skip(n & 1); // strings are padded to a whole word
    return s;
}

void wmfTextOut(MetafileDrawing &d, ByteReader &in)
{
    const uint16_t length = in.u16le();
    const QString s = latin1(in, length);
    const LogicalPoint at = pointYX(in);
    d.text(at.x, at.y, s, {}, 0, nullptr);
}

void extTextOut(MetafileDrawing &d, ByteReader &in)
{
    const LogicalPoint at = pointYX(in);
    const int length = std::min<int>(in.u16le(), kMaxTextChars);
    const int options = in.u16le() & (etoOpaque | etoClipped);
    LogicalRect box;
    if (options) {
        box.left = in.i16le();
        box.top = in.i16le();
        box.right = in.i16le();
        box.bottom = in.i16le();
    }
    const QString s = latin1(in, size_t(length));
    // The advances are optional: a record without them ends after the text.
    std::vector<int> dx;
    if (in.has(size_t(length) * 2))
        dx = d.advances(in, length, false);
    d.text(at.x, at.y, s, dx, options, options ? &box : nullptr);
}

constexpr std::pair<uint32_t, PointOperation> kWmfPointRecords[] = {
    {META_SETWINDOWORG, &MetafileDrawing::setWindowOrigin}, {META_SETWINDOWEXT, &MetafileDrawing::setWindowExtent},
    {META_MOVETO, &MetafileDrawing::moveTo}, {META_LINETO, &MetafileDrawing::lineTo},
};
constexpr std::pair<uint32_t, BoxOperation> kWmfBoxRecords[] = {
    {META_RECTANGLE, &MetafileDrawing::rectangle}, {META_ELLIPSE, &MetafileDrawing::ellipse},
    {META_INTERSECTCLIPRECT, &MetafileDrawing::intersectClip},
};

void playWmfRecord(MetafileDrawing &d, const MetafileRecord &r)
{
    ByteReader in(r.params);
    if (const PointOperation op = operationFor(kWmfPointRecords, r.type)) {
        const LogicalPoint p = pointYX(in);
        (d.*op)(p.x, p.y);
        return;
    }
    if (const BoxOperation op = operationFor(kWmfBoxRecords, r.type)) {
        (d.*op)(rectBRTL(in));
        return;
    }
    switch (r.type) {
    case META_SETMAPMODE:
        d.setMapMode(in.i16le());
        break;
    case META_SETBKMODE:
        d.setBkMode(in.i16le());
        break;
    case META_SETTEXTALIGN:
        d.setTextAlign(in.u16le());
        break;
    case META_SETTEXTCOLOR:
        d.setTextColor(in.u32le());
        break;
    case META_SETBKCOLOR:
        d.setBkColor(in.u32le());
        break;
    case META_SAVEDC:
        d.saveDc();
        break;
    case META_RESTOREDC:
        d.restoreDc();
        break;
    case META_SELECTOBJECT:
        d.select(in.u16le());
        break;
    case META_DELETEOBJECT:
        d.remove(in.u16le());
        break;
    case META_CREATEPENINDIRECT: {
        const uint16_t style = in.u16le();
        const int width = in.i16le();
        in.skip(2); // the width's unused y
        d.storeFree(penFrom(style, width, Color(in.u32le())));
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        const uint16_t style = in.u16le();
        const Color color = Color(in.u32le());
        d.storeFree(brushFrom(style, color, in.u16le()));
        break;
    }
    case META_CREATEFONTINDIRECT:
        d.storeFree(d.font(in, false));
        break;
    case META_ROUNDRECT: {
        const LogicalPoint corner = pointYX(in);
        d.roundRect(rectBRTL(in), corner.x, corner.y);
        break;
    }
    case META_POLYGON:
    case META_POLYLINE: {
        const uint16_t count = in.u16le();
        d.poly(in, count, true, r.type == META_POLYGON);
        break;
    }
    case META_POLYPOLYGON: {
        const uint16_t polys = in.u16le();
        d.polyPolygon(in, polys, 2);
        break;
    }
    case META_TEXTOUT:
        wmfTextOut(d, in);
        break;
    case META_EXTTEXTOUT:
        extTextOut(d, in);
        break;
    case META_STRETCHDIB: {
        in.skip(4 + 2 + 8); // raster operation, colour usage, source rectangle
        const LogicalRect dest = sizeThenCorner(in);
        d.packedDib(in.rest(), dest);
        break;
    }
    case META_DIBSTRETCHBLT: {
        in.skip(4 + 8); // raster operation, source rectangle
        const LogicalRect dest = sizeThenCorner(in);
        d.packedDib(in.rest(), dest);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool walkWmf(const QByteArray &data, std::vector<MetafileRecord> *out)
{
    ByteReader in(data);
    if (!in.has(kPlaceableSize + kWmfHeaderSize))
        return false;
    in.skip(kPlaceableSize);
    ByteReader header = in.sub(kWmfHeaderSize);
    header.skip(2); // type
    if (header.u16le() != kHeaderWords)
        return false;
    int count = 0;
    while (in.has(kWmfRecordHead)) {
        const uint64_t words = in.u32le();
        const uint16_t function = in.u16le();
        if (words < 3 || !in.has(words * 2 - kWmfRecordHead) || ++count > kMaxMetafileRecords)
            return false;
        const std::span<const uint8_t> params = in.bytes(size_t(words * 2 - kWmfRecordHead));
        if (out)
            out->push_back({function, QByteArray(reinterpret_cast<const char *>(params.data()), qsizetype(params.size()))});
        if (function == META_EOF)
            return true;
    }
    return false;
}

void playWmf(const QByteArray &data, Canvas &canvas, const Rect &rect)
{
    std::vector<MetafileRecord> records;
    walkWmf(data, &records);
    const ByteReader file(data);
    ByteReader bounds = file.slice(kPlaceableBoundsAt, 8);
    const double left = bounds.i16le();
    const double top = bounds.i16le();
    const double right = bounds.i16le();
    const double bottom = bounds.i16le();
    MetafileDrawing drawing(canvas, rect, false);
    drawing.setFrame(QRectF(left, top, right - left, bottom - top));
    drawing.setObjectCount(file.slice(kPlaceableSize + kObjectsAt, 2).u16le());
    for (const MetafileRecord &r : records)
        playWmfRecord(drawing, r);
}

} // namespace tarmin::report
