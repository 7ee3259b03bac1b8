// Nanoseconds per pixel of grey glyph runs composited over opaque span rows
// (plain and gamma-space), next to pixman's OVER of a solid colour through
// an a8 mask of the same coverage.

#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/glyphs/GlyphImageRun.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <deque>
#include <random>
#include <vector>

namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kGlyph = 16;
constexpr uint32_t kColour = 0xff203040u;

// A 256 x 256 block of 16 x 16 glyphs of random coverage.
struct Glyphs {
    // Cuts the coverage block into glyphs, from left to right and top to bottom. Glyph rows are
    // stored bottom first, hence kGlyph - 1 - row: for gy = 1, gx = 2, the top row's pixel x = 3
    // is read from coverage[16 * 256 + 35] and written to bits[15 * 16 + 3].
    Glyphs()
    {
        std::mt19937 rng(11);
        coverage.resize(size_t(kSide) * kSide);
        for (uint8_t& c : coverage)
            c = uint8_t(rng() & 0xff);
        for (int32_t gy = 0; gy < kSide / kGlyph; ++gy)
            for (int32_t gx = 0; gx < kSide / kGlyph; ++gx) {
                std::vector<uint8_t>& bits = pixels.emplace_back(size_t(kGlyph) * kGlyph);
                for (int32_t row = 0; row < kGlyph; ++row)
                    for (int32_t x = 0; x < kGlyph; ++x)
                        bits[size_t(kGlyph - 1 - row) * kGlyph + size_t(x)]
                            = coverage[size_t(gy * kGlyph + row) * kSide + size_t(gx * kGlyph + x)];
                render::GlyphImage& image = images.emplace_back();
                image.width = image.height = kGlyph;
                image.pixels = bits.data();
            }
    }
    std::vector<uint8_t> coverage;   // top row first
    std::deque<std::vector<uint8_t>> pixels;
    // A deque does not move its elements when it grows at the end, so the addresses of images
    // handed to the glyph records stay valid.
    std::deque<render::GlyphImage> images;
};

void perPixel(benchmark::State& state)
{
    state.counters["ns/px"] = benchmark::Counter(double(state.iterations()) * kSide * kSide,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Gamma goes unchanged into each glyph record, and is the one difference between the two grey
// benchmarks.
template <uint8_t Gamma>
void Grey(benchmark::State& state)
{
    Glyphs g;
    render::RasterContext context(nullptr);
    render::RColor source;
    render::RColor::setKind(source, render::ColorKind::GreyGlyphs);
    source.context = &context;
    // Points at the context's own row, which is how selectRow in the loop reaches
    // compositeGreySpan, a call that takes no y.
    source.row = &context.row();
    // The cast relies on setKind having run with GreyGlyphs, which determines what kindData points
    // to.
    auto& run = *static_cast<render::GlyphImageRun*>(source.kindData);
    int32_t i = 0;
    for (render::GlyphImage& image : g.images) {
        render::GlyphRecord r;
        // Puts each glyph back where its coverage was cut from: i = 18 gives x 32 to 48 and y 16
        // to 32, the cell gx = 2, gy = 1.
        r.xmin = (i % (kSide / kGlyph)) * kGlyph;
        r.xmax = r.xmin + kGlyph;
        r.ymin = (i / (kSide / kGlyph)) * kGlyph;
        r.ymax = r.ymin + kGlyph;
        r.colour = kColour;
        r.image = &image;
        r.imageState = 1;
        r.gamma = Gamma;
        run.addGlyph(r, 0);
        ++i;
    }
    // Sorted once after the last addGlyph, so the sort stays outside the timing.
    run.sortForPainting();
    std::vector<render::RPixel> row(kSide);
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; ++y) {
            context.selectRow(y);
            // The composite blends into the row, so it needs a fresh background each time. 200,
            // 180, 160 are the bytes c8, b4, a0 of the colour that Pixman fills with, and both
            // fills are timed.
            std::fill(row.begin(), row.end(), render::RPixel { 200, 180, 160, 255 });
            render::GlyphImageRun::compositeGreySpan(source, 0, kSide, row.data());
            benchmark::DoNotOptimize(row.data());
        }
    }
    perPixel(state);
}

void Pixman(benchmark::State& state)
{
    Glyphs g;
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kSide, kSide,
        reinterpret_cast<uint32_t*>(g.coverage.data()), kSide);
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, out.data(), kSide * 4);
    // The same colour as kColour in 16-bit channels: 0x20 * 257 = 0x2020. Pixman expects
    // premultiplied colour, and full alpha leaves the channels as they are.
    pixman_color_t colour = { 0x2020, 0x3030, 0x4040, 0xffff };
    pixman_image_t* src = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0xffa0b4c8u);
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(out.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
    perPixel(state);
}

} // namespace

BENCHMARK(Grey<0>)->Name("glyphRun/grey");
BENCHMARK(Grey<1>)->Name("glyphRun/grey_gamma");
BENCHMARK(Pixman)->Name("anchor/pixman_over_a8_mask");
