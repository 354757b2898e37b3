#include "common/applicationondemand.h"

#include <QCoreApplication>

#include <thread>
#include <utility>

namespace tarmin {

namespace {

struct PendingApplication {
    std::function<void()> maker;
    std::thread::id thread;
};

PendingApplication &pending()
{
    static PendingApplication p;
    return p;
}

} // namespace

void setApplicationMaker(std::function<void()> maker)
{
    PendingApplication &p = pending();
    p.maker = std::move(maker);
    p.thread = std::this_thread::get_id();
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    PendingApplication &p = pending();
    // The application belongs to the thread that makes it: on a worker it would take the
    // window system's events away from the program's own thread.
    if (!p.maker || std::this_thread::get_id() != p.thread)
        return;
    // Taken out first: whatever the making itself asks for finds no maker to call again.
    const std::function<void()> make = std::exchange(p.maker, nullptr);
    make();
}

bool applicationExpected() { return QCoreApplication::instance() || pending().maker; }

} // namespace tarmin
