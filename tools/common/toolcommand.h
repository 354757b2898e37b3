#pragma once
#include <QStringList>
#include <QTextStream>

// One subcommand of a developer tool: its name, its entry and a one-line usage text.
struct ToolCommand {
    const char *name;
    int (*run)(const QStringList &args, QTextStream &out, QTextStream &err);
    const char *help;
};

// The arguments after the program's name, decoded as the application object decodes them, so
// that a command that needs no application object can run without one.
QStringList toolArguments(int argc, char **argv);

// The whole main() of a tool made of subcommands: usage, dispatch, and exceptions turned into
// an error line and status 1. `args` are the arguments after the program's name; an application
// object is made by the caller where the commands need one (a tool may need a GUI application).
// `commands` ends with a row whose name is null; `footer`, when given, ends the usage text
// (where to read more).
int runToolMain(const char *toolName, const ToolCommand *commands, QStringList args, const char *footer = nullptr);
