// Encoding a 1024 x 768 transparent store (smooth ramps with grain, a
// quarter of it half-transparent): the PNG encoder in MB/s of pixel data in
// its default mode (filter choice, level 9) and fast mode (filter 0, level
// 1), beside the anchor libpng writing the same straight RGBA rows at
// compression levels 9 and 1 with its own filter heuristic; and the JPEG
// encoder at quality 80 in ms per megapixel.

#include "base/SpinLock.h"
#include "player/bitmaps/engine/BitmapEncoding.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <random>
#include <vector>

namespace coreplayer {
namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;
// 3145728 bytes an iteration. Rates count these raw pixels rather than the encoded file, so
// encoders with different output sizes stay comparable.
constexpr double kPixelBytes = 4.0 * kWidth * kHeight;

base::SpinLock g_lock;

// Built on the first call and shared by all three benchmarks; the fixed seed gives the same grain,
// and so the same file sizes, on each run.
render::CpuPixelStore& image()
{
    static render::CpuPixelStore store(g_lock, kWidth, kHeight, render::kStoreArgb);
    static bool made = false;
    if (!made) {
        made = true;
        std::mt19937 gen(7);
        store.lock(nullptr, 0);
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(store.getPixels() + int64_t(y) * store.getRowBytes());
            for (int32_t x = 0; x < kWidth; ++x) {
                uint32_t a = x < kWidth / 2 && y < kHeight / 2 ? 128 : 255;
                uint32_t grain = gen() % 9;
                // The mask wraps the ramps at their ends: at x = 1023 with grain 8, red is 255 + 8
                // = 263, which becomes 7. Blue has no grain and peaks at (1023 + 767) / 8 = 223.
                uint32_t r = (x / 4 + grain) & 0xff, g = (y / 3 + grain) & 0xff, b = ((x + y) / 8) & 0xff;
                // Colours are stored premultiplied: red 200 at alpha 128 becomes 200 * 128 / 255 =
                // 100.
                row[x] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
            }
        }
        store.unlock(false);
    }
    return store;
}

void pngEncoder(benchmark::State& state)
{
    render::CpuPixelStore& store = image();
    const bool fast = state.range(0) != 0;
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out;
        benchmark::DoNotOptimize(render::encodeStorePng(store, fast, out));
        size = out.size();
    }
    // The library multiplies this by the iterations and divides by the time, so 3.146 MB at 100 ms
    // an iteration shows as about 31.5.
    state.counters["MB/s"] = benchmark::Counter(kPixelBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file KiB"] = double(size) / 1024;
}
BENCHMARK(pngEncoder)->Arg(0)->Arg(1)->ArgName("fast")->Unit(benchmark::kMillisecond);

// libpng calls this repeatedly with successive pieces of the file, so it has to append. The target
// is the vector handed to png_set_write_fn.
void writeToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Anchor: libpng on the same pixels, un-premultiplied beforehand (not timed).
void libpngAnchor(benchmark::State& state)
{
    render::CpuPixelStore& store = image();
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    store.lock(nullptr, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t* row = store.getPixels() + int64_t(y) * store.getRowBytes();
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
            uint32_t a = row[4 * x + 3];
            // Undoes the premultiplication: 100 at alpha 128 gives 100 * 256 / 128 = 200. A colour
            // equal to its alpha gives 256, hence the limit of 255. Alpha 0 is passed through to
            // avoid dividing by zero, and 255 because nothing was scaled.
            auto un = [a](uint32_t c) { return uint8_t(a == 0 || a == 255 ? c : std::min(255u, c * 256 / a)); };
            // A store pixel is a 32-bit ARGB word, which lies in memory as blue, green, red, alpha
            // on a little-endian machine; PNG wants red first.
            p[0] = un(row[4 * x + 2]);
            p[1] = un(row[4 * x + 1]);
            p[2] = un(row[4 * x]);
            p[3] = uint8_t(a);
        }
    }
    store.unlock(false);
    const int level = int(state.range(0));
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // With no error handler given, libpng reports a failure by jumping back here with a
        // nonzero value. The jump point belongs to this png struct, so it is set anew in each
        // iteration, before the calls that write.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            state.SkipWithError("libpng failed");
            return;
        }
        png_set_write_fn(png, &out, writeToVector, nullptr);
        png_set_compression_level(png, level);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < kHeight; ++y)
            png_write_row(png, &rgba[size_t(y) * kWidth * 4]);
        // Writes the closing chunk, so size is taken only after it.
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        size = out.size();
    }
    state.counters["MB/s"] = benchmark::Counter(kPixelBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file KiB"] = double(size) / 1024;
}
BENCHMARK(libpngAnchor)->Arg(9)->Arg(1)->ArgName("level")->Unit(benchmark::kMillisecond);

void jpegEncoder(benchmark::State& state)
{
    render::CpuPixelStore& store = image();
    for (auto _ : state) {
        std::vector<uint8_t> out;
        // The rectangle lists its horizontal bounds first, then the vertical ones, and covers the
        // whole image.
        benchmark::DoNotOptimize(encodeJpeg(store, render::SRECT { 0, kWidth, 0, kHeight }, 80, out));
    }
    // 0.786 megapixels, so an iteration of 10 ms is reported as about 12.7 ms per megapixel.
    const double megapixels = double(kWidth) * kHeight / 1e6;
    // Inverted rate: seconds per iteration / (megapixels / 1000).
    state.counters["ms/Mpixel"] = benchmark::Counter(megapixels / 1000.0,
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(jpegEncoder)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace coreplayer
