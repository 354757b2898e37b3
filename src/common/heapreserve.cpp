#include "common/heapreserve.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#define TARMIN_HEAP_CONTROL 1
#endif
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tarmin {

#ifdef TARMIN_HEAP_CONTROL
namespace {

constexpr std::size_t kTrimFactor = 4;             // keep freed memory up to this many reserves
constexpr std::size_t kHeapSlack = 64 * 1024;      // beyond the free top, so the heap must grow
constexpr std::size_t kMaxMapThreshold = 32 << 20; // glibc's own limit for the threshold on 64 bit
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;

// How far the address stands before the next large-page boundary (0 on one).
std::size_t toLargePage(std::uintptr_t address) { return std::size_t((kLargePage - (address & (kLargePage - 1))) & (kLargePage - 1)); }

// The start of the page that holds the address, reached by stepping back from the pointer itself
// so that no pointer is made out of a number.
char *pageStart(void *address)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return static_cast<char *>(address) - (reinterpret_cast<std::uintptr_t>(address) & (page - 1));
}

// Kernels before 5.14 do not know the request and refuse it, which leaves the pages to be
// faulted in as they are touched.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// The top of the heap, from the block that made it grow to its end: its first `prefault` bytes
// are mapped at once, and the rest is advised for large pages. The mapped part stays in small
// pages: a large page there is cleared whole when it is mapped, and clearing 2 MiB for the
// first few hundred KiB a short run uses cost more than the faults it saved. A block from
// elsewhere (an allocator that does not use the heap) leaves both out.
void adviseGrownHeap(void *grownFrom, std::size_t grownBy, std::size_t prefault)
{
    char *const begin = pageStart(grownFrom);
    const auto *const end = static_cast<const char *>(sbrk(0));
    if (end <= begin || std::size_t(end - begin) > grownBy + kHeapSlack)
        return;
    const auto size = std::size_t(end - begin);
    const std::size_t mapped = std::min(prefault, size);
    // The first large-page boundary at or after the mapped part, reached by stepping from the
    // heap's own pointer so that no pointer is made out of a number.
    const std::uintptr_t past = reinterpret_cast<std::uintptr_t>(begin + mapped);
    const std::size_t toBoundary = toLargePage(past);
    if (mapped + toBoundary < size)
        madvise(begin + mapped + toBoundary, size - mapped - toBoundary, MADV_HUGEPAGE);
    if (mapped > 0)
        madvise(begin, mapped, MADV_POPULATE_WRITE);
}

} // namespace

void adviseLargePages(void *block, std::size_t bytes)
{
    auto *const bytesStart = static_cast<char *>(block);
    // Steps from the block itself to the large-page boundaries inside it, so that no pointer
    // is made out of a number.
    const std::size_t lead = toLargePage(reinterpret_cast<std::uintptr_t>(block));
    if (bytes < lead + kLargePage)
        return;
    madvise(bytesStart + lead, (bytes - lead) & ~std::size_t(kLargePage - 1), MADV_HUGEPAGE);
}

void reserveHeap(std::size_t bytes, std::size_t prefault)
{
    if (bytes == 0 || bytes > std::size_t(INT_MAX) / kTrimFactor)
        return;
    mallopt(M_TOP_PAD, int(bytes));
    mallopt(M_TRIM_THRESHOLD, int(bytes * kTrimFactor));
    // Setting the pad fixes the threshold for mapping blocks on their own at its default; blocks
    // up to the reserve come from the heap instead of faulting in a mapping of their own.
    mallopt(M_MMAP_THRESHOLD, int(bytes < kMaxMapThreshold ? bytes : kMaxMapThreshold));
    // One block larger than the free top makes the heap grow now, by the block and the pad.
    const std::size_t grow = mallinfo2().keepcost + kHeapSlack;
    void *block = std::malloc(grow);
    if (!block)
        return;
    adviseGrownHeap(block, grow + bytes, prefault);
    std::free(block);
}

void releaseFreeHeap()
{
    malloc_trim(0);
}

namespace {
constexpr std::size_t kWarmStep = kLargePage;
// How far past the filling thread's last allocation the pages are mapped first: a few large
// pages, a few milliseconds of a template's objects.
constexpr std::size_t kWarmAhead = 4 * kLargePage;
constexpr auto kWarmPause = std::chrono::microseconds(500);

// The kernel's own word on where the heap ends (the C library's copy is the allocating thread's
// to change), as a number.
std::uintptr_t heapEndNumber() { return std::uintptr_t(syscall(SYS_brk, 0)); }

// Maps the heap's pages from its free top on as the heap grows, until told to stop: first those
// just past the frontier the filling thread reports, then the rest in order. Addresses are
// reached by stepping from the heap's own pointer, so that no pointer is made out of a number.
void warmHeap(char *const base, const std::atomic<bool> &stop, const std::atomic<std::uintptr_t> &frontier)
{
    const std::uintptr_t baseNumber = reinterpret_cast<std::uintptr_t>(base);
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // What lies below the free top is in use, and mapped already.
    std::uintptr_t done = baseNumber - std::min<std::uintptr_t>(mallinfo2().keepcost, baseNumber);
    done += toLargePage(done);
    const std::uintptr_t start = done;
    std::uintptr_t ahead = done; // the end of what was mapped past the frontier
    const auto populate = [&](std::uintptr_t from, std::uintptr_t end) {
        // A step the heap gave back meanwhile fails; the next is tried from where it ends.
        const std::size_t step = std::min<std::size_t>(kWarmStep, end - from);
        madvise(base + std::ptrdiff_t(from - baseNumber), step, MADV_POPULATE_WRITE);
        return from + step;
    };
    while (!stop.load(std::memory_order_relaxed)) {
        const std::uintptr_t end = heapEndNumber() & ~(page - 1);
        done = std::min(done, end);
        // A frontier outside the part of the heap this thread maps (a block of another arena,
        // or none reported yet) leaves the order as it is.
        const std::uintptr_t front = frontier.load(std::memory_order_relaxed) & ~(kLargePage - 1);
        if (front >= start && front < end) {
            const std::uintptr_t from = std::max(ahead, front);
            if (from < std::min<std::uintptr_t>(end, front + kWarmAhead)) {
                ahead = populate(from, end);
                continue;
            }
            // What lies between the frontier and the pages mapped past it is done already.
            if (done >= front && done < ahead)
                done = ahead;
        }
        if (done == end) {
            std::this_thread::sleep_for(kWarmPause);
            continue;
        }
        done = populate(done, end);
    }
}

} // namespace

struct HeapWarmer::State {
    std::atomic<bool> stop{false};
    std::thread thread;
};

HeapWarmer::HeapWarmer() : state_(std::make_unique<State>())
{
    // The break is read here, on the thread that allocates; the warming thread asks the kernel.
    char *const end = static_cast<char *>(sbrk(0));
    state_->thread = std::thread([end, state = state_.get(), frontier = &frontier_] { warmHeap(end, state->stop, *frontier); });
}

HeapWarmer::~HeapWarmer()
{
    state_->stop = true;
    state_->thread.join();
}
#else
void adviseLargePages(void *, std::size_t) {}
void releaseFreeHeap() {}
void reserveHeap(std::size_t, std::size_t) {}
struct HeapWarmer::State {};
HeapWarmer::HeapWarmer() = default;
HeapWarmer::~HeapWarmer() = default;
#endif

} // namespace tarmin
