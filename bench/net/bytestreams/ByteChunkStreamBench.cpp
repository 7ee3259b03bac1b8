// Write-then-read throughput of a ByteChunkStream in bytes per second, for
// blocks of 4 KiB and 64 KiB streamed through one queue, next to a plain
// memcpy of the same bytes into a buffer and out again (the anchor: two
// copies, which is what the queue does at best).

#include "net/bytestreams/ByteChunkStream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void ByteChunkStreamWriteThenRead(benchmark::State& state)
{
    const size_t block = size_t(state.range(0));
    std::vector<uint8_t> in(block, 0x5a), out(block);
    qnet::ByteChunkStream stream;
    for (auto _ : state) {
        if (!stream.write(in.data(), uint32_t(block)))
            state.SkipWithError("write refused");
        stream.read(out.data(), uint32_t(block), false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block));
}

void MemcpyAnchor(benchmark::State& state)
{
    // The middle buffer sits where chunk data sits (a large allocation, past
    // the chunk header), so both runs copy between the same kinds of memory.
    const size_t block = size_t(state.range(0));
    std::vector<uint8_t> in(block, 0x5a), out(block);
    std::unique_ptr<uint8_t, decltype(&std::free)> allocation(
        static_cast<uint8_t*>(std::malloc(block + qnet::ByteChunkStream::kChunkAllocationUnit)), &std::free);
    uint8_t* middle = allocation.get() + qnet::ByteChunkStream::kChunkHeaderBytes;
    std::memset(allocation.get(), 0, block + qnet::ByteChunkStream::kChunkAllocationUnit);
    for (auto _ : state) {
        std::memcpy(middle, in.data(), block);
        benchmark::DoNotOptimize(middle);
        std::memcpy(out.data(), middle, block);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block));
}

} // namespace

BENCHMARK(ByteChunkStreamWriteThenRead)->Arg(4096)->Arg(65536);
BENCHMARK(MemcpyAnchor)->Arg(4096)->Arg(65536);
