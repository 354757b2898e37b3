#include "script/vp_limits.h"

#include <QString>
#include <limits>
#include <pthread.h>

namespace tarmin::script {

Exception vpOutOfMemory() { return Exception(QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory")); }

int64_t vpDimensionLength(int64_t low, int64_t high)
{
    constexpr int64_t lo32 = std::numeric_limits<int32_t>::min(), hi32 = std::numeric_limits<int32_t>::max();
    if (low < lo32 || low > hi32 || high < lo32 - 1 || high > hi32)
        throw vpOutOfMemory();
    const int64_t length = high < low ? 0 : high - low + 1;
    if (length > kVpMaxArrayElements)
        throw vpOutOfMemory();
    return length;
}

void vpCheckStringLength(int64_t length)
{
    if (length > kVpMaxStringLength)
        throw vpOutOfMemory();
}

QString vpJoinText(const QString &a, const QString &b)
{
    vpCheckStringLength(int64_t(a.size()) + int64_t(b.size()));
    return a + b;
}

namespace {

// The lowest address of the calling thread's stack (stacks grow down on every target). Asked
// for once per thread; kept in a plain thread-local so that the check on every call is a load.
thread_local const char *t_stackLow = nullptr;
thread_local bool t_stackLowKnown = false;

[[gnu::noinline]] const char *findStackLowEnd()
{
    const char *result = nullptr;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *addr = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &addr, &size) == 0)
            result = static_cast<const char *>(addr);
        pthread_attr_destroy(&attr);
    }
    t_stackLow = result;
    t_stackLowKnown = true;
    return result;
}

const char *stackLowEnd() { return t_stackLowKnown ? t_stackLow : findStackLowEnd(); }

} // namespace

bool vpStackLow(std::ptrdiff_t reserve)
{
    // The frame address, not a local's: sanitizers may move locals off the real stack.
    const char *here = static_cast<const char *>(__builtin_frame_address(0));
    const char *low = stackLowEnd();
    return low && here - low < reserve;
}

} // namespace tarmin::script
