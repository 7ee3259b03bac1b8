// Fill set-up and draws on Mesa's software rasteriser: the uniforms a
// prepared fill leaves in its program (read back from GL), which fills
// are skipped, the blend state, the effective blend mode of blend
// stacks, the empty-scissor no-op, the attribute cache around buffered
// meshes, and solid quads read back from the screen.

#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuBuffer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuLinkedProgram.h"
#include "render/gpu/renderer/GradientRampTexture.h"
#include "tests/render/gpu/renderer/RendererStage.h"
#include "tests/render/gpu/support/RecordingGl.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace render::gpu {
namespace {

using eagl::gl;
using render::testing::RecordingGl;

// A 256-texel ramp stretched over 32 columns gives exactly 8 texels to a column, which the
// expected values below rely on.
constexpr int32_t kSize = 32;
const SRECT kBounds {0, kSize, 0, kSize};

// Gives each test a fresh 32 x 32 stage with a frame already open. A test that reads pixels ends
// the frame itself.
class FillSetupTest : public ::testing::Test {
protected:
    FillSetupTest()
        : s(kSize, kSize)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(s.renderer);
        // Every pixel starts from the same clear, so tests can take one they never draw on as the
        // reference for untouched areas.
        s.stage.context->clearToBackground();
        ASSERT_TRUE(s.renderer->beginFrame(*s.screen, kBounds, false));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, so the renderer may be null, and
        // the frame may already have been ended by the test.
        if (s.renderer && s.renderer->inFrame())
            s.renderer->endFrame();
    }
    // A uniform of the current program as GL holds it.
    std::array<float, 4> uniform(const char* name) const
    {
        // -9 marks values GL never wrote. With no program, or a name the program doesn't have, all
        // four stay -9 and the comparison fails. A scalar uniform overwrites only the first, which
        // is why callers then compare one component.
        std::array<float, 4> values {-9, -9, -9, -9};
        auto* program = static_cast<const GpuLinkedProgram*>(s.renderer->currentProgram());
        if (!program)
            return values;
        const GLuint id = program->glsl().program();
        const GLint location = gl().glGetUniformLocation(id, name);
        // GL answers -1 for a uniform that doesn't exist or that the linker dropped.
        if (location >= 0)
            gl().glGetUniformfv(id, location, values.data());
        return values;
    }
    static coreplayer::TransformState identity() { return coreplayer::TransformState::identity(false); }

    testing::RendererStage s;
};

coreplayer::BlendEntry level(uint32_t group, uint8_t mode)
{
    coreplayer::BlendEntry entry;
    entry.group = group;
    entry.mode = mode;
    return entry;
}

// Components from count onwards are ignored, so a scalar can be compared with the rest left at
// zero.
void expectNear(const std::array<float, 4>& got, const std::array<float, 4>& want, int count = 4)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(got[size_t(i)], want[size_t(i)], 1e-5) << "component " << i;
}

