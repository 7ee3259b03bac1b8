// Program constants of a 3D draw on Mesa's software rasteriser, through
// linked programs' constant location tables and the recording GL table:
// the first upload, runs of changed vertex registers in an array program,
// one call a register otherwise, nothing for unchanged ones, the y-flip
// uniform by orientation, and the values GL then holds.

#include "render/3d/gl/GLProgramConstants.h"
#include "render/3d/tshl/GlslProgram.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/3d/gl/LiveGlTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace render {
namespace {

using testing::glCallText;

// Links small programs, changes registers in a Context3DState and compares the GL calls made by
// uploadProgramConstants, in order, with the expected ones. The fixture passes the same m_sent to
// every upload, so each expectation depends on the uploads before it in the same test. link() has
// to run before upload() and location(), which use the program and recorder it creates. This
// fragment stage reads registers 0 and 3 only, so a first upload makes two fragment calls.
constexpr const char* kFragment = "precision mediump float; uniform vec4 fc0; uniform vec4 fc3;\n"
                                  "void main() { gl_FragColor = fc0 + fc3; }\n";

class ProgramConstants : public test::LiveGlTest {
protected:
    void SetUp() override
    {
        LiveGlTest::SetUp();
        if (HasFatalFailure())
            return;
    }

    // Links 'vertex' with the two-constant fragment stage and makes it current.
    void link(const char* vertex)
    {
        m_program.emplace();
        m_program->setSources(vertex, kFragment);
        const GlslBinding attributes[] = {{0, "va0"}};
        ASSERT_TRUE(m_program->compileAndLink(attributes));
        // Uniform locations exist only once the program is linked.
        m_program->resolveConstantLocations();
        // glUniform calls act on the current program, so it must be in use before any upload.
        eagl::gl().glUseProgram(m_program->program());
        m_recorder.emplace();
    }

    std::vector<std::string> upload(bool flipped)
    {
        // Drops whatever was recorded since the last upload, so the result holds this upload's
        // calls alone.
        m_recorder->clear();
        uploadProgramConstants(m_program->constantLocations(), m_state, flipped, m_sent);
        return m_recorder->callTexts();
    }

    int32_t location(const char* name) { return m_program->uncachedLocation(name); }

    void TearDown() override
    {
        // The recorder goes first, then the program is unbound before it is destroyed: GL only
        // flags a program for deletion while it is still current.
        m_recorder.reset();
        if (m_context)
            eagl::gl().glUseProgram(0);
        m_program.reset();
    }

    std::optional<GlslProgram> m_program;
    std::optional<testing::RecordingGl> m_recorder;
    Context3DState m_state;
    // Must persist between uploads; it is what lets a second upload with the same state send
    // nothing.
    GLProgramConstants m_sent;
};

TEST_F(ProgramConstants, ArrayProgramSendsRunsOfChangedRegisters)
{
    // All eight elements and yflip feed gl_Position, so the linker has no reason to drop them as
    // inactive.
    link("attribute vec4 va0; uniform vec4 vcarrr[8]; uniform float yflip;\n"
         "void main() { vec4 s = vcarrr[0] + vcarrr[1] + vcarrr[2] + vcarrr[3] + vcarrr[4] + vcarrr[5]\n"
         "  + vcarrr[6] + vcarrr[7]; gl_Position = va0 + s * 0.001; gl_Position.y *= yflip; }\n");
    const int32_t base = location("vcarrr[0]");
    ASSERT_NE(base, -1);
    for (int r = 0; r < 8; ++r)
        m_state.vertexConstants[r][0] = float(r);
    m_state.fragmentConstants[0][1] = 0.5f;
    m_state.fragmentConstants[3][2] = 0.25f;
    const std::vector<std::string> first = upload(true);
    // One run for the eight vertex registers, one call for each fragment register and one for
    // yflip. Register 0 holds only zeros from the loop, yet the first upload still counts it.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_TRUE(first[0].starts_with("glUniform4fv(" + std::to_string(base) + ", 8,")) << first[0];
    EXPECT_TRUE(first[1].starts_with("glUniform4fv(" + std::to_string(location("fc0")) + ", 1,")) << first[1];
    EXPECT_TRUE(first[2].starts_with("glUniform4fv(" + std::to_string(location("fc3")) + ", 1,")) << first[2];
    EXPECT_EQ(first[3], glCallText("glUniform1f", location("yflip"), -1.0f));

    EXPECT_EQ(upload(true), std::vector<std::string> {}) << "nothing changed";

    m_state.vertexConstants[2][1] = 7;
    m_state.vertexConstants[3][3] = 8;
    m_state.vertexConstants[6][2] = 9;
    // A NaN is unequal to itself, so comparing registers as floats would resend this one on every
    // upload.
    m_state.vertexConstants[7][2] = std::nanf("");
    const std::vector<std::string> runs = upload(true);
    // Registers 2, 3, 6 and 7 changed while 4 and 5 did not, which gives two runs: two registers
    // from 2 and two from 6.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].starts_with("glUniform4fv(" + std::to_string(location("vcarrr[2]")) + ", 2,")) << runs[0];
    EXPECT_TRUE(runs[1].starts_with("glUniform4fv(" + std::to_string(location("vcarrr[6]")) + ", 2,")) << runs[1];
    EXPECT_EQ(upload(true), std::vector<std::string> {}) << "a NaN once sent is unchanged";

    // Only the orientation differs, so the sign of yflip is the single thing sent.
    EXPECT_EQ(upload(false), std::vector<std::string> {glCallText("glUniform1f", location("yflip"), 1.0f)});

    float value[4] = {};
    // Compared bit for bit with the state; register 7, which holds the NaN, is not read back.
    for (int r : {2, 3, 6}) {
        eagl::gl().glGetUniformfv(m_program->program(), location(("vcarrr[" + std::to_string(r) + "]").c_str()), value);
        EXPECT_EQ(std::memcmp(value, m_state.vertexConstants[r], sizeof value), 0) << r;
    }
    // Sent by the first upload only, and still held after the later ones skipped it.
    eagl::gl().glGetUniformfv(m_program->program(), location("fc3"), value);
    EXPECT_EQ(value[2], 0.25f);
}

TEST_F(ProgramConstants, RegisterProgramSendsOneCallEachAndSkipsRegistersWithoutLocation)
{
    link("attribute vec4 va0; uniform vec4 vc0; uniform vec4 vc5;\n"
         "void main() { gl_Position = va0 + (vc0 + vc5) * 0.001; }\n");
    // GL gives -1 for a uniform that is not active, and such a register would get no call.
    ASSERT_NE(location("vc5"), -1);
    m_state.vertexConstants[0][0] = 1;
    m_state.vertexConstants[3][0] = 2; // no uniform
    m_state.vertexConstants[5][0] = 3;
    m_state.vertexConstants[9][0] = 4; // past the highest used register
    const std::vector<std::string> first = upload(false);
    ASSERT_EQ(first.size(), 4u) << "vc0, vc5, fc0, fc3; no y-flip uniform";
    EXPECT_TRUE(first[0].starts_with("glUniform4fv(" + std::to_string(location("vc0")) + ", 1,")) << first[0];
    EXPECT_TRUE(first[1].starts_with("glUniform4fv(" + std::to_string(location("vc5")) + ", 1,")) << first[1];
    m_state.vertexConstants[0][1] = 5;
    m_state.vertexConstants[5][1] = 6;
    // The orientation changes here as well, but without a yflip uniform it adds no call; both
    // calls belong to registers 0 and 5.
    EXPECT_EQ(upload(true).size(), 2u) << "two registers, no run";
}

} // namespace
} // namespace render
