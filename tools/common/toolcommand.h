#pragma once
#include <QStringList>
#include <QTextStream>

// One subcommand of a developer tool: its name, its entry and a one-line usage text.
struct ToolCommand {
    const char *name;
    int (*run)(const QStringList &args, QTextStream &out, QTextStream &err);
    const char *help;
};

// The whole main() of a tool made of subcommands: usage, dispatch, and exceptions turned into
// an error line and status 1. The application object must already exist (a tool may need a
// GUI application). `commands` ends with a row whose name is null; `footer`, when given, ends
// the usage text (where to read more).
int runToolMain(const char *toolName, const ToolCommand *commands, const char *footer = nullptr);
