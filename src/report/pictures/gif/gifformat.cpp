/*
 * Recognises GIF data and connects the GIF picture class to the program. Registration hands
 * TPicture the class and the format registry one shared format object, and the done function takes
 * both out again. Drawing through that object takes the masked path for a transparent GIF and the
 * base class's path otherwise.
 */
#include "report/pictures/gif/gifformat.h"

namespace tarmin::report {

bool gifIsSupportedFormat(QIODevice &stream)
{
    // A sequential device has no size to measure against, so only bytes that have already arrived
    // count. With fewer than six the answer is no, without waiting for more.
    if (stream.isSequential() ? stream.bytesAvailable() < 6 : stream.size() - stream.pos() < 6)
        return false;
    const QByteArray head = stream.peek(6);
    if (head.size() < 6)
        return false;
    return head.left(3).toUpper() == "GIF" && head[3] == '8' && (head[4] == '7' || head[4] == '9') && (head[5] == 'a' || head[5] == 'A');
}

} // namespace tarmin::report

#include "report/pictures/gif/gifgraphic.h"

namespace tarmin::report {

const TqnvGIFGraphicFormat &TqnvGIFGraphicFormat::Instance()
{
    static const TqnvGIFGraphicFormat instance;
    return instance;
}

const GraphicClass &TqnvGIFGraphicFormat::GetGraphicClass() const { return TqnvGIFGraphic::Class; }

void TqnvGIFGraphicFormat::Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const
{
    const auto *gif = dynamic_cast<const TqnvGIFGraphic *>(&graphic);
    if (gif && gif->IsTransparent())
        DrawTransparent(canvas, graphic, area, Color(TqnvGIFGraphic::TransparentColor()), quality);
    else
        TqnvCustomGraphicFormat::Draw(canvas, graphic, area, quality);
}

void initGIFGraphics()
{
    TPicture::RegisterFileFormat(QStringLiteral("GIF"), QStringLiteral("Graphics Interchange Format"), TqnvGIFGraphic::Class);
    GlobalGraphicFormats().RegisterFormat(&TqnvGIFGraphicFormat::Instance());
}

void doneGIFGraphics()
{
    if (GraphicFormatsExist())
        GlobalGraphicFormats().UnregisterFormat(&TqnvGIFGraphicFormat::Instance());
    TPicture::UnregisterGraphicClass(TqnvGIFGraphic::Class);
}

} // namespace tarmin::report
