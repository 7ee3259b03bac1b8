// The shader filter running a hand-made program through the interpreter:
// a copy of the input under each output pixel, against the source pixels.

#include "render/bitmaps/shader/CompiledShader.h"
#include "render/bitmaps/shader/FilterShaderProgram.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"
#include "tests/render/bitmaps/shader/ShaderPrograms.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace shadertest;

TEST(ShaderFilterProgram, CopiesTheInputWithItsTransparentFrame)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    auto src = stores.make(7, 3, render::kStoreArgb);
    fillPattern(*src, 5);
    ProgramBuilder p(8, 4);
    p.coord(render::ShaderOp::CoordX, 0).coord(render::ShaderOp::CoordY, 1).sample(4, 1, 0, 1).write(4).advance();
    auto* program = new render::FilterShaderProgram(new render::CompiledShader(p.build()));
    render::ShaderEffect e(nullptr);
    e.setShader(&e, program);
    program->release();
    // One extension column on the left and one row below read the frame.
    e.leftExtension = 1;
    e.bottomExtension = 1;
    render::SRECT bounds { 0, 7, 0, 3 }, out;
    e.computeBounds(bounds, bounds, out, 1, {});
    auto dst = stores.make(8, 4, render::kStoreArgb);
    ASSERT_TRUE(e.applyToStores(host, src.get(), bounds, dst.get(), out, bounds, {}));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(get32(*dst, x, y), x >= 1 && y < 3 ? get32(*src, x - 1, y) : 0u) << x << "," << y;
    e.setShader(nullptr, nullptr);
}

} // namespace
} // namespace coreplayer::test
