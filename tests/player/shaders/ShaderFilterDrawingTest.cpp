// A ShaderFilter in a display object's filters, through the bindings: with
// a hand-made program handed over by the compile step, the object draws,
// through its cached surface, the program's output over its unfiltered
// pixels, and its effect reads back as a ShaderFilter of the same Shader;
// without a program the filter is refused and the object draws as before.

#include "tests/player/shaders/ShaderTestSupport.h"

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kWidth = 64, kHeight = 48;

// Red and blue of the filter's input (image 1) change places.
std::vector<render::ShaderInstruction> swapProgram()
{
    shadertest::ProgramBuilder p(12);
    p.coord(render::ShaderOp::CoordX, 0).coord(render::ShaderOp::CoordY, 1).sample(4, 1, 0, 1);
    p.op(render::ShaderOp::Mov, 8, 6).op(render::ShaderOp::Mov, 9, 5).op(render::ShaderOp::Mov, 10, 4).op(render::ShaderOp::Mov, 11, 7);
    p.write(8).advance();
    return p.build();
}

uint32_t swapped(uint32_t argb)
{
    return (argb & 0xff00ff00u) | (argb >> 16 & 0xffu) | (argb & 0xffu) << 16;
}

Atom filterList(DisplayWorld& w, Atom filter, Atom second = qorex::kUndefinedAtom)
{
    Atom list = w.make("Array");
    w.call(list, "push", { filter });
    if (second != qorex::kUndefinedAtom)
        w.call(list, "push", { second });
    return list;
}

// A Sprite with an opaque and a half-transparent rectangle, at a whole pixel.
Atom sprite(DisplayWorld& w)
{
    Atom s = w.make("Sprite");
    Atom g = w.get(s, "graphics");
    const struct {
        uint32_t colour;
        double alpha, x, y, width, height;
    } fills[] = { { 0xc81e14, 1, 0, 0, 30, 20 }, { 0x0a28dc, 0.5, 12, 8, 25, 22 } };
    for (const auto& f : fills) {
        w.call(g, "beginFill", { w.num(f.colour), w.num(f.alpha) });
        w.call(g, "drawRect", { w.num(f.x), w.num(f.y), w.num(f.width), w.num(f.height) });
        w.call(g, "endFill");
    }
    w.set(s, "x", w.num(9));
    w.set(s, "y", w.num(7));
    w.call(w.stage, "addChild", { s });
    return s;
}

TEST(ShaderFilterDrawing, TheProgramsOutputIsWhatTheObjectDraws)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ShaderScreen screen(w, kWidth, kHeight, 0);
        Atom s = sprite(w);
        const std::vector<uint32_t> plain = screen.render();
        size_t drawn = 0;
        for (uint32_t v : plain)
            drawn += v != 0;
        ASSERT_GT(drawn, size_t(30 * 20));

        InjectedProgram injected(swapProgram());
        Atom shader = shaderWithData(w);
        Atom filter = w.make("zolvo.filters.ShaderFilter", { shader });
        EXPECT_EQ(w.raised([&] { w.set(s, "filters", filterList(w, filter)); }), "");
        const std::vector<uint32_t> filtered = screen.render();
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                ASSERT_EQ(filtered[i], swapped(plain[i])) << x << "," << y;
            }

        // Taking the filters away draws the object as before, also when
        // only the changes are drawn.
        w.set(s, "filters", w.make("Array"));
        EXPECT_EQ(screen.renderChanges(), plain);
    });
}

// The node's shader effect reads back as a new ShaderFilter with the same
// Shader and extensions, which another object takes; a Shader whose data
// was taken away since is refused by the filter's setter on the way back.
TEST(ShaderFilterDrawing, TheNodesEffectReadsBackAsAShaderFilterOfTheSameShader)
{
    DisplayWorld::run([](DisplayWorld& w) {
        InjectedProgram injected(swapProgram());
        Atom s = sprite(w);
        Atom shader = shaderWithData(w);
        Atom filter = w.make("zolvo.filters.ShaderFilter", { shader });
        w.set(filter, "bottomExtension", w.num(3));
        w.set(filter, "leftExtension", w.num(2));
        w.set(s, "filters", filterList(w, w.make("zolvo.filters.BlurFilter"), filter));
        Atom filters = w.get(s, "filters");
        ASSERT_EQ(w.number(filters, "length"), 2);
        Atom back = w.call(filters, "pop");
        EXPECT_NE(back, filter);
        EXPECT_EQ(w.get(back, "shader"), shader);
        EXPECT_EQ(w.number(back, "bottomExtension"), 3);
        EXPECT_EQ(w.number(back, "leftExtension"), 2);
        EXPECT_EQ(w.number(back, "rightExtension"), 2);
        Atom other = sprite(w);
        EXPECT_EQ(w.raised([&] { w.set(other, "filters", filterList(w, back)); }), "");
        EXPECT_EQ(w.get(w.call(w.get(other, "filters"), "pop"), "shader"), shader);

        w.set(shader, "data", qorex::kNullObjectAtom);
        EXPECT_EQ(w.raised([&] { w.get(s, "filters"); }), "ArgumentError #2171");
        // filters = null lets the Shader go with the effect.
        w.set(s, "filters", qorex::kNullObjectAtom);
        EXPECT_EQ(w.number(w.get(s, "filters"), "length"), 0);
    });
}

TEST(ShaderFilterDrawing, WithoutAProgramTheFilterIsRefusedAndTheObjectDrawsAsBefore)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ShaderScreen screen(w, kWidth, kHeight, 0);
        Atom s = sprite(w);
        const std::vector<uint32_t> plain = screen.render();
        Atom filter = w.make("zolvo.filters.ShaderFilter", { shaderWithData(w) });
        EXPECT_EQ(w.raised([&] { w.set(s, "filters", filterList(w, filter)); }), "ArgumentError #2004");
        EXPECT_EQ(w.number(w.get(s, "filters"), "length"), 0);
        EXPECT_EQ(screen.renderChanges(), plain);
        EXPECT_EQ(screen.render(), plain);
    });
}

} // namespace
} // namespace coreplayer::test
