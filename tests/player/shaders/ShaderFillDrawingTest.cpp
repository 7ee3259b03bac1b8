// A drawing's shader fill painted by the rasteriser: the fill runs the
// shader's interpreter program at the fill coordinates of pixel centres,
// mapped by the fill matrix as a bitmap fill's pixels are.

#include "tests/player/shaders/ShaderTestSupport.h"

#include "render/bitmaps/shader/RasterShaders.h"
#include "tests/player/display/graphics/GraphicsWorld.h"

#include <cmath>

namespace coreplayer::test {
namespace {

// A counted shader whose fills run a hand-made program.
class ProgramShader final : public DrawingShader {
public:
    explicit ProgramShader(std::vector<ShaderInstruction> program)
        : m_fill(ShaderFillInstance::create(new CompiledShader(std::move(program))))
    {
    }
    void retain() override { ++count; }
    void release() override { --count; }
    PixelShaderInstance* fillInstance() override { return m_fill.get(); }
    int count = 0;

private:
    std::unique_ptr<ShaderFillInstance> m_fill;
};

// red = x / 32, green = y / 32, blue = fract(x * y / 8), alpha 1.
std::vector<ShaderInstruction> coordinateProgram()
{
    shadertest::ProgramBuilder p(8);
    p.coord(ShaderOp::CoordX, 4).coord(ShaderOp::CoordY, 5).number(6, 1.0f / 32).number(7, 1.0f / 8);
    p.op(ShaderOp::Mul, 0, 4, 6).op(ShaderOp::Mul, 1, 5, 6);
    p.op(ShaderOp::Mul, 2, 4, 5).op(ShaderOp::Mul, 2, 2, 7).op(ShaderOp::Fract, 2, 2);
    p.op(ShaderOp::Mov, 3, p.constantCell(3)).write(0).advance();
    return p.build();
}

uint32_t formula(double x, double y)
{
    auto byte = [](double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255)); };
    const double f = x * y / 8;
    return 0xff000000u | byte(x / 32) << 16 | byte(y / 32) << 8 | byte(f - std::floor(f));
}

TEST(ShaderFillDrawing, TheFillPaintsTheProgramInFillPixels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld g { w };
        ProgramShader shader(coordinateProgram());
        struct Case {
            double scale, tx, ty;   // the fill matrix, fill pixels to node pixels
        };
        for (const Case& c : { Case { 1, 0, 0 }, Case { 2, 0, 0 }, Case { 0.5, 3, 5 } }) {
            qorex::Atom shape = g.shape();
            DrawingList& list = w.node(shape)->ensureDrawingList();
            MATRIX m;
            MATRIX::set(m, c.scale * 20, 0, 0, c.scale * 20, int32_t(c.tx * 20), int32_t(c.ty * 20));
            list.beginShaderFill(&shader, nullptr, m, false);
            list.moveTo(0, 0);
            list.lineTo(40 * 20, 0);
            list.lineTo(40 * 20, 30 * 20);
            list.lineTo(0, 30 * 20);
            list.lineTo(0, 0);
            list.endFill();
            EXPECT_EQ(shader.count, 1);
            const std::vector<uint32_t> shown = g.paint(shape);
            for (int32_t y = 1; y < 29; ++y)
                for (int32_t x = 1; x < 39; ++x)
                    ASSERT_EQ(shown[size_t(y * 48 + x)], formula((x + 0.5 - c.tx) / c.scale, (y + 0.5 - c.ty) / c.scale))
                        << "scale " << c.scale << " at " << x << "," << y;
            EXPECT_EQ(shown[size_t(40 * 48 + 44)], 0u) << "outside the shape";
            list.clear();
            EXPECT_EQ(shader.count, 0);
        }
    });
}

} // namespace
} // namespace coreplayer::test
