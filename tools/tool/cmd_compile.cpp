// compile: compiles a design file (see designfile.h) into the logic image and its listing.
#include "designfile.h"
#include "editor/logicimage.h"
#include "options.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_compile_help[] = "DESIGN.json [--logic IMAGE] [--listing TEXT]: compile a design into the logic image";

// Returns 2 for a wrong command line, 1 when the design cannot be loaded, built or saved, and 0 on
// success.
int cmd_compile(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ToolOptions o;
    if (!parseToolOptions(args, {QStringLiteral("--logic"), QStringLiteral("--listing")}, o, err))
        return 2;
    if (o.positional.size() != 1) {
        err << "usage: tarmin-tool compile " << cmd_compile_help << "\n";
        return 2;
    }
    DesignFile design;
    QString error;
    if (!loadDesignFile(o.positional.first(), design, error)) {
        err << error << "\n";
        return 1;
    }
    const LogicImageBuild r = buildLogicImage(*design.nodes, design.logic);
    if (!r.ok()) {
        err << r.error << " (" << logicFaultName(r.fault) << ": " << r.faultSubject << ")\n";
        return 1;
    }
    // Collected only after the build has succeeded and saved in one call, so a design that does
    // not compile writes no file. An option that was not given has an empty path and adds nothing.
    std::vector<ToolOutput> outputs;
    const QString logicPath = o.values.value(QStringLiteral("--logic"));
    if (!logicPath.isEmpty())
        outputs.push_back({logicPath, r.image});
    const QString listingPath = o.values.value(QStringLiteral("--listing"));
    if (!listingPath.isEmpty()) {
        QByteArray text;
        for (const QString &line : r.listing)
            text += line.toUtf8() + '\n';
        outputs.push_back({listingPath, text});
    }
    if (!saveToolFiles(outputs, error)) {
        err << error << "\n";
        return 1;
    }
    qsizetype programs = 0;
    // Counts programs by their lines in the listing. The comma belongs to the test: a line that
    // merely starts with a longer word, such as "NODES", does not count.
    for (const QString &line : r.listing)
        programs += line.startsWith(QLatin1String("NODE,")) ? 1 : 0;
    out << "logic length " << r.length << ", " << programs << " programs\n";
    return 0;
}
