#pragma once
// Letting the application handle its events while a test waits for what they bring about.
// Nothing here limits how long that may take on a loaded machine: the watchdog only ends a wait
// that would otherwise never end.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace tarmin::test {

constexpr int kEventWatchdogMs = 2 * 60 * 1000;
constexpr int kEventSliceMs = 10;

// Handles events until `done` holds; false when the watchdog ran out first.
inline bool processEventsUntil(const std::function<bool()> &done, int watchdogMs = kEventWatchdogMs)
{
    QElapsedTimer watchdog;
    watchdog.start();
    while (!done() && watchdog.elapsed() < watchdogMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
    return done();
}

// Handles events for a while: the time in which something must not happen, or may settle.
inline void processEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
}

} // namespace tarmin::test
