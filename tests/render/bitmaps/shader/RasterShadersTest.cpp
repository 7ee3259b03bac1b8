// The interpreter behind the rasteriser's shader hooks, with hand-made
// programs against plain C++ formulas: a shader fill evaluated at the fill
// coordinates of pixel centres, blend mode 15 over spans of every length
// and single source colours, and each worker's instance computing the same
// on its own thread.

#include "render/bitmaps/shader/CompiledShader.h"
#include "render/bitmaps/shader/RasterShaders.h"
#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/BlendSpan.h"
#include "render/raster/color/RColor.h"
#include "tests/render/bitmaps/shader/ShaderPrograms.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace shadertest;
using coreplayer::testing::Target;

// Clamps before scaling, so a channel past 1 saturates: x = 16.5 gives a red of 16.5 / 16 = 1.03,
// stored as 255. lround takes halves away from zero, so 0.5 becomes 127.5 and then 128.
uint16_t stored(double v) { return uint16_t(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255)); }

// red = x / 16, green = y / 16, blue = fract(x * y / 8), alpha 1 at the
// fill coordinates (x, y) of each pixel.
std::vector<render::ShaderInstruction> coordinateProgram()
{
    // Cells 0 to 3 hold the colour that write(0) stores, 4 and 5 the coordinates, 6 and 7 the two
    // factors. The factors are powers of two, so the float products for the coordinates used here
    // are exact and fract agrees with the double formula.
    ProgramBuilder p(8);
    p.coord(render::ShaderOp::CoordX, 4).coord(render::ShaderOp::CoordY, 5).number(6, 1.0f / 16).number(7, 1.0f / 8);
    p.op(render::ShaderOp::Mul, 0, 4, 6).op(render::ShaderOp::Mul, 1, 5, 6);
    // Cell 2 is reused at each step: x * y, then that over 8, then its fraction.
    p.op(render::ShaderOp::Mul, 2, 4, 5).op(render::ShaderOp::Mul, 2, 2, 7).op(render::ShaderOp::Fract, 2, 2);
    p.op(render::ShaderOp::Mov, 3, p.constantCell(3)).write(0).advance();
    return p.build();
}

// The initialiser order is blue, green, red, alpha. At (3.5, 2.5), f is 1.09375, so blue is
// 0.09375 * 255, stored as 24; green is 40 and red 56.
render::RPixel coordinateFormula(double x, double y)
{
    const double f = x * y / 8;
    return { stored(f - std::floor(f)), stored(y / 16), stored(x / 16), 255 };
}

// red = background green, green = foreground red x background blue,
// blue = 1 - foreground blue, alpha 1. Image 1 is the background, 2 the
// foreground.
std::vector<render::ShaderInstruction> blendProgram()
{
    // The background sample fills cells 4 to 7 and the foreground 8 to 11, red first, which leaves
    // 0 to 3 for the result.
    ProgramBuilder p(12);
    p.sample(4, 1, 0, 0).sample(8, 2, 0, 0);
    // Sub takes its first operand from its second: cell 10 comes first and the constant 1 second
    // to give 1 - foreground blue.
    p.op(render::ShaderOp::Mov, 0, 5).op(render::ShaderOp::Mul, 1, 8, 6).op(render::ShaderOp::Sub, 2, 10, p.constantCell(3));
    p.op(render::ShaderOp::Mov, 3, p.constantCell(3)).write(0).advance();
    return p.build();
}

// Each colour channel draws on a different mix of images and channels, so swapped inputs change
// the result. Background blue 51 with foreground red 128 gives green 128 * 51 / 255 = 25.6, stored
// as 26.
render::RPixel blendFormula(const render::RPixel& below, const render::RPixel& top)
{
    return { stored(1 - top.blue / 255.0), stored(top.red / 255.0 * below.blue / 255.0), stored(below.green / 255.0),
             255 };
}

