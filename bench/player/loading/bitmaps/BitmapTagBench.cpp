// Bitmap tag decoding in MB/s of pixels made (4 bytes a pixel), for a
// 2048 x 1536 image as a lossless tag 20 (format 5, deflated) and as a JPEG
// tag 21 (cjpeg, quality 75). Beside them, zlib-flate (qpdf) inflating the
// lossless tag's zlib stream and djpeg decoding the JPEG, both to /dev/null;
// their figures include starting the process. All rates are over wall time.

#include "bench/player/loading/NoiseImage.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tools/qvx/QvxWriter.h"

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

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;
// The lossless body before its zlib stream: format, width, height.
constexpr size_t kLosslessHeader = 5;

// A file that cannot be opened yields an empty vector, not an error.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Field order matters: the two paths are built from the base name, and the player comes from the
// fixture declared just above it.
struct Fixture {
    // The process id keeps two runs at the same time from overwriting each other's files.
    std::string base = std::string("/tmp/qx_bitmap_tag_bench_") + std::to_string(getpid());
    std::string jpegPath = base + ".jpg";
    std::string zlibPath = base + ".zlib";
    std::vector<uint8_t> losslessTag;
    std::vector<uint8_t> jpegTag;
    test::PlayerFixture players;
    CorePlayer* player = players.makePlayer();

    Fixture()
    {
        qvx::LosslessBitmap image;
        image.format = 5;
        image.width = kWidth;
        image.height = kHeight;
        std::string ppm = base + ".ppm";
        // One pass over the generated pixels feeds both formats: the PPM on disk for cjpeg, and
        // the rows in memory for the lossless tag. Each pixel adds four bytes to the rows, 0xff
        // first, giving 2048 * 1536 * 4 = 12,582,912 bytes.
        bench::writeNoisePpm(ppm, kWidth, kHeight,
                             [&](uint8_t r, uint8_t g, uint8_t b) { image.rows.insert(image.rows.end(), { 0xff, r, g, b }); });
        qvx::TagList lossless;
        lossless.defineBitsLossless(1, false, image);
        losslessTag = lossless.bytes();
        std::vector<uint8_t> body = qvx::losslessBody(false, image);
        // Skips the 5 header bytes so that zlib-flate receives a bare zlib stream. The temporary
        // stream closes at the end of this statement, so the file is complete before a tool opens
        // it.
        std::ofstream(zlibPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(body.data() + kLosslessHeader), std::streamsize(body.size() - kLosslessHeader));

        std::string command = "cjpeg -quality 75 -outfile '" + jpegPath + "' '" + ppm + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cjpeg failed: the benchmark needs libjpeg-turbo-progs\n");
        // Only cjpeg reads the PPM, so it can go now. The JPEG and zlib files stay until the
        // destructor, because the tool benchmarks read them in every iteration.
        std::remove(ppm.c_str());
        qvx::TagList jpeg;
        jpeg.defineBitsJpeg2(1, readAll(jpegPath));
        jpegTag = jpeg.bytes();
    }
    ~Fixture()
    {
        std::remove(jpegPath.c_str());
        std::remove(zlibPath.c_str());
    }
};

Fixture& fixture()
{
    // Built by the first benchmark that asks and shared by the rest. Being static, it is destroyed
    // at normal process exit, which is when the remaining files are deleted.
    static Fixture f;
    return f;
}

void reportMegabytes(benchmark::State& state)
{
    // A rate counter is divided by the benchmark's measured time. One iteration makes about 12.58
    // MB of pixels, with a MB taken as 1,000,000 bytes, so 50 iterations in one second report
    // about 629.
    state.counters["MB_per_s"] = benchmark::Counter(double(kWidth) * kHeight * 4 / 1e6 * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void tagBench(benchmark::State& state, bool jpeg)
{
    // Fetched before the loop, so image generation and the cjpeg run stay out of the timing.
    Fixture& f = fixture();
    std::vector<uint8_t>& tag = jpeg ? f.jpegTag : f.losslessTag;
    for (auto _ : state) {
        // A new bitmap in each iteration starts without pixels, so buildBits has the full decode
        // to do every time.
        render::SBitmapCore bitmap(nullptr, nullptr, tag.data(), int32_t(tag.size()));
        buildBits(bitmap, *f.player, nullptr, false);
        if (!bitmap.hasBits() || bitmap.width() != kWidth)
            state.SkipWithError("the tag did not decode");
        benchmark::DoNotOptimize(bitmap.rowBytes());
    }
    reportMegabytes(state);
}

void toolBench(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        // std::system returns only when the command has ended, so this clock spans the shell, the
        // tool's start and its decoding.
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError(("failed: " + command).c_str());
        // The work happens in a child process, which this process's CPU time does not include. The
        // wall time is therefore handed over by hand, and callers must be registered with
        // UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    reportMegabytes(state);
}

void losslessTag(benchmark::State& state) { tagBench(state, false); }
void jpegTag(benchmark::State& state) { tagBench(state, true); }
void zlibFlate(benchmark::State& state)
{
    toolBench(state, "zlib-flate -uncompress < '" + fixture().zlibPath + "' > /dev/null");
}
void djpeg(benchmark::State& state) { toolBench(state, "djpeg -outfile /dev/null '" + fixture().jpegPath + "'"); }

} // namespace

// UseRealTime makes the rate divide by wall time, the same basis as the manual times of the two
// tool anchors.
BENCHMARK(losslessTag)->Name("BitmapTag/lossless20")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(zlibFlate)->Name("zlib-flate/anchor")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(jpegTag)->Name("BitmapTag/jpeg21")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(djpeg)->Name("djpeg/anchor")->UseManualTime()->Unit(benchmark::kMillisecond);
