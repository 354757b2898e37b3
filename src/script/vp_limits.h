#pragma once
#include "common/exception.h"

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

// "Out of memory" (EOutOfMemory), raised before the allocation that would not fit.
Exception vpOutOfMemory();
// The elements of a dimension low..high (none when high < low); raises "Out of memory" past the
// array limit or when the bounds do not fit 32 bits.
int64_t vpDimensionLength(int64_t low, int64_t high);
// Raises "Out of memory" when a string of `length` characters is past the limit.
void vpCheckStringLength(int64_t length);
// Text followed by text, under the string limit.
QString vpJoinText(const QString &a, const QString &b);

namespace detail {
// The lowest address of the calling thread's stack once it was asked for (stacks grow down on
// every target); kept in a plain thread-local so that the check on every call is a load.
inline thread_local const char *t_stackLow = nullptr;
inline thread_local bool t_stackLowKnown = false;
const char *findStackLowEnd();
} // namespace detail

// True when the stack of the calling thread has less than `reserve` bytes left below the
// caller's frame (the main thread and worker threads of any stack size alike).
[[gnu::always_inline]] inline bool vpStackLow(std::ptrdiff_t reserve = 256 * 1024)
{
    // The frame address, not a local's: sanitizers may move locals off the real stack.
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    const char *low = detail::t_stackLowKnown ? detail::t_stackLow : detail::findStackLowEnd();
    return low && here - low < reserve;
}

} // namespace tarmin::script
