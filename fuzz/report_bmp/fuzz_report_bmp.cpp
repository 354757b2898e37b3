// The BMP codec on arbitrary bytes: it loads or raises its own error; what it loads writes
// and reads back to the same pixels.
#include "common/exception.h"
#include "report/pictures/graphic.h"

#include <cstdlib>

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TBitmap bmp;
    try {
        bmp.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const tarmin::Exception &) {
        return 0;
    }
    if (int64_t(bmp.Width()) * bmp.Height() > (1 << 20))
        return 0;
    const QImage pixels = bmp.Image().convertToFormat(QImage::Format_ARGB32);
    bmp.MutableImage();
    TBitmap again;
    again.LoadFromBytes(bmp.SaveToBytes());
    if (again.Image().convertToFormat(QImage::Format_ARGB32) != pixels)
        abort();
    return 0;
}
