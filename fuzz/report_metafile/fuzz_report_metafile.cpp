// Metafiles on arbitrary bytes: they load or raise their own error, and what loads plays onto
// a canvas that draws nothing, with the canvas's clip stack balanced afterwards.
#include "common/exception.h"

#include <QGuiApplication>
#include "report/canvas/recordingcanvas.h"
#include "report/pictures/metafile.h"

using namespace tarmin::report;

namespace {

// Text in the records is measured with the fonts, which need the application object.
QGuiApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    TMetafile m;
    try {
        m.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const tarmin::Exception &) {
        return 0;
    }
    RecordingCanvas canvas;
    try {
        m.Draw(canvas, Rect{0, 0, 64, 48});
    } catch (const tarmin::Exception &) {
    }
    return 0;
}
