#include "toolcommand.h"

#include "standardoutput.h"

#include <cerrno>
#include <exception>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// The usage text as the bytes it is written in: the names and lines are the program's own text.
std::string usageText(const char *toolName, const ToolCommand *commands, const char *footer)
{
    std::string text = std::string("Usage: ") + toolName + " <command> [arguments...]\n\nCommands:\n";
    for (const ToolCommand *c = commands; c->name; ++c)
        text += std::string("  ") + c->name + "  " + c->help + "\n";
    if (footer)
        text += std::string("\n") + footer + "\n";
    return text;
}

void usage(const char *toolName, const ToolCommand *commands, const char *footer, QTextStream &to)
{
    to << QString::fromUtf8(usageText(toolName, commands, footer));
}

// Writes the bytes whole to the descriptor; the errno of the write that failed, 0 when none did.
int writeWhole(int fd, const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += size_t(n);
    }
    return 0;
}

bool asksForHelp(const QStringList &args)
{
    return args.isEmpty() || args.first() == "help" || args.first() == "--help" || args.first() == "-h";
}

// The usage text asked for, or shown for want of a command: written straight to its descriptor,
// as the text streams and their locale cost a tool's help a fifth of its start.
int showUsage(const char *toolName, const ToolCommand *commands, const char *footer, bool asked)
{
    const std::string text = usageText(toolName, commands, footer);
    if (!asked) {
        writeWhole(STDERR_FILENO, text);
        return 2;
    }
    return EndStandardOutput(toolName, 0, writeWhole(STDOUT_FILENO, text));
}

int runCommand(const char *toolName, const ToolCommand *commands, QStringList args, const char *footer, QTextStream &out, QTextStream &err)
{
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
    if (asksForHelp(args))
        return showUsage(toolName, commands, footer, !args.isEmpty());
    StandardOutput standardOutput;
    QTextStream out(&standardOutput);
    QTextStream err(stderr);
    const int code = runCommand(toolName, commands, std::move(args), footer, out, err);
    out.flush();
    err.flush();
    return EndStandardOutput(toolName, code, standardOutput.failure());
}
