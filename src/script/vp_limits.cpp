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

namespace detail {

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
    t_run.stackLow = result ? result : kStackUnknown;
    return t_run.stackLow;
}

} // namespace detail

} // namespace tarmin::script
