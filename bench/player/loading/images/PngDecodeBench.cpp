// Decoding a 4096 x 4096 RGBA PNG (written by libpng at its default
// settings: level 6, adaptive filters) with the player's reader into a
// premultiplied store, against libpng's own decode of the same file into
// RGBA rows, once into rows allocated before the loop and once into rows
// allocated per decode (fresh pages to fault in, as the reader's store and
// its one inflated-image buffer have). Counters: milliseconds per megapixel
// of each, and the ratios reader / libpng.

#include "player/loading/images/png/PngReader.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/loading/images/png/LibpngOracle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kSide = 4096;
constexpr double kMegapixels = double(kSide) * kSide / 1e6;

// Smooth gradients with a little noise and a varying alpha: compressible
// about as a photograph with a soft mask is.
const std::vector<uint8_t>& file()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        uint32_t seed = 1;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                seed = seed * 1103515245 + 12345;
                uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
                uint8_t noise = uint8_t((seed >> 16) & 7);
                p[0] = uint8_t(x / 16 + noise);
                p[1] = uint8_t(y / 16 + noise);
                p[2] = uint8_t((x + y) / 32);
                p[3] = uint8_t(x < 1024 ? 255 : (x * 255 / kSide) ^ (y & 0x10));
            }
        coreplayer::test::LibpngImage image;
        image.width = image.height = kSide;
        image.depth = 8;
        image.colourType = PNG_COLOR_TYPE_RGBA;
        image.rowBytes = size_t(kSide) * 4;
        image.pixels = std::move(rgba);
        return coreplayer::test::writeWithLibpng(image, PNG_INTERLACE_NONE);
    }();
    return bytes;
}

double readerOnce(coreplayer::CorePlayer& player)
{
    const std::vector<uint8_t>& f = file();
    auto start = std::chrono::steady_clock::now();
    render::SBitmapCore store;
    coreplayer::PngReader reader(f.data(), uint32_t(f.size()), &store, player);
    if (!reader.readHeader() || !reader.decode() || !store.hasBits())
        throw std::runtime_error("reader failed");
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ms;
}

double libpngOnce(std::vector<uint8_t>& rows)
{
    const std::vector<uint8_t>& f = file();
    auto start = std::chrono::steady_clock::now();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    coreplayer::test::detail::MemoryReader cursor { f.data(), f.size(), 0 };
    png_set_read_fn(png, &cursor, coreplayer::test::detail::readFromMemory);
    png_read_info(png, info);
    for (uint32_t y = 0; y < kSide; ++y)
        png_read_row(png, &rows[size_t(y) * kSide * 4], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(rows.data());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_Png4096RgbaDecode(benchmark::State& state)
{
    coreplayer::test::PlayerFixture fixture;
    coreplayer::CorePlayer& player = *fixture.makePlayer();
    std::vector<uint8_t> rows(size_t(kSide) * kSide * 4);
    file();
    double reader = 0, libpng = 0, libpngFresh = 0;
    for (auto _ : state) {
        reader += readerOnce(player);
        libpng += libpngOnce(rows);
        auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> fresh(rows.size());
        libpngOnce(fresh);
        libpngFresh += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    double n = double(state.iterations());
    state.counters["reader_ms_per_MP"] = reader / n / kMegapixels;
    state.counters["libpng_ms_per_MP"] = libpng / n / kMegapixels;
    state.counters["libpng_fresh_rows_ms_per_MP"] = libpngFresh / n / kMegapixels;
    state.counters["ratio"] = reader / libpng;
    state.counters["ratio_fresh_rows"] = reader / libpngFresh;
    state.counters["file_MB"] = double(file().size()) / (1 << 20);
}

BENCHMARK(BM_Png4096RgbaDecode)->Unit(benchmark::kMillisecond);

} // namespace
