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
    if (change > 0 && total > kMaxHeldBytes) {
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

void raiseHeldLimit()
{
    throw Exception(QStringLiteral("Out of memory: scripts may hold at most %1 MB in string lists, lists, memory streams and arrays")
                        .arg(kMaxHeldBytes >> 20),
                    QStringLiteral("EOutOfMemory"));
}

qint64 heldBytesInAll() { return g_held.load(std::memory_order_relaxed); }

} // namespace tarmin
