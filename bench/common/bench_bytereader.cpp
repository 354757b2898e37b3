// The checked reader against unchecked loads from a pointer, over the same bytes: a hot loop of
// numbers, and a walk over length-prefixed chunks with a reader per chunk.
#include "common/bytereader.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tarmin;

namespace {

constexpr size_t kBytes = 1 << 16;

std::vector<uint8_t> numbers()
{
    std::vector<uint8_t> b(kBytes);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 131 + 7);
    return b;
}

// Chunks of a 4-byte big-endian length, then that many bytes; each chunk's first word is read.
std::vector<uint8_t> chunks()
{
    std::vector<uint8_t> b;
    while (b.size() + 4 + 60 <= kBytes) {
        const uint32_t n = 4 + uint32_t(b.size() % 56);
        const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        b.insert(b.end(), len, len + 4);
        for (uint32_t i = 0; i < n; ++i)
            b.push_back(uint8_t(i));
    }
    return b;
}

using Bytes = std::vector<uint8_t>;

uint32_t pointerLe32(const Bytes &b)
{
    uint32_t sum = 0;
    for (size_t at = 0; at + 4 <= b.size(); at += 4)
        sum += getLe32(b.data() + at);
    return sum;
}

uint32_t readerLe32(const Bytes &b)
{
    uint32_t sum = 0;
    for (ByteReader r(b); !r.atEnd();)
        sum += r.u32le();
    return sum;
}

uint32_t pointerChunks(const Bytes &b)
{
    uint32_t sum = 0;
    size_t at = 0;
    while (at + 4 <= b.size()) {
        const uint32_t n = getBe32(b.data() + at);
        if (n < 4 || n > b.size() - at - 4)
            break;
        sum += getLe32(b.data() + at + 4);
        at += 4 + n;
    }
    return sum;
}

uint32_t readerChunks(const Bytes &b)
{
    uint32_t sum = 0;
    for (ByteReader r(b); !r.atEnd();)
        sum += r.sub(r.u32be()).u32le();
    return sum;
}

// Runs `sum` over the bytes once per iteration.
void measure(benchmark::State &state, const Bytes &b, uint32_t (*sum)(const Bytes &))
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sum(b));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

BENCHMARK_CAPTURE(measure, PointerLe32, numbers(), pointerLe32);
BENCHMARK_CAPTURE(measure, ReaderLe32, numbers(), readerLe32);
BENCHMARK_CAPTURE(measure, PointerChunks, chunks(), pointerChunks);
BENCHMARK_CAPTURE(measure, ReaderChunks, chunks(), readerChunks);

} // namespace

BENCHMARK_MAIN();
