// dump: a template's object tree with every stored property, one property per line.
#include "usage.h"
#include "report/model/serializer.h"
#include "report/pictures/formats/pictureformats.h"
#include "templatefile.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_dump_help[]; // commandhelp.cpp

namespace {

void dumpObject(TqnvComponent *c, int depth, QTextStream &out)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    out << indent << c->className();
    if (!c->name().isEmpty())
        out << " " << c->name();
    out << "\n";
    TqnvXMLSerializer s;
    s.SerializeDefaultValues = true;
    s.SetOwner(c->Report() ? c->Report() : c);
    for (const auto &[name, value] : SplitXmlAttributes(s.ObjToXML(c)))
        out << indent << "  " << name << " = " << UnescapeXmlText(value) << "\n";
    for (TqnvComponent *child : c->Objects())
        dumpObject(child, depth + 1, out);
}

} // namespace

int cmd_dump(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1)
        return usageError(err, "dump", cmd_dump_help,
                          args.isEmpty() ? QStringLiteral("the TEMPLATE is missing") : QStringLiteral("one argument too many: ") + args[1]);
    QFile f(args[0]);
    if (!openTemplateFile(f, err))
        return 1;
    // Picture views read their pictures through the formats: without them a picture of a
    // template that is whole would be listed as an error.
    PictureFormatsScope formats;
    QStringList errors, warnings;
    const std::unique_ptr<TqnvComponent> root = readTemplateFile(f, errors, warnings);
    dumpObject(root.get(), 0, out);
    writeLoadMessages(err, errors, warnings);
    return errors.isEmpty() ? 0 : 1;
}
