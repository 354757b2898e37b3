// The JPEG reader on arbitrary bytes: the library's errors come back as our exception (never
// a jump past our frames), and what decodes has the size the header gave.
#include "common/exception.h"
#include "report/pictures/jpegimage.h"

#include <cstdlib>

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TJPEGImage jpeg;
    try {
        jpeg.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        if (int64_t(jpeg.Width()) * jpeg.Height() > (1 << 20))
            return 0;
        const QImage &pixels = jpeg.Bitmap();
        if (pixels.width() != jpeg.Width() || pixels.height() != jpeg.Height())
            abort();
    } catch (const tarmin::Exception &) {
    }
    return 0;
}
