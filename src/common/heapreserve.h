#pragma once
// A short-lived tool that builds a large structure and exits spends much of its time in the
// kernel, mapping heap pages one at a time as the allocator grows. Reserving room at the top
// of the heap once, and letting the kernel back it with large pages, turns thousands of such
// faults into a few dozen. Memory is only committed when touched; what the process frees is
// kept for reuse rather than handed back.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarmin {

// Call early in main, before the heavy work. Does nothing where the C library offers no such
// control; failures leave the allocator as it was. The first `prefault` bytes of the reserve are
// mapped at once in one call where the kernel can: in a virtual machine a fault can cost as much
// as mapping a hundred pages in one go, and a small run faults in most of its heap one page at a
// time (large pages are not always to be had).
void reserveHeap(std::size_t bytes, std::size_t prefault = 0);

// What a short-lived process that prepares a report and writes it out (the command-line tool)
// reserves at the top of its heap: the pages' objects and streams are made and freed page after
// page, and without it the heap is handed back and faulted in again for every page. Past this
// size the reserve shows in the peak memory.
constexpr std::size_t kReportToolHeapReserve = std::size_t(32) << 20;

// Gives the system back the pages of the heap's free blocks and of its free top. For the end of
// work that freed much of what it built while small blocks it keeps stay spread through it: those
// pages stay resident otherwise, and the next work's large buffers are placed above them all. The
// heap grows by the reserve's pad again when it must.
void releaseFreeHeap();

// Asks the kernel to back a large block that is about to be written whole (a decoded picture)
// with large pages: such a block is a mapping of its own, faulted in a page at a time, and in a
// virtual machine a decoded photograph's faults took longer than its decoding. Only the large
// pages that lie wholly inside the block are advised; a small block is left as it is.
void adviseLargePages(void *block, std::size_t bytes);

// While it lives, a thread of its own maps the heap's new pages as the heap grows, so that the
// thread filling it (a large template's objects) does not stop at each page it touches first.
// Nothing happens where the C library or the kernel offers no such control.
class HeapWarmer {
public:
    HeapWarmer();
    ~HeapWarmer();
    HeapWarmer(const HeapWarmer &) = delete;
    HeapWarmer &operator=(const HeapWarmer &) = delete;

    // Where the filling thread allocated last (an object it just made): the pages past it are
    // mapped before the rest. A large block taken early (a list reserved for a million entries)
    // lies between the heap's old end and the objects made after it, and is filled far more
    // slowly than they are.
    void follow(const void *recent) { frontier_.store(reinterpret_cast<std::uintptr_t>(recent), std::memory_order_relaxed); }

private:
    struct State;
    std::atomic<std::uintptr_t> frontier_{0};
    std::unique_ptr<State> state_;
};

} // namespace tarmin
