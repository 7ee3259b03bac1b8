// Single-opcode fragment programs translated, linked with GlslProgram on
// llvmpipe and drawn over a 4 x 4 RGBA8 framebuffer from chosen constants:
// every pixel read back equals the value computed here from the opcode's
// meaning, within 1/255. Each program runs as GLSL ES 1.00 (version 1 at
// level 2) and as GLSL ES 3.00 (version 2 at level 3).

#include "tests/render/3d/tshl/GlslGlFixture.h"
#include "tests/render/3d/tshl/TshlGlslFixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

namespace render::test {
namespace {

using Vec4 = std::array<float, 4>;
using Meaning = std::function<Vec4(const Vec4& a, const Vec4& b)>;

// What a kill leaves: the clear colour.
constexpr Vec4 kClear = {0.2f, 0.4f, 0.6f, 0.8f};

// The test wraps each body so that ft1 and ft2 hold the two constants, and 'meaning' works out the
// same result on the CPU. All of ft0 has to be written before it is copied to oc, so bodies whose
// opcode writes part of it, or none as with kil, start with "mov ft0, ft2".
struct OpcodeCase {
    const char* name;
    // The body after "ft1 = fc0, ft2 = fc1" and before "oc = ft0".
    const char* body;
    // One-source rows give fc1 as {}, four zeros, and their meaning leaves its second parameter
    // unnamed.
    Vec4 a;  // fc0
    Vec4 b;  // fc1
    // May return values outside 0 to 1, as "neg" does for 0.5; mismatches() clamps them as the
    // framebuffer does.
    Meaning meaning;
    // Both strings go to glslTarget as they stand; only the Tegra rows set them, the rest pass
    // null.
    const char* vendor = nullptr;
    const char* renderer = nullptr;
};

// Takes a plain function pointer, so the lambdas handed to it must capture nothing.
Vec4 each(const Vec4& a, float (*f)(float))
{
    return {f(a[0]), f(a[1]), f(a[2]), f(a[3])};
}

// 'a' is always the left operand, which matters for sub, div, pow and the comparisons.
Vec4 each2(const Vec4& a, const Vec4& b, float (*f)(float, float))
{
    return {f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3])};
}

