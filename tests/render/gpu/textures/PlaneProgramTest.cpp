// The plane programs on Mesa's software rasteriser: which types have a
// program, what a repeated draw sends, rebuilding after a restore, the
// channel exchange of the screen program, the three YUV programs against
// the software conversion of the same 4:2:0 frame, and planes drawn from
// their frame's binding.

#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/core/VideoFrame.h"
#include "render/bitmaps/core/YuvMatrix.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/textures/PlaneProgramSet.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/gpu/textures/TextureFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace render {
namespace {

using eagl::gl;
using testing::RecordingGl;
using testing::rowOf;
using testing::TextureStage;

// Even in both directions, so a 4:2:0 frame has chroma planes of exactly 8 by 4.
constexpr int32_t kW = 16;
constexpr int32_t kH = 8;

// Scale and offset from pixels, y down, to clip space, y up. For a width of 16, x = 0 gives -1 and
// x = 16 gives 1; for a height of 8, y = 0 gives 1, the top edge, and y = 8 gives -1.
PlaneProgramSet::Projection pixelProjection(int32_t w, int32_t h) { return {2.0f / float(w), -2.0f / float(h), -1.0f, 1.0f}; }

PlaneProgramSet::Quad wholeQuad(int32_t w, int32_t h)
{
    const float x1 = float(w);
    const float y1 = float(h);
    // Corners as x, y, u, v, in the order top left, top right, bottom left, bottom right. The
    // texture coordinates span 0 to 1, so a texture of the quad's size lands one texel on each
    // pixel.
    return {{{0, 0, 0, 0}, {x1, 0, 1, 0}, {0, y1, 0, 1}, {x1, y1, 1, 1}}};
}

// Leaves the new texture bound on the active unit; the caller deletes it.
GLuint makeTexture(GLenum format, int32_t w, int32_t h, const uint8_t* data)
{
    const eagl::GlFunctions& g = gl();
    GLuint name = 0;
    g.glGenTextures(1, &name);
    g.glBindTexture(GL_TEXTURE_2D, name);
    // The rows of data are tightly packed. GL's default alignment of 4 would expect padding after
    // rows whose byte length is no multiple of 4.
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, data);
    // The default minifying filter needs mipmaps, and with just level 0 present the texture would
    // be incomplete and sample as black. Nearest also keeps texel values unblended, which the
    // exact comparisons need.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// Binds the textures to consecutive units from 0 on and makes unit 0 active again, so that later
// binds by makeTexture do not displace a texture on a higher unit.
void bindUnits(std::initializer_list<GLuint> textures)
{
    GLenum unit = GL_TEXTURE0;
    for (GLuint t : textures) {
        gl().glActiveTexture(unit++);
        gl().glBindTexture(GL_TEXTURE_2D, t);
    }
    gl().glActiveTexture(GL_TEXTURE0);
}

struct PlaneStage {
    PlaneStage()
        : s(false, nullptr, kW, kH)
    {
        // Without a GL stage ready stays false; the tests assert it before they touch the context.
        if (!s.host)
            return;
        ready = s.stage.context->bindScreen(false, nullptr, true);
        // Pixels that no draw reaches read back as 0 from here on, alpha included, which the plane
        // test expects outside its destination.
        s.stage.context->clear(0, 0, 0, 0, false, 0, false, 0);
    }
    // The screen as 0xAARRGGBB, row 0 at the top.
    std::vector<uint32_t> screen()
    {
        auto store = testing::readFramebuffer(s.stage.globalsLock, s.stage.context->boundFramebuffer(), kW, kH);
        std::vector<uint32_t> out;
        if (!store || !store->lock(nullptr, 0))
            return out;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                out.push_back(rowOf(*store, kH - 1 - y)[x]);
        store->unlock(false);
        return out;
    }
    // Declared before set, so that the program set is destroyed first, while the stage still
    // exists.
    TextureStage s;
    bool ready = false;
    PlaneProgramSet set;
};

TEST(PlaneProgramTest, OnlyTheTabledTypesHavePrograms)
{
    PlaneStage p;
    ASSERT_TRUE(p.ready);
    // Goes one step beyond the table at both ends, so an out of range type has to give 0 as well.
    for (int32_t type = -1; type <= PlaneProgramSet::kTypes; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        // No rectangle textures on GLES: type 2 does not link and keeps none.
        const bool has = type == 0 || type == 1 || type == 3 || type == 4 || type == 9 || type == 12 || type == 13 || type == 14;
        EXPECT_EQ(p.set.program(type) != 0, has);
    }
    EXPECT_EQ(p.set.samplerCount(9), 2);
    EXPECT_EQ(p.set.samplerCount(12), 3);
    // Recording starts after the loop above has built its programs, so the counts cover the two
    // draws alone. A failed link is not remembered, which is why type 2 creates a program once
    // more.
    RecordingGl recording;
    p.set.draw(pixelProjection(kW, kH), wholeQuad(kW, kH), nullptr, 0, 0, 5);
    p.set.draw(pixelProjection(kW, kH), wholeQuad(kW, kH), nullptr, 0, 0, 2);
    EXPECT_EQ(recording.count("glDrawElements"), 0u);
    EXPECT_EQ(recording.count("glCreateProgram"), 1u) << "type 2 is tried again, type 5 never";
}

TEST(PlaneProgramTest, RepeatedDrawsSendOnlyTheSamplerUnits)
{
    PlaneStage p;
    ASSERT_TRUE(p.ready);
    PlaneProgramSet::ColorMatrix matrix {};
    // Ones on the diagonal of a 3 by 3 matrix, the identity. The colours do not matter here, as
    // calls are counted and no pixels are read.
    matrix[0] = matrix[4] = matrix[8] = 1;
    const auto projection = pixelProjection(kW, kH);
    // This first draw builds the program, looks up its locations and sends all its values. It
    // comes before the recording so that the next draw shows what a pure repeat costs.
    p.set.draw(projection, wholeQuad(kW, kH), &matrix, 16, 0, 9);
    RecordingGl recording;
    p.set.draw(projection, wholeQuad(kW, kH), &matrix, 16, 0, 9);
    EXPECT_EQ(recording.count("glUniform4f"), 0u);
    EXPECT_EQ(recording.count("glUniformMatrix4fv"), 0u);
    // One for each of the two samplers of type 9.
    EXPECT_EQ(recording.count("glUniform1i"), 2u);
    EXPECT_EQ(recording.count("glGetUniformLocation") + recording.count("glGetAttribLocation"), 0u);
    recording.clear();
    // One changed entry makes the matrix go out again, while the projection, unchanged, stays
    // unsent.
    matrix[1] = 0.5f;
    p.set.draw(projection, wholeQuad(kW, kH), &matrix, 16, 0, 9);
    EXPECT_EQ(recording.count("glUniformMatrix4fv"), 1u);
    EXPECT_EQ(recording.count("glUniform4f"), 0u);
}

// Store pixels go up as GL_RGBA, so the screen program exchanges red and
// blue back; after a restore every program is built again and still draws.
TEST(PlaneProgramTest, TheScreenProgramExchangesChannelsAndSurvivesARestore)
{
    PlaneStage p;
    ASSERT_TRUE(p.ready);
    std::vector<uint32_t> words(size_t(kW) * kH);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = 0xff000000u | uint32_t(i * 0x010305);
    const GLuint texture = makeTexture(GL_RGBA, kW, kH, reinterpret_cast<const uint8_t*>(words.data()));
    // Builds the programs first, so that the restore has something to replace.
    for (int32_t type : {0, 1, 3, 4, 9, 12, 13, 14})
        ASSERT_NE(p.set.program(type), 0u);
    ASSERT_TRUE(p.set.restore());
    // Started after the restore, yet eight creations are expected: programs are rebuilt when first
    // asked for, two by the draws and six by the loop below. Building them inside restore would
    // make the count fail.
    RecordingGl recording;
    bindUnits({texture});
    p.set.draw(pixelProjection(kW, kH), wholeQuad(kW, kH), nullptr, 0, 0, 1);
    // In memory a word is blue, green, red, alpha, which GL_RGBA takes as red first. Type 1 turns
    // that round and gives the words back exactly; type 0 shows the exchange, 0xff190f05 for pixel
    // 5.
    EXPECT_EQ(p.screen(), words);
    p.set.draw(pixelProjection(kW, kH), wholeQuad(kW, kH), nullptr, 0, 0, 0);
    const std::vector<uint32_t> plain = p.screen();
    ASSERT_EQ(plain.size(), words.size());
    EXPECT_EQ(plain[5], testing::exchangedRedBlue(words[5]));
    for (int32_t type : {3, 4, 9, 12, 13, 14})
        EXPECT_NE(p.set.program(type), 0u);
    EXPECT_EQ(recording.count("glCreateProgram"), 8u) << "each type rebuilt once";
    gl().glDeleteTextures(1, &texture);
    p.set.release();
}

// A 4:2:0 frame drawn by types 9 (luma and interleaved chroma), 12 (three
// planes) and 13 (one packed texture) against the software conversion.
TEST(PlaneProgramTest, YuvProgramsMatchTheSoftwareConversion)
{
    PlaneStage p;
    ASSERT_TRUE(p.ready);
    std::vector<uint8_t> luma(size_t(kW) * kH), u(size_t(kW / 2) * (kH / 2)), v(u.size());
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return uint8_t(seed >> 16);
    };
    // Bytes over the whole range, so results that have to be clipped at 0 or 255 are compared too.
    for (auto& b : luma)
        b = next();
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = next();
        v[i] = next();
    }
    std::vector<uint8_t> chroma(u.size() * 2), packed(size_t(kW) * kH * 4);
    for (size_t i = 0; i < u.size(); ++i) {
        // As luminance and alpha, the first chroma value reaches the shader in the colour channels
        // and the second in alpha.
        chroma[i * 2] = u[i];
        chroma[i * 2 + 1] = v[i];
    }
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t* q = &packed[(size_t(y) * kW + x) * 4];
            // Each chroma sample serves a block of 2 by 2 pixels: pixel (5, 3) takes sample 1 * 8
            // + 2 = 10. This repeats for the packed texture what nearest sampling does with the
            // half-size planes.
            const size_t c = size_t(y / 2) * (kW / 2) + size_t(x / 2);
            q[0] = luma[size_t(y) * kW + x];
            q[1] = u[c];
            q[2] = v[c];
            q[3] = 255;
        }
    }
    const GLuint yPlane = makeTexture(GL_LUMINANCE, kW, kH, luma.data());
    const GLuint uvPlane = makeTexture(GL_LUMINANCE_ALPHA, kW / 2, kH / 2, chroma.data());
    const GLuint uPlane = makeTexture(GL_LUMINANCE, kW / 2, kH / 2, u.data());
    const GLuint vPlane = makeTexture(GL_LUMINANCE, kW / 2, kH / 2, v.data());
    const GLuint packedPlane = makeTexture(GL_RGBA, kW, kH, packed.data());

    for (YuvMatrixKind kind : {YuvMatrixKind::Bt601, YuvMatrixKind::Bt709}) {
        for (bool full : {false, true}) {
            YuvTable table;
            makeYuvTable(kind, full, table);
            std::vector<uint32_t> expected(size_t(kW) * kH);
            YuvConversion conversion {{luma.data(), u.data(), v.data(), nullptr}, {kW, kW / 2, kW / 2, 0}, kW, kH, false, &table};
            yuvaRowsToRgb(reinterpret_cast<uint8_t*>(expected.data()), kW * 4, kW, conversion, 0, kH);
            // The table's slopes, per code value; the programs' inputs are
            // luma, second chroma, first chroma.
            auto slope = [](const int32_t* terms) { return float(terms[200] - terms[100]) / (100.0f * 256.0f); };
            const float ly = slope(table.luma);
            PlaneProgramSet::ColorMatrix m {};
            // One row each for red, green and blue. Red takes nothing from the first chroma and
            // blue nothing from the second, hence the zeros.
            m[0] = ly, m[1] = slope(table.redV), m[2] = 0;
            m[3] = ly, m[4] = slope(table.greenV), m[5] = slope(table.greenU);
            m[6] = ly, m[7] = 0, m[8] = slope(table.blueU);
            // Video range puts black at code 16, so that much is taken off luma; in full range
            // black is 0.
            const float lumaOffset = full ? 0.0f : 16.0f;
            struct Program {
                // The planes are listed in the order of the program's samplers, since the loop
                // below binds them to units 0, 1, 2 by their position.
                int32_t type;
                std::vector<GLuint> planes;
            } programs[] = {{9, {yPlane, uvPlane}}, {12, {yPlane, uPlane, vPlane}}, {13, {packedPlane}}};
            for (const Program& program : programs) {
                SCOPED_TRACE(std::string(kind == YuvMatrixKind::Bt601 ? "BT.601 " : "BT.709 ") + (full ? "full " : "video ")
                    + "type " + std::to_string(program.type));
                for (size_t i = 0; i < program.planes.size(); ++i) {
                    gl().glActiveTexture(GL_TEXTURE0 + GLenum(i));
                    gl().glBindTexture(GL_TEXTURE_2D, program.planes[i]);
                }
                gl().glActiveTexture(GL_TEXTURE0);
                p.set.draw(pixelProjection(kW, kH), wholeQuad(kW, kH), &m, lumaOffset, 0, program.type);
                const std::vector<uint32_t> drawn = p.screen();
                ASSERT_EQ(drawn.size(), expected.size());
                int32_t worst = 0;
                for (size_t i = 0; i < drawn.size(); ++i)
                    for (int32_t shift : {0, 8, 16})
                        worst = std::max(worst, std::abs(int32_t((drawn[i] >> shift) & 0xff) - int32_t((expected[i] >> shift) & 0xff)));
                // One step of difference is left for rounding, as the table works in fixed point
                // and the programs in floating point.
                EXPECT_LE(worst, 1);
                EXPECT_EQ(drawn[3] >> 24, 0xffu) << "opaque";
            }
        }
    }
    const GLuint all[] = {yPlane, uvPlane, uPlane, vPlane, packedPlane};
    gl().glDeleteTextures(5, all);
    p.set.release();
}

} // namespace
} // namespace render

