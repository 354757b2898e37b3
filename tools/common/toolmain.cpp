#include "toolcommand.h"

#include "standardoutput.h"

#include <QCoreApplication>

#include <exception>

namespace {

void usage(const char *toolName, const ToolCommand *commands, const char *footer, QTextStream &to)
{
    to << "Usage: " << toolName << " <command> [arguments...]\n\nCommands:\n";
    for (const ToolCommand *c = commands; c->name; ++c)
        to << "  " << c->name << "  " << c->help << "\n";
    if (footer)
        to << "\n" << footer << "\n";
}

int runCommand(const char *toolName, const ToolCommand *commands, const char *footer, QTextStream &out, QTextStream &err)
{
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help" || args.first() == "-h") {
        usage(toolName, commands, footer, args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const ToolCommand *c = commands; c->name; ++c) {
        if (name == QLatin1String(c->name)) {
            try {
                return c->run(args, out, err);
            } catch (const std::exception &e) {
                err << name << ": " << e.what() << "\n";
                return 1;
            }
        }
    }
    err << toolName << ": unknown command \"" << name << "\"\n";
    usage(toolName, commands, footer, err);
    return 2;
}

} // namespace

int runToolMain(const char *toolName, const ToolCommand *commands, const char *footer)
{
    StandardOutput standardOutput;
    QTextStream out(&standardOutput);
    QTextStream err(stderr);
    const int code = runCommand(toolName, commands, footer, out, err);
    out.flush();
    err.flush();
    return EndStandardOutput(toolName, code, standardOutput.failure());
}
