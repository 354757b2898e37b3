#include "common/heldmemory.h"

#include "common/exception.h"

#include <atomic>

namespace tarmin {

namespace {
// Containers may go on another thread than the one that filled them (a report prepared on a
// thread of its own).
std::atomic<qint64> g_held{0};
} // namespace

void HeldBytes::set(qint64 bytes)
{
    const qint64 change = bytes - bytes_;
    if (change == 0)
        return;
    const qint64 total = g_held.fetch_add(change, std::memory_order_relaxed) + change;
    if (change > 0 && total + detail::t_heldUnsent > kMaxHeldBytes) {
        g_held.fetch_sub(change, std::memory_order_relaxed);
        raiseHeldLimit();
    }
    bytes_ = bytes;
}

void HeldBytes::release() noexcept
{
    g_held.fetch_sub(bytes_, std::memory_order_relaxed);
    bytes_ = 0;
}

namespace detail {

namespace {

// A thread's own part goes to the shared count when the thread ends, once it has sent some
// there: what its texts hold may outlive it (a report's globals freed on another thread).
struct SendAtExit {
    ~SendAtExit()
    {
        g_held.fetch_add(t_heldUnsent, std::memory_order_relaxed);
        t_heldUnsent = 0;
    }
};

} // namespace

void sendHeld() noexcept
{
    thread_local SendAtExit atExit;
    (void)atExit;
    g_held.fetch_add(t_heldUnsent, std::memory_order_relaxed);
    t_heldUnsent = 0;
}

} // namespace detail

void checkHeldRoom(qint64 bytes)
{
    if (heldBytesInAll() + bytes > kMaxHeldBytes)
        raiseHeldLimit();
}

void raiseHeldLimit()
{
    throw Exception(QStringLiteral("Out of memory: scripts may hold at most %1 MB in texts, arrays, lists, streams, objects and pictures")
                        .arg(kMaxHeldBytes >> 20),
                    QStringLiteral("EOutOfMemory"));
}

qint64 heldBytesInAll() { return g_held.load(std::memory_order_relaxed) + detail::t_heldUnsent; }

} // namespace tarmin
