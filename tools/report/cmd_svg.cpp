// svg: the SVG layers of the report's pictures. "svg tree FILE" prints the element tree the
// picture reads from the file (the format is SVGTreeText's); "svg render FILE --png OUT" draws
// the picture into a PNG file.
#include "common/exception.h"
#include "pngfile.h"
#include "report/pictures/svg/svgrender.h"
#include "report/pictures/svg/svgxml.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTextStream>

using namespace tarmin::report;

extern const char cmd_svg_help[]; // commandhelp.cpp

namespace {

void dumpFile(const QString &fileName, QTextStream &out)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw tarmin::Exception(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    TqnvSVGXMLDocument document;
    document.LoadFromBytes(file.readAll());
    // The picture reads only a document whose root is "svg"; of any other it shows nothing.
    if (document.Root().Name() != QLatin1String("svg"))
        throw tarmin::Exception(QStringLiteral("%1 is not an SVG picture").arg(fileName));
    out << SVGTreeText(document.Root());
}

// Several files (for the comparison with other readers) each start with "# FILE"; a file that
// cannot be read gives "! message" there and the others go on.
int svgTree(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty()) {
        err << "usage: tarmin-report svg tree FILE...\n";
        return 2;
    }
    if (args.size() == 1) {
        dumpFile(args.first(), out);
        return 0;
    }
    int status = 0;
    for (const QString &fileName : args) {
        out << "# " << fileName << '\n';
        try {
            dumpFile(fileName, out);
        } catch (const tarmin::Exception &e) {
            out << "! " << e.message() << '\n';
            status = 1;
        }
    }
    return status;
}

int svgRender(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString input, output;
    int width = 0, height = 0;
    QColor background(Qt::transparent);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--png") && i + 1 < args.size()) {
            output = args[++i];
        } else if (a == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            width = parts.value(0).toInt();
            height = parts.value(1).toInt();
            if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
                err << "svg render: the size must be WxH with each from 1 to 16384\n";
                return 2;
            }
        } else if (a == QLatin1String("--background") && i + 1 < args.size()) {
            background = QColor(args[++i]);
            if (!background.isValid()) {
                err << "svg render: unknown colour " << args[i] << "\n";
                return 2;
            }
        } else if (input.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            input = a;
        } else {
            err << "usage: tarmin-report svg render FILE --png OUT [--size WxH] [--background COLOR]\n";
            return 2;
        }
    }
    if (input.isEmpty() || output.isEmpty()) {
        err << "usage: tarmin-report svg render FILE --png OUT [--size WxH] [--background COLOR]\n";
        return 2;
    }
    QString imageProblem;
    const QImage image = RenderSVGFile(input, width, height, background, &imageProblem);
    QString error;
    if (!WritePngFile(image, output, error)) {
        err << "svg render: cannot write " << output << ": " << error << "\n";
        return 1;
    }
    out << output << ": " << image.width() << "x" << image.height() << "\n";
    // Drawn without the images its limits left out: written, but not what the picture holds.
    if (!imageProblem.isEmpty()) {
        err << "error: " << imageProblem << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int cmd_svg(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString what = args.value(0);
    if (what == QLatin1String("tree"))
        return svgTree(args.mid(1), out, err);
    if (what == QLatin1String("render"))
        return svgRender(args.mid(1), out, err);
    err << "usage: tarmin-report svg " << cmd_svg_help << "\n";
    return 2;
}
