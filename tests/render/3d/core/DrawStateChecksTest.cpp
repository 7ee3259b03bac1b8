// The checks a clear or a draw passes before a back end executes it, as a
// script sees them: the recording core's draw runs them silently, then the
// same checks run again with an environment and name the first failure.
// Also the choice of framebuffer: the back buffer's, or a cached one.

#include "render/3d/core/RenderContext3D.h"
#include "render/3d/tshl/TshlErrorRecord.h"
#include "tests/render/3d/support/RaisingEnvironment.h"
#include "tests/render/3d/support/KeptResources3D.h"
#include "tests/render/3d/support/RecordingContext3D.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace render::test {
namespace {

FloatTriple unitScale()
{
    FloatTriple scale;
    scale.set(1, 1);
    return scale;
}

// A context that can draw: a back buffer cleared in full, a program writing
// output 0 and reading attribute 0, six uploaded indices up to 3 and a
// float4 stream of four vertices of 4 dwords.
struct DrawRig {
    RecordingContext3D context;
    RaisingEnvironment env;
    ProgramCore3D* program = nullptr;
    IndexBufferCore3D* indices = nullptr;
    VertexBufferCore3D* vertices = nullptr;
    // Declared last, so C++ destroys it first, while the context that created the resources is
    // still alive.
    KeptResources3D kept;

    // With configure false there is no back buffer and no clear, but the program, the indices and
    // the stream are set up all the same, so the missing back buffer is what stops a draw.
    explicit DrawRig(int32_t profile = 4, bool configure = true) : context(profile)
    {
        if (configure) {
            EXPECT_TRUE(context.configureBackBuffer(64, 64, 0, true, unitScale()));
            // Mask 7 covers every part of a back buffer with depth. Mask 1 clears the colour only
            // and makes a draw fail with 3692, as a row below shows.
            EXPECT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 7, false));
        }
        program = kept.keep(context.createProgram());
        TshlErrorRecord errors;
        program->upload(nullptr, 0, nullptr, 0, nullptr, errors);
        program->usage().outputMasks[0] = 0xF;
        program->usage().attributeMasks[0] = 0xF;
        useProgram();
        indices = kept.keep(context.createIndexBuffer(6, 0));
        indices->initPendingUploads(6);
        indices->markUploaded(0, 6);
        // The largest index, 3, fixes how many vertices stream 0 must hold: four pass, and the row
        // with a buffer of three fails with 3609.
        const uint16_t values[] = { 0, 1, 2, 2, 1, 3 };
        indices->storeIndices16(values, nullptr, 6);
        vertices = vertexBuffer(4, 4);
        context.setVertexStream(0, vertices, 0, 64, nullptr);
    }
    VertexBufferCore3D* vertexBuffer(int32_t count, int32_t dwords, int32_t instances = 0)
    {
        VertexBufferCore3D* buffer = kept.keep(context.createVertexBuffer(count, dwords, 0, instances));
        buffer->initPendingUploads(uint32_t(count));
        buffer->markUploaded(0, uint32_t(count));
        return buffer;
    }
    // A texture with every level present.
    template <class T>
    T* complete(T* texture)
    {
        kept.keep(texture);
        texture->markLevelsDefined(0);
        return texture;
    }
    // Declares sampler 's' as the fragment program does.
    SamplerToken& declare(int32_t s, uint32_t dimension = 0)
    {
        // The reference points into the program's own usage record, so setNibble on the result
        // edits the declaration in place. Nibble 1 is the dimension, 3 the wrap and 4 the mip
        // filter. A row calls useProgram afterwards to hand the edits to the context.
        SamplerToken& token = program->usage().samplers[s];
        token.registerNumber = uint16_t(s);
        token.registerType = SamplerToken::kSamplerRegister;
        token.setNibble(1, dimension);
        return token;
    }
    // setProgram merges the declarations into the context's samplers at the moment of the call, so
    // this has to run again after a declare. Changes to the attribute and output masks need no
    // second call: the rows that make them still get their error.
    void useProgram() { context.setProgram(program, program->usage().samplers); }
    // The draw as the script native runs it: the core's draw, and when it
    // fails the checks again with the environment.
    std::string draw(int32_t numTriangles = 2, int32_t firstIndex = 0, int32_t instances = 0)
    {
        if (context.drawTriangles(indices, numTriangles, firstIndex, false, instances, instances > 0))
            return "";
        // The failed draw has left its arguments in the state record, so the second pass judges
        // the same triangle count and first index.
        const std::string raised = raisedText([&] { context.validateDrawState(*context.state(), &env); });
        // A draw that went through gives the empty string, so a refused draw for which the second
        // pass raises nothing needs a text of its own.
        return raised.empty() ? "failed without an error" : raised;
    }
};

