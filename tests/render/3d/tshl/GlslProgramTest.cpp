// GlslProgram on llvmpipe: the location cache keyed by the name's address
// and its bound, compile and link outcomes with the drivers' logs, the
// constant location table of translated programs, and the link of the
// program builder (appended text, sampler units, setters).

#include "tests/render/3d/tshl/GlslGlFixture.h"
#include "tests/render/3d/tshl/TshlGlslFixtures.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <cstring>

namespace render::test {
namespace {

namespace S = GlslConstantSlots;
using render::testing::RecordingGl;

// Passes a0 straight through as the position, so programs built on it have no yflip to set; a0
// must sit at location 0, where drawQuad supplies the corners.
constexpr const char* kQuadVertex = "attribute vec4 a0;\nvoid main() { gl_Position = a0; }\n";

// A program of appended text: attribute a0 at 0, 'declarations' and
// 'body' in the fragment stage.
std::unique_ptr<GlslProgram> builtProgram(const std::string& declarations, const std::string& body)
{
    TshlGlslTranslator builder;
    builder.setCompleteSource(0, kQuadVertex);
    // GLSL ES fragment shaders have no default float precision, so this line must precede the
    // declarations, which may hold float uniforms.
    builder.appendSource(1, "precision mediump float;\n" + declarations);
    // 'body' is bare statements without a main of its own; the link has to wrap them in one.
    builder.appendHeader(1, body);
    // Attribute bindings take effect only when a program is linked, so this comes before link().
    builder.bindAttribute(0, "a0");
    // The result may have failed to link; callers check linked() first.
    return builder.link();
}

using GlslProgramTest = GlslGlTest;

// Counts GL calls to tell a cached lookup from a real one, going through hits, equal text at
// another address, missing names and switching the cache off and on.
TEST_F(GlslProgramTest, LocationsAreCachedByTheNameAddress)
{
    std::unique_ptr<GlslProgram> program =
        builtProgram("uniform vec4 u_colour;\nuniform float u_scale;\n", "gl_FragColor = u_colour * u_scale;\n");
    ASSERT_TRUE(program->linked()) << program->linkLog();
    // A named array gives one fixed address for the repeated calls, and 'copy' holds the same text
    // at a different one.
    static const char kColour[] = "u_colour";
    char copy[sizeof kColour];
    std::memcpy(copy, kColour, sizeof kColour);
    // Created after the link, so the counts below cover the setters alone.
    RecordingGl recording;
    const float colour[4] = {1, 0, 0, 1};
    EXPECT_TRUE(program->setFloat4Array(kColour, colour, 1));
    EXPECT_TRUE(program->setFloat4Array(kColour, colour, 1));
    // The second call found the location in the cache but still uploaded its value: only the
    // lookup is saved, never the upload.
    EXPECT_EQ(recording.count("glGetUniformLocation"), 1u);
    EXPECT_EQ(recording.count("glUniform4fv"), 2u);
    // The same text elsewhere is another name to the cache.
    EXPECT_TRUE(program->setFloat4Array(copy, colour, 1));
    EXPECT_EQ(recording.count("glGetUniformLocation"), 2u);
    EXPECT_EQ(program->cachedCount(), 2);
    // A name without a location is looked up each time and sets nothing.
    EXPECT_FALSE(program->setFloat("u_missing", 1.0f));
    EXPECT_FALSE(program->setFloat("u_missing", 1.0f));
    // Two lookups from before plus one for each failed call.
    EXPECT_EQ(recording.count("glGetUniformLocation"), 4u);
    EXPECT_EQ(recording.count("glUniform1f"), 0u);
    EXPECT_EQ(program->cachedCount(), 2);
    // Off empties the cache at once; on again starts from empty.
    program->setLocationCaching(false);
    EXPECT_EQ(program->cachedCount(), 0);
    EXPECT_TRUE(program->setFloat("u_scale", 2.0f));
    // With caching off a location that is found is used but not stored.
    EXPECT_EQ(program->cachedCount(), 0);
    program->setLocationCaching(true);
    EXPECT_EQ(program->cachedCount(), 0);
    recording.clear();
    EXPECT_TRUE(program->setFloat4Array(kColour, colour, 1));
    // The name was cached before the switch, so a new lookup shows that its old entry did not come
    // back.
    EXPECT_EQ(recording.count("glGetUniformLocation"), 1u);
    EXPECT_EQ(program->cachedCount(), 1);
}

// Uses 70 names, six more than the bound, so that both the kept and the refused ones are tested.
TEST_F(GlslProgramTest, CacheHoldsAtMost64Names)
{
    // The loop adds up every element so that the compiler keeps all 70 active; an unused one could
    // lose its location and make the setter fail.
    std::unique_ptr<GlslProgram> program = builtProgram(
        "uniform vec4 u[70];\n", "vec4 s = vec4(0.0);\nfor (int i = 0; i < 70; i++) s += u[i];\ngl_FragColor = s;\n");
    ASSERT_TRUE(program->linked()) << program->fragmentLog() << program->linkLog();
    // The cache keys on c_str() addresses, so the list is filled before the first lookup and left
    // alone after. Short strings keep their text inside the object, and growth of the vector would
    // move them.
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i)
        names.push_back("u[" + std::to_string(i) + "]");
    for (const std::string& name : names)
        ASSERT_TRUE(program->setFloat4Array(name.c_str(), std::array<float, 4> {}.data(), 1)) << name;
    // A full cache refuses new names and does not fail: the setter above returned true for all 70.
    EXPECT_EQ(program->cachedCount(), GlslProgram::kCacheEntries);
    RecordingGl recording;
    // Cached names need no lookup; one past the bound is looked up each time.
    const float zero[4] = {};
    for (int i = 0; i < 70; ++i)
        program->setFloat4Array(names[size_t(i)].c_str(), zero, 1);
    // 70 names less the 64 cached leaves six that go to GL again.
    EXPECT_EQ(recording.count("glGetUniformLocation"), 6u);
    // The cache is sorted by address: a lookup of each cached name finds it.
    for (const std::string& name : names)
        EXPECT_EQ(program->uniformLocation(name.c_str()), program->uncachedLocation(name.c_str())) << name;
}

// Covers three outcomes: a fragment stage that does not compile, a program given no sources, and a
// good pair of sources with an attribute binding.
TEST_F(GlslProgramTest, CompileAndLinkKeepOutcomesAndLogs)
{
    {
        GlslProgram program;
        // Only the fragment text is wrong, so the two stages must report different outcomes.
        program.setSources(kQuadVertex, "void main() { gl_FragColor = vec4(undeclared); }\n");
        EXPECT_FALSE(program.compileAndLink({}));
        EXPECT_TRUE(program.vertexCompiled());
        EXPECT_NE(program.vertexShader(), 0u);
        EXPECT_FALSE(program.fragmentCompiled());
        // A stage that failed to compile keeps no shader object, but its log stays readable.
        EXPECT_EQ(program.fragmentShader(), 0u);
        EXPECT_NE(program.fragmentLog().find("undeclared"), std::string::npos) << program.fragmentLog();
        // Linked from the vertex stage alone, which ES refuses.
        EXPECT_NE(program.program(), 0u);
        // A program object exists even so, which is why callers must test linked() and not
        // program() against 0.
        EXPECT_FALSE(program.linked());
        EXPECT_FALSE(program.linkLog().empty());
        EXPECT_FALSE(program.hasUniform("anything"));
    }
    {
        GlslProgram nothing;
        RecordingGl recording;
        // Having nothing to compile counts as success, yet no GL program is made, so a true result
        // does not promise something to draw with.
        EXPECT_TRUE(nothing.compileAndLink({}));
        EXPECT_EQ(nothing.program(), 0u);
        EXPECT_EQ(recording.count("glCreateProgram"), 0u);
        // Without a program the setter returns false before asking GL for a location.
        EXPECT_FALSE(nothing.setInt("s0", 1));
        EXPECT_EQ(recording.count("glGetUniformLocation"), 0u);
    }
    {
        GlslProgram program;
        // Three NUL bytes follow the text and count towards the string's length; the vertex stage
        // must compile all the same.
        program.setSources(std::string(kQuadVertex) + std::string(3, '\0'),
                           "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
        // Each binding is the location first, then the attribute's name.
        const GlslBinding bindings[] = {{5, "a0"}};
        EXPECT_TRUE(program.compileAndLink(bindings)) << program.vertexLog() << program.linkLog();
        EXPECT_TRUE(program.vertexCompiled());
        EXPECT_TRUE(program.fragmentCompiled());
    }
}

// Checks the table against direct GL lookups for programs with no constants, with named registers
// and with an indirectly indexed array.
TEST_F(GlslProgramTest, ConstantLocationsOfTranslatedPrograms)
{
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        // Highest register index the stage uses, or -1 when it uses none.
        int highestFragment;
        int highestVertex;
        bool array;
    };
    // The second row reads fc2, vc3 and vc7, hence 2 and 7. The third indexes by a run-time value,
    // so its highest is 249 and does not follow from the offset 4.
    const Case cases[] = {
        {"no constants", "vertex 1\nmov vo, va0\nmov v0, va0\n", "fragment 1\nmov oc, v0\n", -1, -1, false},
        {"per-register", "vertex 1\nadd vt0, va0, vc3\nadd vo, vt0, vc7\nmov v0, va0\n",
         "fragment 1\nadd oc, v0, fc2\n", 2, 7, false},
        {"indirect", "vertex 1\nmov vt0, va0\nmov vo, vc0[vt0.x+4]\nmov v0, vt0\n", "fragment 1\nmov oc, v0\n", -1, 249,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TshlGlslTranslator translator;
        ASSERT_FALSE(translateInto(translator, validProgram(c.vertex), glslTarget(2)).empty());
        ASSERT_FALSE(translateInto(translator, validProgram(c.fragment), glslTarget(2)).empty());
        std::unique_ptr<GlslProgram> program = translator.link();
        ASSERT_TRUE(program->linked()) << program->vertexLog() << program->fragmentLog() << program->linkLog();
        const int32_t* table = program->constantLocations();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[S::kHighestFragment], c.highestFragment);
        EXPECT_EQ(table[S::kHighestVertex], c.highestVertex);
        EXPECT_EQ(table[S::kConstantArray] != -1, c.array);
        EXPECT_NE(table[S::kYFlip], -1);
        // Goes through all vertex slots, used or not: an unused register must hold -1, which is
        // what GL returns for its name.
        for (int i = 0; i < GlslProgram::kVertexConstants; ++i) {
            const std::string name = glslConstantName(false, c.array, i);
            EXPECT_EQ(table[S::kFirstVertex + i], program->uncachedLocation(name.c_str())) << name;
        }
        // Picks the per-register row. The highest index is only an upper limit: with 7 as highest,
        // slot 3 has a location but slot 5, which the program never reads, is -1.
        if (!c.array && c.highestVertex == 7) {
            EXPECT_NE(table[S::kFirstVertex + 3], -1);
            EXPECT_EQ(table[S::kFirstVertex + 5], -1);
            EXPECT_NE(table[S::kFirstFragment + 2], -1);
        }
        // Translated names are built afresh: nothing is cached.
        EXPECT_TRUE(program->setFloat("yflip", 1.0f));
        EXPECT_EQ(program->cachedCount(), 0);
    }
}

// The vertex program skips attribute 1, so a2 has to be packed into location 1, where drawQuad
// puts its second array. Left at location 2 it would read GL's default of 0, 0, 0, 1 and the
// colour would be lost.
TEST_F(GlslProgramTest, PackedAttributeLocationsReachTheStreams)
{
    // Attributes 0 and 2 are in use: the back end's second stream (1) feeds a2.
    const float colour[16] = {0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f,
                              0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int version : {1, 2}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const std::string v = std::to_string(version);
        TshlGlslTranslator translator;
        const GlslTarget target = glslTarget(version == 1 ? 2 : 3);
        ASSERT_FALSE(translateInto(translator, validProgram("vertex " + v + "\nmov vo, va0\nmov v0, va2\n"), target).empty());
        ASSERT_FALSE(translateInto(translator, validProgram("fragment " + v + "\nmov oc, v0\n"), target).empty());
        std::unique_ptr<GlslProgram> program = translator.link();
        ASSERT_TRUE(program->linked()) << program->vertexLog() << program->fragmentLog() << program->linkLog();
        eagl::gl().glUniform1f(program->constantLocations()[S::kYFlip], 1.0f);
        const std::vector<uint8_t> rgba = drawQuad({0, 0, 0, 0}, colour);
        // The corners share one colour, so interpolation cannot change it and one pixel is enough.
        // 0.25 * 255 is 63.75, stored as 64; 0.75 * 255 is 191.25, stored as 191.
        EXPECT_NEAR(rgba[0], 64, 1);
        EXPECT_NEAR(rgba[1], 128, 1);
        EXPECT_NEAR(rgba[2], 191, 1);
        EXPECT_NEAR(rgba[3], 255, 1);
        // Taken out of use before the next round's program replaces this one.
        program->unuse();
    }
}

TEST_F(GlslProgramTest, SplitSamplerReadsTheShiftedUnits)
{
    // Units 0, 1 and 2 hold three colours; sampler 0's alpha read (w0) is
    // on unit 1 and sampler 1 on unit 2, so the sum is unit 1's plus unit 2's.
    const eagl::GlFunctions& g = eagl::gl();
    // Unit 0 is white so that reading it by mistake would push every channel to 255. The right sum
    // is 0, 128, 128 and 64 + 64 = 128.
    const uint8_t colours[3][4] = {{255, 255, 255, 255}, {0, 128, 0, 64}, {0, 0, 128, 64}};
    GLuint textures[3] = {};
    g.glGenTextures(3, textures);
    for (int unit = 0; unit < 3; ++unit) {
        g.glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        g.glBindTexture(GL_TEXTURE_2D, textures[unit]);
        // A single texel gives the same colour at any coordinate, so it does not matter that v0
        // runs from -1 to 1.
        g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colours[unit]);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    TshlGlslTranslator translator;
    ASSERT_FALSE(translateInto(translator, validProgram("vertex 1\nmov vo, va0\nmov v0, va0\n"), glslTarget(2)).empty());
    const std::string fragment = translateInto(
        translator,
        validProgram("fragment 1\ntex ft0, v0, fs0 <2d,format=2,special=8>\ntex ft1, v0, fs1 <2d>\nadd oc, ft0, ft1\n", true),
        glslTarget(2));
    ASSERT_FALSE(fragment.empty());
    // The test sets no sampler unit itself: link() has to assign them, including the shift caused
    // by the split sampler.
    std::unique_ptr<GlslProgram> program = translator.link();
    ASSERT_TRUE(program->linked()) << program->fragmentLog() << program->linkLog();
    // The sampler names died with the binding lists: none is cached.
    EXPECT_EQ(program->cachedCount(), 0);
    g.glUniform1f(program->constantLocations()[S::kYFlip], 1.0f);
    const std::vector<uint8_t> rgba = drawQuad({0, 0, 0, 0});
    for (size_t p = 0; p < rgba.size() / 4; ++p) {
        EXPECT_NEAR(rgba[p * 4 + 0], 0, 1) << "pixel " << p;
        EXPECT_NEAR(rgba[p * 4 + 1], 128, 1) << "pixel " << p;
        EXPECT_NEAR(rgba[p * 4 + 2], 128, 1) << "pixel " << p;
        EXPECT_NEAR(rgba[p * 4 + 3], 128, 1) << "pixel " << p;
    }
    program->unuse();
    g.glDeleteTextures(3, textures);
    // The context is shared by the suite and the loop left unit 2 active, so later tests get unit
    // 0 back.
    g.glActiveTexture(GL_TEXTURE0);
}

TEST_F(GlslProgramTest, BuilderProgramDrawsItsUniforms)
{
    // A colour word is its bytes from byte 0, each over 255.
    std::unique_ptr<GlslProgram> program =
        builtProgram("uniform vec4 u_colour;\nuniform float u_half;\n", "gl_FragColor = u_colour * (u_half * 2.0);\n");
    ASSERT_TRUE(program->linked()) << program->linkLog();
    EXPECT_TRUE(program->hasUniform("u_colour"));
    EXPECT_FALSE(program->hasUniform("u_other"));
    program->use();
    // Byte 0 is the lowest, so red is 0x10, green 0x20, blue 0x40 and alpha 0x80.
    EXPECT_TRUE(program->setColour("u_colour", 0x80402010u));
    // 0.5 * 2.0 is 1, which leaves the colour unchanged; if this upload were lost, u_half would
    // stay 0 and the quad would be black.
    EXPECT_TRUE(program->setFloat("u_half", 0.5f));
    const std::vector<uint8_t> rgba = drawQuad({0, 0, 0, 0});
    EXPECT_NEAR(rgba[0], 0x10, 1);
    EXPECT_NEAR(rgba[1], 0x20, 1);
    EXPECT_NEAR(rgba[2], 0x40, 1);
    EXPECT_NEAR(rgba[3], 0x80, 1);
    program->unuse();
}

} // namespace
} // namespace render::test
