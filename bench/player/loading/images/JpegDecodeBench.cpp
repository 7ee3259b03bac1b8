// JPEG decode per megapixel, without and with the block-edge filter, against
// djpeg (libjpeg-turbo-progs) decoding the same file to /dev/null. The file
// is a 2048 x 1536 4:2:0 image written by cjpeg at quality 75. djpeg's
// figure includes starting the process and writing PPM.

#include "bench/player/loading/NoiseImage.h"
#include "player/loading/images/jpeg/JpegDecoder.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace coreplayer;

namespace {

// Makes one JPEG through cjpeg the first time a benchmark asks for it, then decodes it in two
// ways. decodeBench reads the bytes held in memory and builds a fresh decoder and store per pass,
// while djpegBench starts a process on the file's path. Both finish in reportPerMegapixel, so
// their figures are in the same unit.
constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

struct Fixture {
    std::string path;
    std::vector<uint8_t> bytes;

    Fixture()
    {
        // The process id in the name keeps two runs at the same time from overwriting each other's
        // files.
        std::string base = std::string("/tmp/qx_jpeg_bench_") + std::to_string(getpid());
        std::string ppm = base + ".ppm";
        path = base + ".jpg";
        bench::writeNoisePpm(ppm, kWidth, kHeight, [](uint8_t, uint8_t, uint8_t) { });
        std::string command = "cjpeg -quality 75 -outfile '" + path + "' '" + ppm + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cjpeg failed: the benchmark needs libjpeg-turbo-progs\n");
        std::remove(ppm.c_str());
        // If cjpeg wrote no file, the stream fails to open and bytes stays empty.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~Fixture() { std::remove(path.c_str()); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void reportPerMegapixel(benchmark::State& state)
{
    // 2048 x 1536 is 3.145728 megapixels. The inverted rate divides time by megapixels, so 10
    // passes in 1 s give 1 / 31.46, about 0.032 s.
    double megapixels = double(kWidth) * kHeight / 1e6;
    state.counters["s_per_Mpixel"] = benchmark::Counter(megapixels * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void decodeBench(benchmark::State& state)
{
    // Fetched ahead of the loop, so writing and encoding the picture is not timed.
    const std::vector<uint8_t>& bytes = fixture().bytes;
    uint16_t deblocking = uint16_t(state.range(0));
    for (auto _ : state) {
        JpegDecoder decoder;
        JpegReader reader = jpegReaderOf(bytes.data(), bytes.size());
        decoder.setSource(reader);
        render::SBitmapCore store;
        bool incomplete = false;
        if (!decoder.decode(store, incomplete, deblocking, 1))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(store.rowBytes());
    }
    reportPerMegapixel(state);
}

void djpegBench(benchmark::State& state)
{
    std::string command = "djpeg -outfile /dev/null '" + fixture().path + "'";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("djpeg failed");
        // Timed by hand with a wall clock, because the decoding runs in a child process whose CPU
        // time is not counted as this one's.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    reportPerMegapixel(state);
}

} // namespace

BENCHMARK(decodeBench)->Name("JpegDecoder/noDeblocking")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeBench)->Name("JpegDecoder/deblocking1.0")->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(djpegBench)->Name("djpeg/anchor")->UseManualTime()->Unit(benchmark::kMillisecond);