TEST(DrawStateChecks, TheFirstFailingCheckNamesTheError)
{
    // A non-empty expected string is the error id, then the message's values after a space,
    // separated by commas. In 3603 2,1,6 they are the triangle count, the first index and the
    // buffer's index count: 1 + 2 * 3 = 7 is one more than 6.
    const struct {
        const char* what;
        std::function<void(DrawRig&)> arrange;
        int32_t numTriangles, firstIndex;
        const char* raised;
    } rows[] = {
        { "a valid draw", [](DrawRig&) {}, 2, 0, "" },
        { "0 triangles at 0", [](DrawRig&) {}, 0, 0, "" },
        { "the indices end at the count", [](DrawRig&) {}, 1, 3, "" },
        { "one index past the count", [](DrawRig&) {}, 2, 1, "3603 2,1,6" },
        { "a negative first index", [](DrawRig&) {}, 1, -1, "3602 1,-1" },
        { "no program", [](DrawRig& r) { r.context.setProgram(nullptr, nullptr); }, 2, 0, "3600" },
        { "indices never uploaded",
          [](DrawRig& r) { r.indices->initPendingUploads(6); }, 2, 0, "3601" },
        { "a buffer with one vertex fewer than the largest index needs",
          [](DrawRig& r) { r.context.setVertexStream(0, r.vertexBuffer(3, 4), 0, 64, nullptr); }, 2, 0, "3609 0" },
        { "bytes4 at offset 3 of 4 dwords",
          [](DrawRig& r) { r.context.setVertexStream(0, r.vertices, 3, 65, nullptr); }, 2, 0, "" },
        { "bytes4 at offset 4 of 4 dwords",
          [](DrawRig& r) { r.context.setVertexStream(0, r.vertices, 4, 65, nullptr); }, 2, 0, "3610 0" },
        { "a stream the program does not read",
          [](DrawRig& r) { r.context.setVertexStream(3, r.vertices, 0, 64, nullptr); }, 2, 0, "3607 3" },
        { "an attribute with no stream",
          [](DrawRig& r) { r.program->usage().attributeMasks[2] = 1; }, 2, 0, "3611 2" },
        { "output 1 written with no target",
          [](DrawRig& r) { r.program->usage().outputMasks[1] = 1; }, 2, 0, "3774" },
        { "a scissor left of the target",
          [](DrawRig& r) { r.context.setScissor(-10, 0, 10, 10); }, 2, 0, "3706" },
        { "a scissor touching column 0",
          [](DrawRig& r) { r.context.setScissor(-10, 0, 11, 10); }, 2, 0, "" },
        { "the same texture on samplers 2 and 5, other wraps",
          [](DrawRig& r) {
              // Samplers 2 and 5 hold one texture with wrap 0 and wrap 1, which is refused. The
              // message names the higher sampler first, hence 5,2.
              r.declare(2).setNibble(3, 0);
              r.declare(5).setNibble(3, 1);
              r.useProgram();
              Texture2DCore3D* t = r.complete(r.context.createTexture(8, 8, 1, false, 0));
              r.context.setTexture(2, t, nullptr);
              r.context.setTexture(5, t, nullptr);
          },
          2, 0, "3695 5,2" },
        { "the same texture on samplers 2 and 5, other biases only",
          [](DrawRig& r) {
              r.declare(2);
              r.declare(5);
              // The bias is not among the settings that must agree between samplers sharing a
              // texture, so a bias of 2 on sampler 5 alone passes.
              r.program->usage().samplers[5].lodBias = 2;
              r.useProgram();
              Texture2DCore3D* t = r.complete(r.context.createTexture(8, 8, 1, false, 0));
              r.context.setTexture(2, t, nullptr);
              r.context.setTexture(5, t, nullptr);
          },
          2, 0, "" },
        { "a texture bound for rendering and on sampler 0",
          [](DrawRig& r) {
              r.declare(0);
              r.useProgram();
              Texture2DCore3D* t = r.complete(r.context.createTexture(64, 64, 1, true, 0));
              r.context.setRenderTarget(t, false, 0, 0, 0);
              r.context.clear(0, 0, 0, 1, 0, 1, 1, false);
              r.context.setTexture(0, t, nullptr);
          },
          2, 0, "3604 0" },
        { "a cube sampled with repeat",
          [](DrawRig& r) {
              r.declare(1, 1).setNibble(3, 1);
              r.useProgram();
              r.context.setTexture(1, r.complete(r.context.createCubeTexture(8, 1, false, 0)), nullptr);
          },
          2, 0, "3753" },
        { "a rectangle texture with a mip filter",
          [](DrawRig& r) {
              r.declare(4).setNibble(4, 1);
              r.useProgram();
              r.context.setTexture(4, r.complete(r.context.createRectangleTexture(8, 8, 1, false)), nullptr);
          },
          2, 0, "3755 4" },
        { "a 2D texture declared as a cube",
          [](DrawRig& r) {
              r.declare(0, 1);
              r.useProgram();
              r.context.setTexture(0, r.complete(r.context.createTexture(8, 8, 1, false, 0)), nullptr);
          },
          2, 0, "3754" },
        { "a texture the program does not sample",
          [](DrawRig& r) { r.context.setTexture(6, r.complete(r.context.createTexture(8, 8, 1, false, 0)), nullptr); },
          2, 0, "3697 6" },
        { "a declared sampler without a texture",
          [](DrawRig& r) {
              r.declare(3);
              r.useProgram();
          },
          2, 0, "3663 3" },
        { "a texture whose base level is missing",
          [](DrawRig& r) {
              r.declare(0);
              r.useProgram();
              r.context.setTexture(0, r.kept.keep(r.context.createTexture(8, 8, 1, false, 0)), nullptr);
          },
          2, 0, "3700" },
        { "depth written into a back buffer without depth",
          [](DrawRig& r) {
              r.context.configureBackBuffer(64, 64, 0, false, unitScale());
              r.context.clear(0, 0, 0, 1, 0, 1, 1, false);
              r.program->usage().depthMask = 1;
          },
          2, 0, "3776" },
        { "a back buffer with depth cleared in colour only",
          [](DrawRig& r) {
              bool first = false;
              // Ends the frame in which the constructor cleared everything, which resets the clear
              // mask to 0. The clear after it then covers the colour alone, while the back buffer
              // still has depth.
              r.context.present(false, &r.env, first);
              r.context.clear(0, 0, 0, 1, 0, 1, 1, false);
          },
          2, 0, "3692" },
    };
    for (const auto& row : rows) {
        DrawRig rig;
        row.arrange(rig);
        EXPECT_EQ(rig.draw(row.numTriangles, row.firstIndex), row.raised) << row.what;
    }
}

