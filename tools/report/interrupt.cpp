#include "interrupt.h"

#include "report/model/report.h"

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int) { g_interrupted = 1; }

} // namespace

InterruptStopsReport::InterruptStopsReport(tarmin::report::TqnvReport &Report)
    : pump_([&Report] {
          tarmin::report::HandleApplicationMessages(tarmin::report::PumpTurn::WhenDue);
          if (g_interrupted && !Report.Terminated())
              Report.SetTerminated(true);
      })
{
    g_interrupted = 0;
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousAction_);
    // A caller that blocked SIGINT (a test that must not lose a signal sent before this point)
    // gets it now, into the handler.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, &previousMask_);
}

InterruptStopsReport::~InterruptStopsReport()
{
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    sigaction(SIGINT, &previousAction_, nullptr);
}

bool InterruptStopsReport::Interrupted() { return g_interrupted != 0; }
