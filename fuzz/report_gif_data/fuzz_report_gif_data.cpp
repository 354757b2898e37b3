// A GIF picture's stored "Data" on arbitrary bytes: reading it loads the picture or raises a
// read or codec error; a picture that was read is drawn and written back to the same bytes.
#include "common/exception.h"
#include "report/pictures/gif/gifgraphic.h"

#include "report/canvas/paintercanvas.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TqnvGIFGraphic graphic;
    try {
        graphic.ReadData(in);
    } catch (const tarmin::Exception &) {
    }
    QImage canvas(16, 16, QImage::Format_ARGB32);
    {
        PainterCanvas painter(&canvas);
        graphic.Draw(painter, Rect{0, 0, 16, 16});
    }
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    graphic.WriteData(out);
    out.close();
    out.open(QIODevice::ReadOnly);
    TqnvGIFGraphic back;
    try {
        back.ReadData(out);
    } catch (const tarmin::Exception &) {
    }
    QByteArray again;
    QBuffer out2(&again);
    out2.open(QIODevice::WriteOnly);
    back.WriteData(out2);
    if (again != written)
        std::abort();
    return 0;
}
