#pragma once
// Work bound to windows (creating them, reading the printer list) must run on the thread that
// pumps window messages. A program has one: its application's thread. A host that loads the
// engine as a library and has no application of its own gets a GUI thread of the engine's,
// which makes the application there and runs its event loop.
#include <QCoreApplication>

#include <functional>
#include <memory>

class QEvent;
class QObject;

namespace tarmin::report {

// Makes the application the GUI thread runs windows with, on that thread (an application with
// widgets where windows are shown).
using GuiApplicationMaker = std::function<std::unique_ptr<QCoreApplication>()>;

// The engine in a library whose host has no application object: called once, on the thread
// that loads the library, before the engine makes anything. Window work asked for from another
// thread then runs on the engine's GUI thread, started on the first such call.
void StartLibraryHost(GuiApplicationMaker Maker);
// The library's end, on the loading thread: the GUI thread's event loop ends and its
// application goes with it, and the engine is no library host any more.
void StopLibraryHost();
bool RunsInLibraryHost();

// Starts the GUI thread when the engine runs in a library host, none runs yet, no application
// exists and the caller is not the loading thread, and waits until the thread is ready (at
// most 100 seconds; then the caller goes on with what is there). Nothing otherwise.
void EnsureGuiThread();
// The GUI thread's event loop has its own thread and application (false without a library host
// or before the first call that needed it).
bool GuiThreadRuns();

// Runs Method on the GUI thread while the caller waits: the library host's GUI thread when it
// runs, else the application's thread (at once when called there, or when no application
// exists yet). An empty method does nothing. Never call it from a thread that the GUI thread is
// itself waiting for: both would wait for ever.
void RunOnGuiThread(const std::function<void()> &Method);
// Every call runs at once on the calling thread (off by default; nothing in this program sets it).
void SetRunOnGuiThreadDirectly(bool Value);

// Sends Event to Target, which lives on the GUI thread, and waits for it to be handled there;
// whether Target accepted it.
bool SendOnGuiThread(QObject *Target, QEvent *Event);

} // namespace tarmin::report
