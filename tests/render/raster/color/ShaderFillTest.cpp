// Pixel-shader fills: the blocks the kernel hands to the interpreter, the
// pixel-centre coordinates of their lanes, the set-up of the instance, and
// the fill without a shader program, and the colour transform on its output.

#include "render/raster/color/RColor.h"
#include "render/raster/color/ShaderFill.h"
#include "tests/render/raster/context/ColourReference.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace coreplayer::testing {

namespace {

// Runs pixel-shader fills against a fake shader that records what it is given and paints one flat
// colour. ShaderSource builds the fill around it; a test then asks for a span, either through
// shaderFillSpan for the shader's own output or through the source's span function for that output
// composited onto a buffer. Tests that check y coordinates select the row first, since a span call
// passes only x.
constexpr render::RPixel kWhite { 255, 255, 255, 255 };

// Records each block run and writes a known colour for its pixels.
struct RecordingShader final : render::PixelShaderInstance {
    struct Run {
        int32_t count, rows, lanes;
        render::RPixel* output;
        // Copied on each run, because the coordinates in the instance change from one run to the
        // next.
        float laneX[4], laneY[4];
        bool setsAgree;
    };
    std::vector<Run> runs;
    render::RPixel colour { 0, 0, 128, 128 };

    void runSpan(int32_t count, int32_t rows, int32_t lanes) override
    {
        Run r { count, rows, lanes, output, {}, {}, true };
        for (int k = 0; k < 4; ++k) {
            r.laneX[k] = coordinates[0].laneX[k];
            r.laneY[k] = coordinates[0].laneY[k];
            // Stays false after a single mismatch, so one flag covers all four lanes of both
            // coordinate sets.
            r.setsAgree = r.setsAgree && coordinates[1].laneX[k] == r.laneX[k] && coordinates[1].laneY[k] == r.laneY[k];
        }
        runs.push_back(r);
        for (int32_t i = 0; i < count; ++i)
            output[i] = colour;
    }
    render::PixelShaderInstance* forWorker(int32_t) override { return nullptr; }
};

// Holds a fill ready to paint. The destructor body runs before the members are destroyed, so the
// cache is released while the target's context still exists. The source refers to the shader, so
// tests declare the shader first and it outlives this object.
struct ShaderSource {
    explicit ShaderSource(RecordingShader* shader, int32_t a = 0x10000, int32_t d = 0x10000,
        const render::ColorTransform* transform = nullptr)
        : target(32, 8, render::kStoreArgb, 1)
    {
        render::RColor::setupShader(source, transform, render::MATRIX(), shader);
        // The inverse is replaced between set-up and buildCache because the bias is derived from
        // it: the identity would give a bias of 0, not the -16384 expected for 0x8000. Terms are
        // 16.16 fixed point, so 0x10000 is 1.
        render::MATRIX& inverse = static_cast<render::ShaderRecord*>(source.kindData)->inverse;
        inverse.fx = { a, 0, 0, d };
        inverse.type = render::MATRIX::kFixedInverse;
        render::RColor::buildCache(source, &target.context);
    }
    ~ShaderSource() { render::RColor::releaseCache(source); }
    Target target;
    render::RColor source;
};

TEST(ShaderFill, RunsAreHandedOverInWholeBlocksOfFourAndOnePartialBlock)
{
    struct Case {
        int32_t length;
        std::vector<std::pair<int32_t, int32_t>> blocks;   // count, lanes
    };
    // Whole blocks go out together in one run and the remainder in a second: 10 pixels give a run
    // of 8 on four lanes, then 2 on two. Under four pixels there is only the partial run.
    const Case cases[] = {
        { 3, { { 3, 3 } } }, { 8, { { 8, 4 } } }, { 10, { { 8, 4 }, { 2, 2 } } }, { 1, { { 1, 1 } } } };
    for (const Case& c : cases) {
        RecordingShader shader;
        ShaderSource s(&shader);
        s.target.context.selectRow(3);
        std::vector<render::RPixel> out(size_t(c.length));
        ASSERT_TRUE(render::shaderFillSpan(s.source, 5, 5 + c.length, out.data()));
        ASSERT_EQ(shader.runs.size(), c.blocks.size()) << c.length;
        int32_t at = 0;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const RecordingShader::Run& r = shader.runs[i];
            EXPECT_EQ(r.count, c.blocks[i].first);
            EXPECT_EQ(r.lanes, c.blocks[i].second);
            EXPECT_EQ(r.rows, 1);
            EXPECT_EQ(r.output, out.data() + at);
            EXPECT_TRUE(r.setsAgree);
            // Lanes sample the centres of their pixels.
            for (int k = 0; k < 4; ++k) {
                // All four lanes are filled even in a partial run: for length 1 they are 5.5 to
                // 8.5, though only the first belongs to the span. For length 10 the second run
                // starts at 13.5.
                EXPECT_FLOAT_EQ(r.laneX[k], 5.5f + float(at + k)) << c.length << " block " << i;
                EXPECT_FLOAT_EQ(r.laneY[k], 3.5f);
            }
            at += r.count;
        }
    }
}

