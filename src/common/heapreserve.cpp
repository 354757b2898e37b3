#include "common/heapreserve.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define TARMIN_HEAP_CONTROL 1
#endif

namespace tarmin {

#ifdef TARMIN_HEAP_CONTROL
namespace {

constexpr std::size_t kTrimFactor = 4;             // keep freed memory up to this many reserves
constexpr std::size_t kHeapSlack = 64 * 1024;      // beyond the free top, so the heap must grow
constexpr std::size_t kMaxMapThreshold = 32 << 20; // glibc's own limit for the threshold on 64 bit

// The start of the page that holds the address, reached by stepping back from the pointer itself
// so that no pointer is made out of a number.
char *pageStart(void *address)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return static_cast<char *>(address) - (reinterpret_cast<std::uintptr_t>(address) & (page - 1));
}

// The top of the heap is advised for large pages from the block that made it grow to its end;
// a block from elsewhere (an allocator that does not use the heap) leaves the advice out.
void adviseLargePages(void *grownFrom, std::size_t grownBy)
{
    char *const begin = pageStart(grownFrom);
    const auto *const end = static_cast<const char *>(sbrk(0));
    if (end > begin && std::size_t(end - begin) <= grownBy + kHeapSlack)
        madvise(begin, std::size_t(end - begin), MADV_HUGEPAGE);
}

} // namespace

void reserveHeap(std::size_t bytes)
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
    adviseLargePages(block, grow + bytes);
    std::free(block);
}
#else
void reserveHeap(std::size_t) {}
#endif

} // namespace tarmin
