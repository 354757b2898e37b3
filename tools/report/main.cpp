// tarmin-report: developer commands over the report engine's libraries (XML layer, templates,
// text layout, pictures, preparation). Usage: tarmin-report <command> [arguments...]
#include <QGuiApplication>

#include "commandtable.inc"

int main(int argc, char **argv)
{
    // Fonts and pictures need the GUI application; tests run it with the offscreen platform.
    QGuiApplication app(argc, argv);
    return runToolMain("tarmin-report", kToolCommands);
}
