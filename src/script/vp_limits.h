#pragma once
#include "common/exception.h"
#include "common/heldmemory.h"

#include <QIODevice>

#include <cstddef>
#include <cstdint>

namespace tarmin::script {

// What a script may make large or deep. A script comes from a template file as often as from
// its author, so whatever it asks for ends with a result or an error, never with the
// process: sizes are checked before anything is allocated, and recursion stops while the
// thread running the script still has stack to spare.

// Elements of one array: far above what a report holds, yet a copy of the largest array
// (about 1 GB) still fits beside the program.
constexpr int64_t kVpMaxArrayElements = int64_t(1) << 24;
// Characters of one string (512 MB of text); lengths stay positive 32-bit values.
constexpr int64_t kVpMaxStringLength = int64_t(1) << 28;
// Nesting of one expression tree that its recursive walks follow (chains of one operator
// are walked in a loop and do not count).
constexpr int kVpMaxExpressionDepth = 1000;
// Bytes of a file a script reads whole (an XML document, a picture, a unit's source): the size
// of the longest string. Lists and streams that a file fills hold it within what scripts may
// hold together (common/heldmemory.h), which bounds them before this does.
constexpr int64_t kVpMaxFileBytes = kVpMaxStringLength;

// "Out of memory" (EOutOfMemory), raised before the allocation that would not fit.
Exception vpOutOfMemory();
// The elements of a dimension low..high (none when high < low); raises "Out of memory" past the
// array limit or when the bounds do not fit 32 bits.
int64_t vpDimensionLength(int64_t low, int64_t high);
// Raises "Out of memory" when a string of `length` characters is past the limit.
void vpCheckStringLength(int64_t length);
// Text followed by text, under the string limit.
QString vpJoinText(const QString &a, const QString &b);
// The bytes of a file a script names, read whole: a regular file of at most `limit` bytes,
// read without waiting. A FIFO, a device, a file too large or one that cannot be opened raises
// EFOpenError "Unable to open file "NAME". WHY" before anything is read.
QByteArray vpReadFile(const QString &fileName, int64_t limit = kVpMaxFileBytes);
// The rest of a stream a script gives, at most `limit` bytes: a stream with more (a file
// stream on a large file) raises "Out of memory" before it is read whole.
QByteArray vpReadRest(QIODevice &from, int64_t limit);

namespace detail {
// What the checks of every call read, together so that a call finds them at one address.
struct TvpThreadRun {
    // The lowest address of the thread's stack once it was asked for (stacks grow down on every
    // target); null until then, kStackUnknown where the thread's stack cannot be found.
    const char *stackLow = nullptr;
    // Script routine calls the thread is in.
    int callDepth = 0;
};
// The libraries are built position-independent, yet they are linked into the programs: the
// initial-exec model lets a statement or a call reach its thread's counters at a fixed offset
// rather than through the general lookup.
#define TARMIN_SCRIPT_TLS __attribute__((tls_model("initial-exec")))
inline thread_local TvpThreadRun t_run TARMIN_SCRIPT_TLS;
// Low enough that no frame is ever near it.
inline const char *const kStackUnknown = reinterpret_cast<const char *>(uintptr_t(1));
// Finds and keeps t_run.stackLow.
const char *findStackLowEnd();
} // namespace detail

// Texts and elements count in what scripts hold (common/heldmemory.h): a value's text, a String
// variable's and an XML element move the count as they change (holdUnchecked), and the check
// comes where something long is made and at the polls.

// Texts shorter than this are made without a look at what scripts hold: a loop that keeps
// making them meets the check at its next poll, a thousand statements later at most.
constexpr int64_t kVpCheckedText = 4096;

// Raises "Out of memory" before a text of `length` characters is made: past the string limit,
// or, for a long one, past what scripts may hold.
void vpCheckTextRoom(int64_t length);
// The same before `added` characters go to the end of a text of `length` in place.
inline void vpCheckAppend(int64_t length, int64_t added)
{
    vpCheckStringLength(length + added);
    if (added >= kVpCheckedText) [[unlikely]]
        checkHeldRoom(2 * added);
}
// The characters a text made now may have at most: the string limit, or less where what
// scripts hold leaves less room.
int64_t vpTextRoom();

// Stack a script's recursion leaves to the work below its deepest check.
constexpr std::ptrdiff_t kVpStackReserve = 256 * 1024;

// True when the stack of the calling thread has less than `reserve` bytes left below the
// caller's frame (the main thread and worker threads of any stack size alike).
[[gnu::always_inline]] inline bool vpStackLow(std::ptrdiff_t reserve = kVpStackReserve, detail::TvpThreadRun &run = detail::t_run)
{
    // The frame address, not a local's: sanitizers may move locals off the real stack.
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    const char *low = run.stackLow;
    if (!low) [[unlikely]]
        low = detail::findStackLowEnd();
    return std::ptrdiff_t(uintptr_t(here) - uintptr_t(low)) < reserve;
}

} // namespace tarmin::script
