// The GIF codec on arbitrary bytes: it loads or raises its own error, makes the bitmaps and the
// strip of whatever it loaded, and what it writes reads back to the same bytes:
// save(load(save(x))) = save(x).
#include "common/exception.h"
#include "report/pictures/gif/gifcodec.h"

#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

namespace {

// Bitmaps are made only up to this many bytes, so that each input stays quick; the limits of
// the codec itself are tested elsewhere.
constexpr int64_t kBitmapBudget = 4 << 20;
// The same for the save and load again: a hundred bytes may declare a frame at the codec's
// pixel limit, whose round trip takes seconds under the sanitizers.
constexpr int64_t kRoundTripPixels = 4 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TGif gif;
    try {
        gif.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const tarmin::Exception &) {
        return 0;
    }
    int64_t pixels = 0;
    // By the declared size: an image cut short keeps its size but not its pixel count, and the
    // save writes it at that size.
    for (int i = 0; i < gif.ImageCount(); ++i)
        pixels += int64_t(gif.ImageDescriptor(i).rWidth) * gif.ImageDescriptor(i).rHeight;
    try {
        if (pixels * 3 <= kBitmapBudget)
            for (int i = 0; i < gif.ImageCount(); ++i)
                gif.Bitmap(i);
        if (gif.StripSize() <= kBitmapBudget)
            gif.GetStripBitmap();
    } catch (const tarmin::Exception &) {
    }
    if (pixels > kRoundTripPixels)
        return 0;
    const QByteArray once = gif.SaveToBytes();
    TGif again;
    again.LoadFromBytes(once);
    if (again.SaveToBytes() != once)
        std::abort();
    return 0;
}