TEST(ShaderFill, TheBiasKeepsLanesOnPixelCentresUnderAScale)
{
    // The inverse halves (the fill doubles): bias min(a, c, 0) -
    // nearest((65536 - |(a, c)|) / 2) = -16384 on each axis.
    RecordingShader shader;
    ShaderSource s(&shader, 0x8000, 0x8000);
    EXPECT_EQ(static_cast<render::ShaderRecord*>(s.source.kindData)->biasX, -16384);
    EXPECT_EQ(static_cast<render::ShaderRecord*>(s.source.kindData)->biasY, -16384);
    s.target.context.selectRow(2);
    render::RPixel out[4];
    render::shaderFillSpan(s.source, 4, 8, out);
    ASSERT_EQ(shader.runs.size(), 1u);
    // Pixel 4 has its centre at 4.5, which halves to 2.25. In the fill's terms that is 4 * 0.5,
    // plus 0.5, plus the bias of -0.25. Row 2 gives 1.25 in the same way.
    EXPECT_FLOAT_EQ(shader.runs[0].laneX[0], 2.25f);
    EXPECT_FLOAT_EQ(shader.runs[0].laneX[1], 2.75f);
    EXPECT_FLOAT_EQ(shader.runs[0].laneY[0], 1.25f);
    EXPECT_FLOAT_EQ(shader.coordinates[0].stepX, 0.5f);
    EXPECT_FLOAT_EQ(shader.coordinates[0].centreX, -0.5f);
}

TEST(ShaderFill, TheSpanCompositesTheShaderOutputAndWithoutAProgramPaintsNothing)
{
    RecordingShader shader;
    ShaderSource s(&shader);
    EXPECT_EQ(shader.outputWidth, 256);
    EXPECT_EQ(shader.outputHeight, 1);
    EXPECT_EQ(shader.outputFormat, render::PixelShaderInstance::kSpanOutputFormat);
    EXPECT_FLOAT_EQ(shader.inputs[15].offsetX, -0.5f);
    EXPECT_EQ(s.source.seeThrough, 1);
    ASSERT_TRUE(s.source.isBuilt());
    render::RPixel buffer[6];
    std::fill(buffer, buffer + 6, kWhite);
    s.source.span(s.source, 0, 6, buffer);
    // Source-over on white: a channel at 0 keeps 255 * (255 - 128) / 255 = 127, and one at 128
    // adds up to 255.
    for (const render::RPixel& p : buffer)
        EXPECT_EQ(p, (render::RPixel { 127, 127, 255, 255 }));

    // A null shader still yields a callable span function, which leaves the buffer as it was.
    // shaderFillSpan reports the missing program by returning false.
    ShaderSource none(nullptr);
    ASSERT_TRUE(none.source.isBuilt());
    std::fill(buffer, buffer + 6, kWhite);
    none.source.span(none.source, 0, 6, buffer);
    for (const render::RPixel& p : buffer)
        EXPECT_EQ(p, kWhite);
    EXPECT_FALSE(render::shaderFillSpan(none.source, 0, 6, buffer));
}

TEST(ShaderFill, TheColourTransformAppliesToTheShaderOutput)
{
    render::ColorTransform tint;
    tint.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    // Each channel has a multiplier in 256ths followed by an addend, so the pair 256, 0 leaves it
    // unchanged. The -10 covers an addend below zero.
    tint.terms = { 200, 0, 128, 0, 256, 40, 256, -10 };
    render::ColorTransform fade;
    fade.kind = render::ColorTransform::kMultiply;
    fade.terms = { 64, 0, 256, 0, 256, 0, 256, 0 };
    for (const render::ColorTransform* transform : { &tint, &fade }) {
        RecordingShader shader;
        shader.colour = { 20, 60, 180, 200 };
        ShaderSource s(&shader, 0x10000, 0x10000, transform);
        // The reference works in doubles on the premultiplied colour. It is compared with the raw
        // output and, laid over white, with the composited buffer.
        Channels want = transformed(*transform, shader.colour.toWord());
        render::RPixel out[5];
        ASSERT_TRUE(render::shaderFillSpan(s.source, 0, 5, out));
        render::RPixel buffer[5];
        std::fill(buffer, buffer + 5, kWhite);
        s.source.span(s.source, 0, 5, buffer);
        for (int32_t x = 0; x < 5; ++x) {
            // Unpremultiplying and premultiplying again in bytes: 2.
            EXPECT_LE(largestDifference(out[x].toWord(), toWord(want)), 2) << std::hex << out[x].toWord();
            EXPECT_LE(largestDifference(buffer[x].toWord(), toWord(over(want, kWhite.toWord()))), 2)
                << std::hex << buffer[x].toWord();
        }
    }
}

} // namespace

} // namespace coreplayer::testing
