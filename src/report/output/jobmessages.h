#pragma once
// Print and export jobs let the window handle its messages once per page, through the one
// message pump, so that whoever installed a pump sees every job the same way.
#include "report/base/messagepump.h"
#include "report/model/options.h"
#include "report/model/report.h"

namespace tarmin::report {

// A report that runs thread safe may be working off the window's thread: its jobs keep the
// window's messages out.
inline void PumpJobMessages(const TqnvReport *Report)
{
    if (Report && Report->EngineOptions()->EnableThreadSafe)
        return;
    ProcessPendingMessages();
}

} // namespace tarmin::report
