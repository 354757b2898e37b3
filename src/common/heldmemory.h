#pragma once
// What scripts hold in the containers they fill through the program, against one limit. A
// loop of a script can add to a string list, a list, a memory stream or an array as long as
// it runs; each text and each array is bounded on its own, but their number is not. Each such
// container keeps its share of one process-wide count and grows it before it grows itself,
// so that a container past the limit raises "Out of memory" instead of taking the machine's
// memory. The count moves only where a container changes size, never on a script's statements.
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

// All shares together now.
qint64 heldBytesInAll();
// Raises the error of a container that would pass the limit.
[[noreturn]] void raiseHeldLimit();

} // namespace tarmin
