// Typed stream throughput (readInt, writeDouble) and compression speed of a
// byte array, next to zlib and liblzma called directly with the same
// settings on the same 1 MiB of text.

#include "bench/vm/core/BenchCore.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayCompression.h"
#include "vm/builtins/bytes/LzmaCompression.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using namespace qorex;

using Fixture = bench::BenchCore;

// One pass over this many values moves 256 KiB as ints and 512 KiB as doubles. ReadInt adds the
// values 0 to 65535 into an int32_t, which gives 2147450880, just under the limit of 2147483647. A
// larger count needs a wider sum there.
constexpr uint32_t kValues = 1 << 16;

// Built on the first call and then handed out by reference, so the byte array benchmarks and the
// direct library ones work on identical bytes.
const std::vector<uint8_t>& sampleText()
{
    static const std::vector<uint8_t> text = [] {
        std::string s;
        // Record 0 reads "atom 0 bonds to molecule 0; " and record 1 "atom 919 bonds to molecule
        // 1; ", since 7919 % 1000 is 919. The words repeat while the numbers vary, which leaves
        // the compressors both long matches and literals. At roughly 30 bytes a record i stays in
        // the tens of thousands, so i * 7919 fits an int.
        for (int i = 0; s.size() < (1u << 20); ++i)
            s += "atom " + std::to_string(i * 7919 % 1000) + " bonds to molecule " + std::to_string(i % 97) + "; ";
        // The last record runs past the limit, so the text is cut to exactly 1 MiB, possibly in
        // the middle of a word.
        s.resize(1u << 20);
        return std::vector<uint8_t>(s.begin(), s.end());
    }();
    return text;
}

