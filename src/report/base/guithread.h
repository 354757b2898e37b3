#pragma once
// Work bound to windows (creating them, reading the printer list) must run on the thread that
// pumps window messages. This program has one: the application's main thread.
#include <functional>

namespace tarmin::report {

// Runs Method on the application's thread: at once when called there (or when no application
// object exists yet), otherwise queued to it while the caller waits. An empty method does
// nothing. Never call it from a thread that the main thread is itself waiting for: both
// would wait for ever.
void RunOnGuiThread(const std::function<void()> &Method);

} // namespace tarmin::report
