#pragma once
// A progressive JPEG whose last scan is repeated until the file holds `scans` scans: each repeat
// is a few bytes of the file and a whole pass of the decoder. Markers never occur inside a
// scan's coded data (an 0xFF there is followed by a stuffed zero), so a scan starts at its
// marker and runs to the next one that is not a restart.
#include <QByteArray>

namespace tarmin::test {

inline QByteArray jpegWithScans(const QByteArray &jpeg, int scans)
{
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    const int has = int(jpeg.count("\xFF\xDA"));
    return jpeg.left(last) + scan.repeated(1 + scans - has) + jpeg.right(2);
}

} // namespace tarmin::test
