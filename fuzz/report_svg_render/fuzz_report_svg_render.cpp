// Any bytes as an SVG picture, loaded and painted into a 64 x 64 image with every limit active.
// The model may refuse a document with its own exception; nothing else may escape.
#include "common/exception.h"
#include "report/pictures/svg/svgrender.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_report_svg_render";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
    try {
        RenderSVGBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), 64, 64, Qt::white);
    } catch (const tarmin::Exception &) {
        return 0;
    } catch (...) {
        std::abort();
    }
    return 0;
}
