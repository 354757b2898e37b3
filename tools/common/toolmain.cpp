#include "toolcommand.h"

#include "standardoutput.h"

#include <exception>
#include <utility>

namespace {

void usage(const char *toolName, const ToolCommand *commands, const char *footer, QTextStream &to)
{
    to << "Usage: " << toolName << " <command> [arguments...]\n\nCommands:\n";
    for (const ToolCommand *c = commands; c->name; ++c)
        to << "  " << c->name << "  " << c->help << "\n";
    if (footer)
        to << "\n" << footer << "\n";
}

int runCommand(const char *toolName, const ToolCommand *commands, QStringList args, const char *footer, QTextStream &out, QTextStream &err)
{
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

QStringList toolArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

int runToolMain(const char *toolName, const ToolCommand *commands, QStringList args, const char *footer)
{
    StandardOutput standardOutput;
    QTextStream out(&standardOutput);
    QTextStream err(stderr);
    const int code = runCommand(toolName, commands, std::move(args), footer, out, err);
    out.flush();
    err.flush();
    return EndStandardOutput(toolName, code, standardOutput.failure());
}