// A premultiplied pixel from 'seed'.
render::RPixel pixelOf(uint32_t seed)
{
    // Alpha lies in 64 to 255, and the remainders by a + 1 keep each colour at or below it. Seed 5
    // gives alpha 249, blue 55, green 145 and red 15.
    uint16_t a = uint16_t(64 + seed * 37 % 192);
    return { uint16_t(seed * 11 % (a + 1)), uint16_t(seed * 29 % (a + 1)), uint16_t(seed * 53 % (a + 1)), a };
}

// Sets up a shader source over its own 64 x 8 target. The instance is borrowed and must outlive
// this object.
struct FillSource {
    // 'a', 'd': the inverse's scale (16.16), device pixels to fill pixels.
    FillSource(render::PixelShaderInstance* instance, int32_t a, int32_t d) : target(64, 8, render::kStoreArgb, 1)
    {
        render::RColor::setupShader(source, nullptr, render::MATRIX(), instance);
        // The record exists only after setupShader; the inverse is written straight into it,
        // before buildCache runs.
        render::MATRIX& inverse = static_cast<render::ShaderRecord*>(source.kindData)->inverse;
        inverse.fx = { a, 0, 0, d };
        inverse.type = render::MATRIX::kFixedInverse;
        render::RColor::buildCache(source, &target.context);
    }
    // Runs before the members are destroyed, so source and target still exist here.
    ~FillSource() { render::RColor::releaseCache(source); }
    Target target;
    render::RColor source;
};

TEST(RasterShaders, AShaderFillPaintsTheProgramAtTheFillCoordinatesOfPixelCentres)
{
    std::unique_ptr<render::ShaderFillInstance> fill = render::ShaderFillInstance::create(new render::CompiledShader(coordinateProgram()));
    struct Case {
        int32_t scale;   // 16.16 fill pixels per device pixel
        int32_t x0, width, row;
    };
    // Widths cover a remainder alone (1), one full pass of four lanes (4), and passes with a rest
    // (7 = 4 + 3, 13 = 3 * 4 + 1). Spans and rows stay inside the 64 x 8 target.
    const Case cases[] = { { 0x10000, 0, 1, 0 }, { 0x10000, 3, 4, 2 }, { 0x10000, 5, 7, 7 },
                           { 0x8000, 2, 9, 3 },  { 0x18000, 0, 13, 5 }, { 0x10000, 0, 64, 1 } };
    for (const Case& c : cases) {
        FillSource s(fill.get(), c.scale, c.scale);
        // The span call takes no row; it comes from the context.
        s.target.context.selectRow(c.row);
        std::vector<render::RPixel> out(size_t(c.width));
        ASSERT_TRUE(render::shaderFillSpan(s.source, c.x0, c.x0 + c.width, out.data()));
        // The half pixel is added before scaling: at scale 0x8000, device pixel 2 of row 3 is
        // evaluated at (1.25, 1.75).
        const double k = c.scale / 65536.0;
        for (int32_t i = 0; i < c.width; ++i)
            EXPECT_EQ(out[size_t(i)], coordinateFormula((c.x0 + i + 0.5) * k, (c.row + 0.5) * k))
                << "scale " << k << " x " << c.x0 + i << " row " << c.row;
    }
}

