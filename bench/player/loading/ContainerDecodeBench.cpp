// Decoding a 10 MB movie arriving in 16 KB pieces, against the one-shot
// library calls on the same body: zlib's uncompress for CVQ and liblzma's
// lzma_raw_buffer_decode for ZVQ. Counters: milliseconds per decode of each
// and the ratio pieces / one-shot.

#include "player/loading/container/QvxContainerReader.h"
#include "tools/qvx/QvxWriter.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>

#include <chrono>
#include <stdexcept>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A lower bound of 10,485,760 bytes, tested between tags, so the finished movie runs slightly over
// it.
constexpr size_t kMovieBytes = 10 << 20;
constexpr size_t kPiece = 16 << 10;

// Tags of text-like and binary data, compressible about as a real movie is.
const qvx::QvxWriter& movie()
{
    // The lambda runs once, on the first call, and its result is kept. Both container formats are
    // therefore packed from the same movie.
    static const qvx::QvxWriter writer = [] {
        qvx::QvxWriter w(13, { 0, 11000, 0, 8000 }, 24 << 8);
        w.fileAttributes(0x08);
        static const char* kWords[] = { "molecule ", "bond ", "atom ", "orbital ", "charge ", "ion ", "lattice ", "mass " };
        // The fixed seed gives the same byte sequence in every run, which keeps results comparable
        // between runs.
        uint32_t x = 1;
        size_t total = 0;
        // A tag holds 60,000 to 60,008 data bytes, as the last word may overshoot by up to 8, and
        // counts 14 more towards the total. The loop thus ends after 175 tags, far below the limit
        // of the 16-bit id.
        for (uint16_t id = 1; total < kMovieBytes; ++id) {
            std::vector<uint8_t> data;
            while (data.size() < 60000) {
                x = x * 1103515245 + 12345;
                // Bit 16 chooses between a word and a single byte, bits 20 to 22 pick one of the
                // eight words, and the top byte supplies the single byte. The lowest bits of such
                // a generator repeat in very short cycles, so they are not used.
                if (x & 0x10000) {
                    const char* word = kWords[(x >> 20) & 7];
                    data.insert(data.end(), word, word + std::strlen(word));
                } else {
                    data.push_back(uint8_t(x >> 24));
                }
            }
            w.defineBinaryData(id, data).showFrame();
            total += data.size() + 14;
        }
        w.end();
        return w;
    }();
    return writer;
}

const std::vector<uint8_t>& file(qvx::Body body)
{
    // One slot per body kind, indexed by the enum's value, which must stay below 3. An empty slot
    // means the file has not been packed yet.
    static std::vector<uint8_t> files[3];
    std::vector<uint8_t>& f = files[int(body)];
    if (f.empty()) {
        qvx::ContainerOptions options;
        options.body = body;
        f = movie().finish(options);
    }
    return f;
}

// Returns milliseconds for the whole path: making the reader, pushing the pieces and checking the
// result.
double decodeInPieces(const std::vector<uint8_t>& f)
{
    auto start = std::chrono::steady_clock::now();
    coreplayer::QvxContainerReader reader(coreplayer::QvxContainerReader::kMovieContentType);
    // The last piece is whatever remains: a file of 40,000 bytes would go in as 16,384, 16,384 and
    // 7,232.
    for (size_t at = 0; at < f.size(); at += kPiece)
        reader.pushPiece(f.data() + at, std::min(kPiece, f.size() - at));
    benchmark::DoNotOptimize(reader.movieBytes().data());
    // An Ok status is not enough by itself: the bytes available must also have reached the total
    // length, or a partly decoded movie would be timed as a full one.
    if (reader.status() != coreplayer::QvxLoadStatus::Ok || reader.bytesAvailable() != reader.totalLength())
        throw std::runtime_error("decode failed");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double uncompressOnce(const std::vector<uint8_t>& f, std::vector<uint8_t>& out)
{
    auto start = std::chrono::steady_clock::now();
    // On entry this is the room in the output buffer, and on return the number of bytes written. A
    // body larger than the buffer makes the call fail.
    uLongf size = uLongf(out.size());
    // The zlib stream starts at byte 8 of the file; the bytes before it are not compressed.
    if (uncompress(out.data(), &size, f.data() + 8, uLong(f.size() - 8)) != Z_OK)
        throw std::runtime_error("uncompress failed");
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double lzmaOnce(const std::vector<uint8_t>& f, std::vector<uint8_t>& out)
{
    auto start = std::chrono::steady_clock::now();
    // A raw LZMA stream carries no description of itself, so the decoder needs the filter chain
    // from outside. The second entry is the terminator the library requires.
    lzma_filter filters[] = { { LZMA_FILTER_LZMA1, nullptr }, { LZMA_VLI_UNKNOWN, nullptr } };
    // Reads the 5 property bytes at offset 12 and allocates the filter's options. With no
    // allocator passed, they come from malloc and belong to the caller.
    if (lzma_properties_decode(&filters[0], nullptr, f.data() + 12, 5) != LZMA_OK)
        throw std::runtime_error("properties refused");
    size_t inPos = 0;
    size_t outPos = 0;
    // The compressed data follows the properties, at 12 + 5 = 17. Both positions start at 0 and
    // are advanced by the call.
    lzma_ret result = lzma_raw_buffer_decode(filters, nullptr, f.data() + 17, &inPos, f.size() - 17, out.data(), &outPos, out.size());
    // Released before the result is checked, so the throw below does not leak the options.
    free(filters[0].options);
    if (result != LZMA_OK && result != LZMA_STREAM_END)
        throw std::runtime_error("lzma decode failed");
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void run(benchmark::State& state, qvx::Body body)
{
    // Generating and packing the movie happens here, ahead of the loop, so neither enters a
    // measurement.
    const std::vector<uint8_t>& f = file(body);
    std::vector<uint8_t> out(movie().movieBytes().size());
    double pieces = 0;
    double once = 0;
    // Each iteration decodes the file both ways, so the framework's own time per iteration covers
    // the two together. The counters separate them, using the clock inside each function.
    for (auto _ : state) {
        pieces += decodeInPieces(f);
        once += body == qvx::Body::Zlib ? uncompressOnce(f, out) : lzmaOnce(f, out);
    }
    double n = double(state.iterations());
    state.counters["pieces_ms"] = pieces / n;
    state.counters[body == qvx::Body::Zlib ? "uncompress_ms" : "lzma_raw_buffer_decode_ms"] = once / n;
    // The iteration count cancels out, so the totals suffice: 240 ms in pieces against 200 ms in
    // one shot gives 1.2, meaning pieces take 20% longer.
    state.counters["ratio"] = pieces / once;
    state.counters["file_MB"] = double(f.size()) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_Cvq10MBIn16KBPieces(benchmark::State& state) { run(state, qvx::Body::Zlib); }
void BM_Zvq10MBIn16KBPieces(benchmark::State& state) { run(state, qvx::Body::Lzma); }

BENCHMARK(BM_Cvq10MBIn16KBPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zvq10MBIn16KBPieces)->Unit(benchmark::kMillisecond);

} // namespace
