#include "report/base/messagepump.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace tarmin::report {

namespace {
MessagePump &installedPump()
{
    static MessagePump pump;
    return pump;
}
} // namespace

void HandleApplicationMessages(PumpTurn Turn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    // Only the application's thread reads and sets it.
    static std::chrono::steady_clock::time_point lastHandled;
    const auto now = std::chrono::steady_clock::now();
    if (Turn == PumpTurn::WhenDue && now - lastHandled < kMessageTurnInterval)
        return;
    lastHandled = now;
    QCoreApplication::processEvents();
}

void ProcessPendingMessages(PumpTurn Turn)
{
    // A copy: the pump may install another one while it runs.
    if (const MessagePump pump = installedPump()) {
        pump();
        return;
    }
    HandleApplicationMessages(Turn);
}

MessagePump SetMessagePump(MessagePump Pump) { return std::exchange(installedPump(), std::move(Pump)); }

} // namespace tarmin::report
