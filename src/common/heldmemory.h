#pragma once
// What scripts hold, against one limit. A loop of a script can add to a string list, a list, a
// memory stream or an array, make texts, objects, elements and pictures as long as it runs;
// each text and each array is bounded on its own, but their number is not. Each container keeps
// its share of one process-wide count and grows it before it grows itself, so that a container
// past the limit raises "Out of memory" instead of taking the machine's memory. Texts change
// too often for a check each: they move the count unchecked (the interpreter a thread's worth
// at a time), and the check comes where something large is made and at the script's polls.
#include <QtGlobal>

namespace tarmin {

// Together, at most this much: 1 GiB, several times what a report's script needs (a list of
// a million lines of a hundred characters is about 230 MB), and well inside the memory of
// the machines the program runs on.
constexpr qint64 kMaxHeldBytes = qint64(1) << 30;

// What a string list line counts besides its characters (two bytes each): its slot (the
// text's reference and the object) and the text's own header.
constexpr qint64 kHeldLineBytes = 48;

// One container's share. Moves only by its owner's calls; given back when it goes.
class HeldBytes {
public:
    HeldBytes() = default;
    ~HeldBytes() { release(); }
    HeldBytes(const HeldBytes &) = delete;
    HeldBytes &operator=(const HeldBytes &) = delete;

    qint64 bytes() const { return bytes_; }
    // The share becomes `bytes`. Growing past the limit raises "Out of memory"
    // (EOutOfMemory) and leaves the share as it was.
    void set(qint64 bytes);
    // Gives the whole share back; never raises.
    void release() noexcept;

private:
    qint64 bytes_ = 0;
};

namespace detail {
// What the calling thread's texts took or let go (holdUnchecked) since they last went to the
// shared count. The initial-exec model reaches it at a fixed offset: it moves on every copy of
// a script's text.
inline thread_local qint64 t_heldUnsent __attribute__((tls_model("initial-exec"))) = 0;
// What a thread keeps to itself at most before it goes to the shared count.
constexpr qint64 kHeldBatch = 256 * 1024;
// Moves t_heldUnsent to the shared count.
void sendHeld() noexcept;
} // namespace detail

// Moves the count by `bytes` without a check: for what changes too often for a check each, or
// where nothing may raise (a script's text copied or let go, an element made or freed). Counted
// on the thread and moved to the shared count a batch at a time, so that a text's copy costs an
// addition, not an atomic operation; what goes on another thread than the one it came from
// evens out there. Whoever made it so checks at the next place that may raise.
[[gnu::always_inline]] inline void holdUnchecked(qint64 bytes) noexcept
{
    qint64 &unsent = detail::t_heldUnsent;
    unsent += bytes;
    // Outside -kHeldBatch..kHeldBatch, in one comparison.
    if (quint64(unsent + detail::kHeldBatch) > quint64(2 * detail::kHeldBatch)) [[unlikely]]
        detail::sendHeld();
}

// All shares together now, with the calling thread's own part.
qint64 heldBytesInAll();
// Raises the limit's error when `bytes` more would take the count (the calling thread's own
// part counted) past it.
void checkHeldRoom(qint64 bytes);
// Raises the error of a container that would pass the limit.
[[noreturn]] void raiseHeldLimit();

} // namespace tarmin
