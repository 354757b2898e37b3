#pragma once
// Long work (preparing, printing, exporting) lets the window handle its pending messages at a
// few fixed points. All of them go through this one pump, so that a program, a test or a tool
// can count the calls, run something re-entrant there (close a preview, stop a report), or
// keep a headless run quiet.
#include <functional>
#include <utility>

namespace tarmin::report {

using MessagePump = std::function<void()>;

// Runs the installed pump; without one, handles the pending messages of the application's
// thread when called on it (nothing elsewhere, or before an application object exists).
void ProcessPendingMessages();
// Installs a pump (an empty one restores the default) and answers the one it replaces.
MessagePump SetMessagePump(MessagePump Pump);

// Installs a pump for its lifetime and puts the one it replaced back.
class ScopedMessagePump {
public:
    explicit ScopedMessagePump(MessagePump Pump) : previous_(SetMessagePump(std::move(Pump))) {}
    ~ScopedMessagePump() { SetMessagePump(std::move(previous_)); }
    ScopedMessagePump(const ScopedMessagePump &) = delete;
    ScopedMessagePump &operator=(const ScopedMessagePump &) = delete;

private:
    MessagePump previous_;
};

} // namespace tarmin::report