TEST(DrawStateChecks, NoBackBufferComesBeforeEverything)
{
    DrawRig rig(4, false);
    // Adds a second fault, which alone would give 3600, to show that the missing back buffer is
    // reported ahead of it.
    rig.context.setProgram(nullptr, nullptr);
    EXPECT_EQ(rig.draw(), "3698");
    EXPECT_EQ(raisedText([&] { rig.context.clear(0, 0, 0, 1, 0, 1, 7, true); }), "")
        << "the core's clear fails silently";
    EXPECT_EQ(raisedText([&] { rig.context.validateDrawState(*rig.context.state(), &rig.env); }), "3698");
}

TEST(DrawStateChecks, AReadBackChecksTargetsAndClears)
{
    DrawRig rig;
    EXPECT_EQ(raisedText([&] { rig.context.checkTargetsForReadBack(&rig.env); }), "");
    bool first = false;
    // The present ends the cleared frame, so the same call that passed a moment ago now finds a
    // back buffer with nothing cleared.
    rig.context.present(false, &rig.env, first);
    EXPECT_EQ(raisedText([&] { rig.context.checkTargetsForReadBack(&rig.env); }), "3692");
    DrawRig unconfigured(4, false);
    EXPECT_EQ(raisedText([&] { unconfigured.context.checkTargetsForReadBack(&unconfigured.env); }), "3698");
}

