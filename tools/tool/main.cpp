// tarmin-tool: developer commands over the program's libraries (compile a logic design,
// and what later commands add). Usage: tarmin-tool <command> [arguments...]
#include "toolcommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <exception>

#include "commandtable.inc"

namespace {

void usage(QTextStream &to)
{
    to << "Usage: tarmin-tool <command> [arguments...]\n\nCommands:\n";
    for (const ToolCommand &c : kToolCommands)
        to << "  " << c.name << "  " << c.help << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help" || args.first() == "-h") {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const ToolCommand &c : kToolCommands) {
        if (name == QLatin1String(c.name)) {
            try {
                return c.run(args, out, err);
            } catch (const std::exception &e) {
                err << name << ": " << e.what() << "\n";
                return 1;
            }
        }
    }
    err << "tarmin-tool: unknown command \"" << name << "\"\n";
    usage(err);
    return 2;
}
