#pragma once
// Ctrl+C (SIGINT) stops a preparation the way the window's Cancel does: the report ends at its
// next turn (a script loop or a band of many rows gives one at least every 50 ms), the command
// writes nothing and says that it was stopped.
#include "report/base/messagepump.h"

#include <csignal>

namespace tarmin::report {
class TqnvReport;
}

// The exit status of a command that was stopped (128 + SIGINT, as a shell reports it).
constexpr int kStoppedExitStatus = 130;

class InterruptStopsReport {
public:
    explicit InterruptStopsReport(tarmin::report::TqnvReport &Report);
    ~InterruptStopsReport();
    InterruptStopsReport(const InterruptStopsReport &) = delete;
    InterruptStopsReport &operator=(const InterruptStopsReport &) = delete;

    // True once SIGINT arrived while this lived.
    static bool Interrupted();

private:
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
    tarmin::report::ScopedMessagePump pump_;
};
