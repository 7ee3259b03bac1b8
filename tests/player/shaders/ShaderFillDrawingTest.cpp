// A drawing's shader fill painted by the rasteriser: the fill runs the
// shader's interpreter program at the fill coordinates of pixel centres,
// mapped by the fill matrix as a bitmap fill's pixels are. Graphics records
// such a fill only for a Shader that compiles to a program.

#include "tests/player/shaders/ShaderTestSupport.h"

#include "render/bitmaps/shader/RasterShaders.h"
#include "tests/player/display/script/graphics/GraphicsWorld.h"

#include <cmath>
#include <functional>
#include <optional>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// A counted shader whose fills run a hand-made program.
class ProgramShader final : public DrawingShader {
public:
    // The compiled shader goes straight into the fill instance and no pointer to it is kept here;
    // m_fill owns that instance for the life of this object.
    explicit ProgramShader(std::vector<render::ShaderInstruction> program)
        : m_fill(render::ShaderFillInstance::create(new render::CompiledShader(std::move(program))))
    {
    }
    // Retain and release only count. Reaching 0 deletes nothing, so the shader can live on the
    // stack and the test can read the balance afterwards.
    void retain() override { ++count; }
    void release() override { --count; }
    // The pointer is borrowed from m_fill, so this object must outlive every drawing list that
    // paints with it.
    render::PixelShaderInstance* fillInstance() override { return m_fill.get(); }
    int count = 0;

private:
    std::unique_ptr<render::ShaderFillInstance> m_fill;
};

// red = x / 32, green = y / 32, blue = fract(x * y / 8), alpha 1.
std::vector<render::ShaderInstruction> coordinateProgram()
{
    // Cells 0 to 3 collect the colour, 4 and 5 hold the coordinates, and 6 and 7 hold the two
    // factors.
    shadertest::ProgramBuilder p(8);
    p.coord(render::ShaderOp::CoordX, 4).coord(render::ShaderOp::CoordY, 5).number(6, 1.0f / 32).number(7, 1.0f / 8);
    p.op(render::ShaderOp::Mul, 0, 4, 6).op(render::ShaderOp::Mul, 1, 5, 6);
    // Cell 2 is reused as scratch, so the order counts: the product is scaled before its fraction
    // is taken. For x = 4.5 and y = 2.5 it goes 11.25, 1.40625, 0.40625.
    p.op(render::ShaderOp::Mul, 2, 4, 5).op(render::ShaderOp::Mul, 2, 2, 7).op(render::ShaderOp::Fract, 2, 2);
    p.op(render::ShaderOp::Mov, 3, p.constantCell(3)).write(0).advance();
    return p.build();
}

