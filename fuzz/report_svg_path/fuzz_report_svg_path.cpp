// Path data of any text: reading never throws, and no point that reaches the path is infinite
// or undefined.
#include "report/pictures/svg/svgelements.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        TSVGGDIGraphicsPath path;
        for (const TSVGPathCommand &command : ReadPathData(text))
            AddPathCommandToPath(command, path);
        const QPainterPath qt = path.PainterPath();
        for (int i = 0; i < qt.elementCount(); ++i) {
            if (!std::isfinite(qt.elementAt(i).x) || !std::isfinite(qt.elementAt(i).y))
                std::abort();
        }
    } catch (...) {
        std::abort();
    }
    return 0;
}
