#pragma once
// A script that never ends by itself (an endless loop in a template) must still let its host
// see a Cancel. Every kVpStatementsPerPoll statements that a thread runs, of whichever script,
// the poll installed on that thread is called; it may pump the window's messages and
// terminate the script. Counting is one decrement per statement, so the poll costs nothing
// while it is not due. Statements can be slow (a copy of a long text, a fill of a large
// picture), and a thousand of them would keep a Cancel waiting for minutes: a clock of its own
// makes the poll due at the next statement of a thread that has not been polled for a
// kVpPollInterval, so a stop takes effect within two of them after the statement under way.
#include <chrono>
#include <functional>

namespace tarmin::script {

using TvpPollEvent = std::function<void()>;

// Statements a thread runs between two calls of its poll.
constexpr int kVpStatementsPerPoll = 1024;
// How often the clock looks at the threads that have a poll.
constexpr std::chrono::milliseconds kVpPollInterval{200};

// Installs the poll of the calling thread (an empty one removes it) and answers the one it
// replaces; the next call comes kVpStatementsPerPoll statements later, or sooner by the clock.
TvpPollEvent vpSetPoll(TvpPollEvent poll);

// What the clock does every kVpPollInterval: the poll of each thread that has one and was not
// called since the clock's last look becomes due at that thread's next statement. Tests call
// it in the clock's place.
void vpPollClockTick();

} // namespace tarmin::script
