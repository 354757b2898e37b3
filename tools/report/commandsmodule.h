#pragma once
// The program itself links QtCore alone and runs the commands that need no pictures or fonts (the
// usage text, xml): loading the window system's graphics library and the report engine cost such
// a command half of its start. Every other command is run by the commands module beside the
// program, opened for it, which holds the report engine and takes the XML layer and the common
// code from the program, which exports them. The module offers what it holds to the window
// module (windowmodule.h), which a command that shows windows or prints opens after it.

// The name the commands module exports its start under.
inline constexpr char kReportCommandsEntry[] = "tarminReportCommandsMain";

// The module's start: makes the application the command needs, sets up the report environment
// and runs the command named by argv[1], as the program's main would; returns the exit status.
using ReportCommandsMain = int (*)(int argc, char **argv, const char *helpFooter);