// Leaves w out, so rows can put a telling value there: a 7 in "nrm", a 9 in both sources of "dp3".
float dot3(const Vec4& a, const Vec4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Inputs are picked so that most results fall inside 0 to 1, where RGBA8 can show them: "rsq" of
// 4, -16, 1.5625 and 100 gives 0.5, 0.25, 0.8 and 0.1. A result outside the range only proves its
// side of the clamp. Negative inputs to sqt, rsq, pow and log check that the opcode works on the
// absolute value.
const OpcodeCase kOpcodes[] = {
    {"add", "add ft0, ft1, ft2", {0.1f, 0.2f, 0.3f, 0.4f}, {0.3f, 0.1f, 0.5f, 0.2f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x + y; }); }},
    {"sub", "sub ft0, ft1, ft2", {0.9f, 0.5f, 0.7f, 0.6f}, {0.2f, 0.1f, 0.5f, 0.3f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x - y; }); }},
    {"mul", "mul ft0, ft1, ft2", {0.9f, 0.5f, 0.7f, 0.6f}, {0.2f, 0.9f, 0.5f, 1.5f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x * y; }); }},
    {"div", "div ft0, ft1, ft2", {0.1f, 0.5f, 0.3f, 0.6f}, {0.2f, 0.8f, 1.5f, 4.0f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x / y; }); }},
    {"rcp", "rcp ft0, ft1", {1.25f, 2.0f, 4.0f, 8.0f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return 1.0f / x; }); }},
    {"min", "min ft0, ft1, ft2", {0.1f, 0.5f, 0.3f, 0.6f}, {0.2f, 0.4f, 0.35f, 0.1f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return std::min(x, y); }); }},
    {"max", "max ft0, ft1, ft2", {0.1f, 0.5f, 0.3f, 0.6f}, {0.2f, 0.4f, 0.35f, 0.1f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return std::max(x, y); }); }},
    {"frc", "frc ft0, ft1", {1.25f, 2.5f, -0.25f, 3.875f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return x - std::floor(x); }); }},
    {"sqt", "sqt ft0, ft1", {0.25f, -0.49f, 0.81f, 0.04f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return std::sqrt(std::fabs(x)); }); }},
    {"rsq", "rsq ft0, ft1", {4.0f, -16.0f, 1.5625f, 100.0f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return 1.0f / std::sqrt(std::fabs(x)); }); }},
    {"pow", "pow ft0, ft1, ft2", {-0.5f, 0.25f, 0.81f, 0.9f}, {2.0f, 0.5f, 0.5f, 3.0f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return std::pow(std::fabs(x), y); }); }},
    {"log", "log ft0, ft1", {1.414f, -1.741f, 1.1f, 2.0f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return std::log2(std::fabs(x)); }); }},
    {"exp", "exp ft0, ft1", {-1.0f, -2.0f, -0.5f, 0.0f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return std::exp2(x); }); }},
    {"nrm", "mov ft0, ft2\nnrm ft0.xyz, ft1", {3.0f, 0.5f, 4.0f, 7.0f}, {0.0f, 0.0f, 0.0f, 0.3f},
     [](const Vec4& a, const Vec4& b) {
         // The length is sqrt(9 + 0.25 + 16), about 5.02, so x comes to about 0.6; counting the 7
         // in w would shrink it to about 0.35. The result's w is the 0.3 left by the mov, since
         // nrm writes xyz only.
         const float length = std::sqrt(dot3(a, a));
         return Vec4 {a[0] / length, a[1] / length, a[2] / length, b[3]};
     }},
    {"sin", "sin ft0, ft1", {0.3f, 1.0f, 2.5f, 0.1f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return std::sin(x); }); }},
    {"cos", "cos ft0, ft1", {0.3f, 1.0f, 1.4f, -0.7f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return std::cos(x); }); }},
    {"crs", "mov ft0, ft2\ncrs ft0.xyz, ft1, ft2", {0.2f, 0.0f, -0.7f, 0.0f}, {-0.6f, 0.5f, 0.2f, 0.65f},
     [](const Vec4& a, const Vec4& b) {
         // Gives 0.35, 0.38 and 0.1, all positive, so swapped operands would turn them negative
         // and read back as 0. The w of 0.65 comes from the mov.
         return Vec4 {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], b[3]};
     }},
    {"dp3", "dp3 ft0, ft1, ft2", {0.5f, 0.2f, 0.1f, 9.0f}, {0.4f, 0.5f, 0.6f, 9.0f},
     [](const Vec4& a, const Vec4& b) {
         // 0.2 + 0.1 + 0.06 = 0.36, copied to all four channels. Including w would add 81 and read
         // back as full white.
         const float d = dot3(a, b);
         return Vec4 {d, d, d, d};
     }},
    {"dp4", "dp4 ft0, ft1, ft2", {0.5f, 0.2f, 0.1f, 0.5f}, {0.4f, 0.5f, 0.6f, 0.4f},
     [](const Vec4& a, const Vec4& b) {
         // 0.36 from xyz plus 0.5 * 0.4 from w makes 0.56, so a dropped w term shows up as 0.36.
         const float d = dot3(a, b) + a[3] * b[3];
         return Vec4 {d, d, d, d};
     }},
    {"abs", "abs ft0, ft1", {-0.25f, 0.5f, -0.75f, -1.0f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return std::fabs(x); }); }},
    {"neg", "neg ft0, ft1", {-0.25f, 0.5f, -0.75f, -1.0f}, {},
     [](const Vec4& a, const Vec4&) { return each(a, [](float x) { return -x; }); }},
    // Scaled after the clamp, so that the framebuffer's own clamp cannot
    // stand in for it.
    {"sat", "sat ft0, ft1\nmul ft0, ft0, ft2", {-0.5f, 0.3f, 1.7f, 0.9f}, {0.5f, 0.5f, 0.5f, 0.5f},
     [](const Vec4& a, const Vec4& b) {
         // The third component tells: 1.7 clamps to 1 and halves to 0.5, whereas without the clamp
         // it would halve to 0.85.
         return each2(each(a, [](float x) { return std::clamp(x, 0.0f, 1.0f); }), b, [](float x, float y) { return x * y; });
     }},
    {"sge", "sge ft0, ft1, ft2", {0.1f, 0.5f, 0.5f, 0.9f}, {0.5f, 0.5f, 0.2f, 0.9f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x >= y ? 1.0f : 0.0f; }); }},
    {"slt", "slt ft0, ft1, ft2", {0.1f, 0.5f, 0.5f, 0.9f}, {0.5f, 0.5f, 0.2f, 0.9f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x < y ? 1.0f : 0.0f; }); }},
    {"seq", "seq ft0, ft1, ft2", {0.1f, 0.5f, 0.5f, 0.9f}, {0.5f, 0.5f, 0.2f, 0.9f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x == y ? 1.0f : 0.0f; }); }},
    {"sne", "sne ft0, ft1, ft2", {0.1f, 0.5f, 0.5f, 0.9f}, {0.5f, 0.5f, 0.2f, 0.9f},
     [](const Vec4& a, const Vec4& b) { return each2(a, b, [](float x, float y) { return x != y ? 1.0f : 0.0f; }); }},
    // One-component comparisons take the scalar forms.
    {"scalar comparisons", "mov ft0, ft2\nsge ft0.x, ft1, ft2\nslt ft0.y, ft1, ft2\nseq ft0.z, ft1, ft2\nsne ft0.w, ft1, ft2",
     {0.7f, 0.5f, 0.25f, 0.9f}, {0.5f, 0.5f, 0.25f, 0.9f},
     [](const Vec4& a, const Vec4& b) {
         // Expected is 1, 0, 1, 0, while the mov leaves 0.5, 0.5, 0.25, 0.9 in ft0, so a
         // comparison that failed to write its own component is seen in that channel.
         return Vec4 {a[0] >= b[0] ? 1.0f : 0.0f, a[1] < b[1] ? 1.0f : 0.0f, a[2] == b[2] ? 1.0f : 0.0f,
                      a[3] != b[3] ? 1.0f : 0.0f};
     }},
    {"kil of a negative", "mov ft0, ft2\nkil ft1.y", {0.5f, -0.25f, 0.5f, 0.5f}, {0.1f, 0.3f, 0.5f, 0.7f},
     [](const Vec4&, const Vec4&) { return kClear; }},
    {"kil of a positive", "mov ft0, ft2\nkil ft1.y", {0.5f, 0.25f, 0.5f, 0.5f}, {0.1f, 0.3f, 0.5f, 0.7f},
     [](const Vec4&, const Vec4& b) { return b; }},
    // The workaround collects kills into one discard at the end.
    {"kil of a negative on Tegra", "mov ft0, ft2\nkil ft1.y", {0.5f, -0.25f, 0.5f, 0.5f}, {0.1f, 0.3f, 0.5f, 0.7f},
     [](const Vec4&, const Vec4&) { return kClear; }, "NVIDIA Corporation", "NVIDIA Tegra"},
    {"kil of a positive on Tegra", "mov ft0, ft2\nkil ft1.y", {0.5f, 0.25f, 0.5f, 0.5f}, {0.1f, 0.3f, 0.5f, 0.7f},
     [](const Vec4&, const Vec4& b) { return b; }, "NVIDIA Corporation", "NVIDIA Tegra"},
};