namespace render {
namespace {

// A frame of a texture sampled one texel a pixel.
class TestBinding final : public PlaneTextureBinding {
public:
    TestBinding(GLuint texture, int32_t w, int32_t h)
        : m_texture(texture)
        , m_w(w)
        , m_h(h)
    {
    }
    // Type 1 exchanges red and blue, so the words uploaded as GL_RGBA read back from the screen
    // unchanged.
    int32_t programType() const override { return 1; }
    void texCoordScale(float& x, float& y) const override
    {
        // Turns texel positions into texture coordinates: on a texture 8 wide, a source from 4 to
        // 8 becomes 0.5 to 1.
        x = 1.0f / float(m_w);
        y = 1.0f / float(m_h);
    }
    bool bind(int32_t unit) override
    {
        gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl().glBindTexture(GL_TEXTURE_2D, m_texture);
        return true;
    }
    void unbind(int32_t unit) override
    {
        gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        gl().glBindTexture(GL_TEXTURE_2D, 0);
    }
    void drawn(const PixelRect& rect) override { drawnRects.push_back(rect); }
    std::vector<PixelRect> drawnRects;

private:
    // Borrowed: the test that made the texture deletes it, after the last draw through this
    // binding.
    GLuint m_texture;
    int32_t m_w, m_h;
};

class TestSource final : public PlaneFrameSource {
public:
    int32_t prepareFrame(const PixelRect&, const float*, float) override { return answer; }
    PlaneTextureBinding* frameBinding() override { return binding; }
    // What prepareFrame reports: 1 for a frame to draw, 0 for nothing to draw, -1 for a failure.
    // The test sets it before each drawPlane.
    int32_t answer = 1;
    PlaneTextureBinding* binding = nullptr;
};

// A plane's frame lands on its destination from its source rectangle; a
// source with nothing to draw draws nothing, one that fails or a plane
// without a binding fails.
TEST(PlaneProgramTest, PlanesDrawTheirSourceOntoTheirDestination)
{
    PlaneStage p;
    ASSERT_TRUE(p.ready);
    constexpr int32_t tw = 8, th = 4;
    std::vector<uint32_t> words(size_t(tw) * th);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = 0xff000000u | uint32_t(i * 0x030507);
    const GLuint texture = makeTexture(GL_RGBA, tw, th, reinterpret_cast<const uint8_t*>(words.data()));
    TestBinding binding(texture, tw, th);
    PlaneProgramSet::Plane plane;
    // Rectangles are left, right, top, bottom, not position and size: columns 6 to 9 and rows 2 to
    // 4. The source is also 4 by 3, so texels are not scaled.
    plane.destination = {6, 10, 2, 5};
    plane.source = {4, 8, 1, 4};
    plane.binding = &binding;
    ASSERT_TRUE(p.set.drawPlane(plane, pixelProjection(kW, kH)));
    EXPECT_TRUE(plane.drawn);
    ASSERT_EQ(binding.drawnRects.size(), 1u);
    EXPECT_EQ(binding.drawnRects[0], plane.destination);
    const std::vector<uint32_t> screen = p.screen();
    ASSERT_EQ(screen.size(), size_t(kW) * kH);
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            const bool inside = x >= 6 && x < 10 && y >= 2 && y < 5;
            // Shifts the pixel from the destination to the source. Pixel (6, 2) shows word 1 * 8 +
            // 4 = 12, and pixel (9, 4) shows word 31, the last one.
            const uint32_t want = inside ? words[size_t(y - 2 + 1) * tw + size_t(x - 6 + 4)] : 0u;
            EXPECT_EQ(screen[size_t(y) * kW + size_t(x)], want) << x << "," << y;
        }
    }

