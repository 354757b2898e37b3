#pragma once
#include <QStringList>
#include <QTextStream>

// One subcommand of tarmin-tool: its name, its entry and a one-line usage text.
struct ToolCommand {
    const char *name;
    int (*run)(const QStringList &args, QTextStream &out, QTextStream &err);
    const char *help;
};
