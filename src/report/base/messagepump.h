#pragma once
// Long work (preparing, printing, exporting) lets the window handle its pending messages at a
// few fixed points. All of them go through this one pump, so that a program, a test or a tool
// can count the calls, run something re-entrant there (close a preview, stop a report), or
// keep a headless run quiet.
#include <chrono>
#include <functional>
#include <utility>

namespace tarmin::report {

using MessagePump = std::function<void()>;

// How often a point met once per row of a long run handles the application's messages: a look
// at the window system costs a system call, more than a row of a table costs to prepare, and a
// window needs no more turns than it paints frames.
inline constexpr std::chrono::milliseconds kMessageTurnInterval{20};

enum class PumpTurn {
    Always, // every call handles the messages
    WhenDue // not again within kMessageTurnInterval of the last time they were handled
};

// Handles the pending messages of the application's thread when called on it (nothing
// elsewhere, or before an application object exists).
void HandleApplicationMessages(PumpTurn Turn = PumpTurn::Always);
// Runs the installed pump, whatever the turn (a test counts the calls, a tool stops a report
// there); without one, handles the application's messages.
void ProcessPendingMessages(PumpTurn Turn = PumpTurn::Always);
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
