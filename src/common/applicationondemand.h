#pragma once
// The window system's application made when something first needs it. A command that measures
// no text and draws nothing (working out "1 + 2" against a template) would otherwise pay the
// application's start, a fifth of its whole run, for nothing it uses; yet the same command may
// reach fonts, palettes, printers or pictures through an expression or a report script. Those
// few places ask for the application first, and it is made then, exactly as it would have been
// made at the start.
#include <functional>

namespace tarmin {

// How the program makes its application on first need. Made at most once, on the thread that
// registered the maker (the program's main thread), and only while no application exists.
void setApplicationMaker(std::function<void()> maker);

// Makes the application through the registered maker when none exists yet. Call it before
// anything that needs the window system's application (the font database, drawn or measured
// text, the palette, printers and PDF writers, the program's own folder) and before making a
// QFont whose size is in points, whose resolution is the screen's only once there is one.
// Without a maker, or on another thread, what exists stays as it is.
void ensureApplication();

// True when an application exists or a maker will make one on first need: what the program
// may count on (its own folder) even while the application is not made yet.
bool applicationExpected();

} // namespace tarmin
