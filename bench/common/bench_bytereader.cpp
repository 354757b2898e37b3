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

void BM_PointerLe32(benchmark::State &state)
{
    const std::vector<uint8_t> b = numbers();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t at = 0; at + 4 <= b.size(); at += 4)
            sum += getLe32(b.data() + at);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_PointerLe32);

void BM_ReaderLe32(benchmark::State &state)
{
    const std::vector<uint8_t> b = numbers();
    for (auto _ : state) {
        uint32_t sum = 0;
        ByteReader r(b);
        while (!r.atEnd())
            sum += r.u32le();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_ReaderLe32);

void BM_PointerChunks(benchmark::State &state)
{
    const std::vector<uint8_t> b = chunks();
    for (auto _ : state) {
        uint32_t sum = 0;
        size_t at = 0;
        while (at + 4 <= b.size()) {
            const uint32_t n = getBe32(b.data() + at);
            if (n < 4 || n > b.size() - at - 4)
                break;
            sum += getLe32(b.data() + at + 4);
            at += 4 + n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_PointerChunks);

void BM_ReaderChunks(benchmark::State &state)
{
    const std::vector<uint8_t> b = chunks();
    for (auto _ : state) {
        uint32_t sum = 0;
        ByteReader r(b);
        while (!r.atEnd()) {
            ByteReader chunk = r.sub(r.u32be());
            sum += chunk.u32le();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_ReaderChunks);

} // namespace

BENCHMARK_MAIN();
