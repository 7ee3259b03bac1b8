// Per-sample pixel reads through the bitmap core's readers (guard checks,
// clamping, format decode) against the anchor of a plain load of the same
// format-5 words.

#include "render/bitmaps/core/SBitmapCore.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Each benchmark fills a locked bitmap with a fixed byte pattern, visits one pixel in three along
// both axes, and sums red and alpha. One goes through the bitmap's reader for formats 0 to 5, the
// other loads 32-bit words straight from the buffer. The lock lasts as long as the object that
// owns the bitmap, so it covers the whole loop.
constexpr int kSide = 256;

struct LockedBitmap {
    explicit LockedBitmap(int32_t format)
    {
        // Word 0 holds the entry count and the opaque greys follow, so index 128 sits in word 129
        // as 0xff808080.
        uint32_t palette[1 + 256] = { 256 };
        for (int i = 0; i < 256; ++i)
            palette[1 + i] = 0xff000000u | uint32_t(i) * 0x010101u;
        bitmap.setup(format, kSide, kSide, palette, false, false);
        bitmap.lockBits(true);
        uint8_t* bits = bitmap.getBits();
        for (int i = 0; i < bitmap.rowBytes() * kSide; ++i)
            bits[i] = uint8_t(i * 37);
    }
    ~LockedBitmap() { bitmap.unlockBits(); }
    render::SBitmapCore bitmap;
};

void ReadPixels(benchmark::State& state)
{
    LockedBitmap locked(int32_t(state.range(0)));
    render::PixelSample s;
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int y = 0; y < kSide; y += 3)
            for (int x = 0; x < kSide; x += 3) {
                locked.bitmap.read(x, y, s);
                sum += s.red + s.alpha;
            }
        benchmark::DoNotOptimize(sum);
    }
    // Steps of 3 from 0 to 255 give (256 + 2) / 3 = 86 samples a side, so 7396 reads an iteration.
    state.SetItemsProcessed(state.iterations() * ((kSide + 2) / 3) * ((kSide + 2) / 3));
}
BENCHMARK(ReadPixels)->DenseRange(0, 5)->ArgName("format");

// Anchor: the same walk over format-5 words with a bare load.
void PlainLoadAnchor(benchmark::State& state)
{
    LockedBitmap locked(render::kBitmap32);
    const uint8_t* bits = locked.bitmap.getBits();
    int32_t rowBytes = locked.bitmap.rowBytes();
    uint32_t sum = 0;
    for (auto _ : state) {
        for (int y = 0; y < kSide; y += 3)
            for (int x = 0; x < kSide; x += 3) {
                uint32_t v;
                memcpy(&v, bits + y * rowBytes + x * 4, 4);
                // Red plus alpha, as in ReadPixels: 0x80402010 adds 0x40 + 0x80 = 192.
                sum += ((v >> 16) & 0xff) + (v >> 24);
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ((kSide + 2) / 3) * ((kSide + 2) / 3));
}
BENCHMARK(PlainLoadAnchor);

} // namespace