// Repeats coordinateProgram in plain C++. Red and green are clamped because coordinates can leave
// 0 to 32: x = -3 gives 0 and x = 40 gives 255. Taking the floor keeps the fraction positive for
// negative products: x = 3, y = -7 gives -2.625, whose fraction is 0.375, or byte 96.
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
        // Declared outside the loop, so it outlives each list that holds it, and its count has to
        // return to 0 before the next case begins.
        ProgramShader shader(coordinateProgram());
        struct Case {
            double scale, tx, ty;   // the fill matrix, fill pixels to node pixels
        };
        for (const Case& c : { Case { 1, 0, 0 }, Case { 2, 0, 0 }, Case { 0.5, 3, 5 } }) {
            qorex::Atom shape = g.shape();
            DrawingList& list = w.node(shape)->ensureDrawingList();
            render::MATRIX m;
            // The list works in twentieths of a pixel, so scale and translation are both
            // multiplied by 20: scale 0.5 with translation 3, 5 becomes 10 with 60, 100.
            render::MATRIX::set(m, c.scale * 20, 0, 0, c.scale * 20, int32_t(c.tx * 20), int32_t(c.ty * 20));
            list.beginShaderFill(&shader, nullptr, m, false);
            list.moveTo(0, 0);
            list.lineTo(40 * 20, 0);
            list.lineTo(40 * 20, 30 * 20);
            list.lineTo(0, 30 * 20);
            list.lineTo(0, 0);
            list.endFill();
            // Recording the fill takes exactly one reference; the matching release is expected
            // from clear below.
            EXPECT_EQ(shader.count, 1);
            const std::vector<uint32_t> shown = g.paint(shape);
            // The outermost pixels of the 40 x 30 rectangle are left out, so only its inside is
            // compared. Each centre goes back through the fill matrix: at x = 10 with scale 0.5
            // and tx 3, (10.5 - 3) / 0.5 = 15, which gives red 120.
            for (int32_t y = 1; y < 29; ++y)
                for (int32_t x = 1; x < 39; ++x)
                    ASSERT_EQ(shown[size_t(y * 48 + x)], formula((x + 0.5 - c.tx) / c.scale, (y + 0.5 - c.ty) / c.scale))
                        << "scale " << c.scale << " at " << x << "," << y;
            // The painted rows are 48 pixels wide, so this index is the pixel at 44, 40, beyond
            // both the right and the bottom edge.
            EXPECT_EQ(shown[size_t(40 * 48 + 44)], 0u) << "outside the shape";
            list.clear();
            EXPECT_EQ(shader.count, 0);
        }
    });
}

// Every pixel of (x0, y0)-(x1, y1) shows the formula at its centre mapped
// into fill pixels by scale and (tx, ty).
void expectFormula(const std::vector<uint32_t>& shown, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double scale,
    double tx, double ty)
{
    // The ends x1 and y1 are exclusive. A failed ASSERT_EQ returns from this helper only, so the
    // calling test carries on with its next check.
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            ASSERT_EQ(shown[size_t(y * 48 + x)], formula((x + 0.5 - tx) / scale, (y + 0.5 - ty) / scale))
                << "at " << x << "," << y;
}

TEST(ShaderFillDrawing, GraphicsFillsAndStrokesWithTheShadersProgram)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld g { w };
        // Stays in scope for the whole test, because each shaderWithData call below needs a
        // program for its fill or stroke to be recorded.
        InjectedProgram injected(coordinateProgram());
        struct Case {
            bool withMatrix;
            double scale, tx, ty;
        };
        // The first case passes no matrix and is expected to paint as the identity would, with
        // fill pixels equal to the shape's pixels.
        for (const Case& c : { Case { false, 1, 0, 0 }, Case { true, 2, 0, 0 }, Case { true, 0.5, 3, 5 } }) {
            SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " translation " << c.tx << "," << c.ty);
            Atom shape = g.shape();
            Atom graphics = g.graphics(shape);
            if (c.withMatrix)
                w.call(graphics, "beginShaderFill", { shaderWithData(w), g.matrix(c.scale, 0, 0, c.scale, c.tx, c.ty) });
            else
                w.call(graphics, "beginShaderFill", { shaderWithData(w) });
            w.call(graphics, "drawRect", { w.num(0), w.num(0), w.num(40), w.num(30) });
            w.call(graphics, "endFill");
            // The dump is the same for all three cases and shows nothing of the matrix, so only
            // the painted pixels below prove that it was used.
            EXPECT_EQ(g.dump(shape), "kind 9\nmove 0 0\nline 800 0\nline 800 600\nline 0 600\nline 0 0\nend\n");
            const std::vector<uint32_t> shown = g.paint(shape);
            expectFormula(shown, 1, 1, 39, 29, c.scale, c.tx, c.ty);
            EXPECT_EQ(shown[size_t(40 * 48 + 44)], 0u) << "outside the shape";
        }

        // A stroke whose line fill is the shader.
        Atom line = g.shape();
        Atom graphics = g.graphics(line);
        w.call(graphics, "lineStyle", { w.num(6) });
        w.call(graphics, "lineShaderStyle", { shaderWithData(w) });
        w.call(graphics, "moveTo", { w.num(4), w.num(20) });
        w.call(graphics, "lineTo", { w.num(44), w.num(20) });
        const std::vector<uint32_t> stroke = g.paint(line);
        // Rows 18 to 21 and columns 6 to 41 lie inside the stroke, clear of its edges and ends. No
        // matrix was given, hence scale 1 and no translation.
        expectFormula(stroke, 6, 18, 42, 22, 1, 0, 0);
        EXPECT_EQ(stroke[size_t(10 * 48 + 20)], 0u) << "above the stroke";

        // A copy shares the shader, which outlives the source's clear.
        Atom source = g.shape();
        w.call(g.graphics(source), "beginShaderFill", { shaderWithData(w) });
        w.call(g.graphics(source), "drawRect", { w.num(0), w.num(0), w.num(40), w.num(30) });
        Atom copy = g.shape();
        w.call(g.graphics(copy), "copyFrom", { g.graphics(source) });
        // The source is cleared before the copy is painted, so the copy must hold the shader by
        // itself for the check below to pass.
        w.call(g.graphics(source), "clear");
        expectFormula(g.paint(copy), 1, 1, 39, 29, 1, 0, 0);
    });
}

