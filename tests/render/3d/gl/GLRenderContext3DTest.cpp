// The GL back end's 3D context on Mesa's software rasteriser: detection
// through the host, the clear and the indexed draw through the recording
// GL table (what an unchanged, a slightly changed and a dirty draw cost),
// the drawn pixels read back, client-memory buffers on a driver that wants
// them, the CPU copies of small buffers on one that keeps them, background use and teardown; TSHL program uploads drawn under
// either GL ES major version, their refusals, and a stage GL does not
// compile failing the upload with the driver's log.

#include "render/3d/gl/GLBuffers3D.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/3d/gl/GLProgram3D.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "render/3d/tshl/TshlProgramRewriter.h"
#include "tests/render/3d/gl/LiveContext3DTest.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "tests/render/3d/gl/TestStage3DHost.h"
#include "tests/render/3d/support/KeptResources3D.h"
#include "tests/render/3d/support/NativeLimitPrograms.h"
#include "tests/render/3d/support/RaisingEnvironment.h"
#include "tests/render/3d/tshl/TshlProgramFixtures.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace render {
namespace {

using testing::glCallText;

constexpr const char* kVertexSource = R"(attribute vec4 va0;
uniform vec4 vc0;
uniform float yflip;
void main() { gl_Position = vec4(va0.x + vc0.x, (va0.y + vc0.y) * yflip, 0.0, 1.0); }
)";
constexpr const char* kFragmentSource = R"(precision mediump float;
uniform vec4 fc0;
void main() { gl_FragColor = fc0; }
)";

class GLContext3D : public test::LiveContext3DTest {
protected:
    void TearDown() override
    {
        recorder.reset();
        kept.reset();
        LiveContext3DTest::TearDown();
    }

