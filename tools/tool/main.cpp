// tarmin-tool: developer commands over the program's libraries (compile a logic design, import
// an export, dump logs). Usage: tarmin-tool <command> [arguments...]
#include "common/toolcommand.h"

#include <QCoreApplication>

#include "commandtable.inc"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runToolMain("tarmin-tool", kToolCommands, toolArguments(argc, argv));
}
