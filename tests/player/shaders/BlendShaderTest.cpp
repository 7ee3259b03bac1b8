// DisplayObject.blendShader through the bindings: its errors; a Shader that
// compiles to no program is remembered and the object draws as before; with
// a hand-made program the object is blended over what lies below it by the
// program, against a plain C++ formula.

#include "tests/player/shaders/ShaderTestSupport.h"

#include <cmath>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr int32_t kWidth = 48, kHeight = 36;
constexpr uint32_t kBelow = 0x3080c0, kAbove = 0xc04020;

class Screen : public ShaderScreen {
public:
    explicit Screen(DisplayWorld& w) : ShaderScreen(w, kWidth, kHeight, 0xffffffffu) { }
};

// red = below's green, green = above's red x below's blue, blue = 1 -
// above's blue, alpha 1 (image 1 lies below, image 2 is the object).
std::vector<render::ShaderInstruction> blendProgram()
{
    shadertest::ProgramBuilder p(12);
    p.sample(4, 1, 0, 0).sample(8, 2, 0, 0);
    p.op(render::ShaderOp::Mov, 0, 5).op(render::ShaderOp::Mul, 1, 8, 6).op(render::ShaderOp::Sub, 2, 10, p.constantCell(3));
    p.op(render::ShaderOp::Mov, 3, p.constantCell(3)).write(0).advance();
    return p.build();
}

uint32_t formula(uint32_t below, uint32_t above)
{
    auto channel = [](uint32_t rgb, int shift) { return double((rgb >> shift) & 0xff) / 255; };
    auto byte = [](double v) { return uint32_t(std::lround(v * 255)); };
    return 0xff000000u | byte(channel(below, 8)) << 16 | byte(channel(above, 16) * channel(below, 0)) << 8
        | byte(1 - channel(above, 0));
}

// A Shape filled with 'colour' over (x, y, width, height) pixels.
Atom rectangle(DisplayWorld& w, const char* cls, uint32_t colour, double x, double y, double width, double height)
{
    Atom shape = w.make(cls);
    Atom g = w.get(shape, "graphics");
    w.call(g, "beginFill", { w.num(colour), w.num(1) });
    w.call(g, "drawRect", { w.num(x), w.num(y), w.num(width), w.num(height) });
    w.call(g, "endFill");
    w.call(w.stage, "addChild", { shape });
    return shape;
}

uint32_t at(const std::vector<uint32_t>& screen, int32_t x, int32_t y) { return screen[size_t(y) * kWidth + size_t(x)]; }

TEST(BlendShader, ErrorsOfTheSetter)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom s = w.make("Sprite");
        const struct {
            const char* what;
            Atom value;
            const char* error;
        } cases[] = {
            { "null", qorex::kNullObjectAtom, "ArgumentError #2007" },
            { "a Sprite", w.make("Sprite"), "TypeError #1034" },
            { "a Shader without data", w.make("Shader"), "ArgumentError #2007" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(w.raised([&] { w.set(s, "blendShader", c.value); }), c.error) << c.what;
        EXPECT_EQ(w.text(w.get(s, "blendMode")), "normal");
    });
}

TEST(BlendShader, WithoutAProgramTheShaderIsKeptAndTheObjectDrawsAsBefore)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w);
        rectangle(w, "Shape", kBelow, 0, 0, 40, 30);
        Atom above = rectangle(w, "Sprite", kAbove, 10, 5, 20, 20);
        const std::vector<uint32_t> before = screen.render();
        EXPECT_EQ(at(before, 20, 15), 0xff000000u | kAbove);
        EXPECT_EQ(w.raised([&] { w.set(above, "blendShader", shaderWithData(w)); }), "");
        EXPECT_EQ(w.text(w.get(above, "blendMode")), "normal");
        EXPECT_EQ(screen.render(), before);
        // Mode "shader" without instances composites as normal.
        w.set(above, "blendMode", w.str("shader"));
        EXPECT_EQ(screen.render(), before);
    });
}

TEST(BlendShader, TheProgramBlendsTheObjectOverWhatLiesBelow)
{
    {
        DisplayWorld::run([&](DisplayWorld& w) {
            Screen screen(w);
            rectangle(w, "Shape", kBelow, 0, 0, 40, 30);
            Atom above = rectangle(w, "Sprite", kAbove, 10, 5, 20, 20);
            InjectedProgram injected(blendProgram());
            w.set(above, "blendShader", shaderWithData(w));
            EXPECT_EQ(w.text(w.get(above, "blendMode")), "shader");
            const std::vector<uint32_t> shown = screen.render();
            const uint32_t blended = formula(kBelow, kAbove);
            for (int32_t y = 6; y < 24; ++y)
                for (int32_t x = 11; x < 29; ++x)
                    ASSERT_EQ(at(shown, x, y), blended) << x << "," << y;
            EXPECT_EQ(at(shown, 5, 20), 0xff000000u | kBelow) << "beside the object";
            EXPECT_EQ(at(shown, 44, 33), 0xffffffffu) << "the stage";
            // Back to normal, and a second Shader replaces the first's instances.
            w.set(above, "blendMode", w.str("normal"));
            EXPECT_EQ(at(screen.render(), 20, 15), 0xff000000u | kAbove);
            w.set(above, "blendShader", shaderWithData(w));
            EXPECT_EQ(at(screen.render(), 20, 15), blended);
        });
    }
}

// A Shader that makes no program, given after one that did, takes the
// program's instances away: the object composites as normal again (its mode
// stays "shader"), and the repaint of the changes alone shows it.
TEST(BlendShader, AShaderWithoutAProgramDropsTheEarlierProgram)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w);
        rectangle(w, "Shape", kBelow, 0, 0, 40, 30);
        Atom above = rectangle(w, "Sprite", kAbove, 10, 5, 20, 20);
        const std::vector<uint32_t> plain = screen.render();
        {
            InjectedProgram injected(blendProgram());
            w.set(above, "blendShader", shaderWithData(w));
        }
        EXPECT_EQ(at(screen.renderChanges(), 20, 15), formula(kBelow, kAbove));
        EXPECT_EQ(w.raised([&] { w.set(above, "blendShader", shaderWithData(w)); }), "");
        EXPECT_EQ(w.text(w.get(above, "blendMode")), "shader");
        EXPECT_EQ(screen.renderChanges(), plain);
        EXPECT_EQ(screen.render(), plain);
    });
}

} // namespace
} // namespace coreplayer::test
