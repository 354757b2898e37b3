#pragma once
// A script that never ends by itself (an endless loop in a template) must still let its host
// see a Cancel. Every kVpStatementsPerPoll statements that a thread runs, of whichever script,
// the poll installed on that thread is called; it may pump the window's messages and
// terminate the script. Counting is one decrement per statement, so the poll costs nothing
// while it is not due.
#include <functional>

namespace tarmin::script {

using TvpPollEvent = std::function<void()>;

// Statements a thread runs between two calls of its poll.
constexpr int kVpStatementsPerPoll = 1024;

// Installs the poll of the calling thread (an empty one removes it) and answers the one it
// replaces; the next call comes kVpStatementsPerPoll statements later.
TvpPollEvent vpSetPoll(TvpPollEvent poll);

} // namespace tarmin::script
