#pragma once
// A runaway report (an endless loop in its script, a band of very many rows that makes no
// page) must still hear the Cancel of its window. While a preparation runs, the scripts of
// the thread and the engine's record loops offer the window a turn now and then; a turn pumps
// the pending messages at most once per kResponsivePumpInterval, and a Cancel pressed
// meanwhile in the progress window stops the report.
#include <chrono>
#include <functional>

namespace tarmin::report {

class TqnvReport;

// Cancel then answers well within half a second.
inline constexpr std::chrono::milliseconds kResponsivePumpInterval{50};
// Records an engine loop runs between two looks at the clock.
inline constexpr int kRecordsPerResponsiveTurn = 64;

// The turn itself: looks at the clock and pumps when the interval has passed.
void KeepResponsive(TqnvReport &Report);
// After each record of an engine loop: every kRecordsPerResponsiveTurn records a turn.
void RecordDone(TqnvReport &Report);

// While it lives, every script the thread runs offers Report's window a turn (through the
// interpreter's poll); the first pump comes one interval after it starts.
class TqnvResponsiveRun {
public:
    explicit TqnvResponsiveRun(TqnvReport &Report);
    ~TqnvResponsiveRun();
    TqnvResponsiveRun(const TqnvResponsiveRun &) = delete;
    TqnvResponsiveRun &operator=(const TqnvResponsiveRun &) = delete;

private:
    std::function<void()> previous_;
};

} // namespace tarmin::report
