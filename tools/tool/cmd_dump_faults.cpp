// dump-faults: the rows of a fault-log file with the catalogue's fault texts.
#include "app/core/logdump.h"
#include "options.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_dump_faults_help[] =
    "FILE.kf5 --catalogue FILE: print the fault log's rows, cells separated by \" | \"";

int cmd_dump_faults(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ToolOptions o;
    if (!parseToolOptions(args, {QStringLiteral("--catalogue")}, o, err))
        return 2;
    // Unlike dump-events, this command insists on the catalogue, because the fault texts come from
    // it. Leaving it out is treated as a wrong command line and returns 2 before the log file is
    // touched.
    if (o.positional.size() != 1 || !o.values.contains(QStringLiteral("--catalogue"))) {
        err << "usage: tarmin-tool dump-faults " << cmd_dump_faults_help << "\n";
        return 2;
    }
    return dumpLogFile(o.positional.first(), LogBook::Kind::Faults, o.values.value(QStringLiteral("--catalogue")),
                       out, err);
}