TEST(RasterShaders, EachWorkerOfAShaderFillComputesTheSameOnItsOwnThread)
{
    std::unique_ptr<render::ShaderFillInstance> fill = render::ShaderFillInstance::create(new render::CompiledShader(coordinateProgram()));
    // Built before the workers' instances are asked for, because they take their output format
    // from this set-up.
    FillSource main(fill.get(), 0x10000, 0x10000);
    EXPECT_EQ(fill->forWorker(-1), fill.get());
    EXPECT_NE(fill->forWorker(render::RasterContext::kMaxWorkers - 1), nullptr);
    EXPECT_EQ(fill->forWorker(render::RasterContext::kMaxWorkers), nullptr) << "one instance per rasterising worker";
    constexpr int32_t kWorkers = 4;
    // Sized up front, so each thread writes only its own row and needs no lock.
    std::vector<std::vector<render::RPixel>> rows(kWorkers, std::vector<render::RPixel>(37));
    std::vector<std::thread> threads;
    for (int32_t w = 0; w < kWorkers; ++w) {
        render::PixelShaderInstance* own = fill->forWorker(w);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, fill.get());
        EXPECT_EQ(own->outputFormat, render::PixelShaderInstance::kSpanOutputFormat) << "taken from the caller's set-up";
        // w and own are captured by value because they change or end with each turn of the loop;
        // the rest outlives the threads, which are joined below.
        threads.emplace_back([&, w, own] {
            FillSource s(own, 0x10000, 0x10000);
            for (int32_t pass = 0; pass < 50; ++pass) {
                // A different row per worker gives each a different expected result, so mixed-up
                // coordinates would show.
                s.target.context.selectRow(w);
                render::shaderFillSpan(s.source, 1, 38, rows[size_t(w)].data());
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Read only after the joins. The span starts at x = 1, hence centres at i + 1.5.
    for (int32_t w = 0; w < kWorkers; ++w)
        for (int32_t i = 0; i < 37; ++i)
            ASSERT_EQ(rows[size_t(w)][size_t(i)], coordinateFormula(i + 1.5, w + 0.5)) << w << " " << i;
}

TEST(RasterShaders, BlendModeShaderRunsTheProgramOverBackgroundAndForeground)
{
    std::unique_ptr<render::BlendShaderProgram> blend = render::BlendShaderProgram::create(new render::CompiledShader(blendProgram()));
    for (bool single : { false, true }) {
        for (int32_t count : { 1, 2, 3, 4, 5, 7, 8, 11, 256 }) {
            std::vector<render::RPixel> below(static_cast<size_t>(count)), top(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) {
                // The two seeds differ at every i, so background and foreground are not the same
                // pixels.
                below[size_t(i)] = pixelOf(uint32_t(i * 3 + 1));
                top[size_t(i)] = pixelOf(uint32_t(i * 7 + 2));
            }
            // blendSpan writes over its background, so the untouched copy stays in below for the
            // formula.
            std::vector<render::RPixel> result = below;
            render::blendSpan(top.data(), result.data(), count, render::kBlendShader, single, blend.get());
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(result[size_t(i)], blendFormula(below[size_t(i)], top[single ? 0 : size_t(i)]))
                    << (single ? "single " : "") << count << " at " << i;
        }
    }
    // A worker's instance blends the same on its own thread.
    render::BlendShaderInstance* own = blend->forWorker(2);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, blend.get());
    std::vector<render::RPixel> below(9, pixelOf(5)), top(9, pixelOf(6)), result = below;
    // Joined within the statement, so result is complete before the loop reads it.
    std::thread([&] { render::blendSpan(top.data(), result.data(), 9, render::kBlendShader, false, own); }).join();
    for (const render::RPixel& p : result)
        EXPECT_EQ(p, blendFormula(below[0], top[0]));
}

TEST(RasterShaders, WithoutAProgramTheHooksLeaveThePixels)
{
    // A refused program (no advance) makes instances that run nothing.
    ProgramBuilder p(4);
    // build() copies the records, so the same builder serves both the fill and the blend below.
    p.write(0);
    std::unique_ptr<render::ShaderFillInstance> fill = render::ShaderFillInstance::create(new render::CompiledShader(p.build()));
    FillSource s(fill.get(), 0x10000, 0x10000);
    render::RPixel out[5] = {};
    // The span still reports success; the zeroed output shows that nothing was written.
    ASSERT_TRUE(render::shaderFillSpan(s.source, 0, 5, out));
    for (const render::RPixel& px : out)
        EXPECT_EQ(px, render::RPixel {});
    std::unique_ptr<render::BlendShaderProgram> blend = render::BlendShaderProgram::create(new render::CompiledShader(p.build()));
    std::vector<render::RPixel> below(6, pixelOf(3)), top(6, pixelOf(4)), result = below;
    render::blendSpan(top.data(), result.data(), 6, render::kBlendShader, false, blend.get());
    // Equal to the background, so the foreground was not copied over either.
    EXPECT_EQ(result, below);
}

} // namespace
} // namespace coreplayer::test
