#pragma once
// The program itself links QtCore alone and runs the commands that need no pictures or fonts (the
// usage text, xml): loading the window system's graphics library and the report engine cost such
// a command half of its start. Every other command is run by the commands module beside the
// program, opened for it, which holds the report engine and takes the XML layer and the common
// code from the program, which exports them. The module offers what it holds to the window
// module (windowmodule.h), which a command that shows windows or prints opens after it.
// `picture info|decode FILE` goes first to the pictures module, which carries the picture
// libraries alone: a raster picture needs nothing else, and opening the commands module, five
// times its size, cost such a command a third of what its start takes over the loader's floor.

// The name the commands module exports its start under.
inline constexpr char kReportCommandsEntry[] = "tarminReportCommandsMain";

// The module's start: makes the application the command needs, sets up the report environment
// and runs the command named by argv[1], as the program's main would; returns the exit status.
using ReportCommandsMain = int (*)(int argc, char **argv, const char *helpFooter);

// The name the pictures module exports its start under.
inline constexpr char kPictureCommandsEntry[] = "tarminReportPicturesMain";
// What the pictures module's start returns, having done nothing, for a picture that draws text
// or vectors: such a picture needs the fonts and the report's set-up of the commands module.
inline constexpr int kPictureNeedsCommandsModule = -1;
// The pictures module's start: runs `picture` (argv[1]) with its arguments for a raster picture
// and returns the exit status, or kPictureNeedsCommandsModule.
using PictureCommandsMain = int (*)(int argc, char **argv, const char *helpFooter);