TEST(DrawStateChecks, MoreThanOneOutputNeedsAStandardProfile)
{
    // Version 30 is the border at which the error id changes from 3724 to 3779; the draw is
    // refused on both sides of it.
    for (const int32_t version : { 29, 30 }) {
        DrawRig rig(1);
        rig.context.setContentVersion(version);
        rig.context.setRenderTarget(rig.kept.keep(rig.context.createTexture(64, 64, 1, true, 0)), false, 0, 0, 1);
        EXPECT_EQ(rig.draw(), version >= 30 ? "3779" : "3724") << "content version " << version;
    }
    // On a standard context the outputs must agree with output 0.
    DrawRig rig(4);
    Texture2DCore3D* first = rig.kept.keep(rig.context.createTexture(64, 64, 1, true, 0));
    Texture2DCore3D* small = rig.kept.keep(rig.context.createTexture(32, 64, 1, true, 0));
    // The three steps build on each other. Here slot 1 is bound and slot 0 is empty; next, slot 0
    // gets 64 x 64 against 32 x 64 in slot 1; last, slot 1 gets the texture already in slot 0.
    rig.context.setRenderTarget(small, false, 0, 0, 1);
    EXPECT_EQ(rig.draw(), "3728") << "output 0 empty";
    rig.context.setRenderTarget(first, false, 0, 0, 0);
    EXPECT_EQ(rig.draw(), "3729") << "another size";
    rig.context.setRenderTarget(first, false, 0, 0, 1);
    EXPECT_EQ(rig.draw(), "3730") << "the same texture twice";
}

TEST(DrawStateChecks, AnisotropicFilteringWithoutMipmapsBecomesLinear)
{
    DrawRig rig;
    rig.declare(0);
    rig.useProgram();
    Texture2DCore3D* baseOnly = rig.kept.keep(rig.context.createTexture(8, 8, 1, false, 0));
    // Only level 0 of the 8 x 8 texture is defined this way, unlike with complete. That suffices
    // as long as the sampler uses no mip filter.
    baseOnly->setLevelBeingUploaded(0);
    baseOnly->levelUploaded();
    rig.context.setTexture(0, baseOnly, nullptr);
    // The arguments are sampler, wrap, filter and mip filter, so this is filter 3 without mipmaps.
    // It comes after useProgram, which would put the declaration's values over it.
    rig.context.setSamplerState(0, 0, 3, 0, nullptr);
    EXPECT_EQ(rig.draw(), "");
    EXPECT_EQ(rig.context.currentState().samplers[0].filter(), 1u) << "the state's filter became linear";
    // Filter 3 has to be set again, because the draw above stored 1 in the state record itself and
    // did not merely use it for that draw.
    rig.context.setSamplerState(0, 0, 3, 1, nullptr);
    EXPECT_EQ(rig.draw(), "3700") << "with a mip filter every level is needed";
    EXPECT_EQ(rig.context.currentState().samplers[0].filter(), 3u) << "with a mip filter the filter stays";
}

TEST(DrawStateChecks, InstancedStreamsNeedEnoughElements)
{
    DrawRig rig(5);
    // Two elements, each serving three instances, cover 2 * 3 = 6 instances. A seventh would need
    // a third element, so that draw fails with 3785 for stream 1.
    VertexBufferCore3D* perInstance = rig.vertexBuffer(2, 4, 3);
    rig.program->usage().attributeMasks[1] = 0xF;
    rig.context.setVertexStream(1, perInstance, 0, 64, nullptr);
    EXPECT_EQ(rig.draw(2, 0, 6), "");
    EXPECT_EQ(rig.draw(2, 0, 7), "3785 1");
}

