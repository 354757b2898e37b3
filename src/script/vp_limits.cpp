#include "script/vp_limits.h"

#include "common/boundedread.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <pthread.h>
#ifdef __linux__
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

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

void vpCheckTextRoom(int64_t length)
{
    vpCheckStringLength(length);
    if (length >= kVpCheckedText)
        checkHeldRoom(2 * length);
}

int64_t vpTextRoom()
{
    const int64_t room = (kMaxHeldBytes - heldBytesInAll()) / 2;
    return std::clamp<int64_t>(room, 0, kVpMaxStringLength);
}

QString vpJoinText(const QString &a, const QString &b)
{
    vpCheckTextRoom(int64_t(a.size()) + int64_t(b.size()));
    return a + b;
}

QByteArray vpReadRest(QIODevice &from, int64_t limit)
{
    QByteArray bytes = readUpTo(from, limit);
    if (bytes.size() > limit)
        throw vpOutOfMemory();
    return bytes;
}

QByteArray vpReadFile(const QString &fileName, int64_t limit)
{
    QByteArray bytes;
    const BoundedRead read = readRegularFile(fileName, limit, bytes);
    if (read != BoundedRead::Ok)
        throw Exception(QStringLiteral("Unable to open file \"%1\"%2").arg(fileName, boundedReadSuffix(read, limit)),
                        QStringLiteral("EFOpenError"));
    return bytes;
}

namespace detail {

namespace {

#ifdef __linux__
// Above this the stack may reach down to the mappings below it, which only the process's map
// tells.
constexpr rlim_t kLargestPlainStackLimit = rlim_t(1) << 30;

// The main thread's lowest stack address as the thread library gives it, without the library's
// read of the process's whole memory map (a twentieth of the start of a small script): the
// kernel puts the program's file name at the very top of the stack, a pointer's width below
// its end, and the stack may grow down from there by its limit. Null when the layout is not
// the one expected.
const char *mainStackLowEnd()
{
    if (getpid() != gettid())
        return nullptr;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kLargestPlainStackLimit)
        return nullptr;
    const auto *name = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
    const long page = sysconf(_SC_PAGESIZE);
    if (!name || page <= 0)
        return nullptr;
    const char *top = name + std::strlen(name) + 1 + sizeof(void *);
    const auto size = std::ptrdiff_t(limit.rlim_cur & ~rlim_t(page - 1));
    const auto *here = static_cast<const char *>(__builtin_frame_address(0));
    if ((reinterpret_cast<uintptr_t>(top) & uintptr_t(page - 1)) != 0 || here >= top || top - here >= size)
        return nullptr;
    return top - size;
}
#else
const char *mainStackLowEnd() { return nullptr; }
#endif

} // namespace

[[gnu::noinline]] const char *findStackLowEnd()
{
    const char *result = mainStackLowEnd();
    pthread_attr_t attr;
    if (!result && pthread_getattr_np(pthread_self(), &attr) == 0) {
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
