// picture info|decode: a picture file read as a report picture reads it, its format found by
// the picture-format registry from its first bytes.
#include "pngfile.h"
#include "picturetool.h"

#include "report/canvas/paintercanvas.h"
#include "report/canvas/recordingcanvas.h"
#include "report/pictures/formatclasses.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/pictures/svgpicture/svggraphic.h"

#include <QFile>
#include <QStringList>

using namespace tarmin::report;

extern const char cmd_picture_help[]; // commandhelp.cpp

namespace {

// Formats with a reader of their own for the details `info` shows and for decoding with its
// errors reported (the GIF graphic itself keeps a damaged file quiet).
const PictureTool *const kPictureTools[] = {&kGifPictureTool};

const PictureTool *detailTool(const QString &name)
{
    for (const PictureTool *tool : kPictureTools)
        if (name == QLatin1String(tool->name))
            return tool;
    return nullptr;
}

int usage(QTextStream &err)
{
    err << "usage: tarmin-report picture " << cmd_picture_help << "\n";
    return 2;
}

const char *pixelFormatName(TPixelFormat pf)
{
    static const char *const names[] = {"pfDevice", "pf1bit", "pf4bit", "pf8bit", "pf15bit", "pf16bit", "pf24bit", "pf32bit", "pfCustom"};
    return names[int(pf)];
}

QString colourText(Color c) { return c == clNone ? QStringLiteral("none") : QStringLiteral("#%1").arg(uint32_t(toQColor(c).rgb() & 0xFFFFFF), 6, 16, QLatin1Char('0')); }

void formatDetails(const TGraphic &g, QTextStream &out)
{
    if (const auto *png = dynamic_cast<const TPngImage *>(&g)) {
        static const char *const types[] = {"grey", "?", "RGB", "palette", "grey with alpha", "?", "RGB with alpha"};
        out << "colour type: " << int(png->ColorType()) << " (" << types[png->ColorType()] << ")\n";
        out << "bit depth: " << png->BitDepth() << "\n";
        out << "interlaced: " << (png->Interlaced() ? "yes" : "no") << "\n";
        out << "palette entries: " << png->Palette().size() << "\n";
    } else if (const auto *jpeg = dynamic_cast<const TJPEGImage *>(&g)) {
        out << "grey: " << (jpeg->Grayscale() ? "yes" : "no") << "\n";
    } else if (const auto *icon = dynamic_cast<const TIcon *>(&g)) {
        for (size_t i = 0; i < icon->Entries().size(); ++i) {
            const IconEntry &e = icon->Entries()[i];
            out << "entry " << i << ": " << e.width << " x " << e.height << " bits " << e.bitCount << " bytes " << e.size
                << (int(i) == icon->Current() ? " (shown)" : "") << "\n";
        }
    } else if (const auto *m = dynamic_cast<const TMetafile *>(&g)) {
        out << "enhanced: " << (m->Enhanced() ? "yes" : "no") << "\n";
        out << "records: " << m->Records().size() << "\n";
    }
}

void info(const TqnvCustomGraphicFormat &format, const TGraphic &g, QTextStream &out)
{
    const TqnvGraphicProps props = format.GetGraphicProps(g);
    out << "format: " << format.GetGraphicName() << "\n";
    out << "class: " << g.ClassName() << "\n";
    out << "size: " << g.Width() << " x " << g.Height() << "\n";
    out << "pixel format: " << pixelFormatName(props.PixelFormat) << "\n";
    const char *kind = format.HasAlphaChanel(g) ? "alpha" : format.HasMaskColor(g) ? "mask colour" : "none";
    out << "transparency: " << kind << "\n";
    if (format.HasMaskColor(g))
        out << "transparent colour: " << colourText(format.GetTransparentColor(g)) << "\n";
    out << "vector: " << (format.IsVector() ? "yes" : "no") << "\n";
    formatDetails(g, out);
}

QImage decode(const TqnvCustomGraphicFormat &format, const TGraphic &g)
{
    if (g.Empty())
        return QImage();
    QImage image(g.Width(), g.Height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    PainterCanvas canvas(&image);
    format.Draw(canvas, g, Rect{0, 0, g.Width(), g.Height()}, gqDefault);
    return image;
}

// The picture drawn as for `decode`, its pixels made as the report makes them, without the
// copy into a picture of its own that only the PNG output needs: for a large photograph that
// copy was as much work as the decoding. Answers the size the drawn picture would have.
QSize decodeOnly(const TqnvCustomGraphicFormat &format, const TGraphic &g)
{
    if (g.Empty())
        return QSize(0, 0);
    RecordingCanvas canvas;
    format.Draw(canvas, g, Rect{0, 0, g.Width(), g.Height()}, gqDefault);
    return QSize(g.Width(), g.Height());
}

// The picture the user named: an SVG opened from its file takes in the files beside it that
// its images show, as the program opens one; every other format reads the file's bytes.
std::unique_ptr<TGraphic> openPicture(const TqnvCustomGraphicFormat &format, QFile &file)
{
    if (&format.GetGraphicClass() != &TqnvSVGGraphic::Class)
        return format.CreateFromStream(file);
    std::unique_ptr<TGraphic> g = format.GetGraphicClass().create();
    g->LoadFromFile(file.fileName());
    return g;
}

} // namespace

bool pictureNeedsGui(const QStringList &args)
{
    if (args.size() != 2)
        return true; // --png draws through the painter, and a usage error costs nothing
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    PictureFormatsScope formats;
    const TqnvCustomGraphicFormat *format = GlobalGraphicFormats().FindByFormat(file, capsOf({gcLoadFrom}));
    return format && format->IsVector();
}

int cmd_picture(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() < 2 || (args[0] != "info" && args[0] != "decode"))
        return usage(err);
    const bool decoding = args[0] == "decode";
    QString png;
    if (decoding && args.size() == 4 && args[2] == "--png")
        png = args[3];
    else if (args.size() != 2)
        return usage(err);

    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot open " << args[1] << ": " << file.errorString() << "\n";
        return 1;
    }
    PictureFormatsScope formats;
    const TqnvCustomGraphicFormat *format = GlobalGraphicFormats().FindByFormat(file, capsOf({gcLoadFrom}));
    if (!format) {
        err << args[1] << ": not a picture format this program reads\n";
        return 1;
    }
    const PictureTool *tool = detailTool(format->GetGraphicName());
    QImage image;
    if (!decoding) {
        if (tool) {
            tool->info(file, out);
            return 0;
        }
        info(*format, *openPicture(*format, file), out);
        return 0;
    }
    if (png.isEmpty() && !tool) {
        const QSize size = decodeOnly(*format, *openPicture(*format, file));
        out << "format: " << format->GetGraphicName() << "\n";
        out << "size: " << size.width() << " x " << size.height() << "\n";
        return 0;
    }
    image = tool ? tool->decode(file) : decode(*format, *openPicture(*format, file));
    out << "format: " << format->GetGraphicName() << "\n";
    out << "size: " << image.width() << " x " << image.height() << "\n";
    QString error;
    if (!png.isEmpty() && !WritePngFile(image, png, error)) {
        err << "cannot write " << png << ": " << error << "\n";
        return 1;
    }
    return 0;
}
