// GIF files for `picture info|decode`.
#include "picturetool.h"

#include "report/pictures/gif/gifformat.h"
#include "report/pictures/gif/gifimage.h"

#include "report/canvas/paintercanvas.h"

using namespace tarmin::report;

namespace {

void gifInfo(QIODevice &file, QTextStream &out)
{
    TGif gif;
    gif.LoadFromStream(file);
    // Output starts only after the whole file has loaded, so a load that raises leaves no partial
    // properties behind.
    out << "format: GIF\n";
    out << "signature: " << gif.Signature() << "\n";
    out << "screen: " << gif.Width() << " x " << gif.Height() << "\n";
    out << "images: " << gif.ImageCount() << "\n";
    out << "colour tables: " << gif.ColorTableCount() << "\n";
    out << "loop count: " << gif.LoopCount() << "\n";
    out << "transparent: " << (gif.Transparent() ? "yes" : "no") << "\n";
    // Images are numbered from 0; a file with none ends after the lines above.
    for (int i = 0; i < gif.ImageCount(); ++i) {
        const TGifImageDescriptor &d = gif.ImageDescriptor(i);
        out << "image " << i << ": left " << d.rLeft << " top " << d.rTop << " width " << d.rWidth << " height " << d.rHeight
            << " delay " << gif.ImageDelay(i) << " disposal " << gif.ImageDisposal(i) << " transparent index "
            << gif.TransparentIndex(i) << " depth " << gif.ImageDepth(i) << " interlaced " << (d.rInterlaced ? 1 : 0)
            << (d.hasPixels() ? "" : " (no pixels)") << "\n";
    }
}

// Draws through the report's own picture class rather than TGif, so the result is what a report
// shows, at the picture's own size.
QImage gifDecode(QIODevice &file)
{
    TqnvGIFImage picture;
    picture.LoadFromStream(file);
    QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; without this, whatever the picture leaves undrawn
    // would show garbage instead of transparency.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the canvas before the image it draws on is returned.
        PainterCanvas canvas(&image);
        picture.Draw(canvas, Rect::fromQRect(image.rect()));
    }
    return image;
}

} // namespace

const PictureTool kGifPictureTool = {"GIF", &gifIsSupportedFormat, &gifInfo, &gifDecode};
