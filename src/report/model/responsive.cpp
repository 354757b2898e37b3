#include "report/model/responsive.h"

#include "report/base/messagepump.h"
#include "report/model/report.h"
#include "report/model/reportui.h"
#include "script/vp_poll.h"

namespace tarmin::report {

namespace {

// The window belongs to the thread, so the turns are counted per thread.
thread_local std::chrono::steady_clock::time_point t_lastPump;
thread_local int t_recordsToTurn = kRecordsPerResponsiveTurn;

} // namespace

void KeepResponsive(TqnvReport &Report)
{
    if (Report.Terminated() || Report.EngineOptions()->EnableThreadSafe)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - t_lastPump < kResponsivePumpInterval)
        return;
    t_lastPump = now;
    ProcessPendingMessages();
    // The progress window only records its Cancel; the report must hear of it here, since
    // the next progress step may never come.
    if (CurrentReportUi().ProgressCancelled())
        Report.SetTerminated(true);
}

void RecordDone(TqnvReport &Report)
{
    if (--t_recordsToTurn > 0)
        return;
    t_recordsToTurn = kRecordsPerResponsiveTurn;
    KeepResponsive(Report);
}

TqnvResponsiveRun::TqnvResponsiveRun(TqnvReport &Report)
    : previous_(script::vpSetPoll([&Report] { KeepResponsive(Report); }))
{
    t_lastPump = std::chrono::steady_clock::now();
    t_recordsToTurn = kRecordsPerResponsiveTurn;
}

TqnvResponsiveRun::~TqnvResponsiveRun() { script::vpSetPoll(std::move(previous_)); }

} // namespace tarmin::report
