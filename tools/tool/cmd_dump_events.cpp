// dump-events: the rows of an event-log file as the log page lists them.
#include "app/core/logdump.h"
#include "options.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_dump_events_help[] =
    "FILE.ke5 [--catalogue FILE]: print the event log's rows, cells separated by \" | \"";

// Takes exactly one log file. The catalogue is optional here: when it is not given, an empty path
// is passed on. The result of dumpLogFile becomes the command's exit code, while 2 is returned for
// a wrong command line.
int cmd_dump_events(const QStringList &args, QTextStream &out, QTextStream &err)
{
    ToolOptions o;
    if (!parseToolOptions(args, {QStringLiteral("--catalogue")}, o, err))
        return 2;
    if (o.positional.size() != 1) {
        err << "usage: tarmin-tool dump-events " << cmd_dump_events_help << "\n";
        return 2;
    }
    return dumpLogFile(o.positional.first(), LogBook::Kind::Events, o.values.value(QStringLiteral("--catalogue")),
                       out, err);
}
