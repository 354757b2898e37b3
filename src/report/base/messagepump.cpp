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

void ProcessPendingMessages()
{
    // A copy: the pump may install another one while it runs.
    if (const MessagePump pump = installedPump()) {
        pump();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

MessagePump SetMessagePump(MessagePump Pump) { return std::exchange(installedPump(), std::move(Pump)); }

} // namespace tarmin::report
