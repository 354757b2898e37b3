// Arbitrary bytes through the picture-format registry, as a stored picture or a data field
// reaches it: the first format that recognises them loads them or raises its error; what loads
// is drawn small at every quality.
#include "common/exception.h"

#include <QGuiApplication>
#include "report/pictures/graphicformats.h"
#include "report/pictures/formats/pictureformats.h"

#include <QBuffer>
#include <QImage>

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
    static PictureFormatsScope formats;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<TGraphic> g;
    try {
        g = GlobalGraphicFormats().LoadFromStream(buffer);
    } catch (const tarmin::Exception &) {
        return 0;
    }
    if (!g || int64_t(g->Width()) * g->Height() > (1 << 20))
        return 0;
    QImage target(16, 16, QImage::Format_ARGB32);
    PainterCanvas canvas(&target);
    for (TqnvGraphicQuality q : {gqDefault, gqHiQuality, gqPrint}) {
        try {
            GlobalGraphicFormats().Draw(canvas, *g, Rect{0, 0, 16, 16}, q);
        } catch (const tarmin::Exception &) {
        }
    }
    return 0;
}