// The pixels that differ from 'expected' by more than one step, as text.
std::string mismatches(const std::vector<uint8_t>& rgba, const Vec4& expected)
{
    std::ostringstream out;
    // Every pixel is checked, not just one, because the quad covers the whole framebuffer and the
    // constants give it one colour.
    for (size_t p = 0; p < rgba.size() / 4; ++p)
        for (int c = 0; c < 4; ++c) {
            // Clamped first because an RGBA8 target stores nothing outside 0 to 1. An expected 0.3
            // becomes 76.5, so a stored 76 or 77 passes, whichever way the driver rounds.
            const float want = std::clamp(expected[c], 0.0f, 1.0f) * 255.0f;
            if (std::fabs(float(rgba[p * 4 + c]) - want) > 1.0f)
                out << "pixel " << p << " channel " << c << ": " << int(rgba[p * 4 + c]) << " for " << want << "\n";
        }
    // Empty means that all pixels agree.
    return out.str();
}

// The GL context lives for the whole suite, while the framebuffer is made anew for each row.
class GlslOpcodeDrawTest : public GlslGlTest, public testing::WithParamInterface<OpcodeCase> {};

// For each language version, both stages go through one translator, are linked, get the row's
// constants and are drawn; the pixels are then compared with the row's meaning.
TEST_P(GlslOpcodeDrawTest, ReadBackMatchesTheOpcode)
{
    const OpcodeCase& c = GetParam();
    // Computed once, since the meaning does not depend on the language version.
    const Vec4 expected = c.meaning(c.a, c.b);
    for (int version : {1, 2}) {
        const int level = version == 1 ? 2 : 3;
        SCOPED_TRACE("version " + std::to_string(version) + " at level " + std::to_string(level));
        const std::string v = std::to_string(version);
        TshlGlslTranslator translator;
        const GlslTarget target = glslTarget(level, c.vendor, c.renderer);
        ASSERT_FALSE(translateInto(translator, validProgram("vertex " + v + "\nmov vo, va0\n"), target).empty());
        // The final newline before "mov oc" matters, as bodies end without one.
        const std::string fragment =
            translateInto(translator, validProgram("fragment " + v + "\nmov ft1, fc0\nmov ft2, fc1\n" + c.body + "\nmov oc, ft0\n"), target);
        ASSERT_FALSE(fragment.empty());
        std::unique_ptr<GlslProgram> program = translator.link();
        ASSERT_TRUE(program);
        ASSERT_TRUE(program->linked()) << program->fragmentLog() << program->linkLog() << "\n" << fragment;
        const int32_t* locations = program->constantLocations();
        ASSERT_NE(locations, nullptr);
        // GL silently ignores an upload to location -1, so a missing uniform has to be caught here
        // and not by the picture.
        ASSERT_NE(locations[GlslConstantSlots::kYFlip], -1);
        // fc1 is left out by the compiler where the opcode reads one source.
        ASSERT_GE(locations[GlslConstantSlots::kHighestFragment], 0);
        const eagl::GlFunctions& g = eagl::gl();
        // Nothing here calls use(): these uploads and the draw rely on link() having left the
        // program current. Uniforms start at 0 after a link, so yflip must be set before drawing.
        g.glUniform1f(locations[GlslConstantSlots::kYFlip], 1.0f);
        g.glUniform4fv(locations[GlslConstantSlots::kFirstFragment], 1, c.a.data());
        // The location may be -1 for one-source opcodes, in which case GL drops the upload without
        // an error.
        g.glUniform4fv(locations[GlslConstantSlots::kFirstFragment + 1], 1, c.b.data());
        // Clearing to kClear lets a killed pixel be told from a drawn one: the kil rows draw 0.1,
        // 0.3, 0.5, 0.7 over 0.2, 0.4, 0.6, 0.8.
        const std::vector<uint8_t> rgba = drawQuad(kClear);
        // Comparing text with "" makes a failure print the wrong pixels, and EXPECT lets the
        // second version still run.
        EXPECT_EQ(mismatches(rgba, expected), "") << fragment;
        program->unuse();
    }
}

// Makes one test for each row, so a failing opcode does not stop the others.
INSTANTIATE_TEST_SUITE_P(Opcodes, GlslOpcodeDrawTest, testing::ValuesIn(kOpcodes), caseName<OpcodeCase>);

} // namespace
} // namespace render::test