// Each case runs twice: on an empty shape, where no list may appear, and over a solid fill, which
// must survive the ignored calls.
TEST(ShaderFillDrawing, GraphicsRecordsNothingWithoutAProgram)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld g { w };
        const struct {
            const char* what;
            bool injected;
            // A function rather than a ready atom, so that each Shader is made inside the loop,
            // after the case's program has been injected.
            std::function<Atom()> shader;
        } cases[] = {
            { "a Shader whose byte code compiles to nothing", false, [&] { return shaderWithData(w); } },
            { "a Shader without data", true, [&] { return w.make("Shader"); } },
            { "null", true, [] { return qorex::kNullObjectAtom; } },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The optional keeps the program in place until the end of the pass. The last two
            // cases inject one on purpose, so that a missing program cannot be the reason why
            // nothing is recorded.
            std::optional<InjectedProgram> injected;
            if (c.injected)
                injected.emplace(coordinateProgram());
            Atom shape = g.shape();
            Atom graphics = g.graphics(shape);
            // The call is ignored without an error, unlike the shader filter, which raises
            // ArgumentError for a Shader it cannot use.
            EXPECT_EQ(w.raised([&] { w.call(graphics, "beginShaderFill", { c.shader() }); }), "");
            EXPECT_EQ(g.dump(shape), "") << "no list is made";
            // The fill in force stays in force.
            w.call(graphics, "beginFill", { w.num(0x00ff00), w.num(1) });
            w.call(graphics, "beginShaderFill", { c.shader() });
            w.call(graphics, "lineShaderStyle", { c.shader() });
            w.call(graphics, "drawRect", { w.num(0), w.num(0), w.num(40), w.num(30) });
            // There is one fill entry and no line style, so both shader calls left no trace. No
            // endFill was called, which is why the dump has no closing "end".
            EXPECT_EQ(g.dump(shape),
                "fill 00ff00 25500 0\nmove 0 0\nline 800 0\nline 800 600\nline 0 600\nline 0 0\n");
            // The pixel at 20, 15 is the middle of the rectangle and shows the opaque green of the
            // earlier beginFill.
            EXPECT_EQ(g.paint(shape)[size_t(15 * 48 + 20)], 0xff00ff00u);
        }
        // An object that is no Shader fails the argument's type.
        Atom shape = g.shape();
        // Null passes quietly above, but an object of another class is refused with a TypeError,
        // and the shape still gets no list.
        EXPECT_EQ(w.raised([&] { w.call(g.graphics(shape), "beginShaderFill", { w.make("Sprite") }); }),
            "TypeError #1034");
        EXPECT_EQ(g.dump(shape), "");
    });
}

} // namespace
} // namespace coreplayer::test