TEST(RenderTargetBinding, TheSameTargetTwiceIsTheSameObject)
{
    std::vector<std::string> log;
    RecordingSettings settings;
    settings.targetLog = &log;
    RecordingContext3D context(4, settings);
    ASSERT_TRUE(context.configureBackBuffer(64, 64, 0, false, unitScale()));
    Texture2DCore3D* texture = context.createTexture(32, 32, 1, true, 0);
    ASSERT_TRUE(context.setRenderTarget(texture, false, 0, 0, 0));
    ASSERT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 1, false));
    bool changed = true;
    // The clear has already bound this target, so asking again must find the same cache entry and
    // add no line to the log. The flag starts as true so that false has to come from the call.
    RenderTarget3D* again = context.bindRenderTarget(changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(again, context.targetCacheEntry(0));
    EXPECT_EQ(context.targetCacheCount(), 1);
    EXPECT_EQ(texture->attachmentCount(), 1);
    EXPECT_EQ(log, std::vector<std::string>({ "target 0: configure 32x32", "target 0: attachColor 2 face 0 outputs 4" }));

    log.clear();
    context.setRenderTarget(nullptr, false, 0, 0, 0);
    ASSERT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 1, false));
    EXPECT_EQ(log, std::vector<std::string>({ "target 0: detachColor", "target 1: configure 64x64" }))
        << "the back buffer's framebuffer is made at its first binding";
    EXPECT_EQ(texture->attachmentCount(), 0);
    EXPECT_EQ(context.backBufferTarget(), context.bindRenderTarget(changed));
    EXPECT_FALSE(changed);
    texture->releaseReference();
}

TEST(RenderTargetBinding, TheSeventeenthConfigurationReusesTheLastEntry)
{
    std::vector<std::string> log;
    RecordingSettings settings;
    settings.targetLog = &log;
    RecordingContext3D context(4, settings);
    ASSERT_TRUE(context.configureBackBuffer(64, 64, 0, false, unitScale()));
    std::vector<Texture2DCore3D*> textures;
    for (int32_t i = 0; i < 17; ++i) {
        // i % 4 chooses the width and i / 4 the height, so no two of the 17 sizes are equal and
        // none can match an earlier entry: 3 gives 32 x 4, 15 gives 32 x 32 and 16 gives 4 x 64.
        Texture2DCore3D* texture = context.createTexture(4 << (i % 4), 4 << (i / 4), 1, true, 0);
        textures.push_back(texture);
        ASSERT_TRUE(context.setRenderTarget(texture, false, 0, 0, 0));
        ASSERT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 1, false)) << i;
        // The first sixteen sizes fill entries 0 to 15. The seventeenth finds the cache full and
        // takes entry 15 over, configuring it anew instead of adding another.
        EXPECT_EQ(context.currentTargetEntry(), std::min(i, 15));
    }
    EXPECT_EQ(context.targetCacheCount(), 16);
    EXPECT_EQ(log.back(), "target 15: attachColor " + std::to_string(textures[16]->id()) + " face 0 outputs 4");
    EXPECT_EQ(log[log.size() - 2], "target 15: configure 4x64");

    // After a present, the next binding deletes the entries no binding used.
    bool first = false;
    RaisingEnvironment env;
    context.present(false, &env, first);
    ASSERT_TRUE(context.setRenderTarget(textures[3], false, 0, 0, 0));
    ASSERT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 1, false));
    EXPECT_EQ(context.targetCacheCount(), 16) << "every entry was used in the frame before";
    context.present(false, &env, first);
    // In the frame just presented this was the only size bound, so the other fifteen entries go at
    // this binding. One frame earlier they stayed, because the loop had bound them all before the
    // first present.
    ASSERT_TRUE(context.setRenderTarget(textures[3], false, 0, 0, 0));
    ASSERT_TRUE(context.clear(0, 0, 0, 1, 0, 1, 1, false));
    EXPECT_EQ(context.targetCacheCount(), 1) << "only the entry of the last frame is left";
    for (Texture2DCore3D* texture : textures)
        texture->releaseReference();
}

} // namespace
} // namespace render::test