void ReadInt(benchmark::State& state)
{
    Fixture f;
    ByteArrayBuffer b(f.core());
    for (uint32_t i = 0; i < kValues; ++i)
        b.writeInt(int32_t(i));
    for (auto _ : state) {
        // The position stands at the end after the fill and after each round of reads, so it has
        // to go back to the first int.
        b.setPosition(0);
        int32_t sum = 0;
        for (uint32_t i = 0; i < kValues; ++i)
            sum += b.readInt();
        // Using the sum keeps the compiler from dropping the read loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * 4);
}
BENCHMARK(ReadInt);

void WriteDouble(benchmark::State& state)
{
    Fixture f;
    ByteArrayBuffer b(f.core());
    for (auto _ : state) {
        // Rewinding makes each round overwrite the same 512 KiB. Without it the array would grow
        // by that much per round and the benchmark would measure growth.
        b.setPosition(0);
        for (uint32_t i = 0; i < kValues; ++i)
            b.writeDouble(i * 0.5);
        // Nothing reads the doubles back, so this makes the compiler treat the stores as visible.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kValues * 8);
}
BENCHMARK(WriteDouble);

// Compresses a fresh copy of the text each round; the copy is not timed.
void Compress(benchmark::State& state, CompressionAlgorithm algorithm)
{
    Fixture f;
    const std::vector<uint8_t>& text = sampleText();
    for (auto _ : state) {
        // compressBuffer replaces the content of the array it is given, so a second round on the
        // same array would compress packed data.
        state.PauseTiming();
        ByteArrayBuffer b(f.core());
        b.write(text.data(), uint32_t(text.size()));
        state.ResumeTiming();
        compressBuffer(b, algorithm);
        benchmark::DoNotOptimize(b.getLength());
    }
    // The rate counts uncompressed bytes. Uncompress does the same, so the speeds of both
    // directions and of the direct library runs can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK_CAPTURE(Compress, zlib, CompressionAlgorithm::Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compress, lzma, CompressionAlgorithm::Lzma)->Unit(benchmark::kMillisecond);

// The text is packed once before the loop. Each round unpacks its own copy, because
// uncompressBuffer also works in place and would leave nothing packed for the next round.
void Uncompress(benchmark::State& state, CompressionAlgorithm algorithm)
{
    Fixture f;
    const std::vector<uint8_t>& text = sampleText();
    ByteArrayBuffer packed(f.core());
    packed.write(text.data(), uint32_t(text.size()));
    compressBuffer(packed, algorithm);
    for (auto _ : state) {
        state.PauseTiming();
        ByteArrayBuffer b(f.core(), packed);
        state.ResumeTiming();
        uncompressBuffer(b, algorithm);
        benchmark::DoNotOptimize(b.getLength());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK_CAPTURE(Uncompress, zlib, CompressionAlgorithm::Zlib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Uncompress, lzma, CompressionAlgorithm::Lzma)->Unit(benchmark::kMillisecond);

// ---- The libraries called directly. ----

std::vector<uint8_t> zlibPacked(const std::vector<uint8_t>& text)
{
    // compressBound gives the worst-case packed size. compress2 reads size as the capacity of out
    // and overwrites it with the bytes written, which is why the vector is shrunk to it
    // afterwards.
    uLongf size = compressBound(uLong(text.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, text.data(), uLong(text.size()), 9);
    out.resize(size);
    return out;
}

void ZlibDirectCompress(benchmark::State& state)
{
    const std::vector<uint8_t>& text = sampleText();
    std::vector<uint8_t> out(compressBound(uLong(text.size())));
    for (auto _ : state) {
        // Set again each round, because compress2 leaves the packed length in it. Otherwise the
        // next call would be told that the buffer is only that large.
        uLongf size = uLongf(out.size());
        compress2(out.data(), &size, text.data(), uLong(text.size()), 9);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ZlibDirectCompress)->Unit(benchmark::kMillisecond);

void ZlibDirectUncompress(benchmark::State& state)
{
    const std::vector<uint8_t>& text = sampleText();
    std::vector<uint8_t> packed = zlibPacked(text);
    // Unpacking needs room for the whole text. The size is known here, as the zlib stream itself
    // does not carry it.
    std::vector<uint8_t> out(text.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), uLong(packed.size()));
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ZlibDirectUncompress)->Unit(benchmark::kMillisecond);

// The .lzma container at level 9 with the array's dictionary size (the xz
// tool's level 9 would take 8 MiB), so both sides do the same work.
// Returns the packed size, 0 on failure.
size_t xzPack(const std::vector<uint8_t>& text, std::vector<uint8_t>& out)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    // Unlike the other liblzma calls here, this one returns true on failure.
    if (lzma_lzma_preset(&options, 9))
        return 0;
    // Has to follow the preset, which fills in the whole options structure including a dictionary
    // size of its own.
    options.dict_size = kLzmaDictionaryBytes;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return 0;
    stream.next_in = text.data();
    stream.avail_in = text.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    // All input and the whole output buffer are handed over at once, so a single call with
    // LZMA_FINISH can complete the stream. Any other result, such as a full output buffer, counts
    // as failure and gives 0.
    size_t size = lzma_code(&stream, LZMA_FINISH) == LZMA_STREAM_END ? stream.total_out : 0;
    // Releases the coder's internal memory; the input and output buffers stay with the caller.
    lzma_end(&stream);
    return size;
}

// Returns true if the stream was decoded to its end in one call. The packed size is a separate
// argument because the vector from xzPack is larger than the data in it.
bool xzUnpack(const std::vector<uint8_t>& packed, size_t packedSize, std::vector<uint8_t>& out)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    // UINT64_MAX turns the decoder's memory limit off.
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
        return false;
    stream.next_in = packed.data();
    stream.avail_in = packedSize;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    bool ok = lzma_code(&stream, LZMA_FINISH) == LZMA_STREAM_END;
    lzma_end(&stream);
    return ok;
}

void XzDirectCompress(benchmark::State& state)
{
    const std::vector<uint8_t>& text = sampleText();
    // Half as much again plus 4096 bytes, 1576960 for the 1 MiB text, leaves room even for data
    // that does not shrink. xzPack reports failure when the output does not fit.
    std::vector<uint8_t> out(text.size() + text.size() / 2 + 4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(xzPack(text, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(XzDirectCompress)->Unit(benchmark::kMillisecond);

void XzDirectUncompress(benchmark::State& state)
{
    const std::vector<uint8_t>& text = sampleText();
    std::vector<uint8_t> packed(text.size() + text.size() / 2 + 4096);
    // xzPack does not resize its output, so only the first packedSize bytes of the vector are the
    // stream.
    size_t packedSize = xzPack(text, packed);
    std::vector<uint8_t> out(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(xzUnpack(packed, packedSize, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(XzDirectUncompress)->Unit(benchmark::kMillisecond);

} // namespace
