// svg: the SVG layers of the report's pictures. "svg tree FILE" prints the element tree the
// picture reads from the file (the format is SVGTreeText's).
#include "common/exception.h"
#include "report/graphics/svg/svgxml.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

using namespace tarmin::report;

extern const char cmd_svg_help[] = "tree FILE...: print the element tree of SVG pictures";

namespace {

void dumpFile(const QString &fileName, QTextStream &out)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw tarmin::Exception(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    TqnvSVGXMLDocument document;
    document.LoadFromBytes(file.readAll());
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

} // namespace

int cmd_svg(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString what = args.value(0);
    if (what == QLatin1String("tree"))
        return svgTree(args.mid(1), out, err);
    err << "usage: tarmin-report svg " << cmd_svg_help << "\n";
    return 2;
}