    // A cleared 64 x 64 back buffer, a program writing fc0 and reading a
    // float4 stream of a quad over the whole target, six indices.
    void prepareQuad()
    {
        ASSERT_TRUE(context->configureBackBuffer(64, 64, 0, true, unitScale()));
        ASSERT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
        kept.emplace();
        test::Quad3D quad;
        ASSERT_TRUE(quad.make(*context, *kept, kVertexSource, kFragmentSource));
        program = quad.program;
        indices = static_cast<GLIndexBuffer3D*>(quad.indices);
        vertices = static_cast<GLVertexBuffer3D*>(quad.vertices);
        setColour(1.0f, 0.5f, 0.0f, 1.0f);
    }
    void setColour(float r, float g, float b, float a)
    {
        const float colour[] = {r, g, b, a};
        ASSERT_TRUE(context->setConstantsFromFloats(1, colour, 0, 1, nullptr));
    }
    // The calls of one draw of 'triangles' from 'first'.
    std::vector<std::string> drawCalls(int32_t triangles = 2, int32_t first = 0)
    {
        if (!recorder)
            recorder.emplace();
        recorder->clear();
        EXPECT_TRUE(context->drawTriangles(indices, triangles, first, false, 0, false));
        return recorder->callTexts();
    }
    static bool has(const std::vector<std::string>& calls, const std::string& prefix)
    {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    std::optional<test::KeptResources3D> kept;
    std::optional<testing::RecordingGl> recorder;
    GLProgram3D* program = nullptr;
    GLIndexBuffer3D* indices = nullptr;
    GLVertexBuffer3D* vertices = nullptr;
};

TEST_F(GLContext3D, DetectionTakesTheMajorVersionTheHostReports)
{
    struct Case {
        int32_t major, requested;
        bool initializes;
        int32_t profile;
        uint32_t mask;
    };
    const Case cases[] = {
        {3, -1, true, 5, 0x99}, {2, -1, true, 3, 0x11}, {2, 4, false, 4, 0}, {3, 1, true, 1, 0x99},
    };
    for (const Case& c : cases) {
        host.major = c.major;
        GLRenderContext3D made(host, c.requested);
        EXPECT_EQ(made.initialize(), c.initializes) << c.major << " " << c.requested;
        EXPECT_EQ(made.profile(), c.profile) << c.major << " " << c.requested;
        if (!c.initializes)
            continue;
        EXPECT_EQ(made.compressedFormatMask(), c.mask);
        EXPECT_EQ(made.maxBackBufferSize(), 16384u);
        EXPECT_EQ(made.renderModeCode(), 2);
    }
    EXPECT_EQ(host.attached, nullptr) << "each context detached at its end";
}

TEST_F(GLContext3D, ASecondIdenticalDrawIssuesOnlyTheDrawCall)
{
    prepareQuad();
    const std::vector<std::string> first = drawCalls();
    EXPECT_TRUE(has(first, "glUseProgram(" + std::to_string(program->glsl()->program()) + ")"));
    EXPECT_TRUE(has(first, "glVertexAttribPointer(0, 4, 5126, 0, 16, 0)"));
    const std::string drawElements = glCallText("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0);
    EXPECT_EQ(drawCalls(), std::vector<std::string> {drawElements});

    // One changed constant costs its upload; a later first index only the draw's offset.
    setColour(0.0f, 1.0f, 0.0f, 1.0f);
    const std::vector<std::string> changed = drawCalls();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].rfind("glUniform4fv(", 0), 0u) << changed[0];
    EXPECT_EQ(drawCalls(1, 3), std::vector<std::string> {glCallText("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 6)});

    // After someone else used the context every GL state is sent again;
    // the program's uniforms are its own and stay.
    host.takeOver();
    const std::vector<std::string> dirty = drawCalls();
    for (const char* call : {"glBindFramebuffer(", "glViewport(", "glDisable(3042)", "glUseProgram(", "glBindBuffer(34962",
                             "glEnableVertexAttribArray(0)", "glVertexAttribPointer(0", "glBindBuffer(34963",
                             "glDrawElements("})
        EXPECT_TRUE(has(dirty, call)) << call;
    EXPECT_FALSE(has(dirty, "glUniform"));
    EXPECT_EQ(drawCalls(), std::vector<std::string> {drawElements});
    EXPECT_EQ(context->drawCalls(), 0u) << "the budget is the caller's: the back end counts no draw";
}

TEST_F(GLContext3D, TheQuadReadsBackInTheFragmentConstantsColour)
{
    prepareQuad();
    drawCalls();
    // The test host reads a 2 x 2 corner whatever the store.
    base::SpinLock globalsLock;
    CpuPixelStore store(globalsLock, 2, 2, kStoreArgb);
    ASSERT_TRUE(context->readBack(&store));
    // BGRA words: blue, green, red, alpha.
    for (int i = 0; i < 4; ++i) {
        const uint8_t* p = host.readPixels + 4 * i;
        EXPECT_EQ(p[0], 0) << i;
        EXPECT_NEAR(p[1], 128, 1) << i;
        EXPECT_EQ(p[2], 255) << i;
        EXPECT_EQ(p[3], 255) << i;
    }
}

TEST_F(GLContext3D, ADriverWantingClientArraysDrawsFromMemory)
{
    GlInfo info = readCurrentGlInfo(3);
    info.vendor = "Qualcomm";
    info.renderer = "Adreno (TM) 330";
    ASSERT_TRUE(context->initializeFrom(info));
    ASSERT_FALSE(context->capabilities().useBufferObjects);
    prepareQuad();
    EXPECT_EQ(indices->bufferObject(), 0u);
    ASSERT_NE(indices->clientData(), nullptr);
    const std::vector<std::string> calls = drawCalls(1, 3);
    EXPECT_FALSE(has(calls, "glBindBuffer(34963")) << "no element buffer";
    EXPECT_TRUE(has(calls, "glVertexAttribPointer(0, 4, 5126, 0, 16, " + std::to_string(uintptr_t(vertices->streamSource().clientData))));
    EXPECT_EQ(calls.back(), glCallText("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices->clientData() + 3));
}

// The calls among 'calls' that send buffer data, up to their data pointer.
std::vector<std::string> dataCalls(const std::vector<std::string>& calls)
{
    std::vector<std::string> sent;
    for (const std::string& call : calls) {
        const bool whole = call.rfind("glBufferData(", 0) == 0;
        if (!whole && call.rfind("glBufferSubData(", 0) != 0)
            continue;
        // The pointer is the third argument of glBufferData, the fourth of glBufferSubData.
        size_t pointer = 0;
        for (int i = whole ? 2 : 3; i > 0 && pointer != std::string::npos; --i)
            pointer = call.find(", ", pointer + 1);
        sent.push_back(call.substr(0, pointer));
    }
    return sent;
}

// A PowerVR driver keeps CPU copies of small buffers: uploads write only
// the copy, the next draw sends what changed from byte 0 in one call per
// buffer (the whole buffer as glBufferData), and a draw with nothing
// pending sends nothing.
TEST_F(GLContext3D, ShadowedBuffersSendWhatChangedAtTheNextDraw)
{
    GlInfo info = readCurrentGlInfo(3);
    info.vendor = "Imagination Technologies";
    info.renderer = "PowerVR SGX 543MP2";
    ASSERT_TRUE(context->initializeFrom(info));
    ASSERT_TRUE(context->capabilities().quirks.bufferShadow);
    ASSERT_TRUE(context->capabilities().useBufferObjects);
    prepareQuad();
    ASSERT_TRUE(vertices->shadowed() && indices->shadowed());

    EXPECT_EQ(dataCalls(drawCalls()), (std::vector<std::string> {"glBufferData(34962, 64", "glBufferData(34963, 12"}));
    // The quad's corners reached GL before the draw: it covers the target.
    base::SpinLock globalsLock;
    CpuPixelStore store(globalsLock, 2, 2, kStoreArgb);
    ASSERT_TRUE(context->readBack(&store));
    EXPECT_EQ(host.readPixels[2], 255) << "red of the fragment constants' orange";
    EXPECT_EQ(dataCalls(drawCalls()), std::vector<std::string> {}) << "nothing pending";

    // Two partial vertex uploads (vertices 1 and 2) and one of indices 0-2:
    // no GL data at upload, then one span each from byte 0.
    recorder->clear();
    const float corners[] = {1, -1, 0, 1, -1, 1, 0, 1};
    const uint16_t order[] = {0, 1, 2};
    ASSERT_TRUE(vertices->upload(corners, 1, 1));
    ASSERT_TRUE(vertices->upload(corners + 4, 2, 1));
    ASSERT_TRUE(indices->upload(order, 0, 3));
    EXPECT_EQ(dataCalls(recorder->callTexts()), std::vector<std::string> {});
    EXPECT_EQ(dataCalls(drawCalls()), (std::vector<std::string> {"glBufferSubData(34962, 0, 48", "glBufferSubData(34963, 0, 6"}));
    EXPECT_EQ(dataCalls(drawCalls()), std::vector<std::string> {});
}

TEST_F(GLContext3D, OnlySmallBuffersAreShadowed)
{
    GlInfo info = readCurrentGlInfo(3);
    info.vendor = "Imagination Technologies";
    info.renderer = "PowerVR SGX 543MP2";
    ASSERT_TRUE(context->initializeFrom(info));
    test::KeptResources3D resources;
    // Vertex buffers below 32768 bytes, index buffers below 16384 indices.
    const struct {
        int32_t vertices, dwords, indices;
        bool shadowed;
    } cases[] = {{8191, 1, 16383, true}, {8192, 1, 16384, false}, {2047, 4, 1, true}, {2048, 4, 20000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vertices) + " x " + std::to_string(c.dwords) + ", " + std::to_string(c.indices));
        ASSERT_TRUE(context->reserve(ResourceKind::kVertexBuffer, uint32_t(c.vertices * c.dwords * 4)));
        ASSERT_TRUE(context->reserve(ResourceKind::kIndexBuffer, uint32_t(c.indices * 2)));
        auto* vertexBuffer = static_cast<GLVertexBuffer3D*>(resources.keep(context->createVertexBuffer(c.vertices, c.dwords, 0, 0)));
        auto* indexBuffer = static_cast<GLIndexBuffer3D*>(resources.keep(context->createIndexBuffer(c.indices, 0)));
        ASSERT_TRUE(vertexBuffer && indexBuffer);
        EXPECT_EQ(vertexBuffer->shadowed(), c.shadowed);
        EXPECT_EQ(indexBuffer->shadowed(), c.shadowed);
    }
    // Without the quirk nothing is.
    ASSERT_TRUE(context->initializeFrom(readCurrentGlInfo(3)));
    ASSERT_TRUE(context->reserve(ResourceKind::kVertexBuffer, 16));
    auto* plain = static_cast<GLVertexBuffer3D*>(resources.keep(context->createVertexBuffer(4, 1, 0, 0)));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->shadowed());
}

TEST_F(GLContext3D, BackgroundUseFailsTheWorkAndRaisesOnlyDuringAScriptCall)
{
    ASSERT_TRUE(context->configureBackBuffer(64, 64, 0, false, unitScale()));
    std::string info;
    context->driverInfo(info);
    EXPECT_EQ(info, "OpenGL");
    host.applicationActivity.active = false;
    EXPECT_FALSE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
    info.clear();
    context->driverInfo(info);
    EXPECT_EQ(info, "OpenGL (Context Failed)");
    test::RaisingEnvironment environment;
    host.applicationActivity.environment = &environment;
    EXPECT_EQ(test::raisedText([&] {
                  std::string ignored;
                  context->driverInfo(ignored);
              }),
              "3768");
    host.applicationActivity = {};
    EXPECT_TRUE(context->clear(0, 0, 0, 1, 0, 1, 7, false));
}

// Letting go of GL objects runs in destructors: in the background, even
// during a script call, the buffers, the program and the context go
// without raising (a raise there would end the process).
TEST_F(GLContext3D, LettingGoInTheBackgroundNeverRaises)
{
    prepareQuad();
    drawCalls();
    host.applicationActivity.active = false;
    test::RaisingEnvironment environment;
    host.applicationActivity.environment = &environment;
    const float corner[] = {0, 0, 0, 1};
    EXPECT_EQ(test::raisedText([&] { vertices->upload(corner, 0, 1); }), "3768") << "an upload is no release";
    EXPECT_EQ(test::raisedText([&] {
                  kept.reset();
                  context.reset();
              }),
              "");
    EXPECT_EQ(host.attached, nullptr);
}

TEST_F(GLContext3D, TeardownDeletesTheGlObjectsAndDetachesFromTheHost)
{
    prepareQuad();
    drawCalls();
    recorder->clear();
    const GLuint framebuffer = context->backBuffer()->framebuffer();
    ASSERT_NE(framebuffer, 0u);
    context.reset();
    EXPECT_EQ(recorder->count("glDeleteBuffers"), 2u);
    EXPECT_EQ(recorder->count("glDeleteFramebuffers"), 1u);
    EXPECT_EQ(host.attached, nullptr);
    EXPECT_FALSE(vertices->isValid()) << "detached, without its GL buffer";
    EXPECT_EQ(vertices->context(), nullptr);
}

// The upload of a TSHL pair into the quad's program (its GLSL replaced),
// with a deferred record: "" on success, else the error it would raise.
std::string uploadPair(GLProgram3D& program, const std::string& vertex, const std::string& fragment)
{
    const std::vector<uint8_t> v = test::assembled(vertex);
    const std::vector<uint8_t> f = test::assembled(fragment);
    test::RaisingEnvironment environment;
    TshlErrorRecord errors;
    errors.init(&environment, true);
    if (program.upload(v.data(), uint32_t(v.size()), f.data(), uint32_t(f.size()), &environment, errors))
        return "";
    const std::string raised = test::raisedText([&] { errors.raise(); });
    return raised.empty() ? "failed without an error" : raised;
}

TEST_F(GLContext3D, AnUploadedPairDrawsUnderEitherMajorVersion)
{
    for (const int32_t major : {3, 2}) {
        SCOPED_TRACE("major " + std::to_string(major));
        TearDown();
        host.major = major;
        SetUp();
        prepareQuad();
        ASSERT_EQ(uploadPair(*program, "vertex 1\nmov vo, va0\n", "fragment 1\nmov ft1, fc1\nmul ft0, fc0, ft1\nmov oc, ft0\n"), "");
        EXPECT_EQ(program->usage().attributeMasks[0], 0xF);
        EXPECT_EQ(program->usage().outputMasks[0], 0xF);
        const float half[] = {0.5f, 0.5f, 0.5f, 1.0f};
        ASSERT_TRUE(context->setConstantsFromFloats(1, half, 1, 1, nullptr));
        drawCalls();
        base::SpinLock globalsLock;
        CpuPixelStore store(globalsLock, 2, 2, kStoreArgb);
        ASSERT_TRUE(context->readBack(&store));
        // fc0 (1, 0.5, 0, 1) times fc1 (0.5, 0.5, 0.5, 1), as BGRA bytes.
        const uint8_t* p = host.readPixels;
        EXPECT_EQ(p[0], 0);
        EXPECT_NEAR(p[1], 64, 1);
        EXPECT_NEAR(p[2], 128, 1);
        EXPECT_EQ(p[3], 255);
    }
}

// Each line a GL compile gets has a line GLSL refuses after it.
PFNGLSHADERSOURCEPROC g_realShaderSource = nullptr;
void GL_APIENTRY brokenShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(strings[i], size_t(lengths[i])) : std::string(strings[i]);
    text += "\nthis is no GLSL;\n";
    const GLchar* joined = text.c_str();
    g_realShaderSource(shader, 1, &joined, nullptr);
}

TEST_F(GLContext3D, RefusedPairsLeaveNoProgramAndADrawGives3600)
{
    prepareQuad();
    ASSERT_EQ(uploadPair(*program, "vertex 1\nmov vo, va0\n", "fragment 1\nmov oc, fc0\n"), "");
    EXPECT_EQ(uploadPair(*program, "vertex 1\nmov vo, va0\n", "fragment 1\nmov oc, v0\n").substr(0, 4), "3632")
        << "a varying the vertex program never writes";
    EXPECT_FALSE(program->isValid());
    test::RaisingEnvironment environment;
    EXPECT_FALSE(context->drawTriangles(indices, 2, 0, false, 0, false));
    EXPECT_EQ(test::raisedText([&] { context->validateDrawState(*context->state(), &environment); }), "3600");

    // A stage GL cannot compile: 3614 with the driver's log, no program.
    eagl::GlFunctions broken = eagl::gl();
    g_realShaderSource = broken.glShaderSource;
    broken.glShaderSource = brokenShaderSource;
    eagl::installGlFunctions(&broken);
    const std::string raised = uploadPair(*program, "vertex 1\nmov vo, va0\n", "fragment 1\nmov oc, fc0\n");
    eagl::installGlFunctions(nullptr);
    EXPECT_EQ(raised.substr(0, 5), "3614 ") << raised;
    EXPECT_NE(raised.find("error"), std::string::npos) << "the driver's log: " << raised;
    EXPECT_FALSE(program->isValid());
    ASSERT_EQ(uploadPair(*program, "vertex 1\nmov vo, va0\n", "fragment 1\nmov oc, fc0\n"), "");
    EXPECT_TRUE(program->isValid());
}

// Sixty sines: within the validation limits of every profile, but 2401
// native slots, over the 2048 of the baseline profiles.
TEST_F(GLContext3D, BaselineProfilesHoldPairsToTheirNativeLimits)
{
    prepareQuad();
    const std::string sines = test::sixtySinesFragmentProgram();
    const std::string vertex = test::kSmallVertexProgram;
    struct Case {
        const char* profile;
        const char* raised;  // the error's id, or "" for an upload
        bool rewrites;
        const char* slotLimit;
    };
    for (const Case& c : {Case {"baseline", "3715", true, "2048"}, Case {"baselineExtended", "", false, ""},
                          Case {"standard", "", false, ""}, Case {"baselineConstrained", "3715", true, "96"}}) {
        SCOPED_TRACE(c.profile);
        context->setProfile(*contextProfileCode(c.profile));
        const uint64_t before = TshlProgramRewriter::constructed();
        const std::string raised = uploadPair(*program, vertex, sines);
        EXPECT_EQ(raised.substr(0, 4), c.raised) << raised;
        EXPECT_EQ(TshlProgramRewriter::constructed() > before, c.rewrites);
        EXPECT_EQ(program->isValid(), std::string(c.raised).empty());
        if (!std::string(c.raised).empty()) {
            EXPECT_EQ(raised.substr(4), std::string(" fragment,") + c.slotLimit + ",2401");
            test::RaisingEnvironment environment;
            EXPECT_FALSE(context->drawTriangles(indices, 2, 0, false, 0, false));
            EXPECT_EQ(test::raisedText([&] { context->validateDrawState(*context->state(), &environment); }), "3600");
        }
    }
    // A pair within the limits uploads under "baseline" too.
    context->setProfile(*contextProfileCode("baseline"));
    EXPECT_EQ(uploadPair(*program, vertex, "fragment 1\nsin ft0, v0\nmov oc, ft0\n"), "");
}

} // namespace
} // namespace render
