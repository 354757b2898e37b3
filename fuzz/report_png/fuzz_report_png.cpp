// The PNG codec on arbitrary bytes: it loads or raises its own error; what it loads converts
// to pixels and writes, and 8-bit pictures read back to the same pixels.
#include "common/exception.h"
#include "report/pictures/pngimage.h"

#include <cstdlib>

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TPngImage png;
    try {
        png.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const tarmin::Exception &) {
        return 0;
    }
    // Pixels are made only for small pictures, so that each input stays quick.
    if (int64_t(png.Width()) * png.Height() > (1 << 20))
        return 0;
    const QImage pixels = png.ToImage();
    // Rewritten pictures read back alike where nothing is reduced: 8-bit colour without a
    // palette or a transparent colour.
    const bool exact = png.BitDepth() == 8 && png.ColorType() != COLOR_PALETTE && !png.HasTrns();
    png.SetPixels(pixels);
    if (!exact)
        return 0;
    TPngImage again;
    again.LoadFromBytes(png.SaveToBytes());
    if (again.ToImage() != png.ToImage())
        abort();
    return 0;
}