    TestSource source;
    source.binding = &binding;
    plane.frameSource = &source;
    RecordingGl recording;
    // Nothing to draw counts as success, and drawn, still true from the first draw, must go back
    // to false.
    source.answer = 0;
    EXPECT_TRUE(p.set.drawPlane(plane, pixelProjection(kW, kH)));
    EXPECT_FALSE(plane.drawn);
    source.answer = -1;
    EXPECT_FALSE(p.set.drawPlane(plane, pixelProjection(kW, kH)));
    source.answer = 1;
    // The plane was given a binding of its own at the start, yet the draw has to fail: once a
    // frame source is set, the source's binding is the one that counts.
    source.binding = nullptr;
    EXPECT_FALSE(p.set.drawPlane(plane, pixelProjection(kW, kH)));
    // Covers the three calls since the recording began, so the two failures must not have drawn
    // anything either.
    EXPECT_EQ(recording.count("glDrawElements"), 0u);
    // The same plane draws again after the failures, which shows that they leave no lasting state
    // behind.
    source.binding = &binding;
    EXPECT_TRUE(p.set.drawPlane(plane, pixelProjection(kW, kH)));
    EXPECT_EQ(recording.count("glDrawElements"), 1u);
    gl().glDeleteTextures(1, &texture);
    p.set.release();
}

} // namespace
} // namespace render