TEST_F(FillSetupTest, SolidColourIsPremultipliedAndDrawn)
{
    SolidColorFill translucent(0x80ff0000u);
    ASSERT_TRUE(s.renderer->prepareFill(identity(), nullptr, 0, translucent, nullptr, 0, nullptr));
    // Alpha 0x80 is 128 / 255 = 0.50196, and full red multiplied by it gives the same value.
    expectNear(uniform("u_solidColor"), {0.50196f, 0, 0, 0.50196f});
    EXPECT_TRUE(s.renderer->blendingEnabled());
    EXPECT_EQ(s.renderer->blendStateId(), 1);

    SolidColorFill opaque(0xff3366ccu);
    ASSERT_TRUE(s.renderer->prepareFill(identity(), nullptr, 0, opaque, nullptr, 0, nullptr));
    // An opaque colour under normal blending replaces the target outright, so blending must be
    // switched off again after the translucent fill.
    EXPECT_FALSE(s.renderer->blendingEnabled());
    // Target pixels, y down: a quad over columns 4-11, rows 2-19.
    s.renderer->drawQuad(4, 2, 12, 20);
    // The frame has to end before the screen is read back.
    s.renderer->endFrame();
    const std::vector<uint32_t> pixels = s.pixels();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    // Pixel (31, 31) lies outside the quad and stands for all untouched pixels. The check after it
    // makes sure the two colours differ, since otherwise the loop would prove nothing.
    const uint32_t outside = pixels[size_t(kSize * kSize - 1)];
    EXPECT_NE(outside, 0xff3366ccu);
    // Mismatches are counted, so a bad draw gives one failure instead of up to 1024.
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The right and bottom edges are exclusive: drawQuad(4, 2, 12, 20) covers 8 columns
            // and 18 rows.
            const bool in = x >= 4 && x < 12 && y >= 2 && y < 20;
            wrong += pixels[size_t(y * kSize + x)] != (in ? 0xff3366ccu : outside);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FillSetupTest, SkippedFillsAndBlendState)
{
    // A fill with no alpha is skipped under modes 0 and 1, where it would change nothing, but is
    // still prepared under 8 and 9. In the last row the requested 0 gives way to the 7 on top of
    // the stack, which shows up as blend state 5. blendId isn't looked at when prepared is false.
    struct Case {
        const char* name;
        uint32_t color;
        int16_t alphaMultiplier;
        int16_t alphaOffset;
        int32_t requested;
        std::vector<std::pair<uint32_t, uint8_t>> stack; // group, mode per level
        bool prepared;
        int32_t blendId; // -2: blending off
    } cases[] = {
        {"opaque, normal", 0xff00ff00u, 256, 0, 0, {}, true, -2},
        {"alpha multiplier 0 under normal blending", 0xff00ff00u, 0, 0, 0, {}, false, 0},
        {"alpha multiplier 0 under add", 0xff00ff00u, 0, 0, 8, {}, true, 3},
        {"transparent colour under normal blending", 0x00ffffffu, 256, 0, 1, {}, false, 0},
        {"transparent colour under subtract", 0x00ffffffu, 256, 0, 9, {}, true, 4},
        {"a one-level stack forces its mode", 0xff00ff00u, 256, 0, 8, {{1, 3}}, true, 2},
        {"a deeper stack leaves a requested mode of 2 or more", 0xff00ff00u, 256, 0, 12, {{1, 3}, {2, 7}}, true, 7},
        {"a deeper stack raises normal to its mode", 0xff00ff00u, 256, 0, 0, {{1, 3}, {2, 1}, {2, 7}}, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coreplayer::TransformState state = identity();
        state.colorTransform.terms.aMul = c.alphaMultiplier;
        state.colorTransform.terms.aAdd = c.alphaOffset;
        // The terms were written directly, so the kind derived from them has to be brought up to
        // date before prepareFill sees the transform.
        ColorTransform::updateKind(state.colorTransform);
        for (auto [group, mode] : c.stack)
            ASSERT_TRUE(state.blend.push(level(group, mode)));
        SolidColorFill fill(c.color);
        EXPECT_EQ(s.renderer->prepareFill(state, nullptr, 0, fill, nullptr, c.requested, nullptr), c.prepared);
        // A skipped fill leaves no blend state of its own to check.
        if (!c.prepared)
            continue;
        if (c.blendId == -2) {
            EXPECT_FALSE(s.renderer->blendingEnabled());
        } else {
            EXPECT_TRUE(s.renderer->blendingEnabled());
            EXPECT_EQ(s.renderer->blendStateId(), c.blendId);
        }
    }
}

TEST(EffectiveBlendModeTest, StacksOfLevels)
{
    // A single level always wins, even over a requested 3. With more levels a request of 2 or
    // above is kept, and 0 or 1 looks for a mode in the top group. For {1, 3}, {2, 7} that group's
    // only level is the skipped first one, so the requested 1 stays. For {1, 3}, {0, 5}, {0, 1}
    // group 0 skips nothing, and the 5 is found beneath the 1.
    struct Case {
        std::vector<std::pair<uint32_t, uint8_t>> stack;
        int32_t requested;
        int32_t effective;
    } cases[] = {
        {{}, 0, 0},
        {{}, 6, 6},
        {{{4, 9}}, 1, 9},
        {{{4, 9}}, 3, 9},
        // Only the top group's run is scanned; a group id other than 0
        // skips the run's first level (the group itself).
        {{{1, 3}, {2, 7}}, 1, 1},
        {{{1, 3}, {2, 1}, {2, 7}}, 0, 7},
        {{{1, 3}, {0, 1}, {0, 1}}, 0, 1},
        {{{1, 3}, {0, 5}, {0, 1}}, 1, 5},
        {{{1, 3}, {2, 7}}, 4, 4},
    };
    for (const Case& c : cases) {
        coreplayer::BlendStack stack;
        for (auto [group, mode] : c.stack)
            stack.push(level(group, mode));
        EXPECT_EQ(GpuDisplayRenderer::effectiveBlendMode(&stack, c.requested), c.effective)
            << c.stack.size() << " levels, mode " << c.requested;
    }
    // Mode 11 from a one-level stack needs a layer only when the last argument is true. Without a
    // stack the requested mode decides by itself: 3 needs a layer and 2 doesn't.
    coreplayer::BlendStack alpha;
    alpha.push(level(1, 11));
    EXPECT_FALSE(GpuDisplayRenderer::needsBlendLayer(&alpha, 0, false));
    EXPECT_TRUE(GpuDisplayRenderer::needsBlendLayer(&alpha, 0, true));
    EXPECT_TRUE(GpuDisplayRenderer::needsBlendLayer(nullptr, 3, false));
    EXPECT_FALSE(GpuDisplayRenderer::needsBlendLayer(nullptr, 2, false));
}

TEST_F(FillSetupTest, FocalGradientUniformsAndRamp)
{
    GradientFill fill;
    fill.setType(GpuGradientTypes::kFocal);
    fill.setSpread(2);
    const uint32_t colors[2] = {0xff000000u, 0xffffffffu};
    const uint8_t ratios[2] = {0, 255};
    fill.setStops(2, colors, ratios);
    fill.setFocalRatio(0.5f);
    MATRIX square;
    square.fx = {0x10000, 0, 0, 0x10000};
    fill.setMatrix(square);
    ASSERT_TRUE(s.renderer->prepareFill(identity(), nullptr, 0, fill, nullptr, 0, nullptr));
    expectNear(uniform("u_focal"), {0.5f}, 1);
    // The denominator is 1 - focal * focal, here 1 - 0.5 * 0.5 = 0.75.
    expectNear(uniform("u_focalDenom"), {0.75f}, 1);
    // prepareFill must have placed the ramp in the home slot of this fill, taken without a colour
    // transform. A ramp that is still dirty would mean that its texels were not brought up to date
    // for the draw.
    const GradientRampTexture* ramp = s.renderer->gradientRamps().slot(GradientRampCache::homeSlot(fill, nullptr));
    ASSERT_TRUE(ramp);
    EXPECT_FALSE(ramp->dirty());
}

TEST_F(FillSetupTest, EmptyScissorMakesNoGlCall)
{
    // The rectangle spans 40 to 50 on both axes, wholly beyond the 32 x 32 target, so its
    // intersection with the target is empty.
    ASSERT_TRUE(s.renderer->pushClipRect({40, 50, 40, 50}));
    ASSERT_TRUE(s.stage.context->scissorEmpty());
    SolidColorFill fill(0xff00ff00u);
    GradientRampTexture source(GradientRampKey {});
    const std::array<float, 16> matrix {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float points[6] = {0, 0, 10, 0, 0, 10};
    // Recording starts only now, so GL calls made by the set-up above don't count.
    RecordingGl recording;
    // The calls that return a result still report success here: having nothing to draw is not an
    // error.
    EXPECT_TRUE(s.renderer->prepareFill(identity(), nullptr, 0, fill, nullptr, 0, nullptr));
    EXPECT_TRUE(s.renderer->noOpDraw());
    EXPECT_TRUE(s.renderer->drawStripQuad());
    s.renderer->drawQuad(0, 0, 8, 8);
    s.renderer->strokeRect(0, 0, 8, 8, false);
    s.renderer->drawLine(0, 0, 8, 8, true);
    s.renderer->fillRect({0, 8, 0, 8}, 0xff0000ffu);
    EXPECT_TRUE(s.renderer->fillPolygonWithBitmap(&source, identity(), 3, points, matrix));
    EXPECT_TRUE(s.renderer->buildPositionedBitmapProgram(source, {0, 8, 0, 1}, nullptr, 1));
    // Six vertices of x, y, u, v make 24 floats.
    const float positioned[24] = {};
    s.renderer->drawTrianglesXYUV(positioned, 6);
    // A surface without a texture is no failure while nothing would be drawn.
    EXPECT_TRUE(s.renderer->prepareSurfaceCopy(nullptr, {0, 8, 0, 1}, {0, 8, 0, 8}, nullptr));
    // Comparing whole lists makes a failure print the names of the calls that slipped through.
    EXPECT_EQ(recording.calls(), std::vector<std::string> {});
    s.renderer->popClipRect();
}

TEST_F(FillSetupTest, PolygonsNeedThreeToSixteenPoints)
{
    GradientRampTexture source(GradientRampKey {});
    const std::array<float, 16> matrix {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // 34 floats are enough for 17 points, the larger of the two rejected counts.
    std::vector<float> points(34, 4.0f);
    for (int32_t count : {2, 17})
        EXPECT_FALSE(s.renderer->fillPolygonWithBitmap(&source, identity(), count, points.data(), matrix)) << count;
    EXPECT_FALSE(s.renderer->fillPolygonWithBitmap(nullptr, identity(), 3, points.data(), matrix));
    // The same call succeeds under an empty scissor; here something would be drawn, so the missing
    // texture is a failure.
    EXPECT_FALSE(s.renderer->prepareSurfaceCopy(nullptr, {0, 8, 0, 1}, {0, 8, 0, 8}, nullptr)) << "no texture";
    const float triangle[6] = {0, 0, 16, 0, 0, 16};
    EXPECT_TRUE(s.renderer->fillPolygonWithBitmap(&source, identity(), 3, triangle, matrix));
}

// A ramp texture from black to white serves as a texture source.
GradientRampKey blackToWhite()
{
    GradientRampKey key;
    key.count = 2;
    key.ratios = {0, 255};
    key.colors = {0xff000000u, 0xffffffffu};
    return key;
}

// A bitmap copy of a ramp texture (256 x 1) stretched over a rectangle:
// each column shows the ramp texel under its centre; the colour
// transform's variants are three programs.
TEST_F(FillSetupTest, BitmapCopyShowsTheSourceTexels)
{
    const GradientRampKey key = blackToWhite();
    // The texture and the expected texels come from the same key, so the test checks the copy and
    // not the ramp's own contents.
    GradientRampTexture source(key);
    RampTexels texels;
    buildGradientRampTexels(key, texels);
    const SRECT destination {0, kSize, 4, 12};
    ASSERT_TRUE(s.renderer->buildBitmapProgram(source, SRECT {0, 256, 0, 1}, destination, nullptr, 0));
    // Drawn before the next programs are built, as each build replaces the prepared one. The two
    // that follow are never drawn and serve only the program count.
    EXPECT_TRUE(s.renderer->drawStripQuad());
    ColorTransform half;
    half.terms.aMul = 128;
    ColorTransform::updateKind(half);
    ColorTransform tint;
    tint.terms.rAdd = 40;
    ColorTransform::updateKind(tint);
    ASSERT_TRUE(s.renderer->buildBitmapProgram(source, SRECT {0, 256, 0, 1}, SRECT {0, 1, 30, 31}, &half, 1));
    ASSERT_TRUE(s.renderer->buildBitmapProgram(source, SRECT {0, 256, 0, 1}, SRECT {0, 1, 30, 31}, &tint, 1));
    // One program each for no transform, for a multiplier only and for an added term.
    EXPECT_EQ(s.renderer->programCache().size(), 3u);
    s.renderer->endFrame();
    const std::vector<uint32_t> pixels = s.pixels();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    // At x = 31 the pair is texels 251 and 252, so the samples never reach the ends of the ramp.
    for (int32_t x = 0; x < kSize; ++x) {
        // The centre of column x is at u = (x + 0.5) / 32, between texels
        // 8x + 3 and 8x + 4 (linear filtering).
        const int expected = (texels[size_t(8 * x + 3) * 4] + texels[size_t(8 * x + 4) * 4] + 1) / 2;
        // The first and last rows of the destination, whose ymax of 12 is exclusive.
        for (int32_t y : {4, 11}) {
            const uint32_t p = pixels[size_t(y * kSize + x)];
            EXPECT_NEAR(int((p >> 16) & 0xff), expected, 1) << x << ", " << y;
            EXPECT_EQ(p >> 24, 0xffu);
        }
    }
}

TEST_F(FillSetupTest, DrawBitmapShowsTheTexelsUnderTheTransform)
{
    const GradientRampKey key = blackToWhite();
    GradientRampTexture source(key);
    RampTexels texels;
    buildGradientRampTexels(key, texels);
    coreplayer::TransformState state = identity();
    // The bitmap is one row high and drawn unscaled, so column x shows texel x, and the target
    // cuts off all but the first 32 of the 256 texels.
    state.matrix.ty = 5; // row 5 of the target
    ASSERT_TRUE(s.renderer->drawBitmap(&source, state, 1, false));
    s.renderer->endFrame();
    const std::vector<uint32_t> pixels = s.pixels();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    for (int32_t x = 0; x < kSize; ++x) {
        // Each texel takes four bytes, and its first byte is compared with the pixel's red.
        EXPECT_NEAR(int((pixels[size_t(5 * kSize + x)] >> 16) & 0xff), texels[size_t(x) * 4], 1) << x;
        // Rows 4 and 6 keep what was there, like the untouched last row.
        EXPECT_EQ(pixels[size_t(4 * kSize + x)], pixels[size_t(31 * kSize + x)]) << x;
        EXPECT_EQ(pixels[size_t(6 * kSize + x)], pixels[size_t(31 * kSize + x)]) << x;
    }
    EXPECT_FALSE(s.renderer->drawBitmap(nullptr, state, 1, false));
}

TEST_F(FillSetupTest, TrianglesUvtCullOnlyWhenAsked)
{
    SolidColorFill fill(0xff00ff00u);
    ASSERT_TRUE(s.renderer->prepareFill(identity(), nullptr, 0, fill, nullptr, 0, nullptr));
    // Three vertices of five floats each: x, y, then u, v, t, with t = 1 throughout.
    const float vertices[15] = {0, 0, 0, 0, 1, 16, 0, 1, 0, 1, 0, 16, 0, 1, 1};
    for (int32_t culling : {0, 1, -1}) {
        // A new recorder for each turn starts the counts at zero.
        RecordingGl recording;
        EXPECT_TRUE(s.renderer->drawTrianglesUvt(vertices, 3, nullptr, 0, culling));
        // Culling of either sign sets the face and switches culling on for this draw, then off
        // again so that it can't leak into later draws. Zero leaves that state alone.
        const size_t expected = culling != 0 ? 1 : 0;
        EXPECT_EQ(recording.count("glCullFace"), expected) << culling;
        EXPECT_EQ(recording.count("glEnable"), expected) << culling;
        EXPECT_EQ(recording.count("glDisable"), expected) << culling;
        EXPECT_EQ(recording.count("glDrawArrays"), 1u) << culling;
        // Location 2 (uvt) is switched off again after the draw.
        EXPECT_EQ(recording.count("glDisableVertexAttribArray"), 1u) << culling;
    }
}

// Vertex colours (0xAARRGGBB words) scaled by the texture's alpha, under
// the blend mode stored for vertex-colour meshes.
TEST_F(FillSetupTest, VertexColorMeshesShowTheirColours)
{
    GradientRampTexture opaque(blackToWhite());
    coreplayer::BlendStack stack;
    // An empty stack leaves the requested 8 as it is. The mesh itself is then drawn with no stack
    // and mode 1.
    s.renderer->setVertexColorBlend(&stack, 8);
    EXPECT_EQ(s.renderer->vertexColorBlend(), 8);
    s.renderer->setVertexColorBlend(nullptr, 1);
    MATRIX identityMatrix;
    ASSERT_TRUE(s.renderer->buildVertexColorProgram(identityMatrix, opaque));
    EXPECT_TRUE(s.renderer->blendingEnabled());
    // Four corners of a rectangle over columns 2-9 and rows 2-5, which the indices split into two
    // triangles sharing the edge between corners 1 and 2.
    const float positions[8] = {2, 2, 10, 2, 2, 6, 10, 6};
    // Every vertex samples the middle of the ramp, which is grey but opaque. The vertex colour
    // comes through unchanged only if the texture's alpha, and not its colour, scales it.
    const float coords[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    const uint32_t colors[4] = {0xff3366ccu, 0xff3366ccu, 0xff3366ccu, 0xff3366ccu};
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    EXPECT_TRUE(s.renderer->drawIndexedTexturedTriangles(positions, coords, reinterpret_cast<const uint8_t*>(colors),
        indices, 6));
    s.renderer->endFrame();
    const std::vector<uint32_t> pixels = s.pixels();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize));
    // Pixel (5, 3) is inside the rectangle and (5, 8) is below it.
    EXPECT_EQ(pixels[size_t(3 * kSize + 5)], 0xff3366ccu);
    EXPECT_NE(pixels[size_t(8 * kSize + 5)], 0xff3366ccu);
}

TEST(StrokeRectTest, DegenerateRectangleKeepsEighteenVertices)
{
    float positions[36];
    float normals[36];
    // Left and right are both 5, so the rectangle has no width. The strip is still complete: four
    // vertices for each of four edges plus two to close it make 18, or 36 floats.
    ASSERT_EQ(GpuDisplayRenderer::strokeRectStrip(5, 1, 5, 9, positions, normals), 18);
    // Top edge first with normal (0, 1) then its negation; closed by the
    // first corner with the top normals.
    EXPECT_EQ(positions[0], 5);
    EXPECT_EQ(positions[1], 1);
    EXPECT_EQ(normals[1], 1);
    EXPECT_EQ(normals[3], -1);
    // Vertex 4 is the first of the second edge, and each vertex takes two floats.
    EXPECT_EQ(normals[2 * 4], -1); // the right edge's first normal
    EXPECT_EQ(positions[34], 5);
    EXPECT_EQ(positions[35], 1);
    // Vertices 16 and 17 close the strip; their y normals are at 33 and 35 and repeat the pair of
    // vertices 0 and 1.
    EXPECT_EQ(normals[33], 1);
    EXPECT_EQ(normals[35], -1);
}

TEST_F(FillSetupTest, BufferedMeshEmptiesTheAttributeCache)
{
    SolidColorFill fill(0xff00ff00u);
    ASSERT_TRUE(s.renderer->prepareFill(identity(), nullptr, 0, fill, nullptr, 0, nullptr));
    // Both buffers are locals of the test body, so they are destroyed before the fixture's
    // renderer.
    std::unique_ptr<GpuBuffer> positions = s.renderer->createBuffer();
    std::unique_ptr<GpuBuffer> indices = s.renderer->createBuffer();
    ASSERT_TRUE(positions->hasName() && indices->hasName());
    EXPECT_EQ(s.renderer->liveBufferCount(), 2u);
    const float corners[8] = {0, 0, 8, 0, 0, 8, 8, 8};
    const uint16_t triangles[6] = {0, 1, 2, 1, 3, 2};
    positions->uploadVertices(4, 2, 4, corners);
    indices->uploadIndices(6, triangles);

    // Created after the uploads, so only the draws are counted.
    RecordingGl recording;
    s.renderer->drawStripQuad();
    s.renderer->drawStripQuad();
    EXPECT_EQ(recording.count("glVertexAttribPointer"), 1u) << "the second quad reuses the cached pointer";
    // The mesh points location 0 at its own buffer, so the pointer cached for quads no longer
    // matches what GL holds. If the cache survived, the next quad would read its corners from the
    // mesh's buffer.
    s.renderer->drawBufferedMesh(*positions, nullptr, nullptr, *indices);
    EXPECT_EQ(recording.count("glDrawElements"), 1u);
    recording.clear();
    s.renderer->drawStripQuad();
    EXPECT_EQ(recording.count("glVertexAttribPointer"), 1u) << "location 0 is specified again";

    // Names go back to the pool and are reused.
    const uint32_t name = positions->name();
    // Destroying a buffer parks its name instead of losing it: live goes from 2 to 1 and free from
    // 0 to 1. The next createBuffer takes the parked name first, which brings free back to 0.
    positions.reset();
    EXPECT_EQ(s.renderer->liveBufferCount(), 1u);
    EXPECT_EQ(s.renderer->freeBufferNameCount(), 1u);
    std::unique_ptr<GpuBuffer> again = s.renderer->createBuffer();
    EXPECT_EQ(again->name(), name);
    EXPECT_EQ(s.renderer->freeBufferNameCount(), 0u);
}

} // namespace
} // namespace render::gpu
