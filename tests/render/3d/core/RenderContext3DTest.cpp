// The 3D context core: back-buffer configuration and its limits, the
// setters' bounds, the draw-call budget, present's clear rule, the state
// record's hand-over to draw, resource ids and budgets, the metrics and the
// back end's draw checks.

#include "render/3d/core/Context3DEnvironment.h"
#include "render/3d/core/Context3DTelemetry.h"
#include "tests/render/3d/support/RecordingContext3D.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace render::test {
namespace {

// What an environment raised.
struct Raised {
    Context3DErrorClass errorClass;
    int32_t id;
};

// Leaves the context call by a C++ exception, since raise is declared not to return. The message's
// values are dropped, so the tests here compare error ids alone.
class ThrowingEnvironment final : public Context3DEnvironment {
public:
    [[noreturn]] void raise(Context3DErrorClass errorClass, int32_t id, std::initializer_list<std::string>) override
    {
        throw Raised { errorClass, id };
    }
};

// The id raised by 'body', 0 when it raised nothing.
template <class F>
int32_t raisedId(F&& body)
{
    try {
        body();
    } catch (const Raised& r) {
        return r.id;
    }
    return 0;
}

class RecordingTelemetry final : public Context3DTelemetry {
public:
    bool connected() const override { return true; }
    void writeInt(const char* label, int64_t value) override { lines.push_back(std::string(label) + "=" + std::to_string(value)); }
    // Keyed by the metric's index, not by its label. An index seen for the first time is written
    // whatever its value, so a metric of 0 still appears once.
    void writeIntIfChanged(int32_t index, const char* label, int64_t value) override
    {
        auto it = last.find(index);
        if (it != last.end() && it->second == value)
            return;
        last[index] = value;
        writeInt(label, value);
    }
    void writeString(const char* label, const char* text) override { lines.push_back(std::string(label) + "=" + text); }
    std::vector<std::string> lines;
    // Kept apart from the lines: a test that empties those between two reports still has the old
    // values here, so the second report shows the changes alone.
    std::map<int32_t, int64_t> last;
};

const FloatTriple kUnitScale {};

TEST(RenderContext3D, ConfigureBackBuffer)
{
    RecordingContext3D context(1);
    const struct {
        uint32_t width, height, antiAlias;
        bool depthAndStencil;
        bool configured;
        uint32_t reads;
    } rows[] = {
        { 32, 32, 0, true, true, 32 },
        { 31, 32, 0, true, false, 0 },
        { 32, 31, 0, true, false, 0 },
        { 2048, 2048, 9, false, false, 0 },
        { 2048, 2048, 8, false, true, 2048 },
        { 16385, 64, 0, true, false, 0 },
        { 16384, 64, 0, true, true, 16384 },
        { 0xFFFFFFFFu, 64, 0, true, false, 0 },
    };
    // All rows share one context, so a refused size is seen to take away the back buffer the row
    // before it configured: 31 x 32 after 32 x 32 reads 0, not 32. 0xFFFFFFFF is refused as a huge
    // size and must not slip under the limit as a negative one.
    for (const auto& row : rows) {
        EXPECT_EQ(context.configureBackBuffer(row.width, row.height, row.antiAlias, row.depthAndStencil, kUnitScale),
                  row.configured) << row.width << " x " << row.height << " aa " << row.antiAlias;
        EXPECT_EQ(context.backBufferWidth(), row.reads) << row.width << " x " << row.height;
        if (row.configured) {
            EXPECT_EQ(context.currentState().currentTarget, context.currentState().backBuffer)
                << "the current target follows a configured back buffer";
        }
    }

    FloatTriple two;
    two.set(2, 2);
    ASSERT_TRUE(context.configureBackBuffer(400, 300, 2, true, two));
    EXPECT_EQ(context.currentState().backBuffer.scaleX, 2.0f);
    FloatTriple three;
    three.set(3, 3);
    // Only the scale differs from the call before, so this one succeeds without storing 3. The
    // change of depth flag further down makes the context configure again, and the new scale is
    // stored along with it.
    EXPECT_TRUE(context.configureBackBuffer(400, 300, 2, true, three));
    EXPECT_EQ(context.currentState().backBuffer.scaleX, 2.0f) << "the same size with another scale keeps the old scales";
    EXPECT_TRUE(context.configureBackBuffer(400, 300, 2, false, three));
    EXPECT_EQ(context.currentState().backBuffer.scaleX, 3.0f) << "another depth flag configures again";
}

TEST(RenderContext3D, ConfigureResetsTheClearMaskOnlyUnderItsBehaviourFlag)
{
    for (const bool reset : { true, false }) {
        RecordingContext3D context(1);
        context.setBehaviourFlags(reset ? 0x80 : 0);
        ASSERT_TRUE(context.configureBackBuffer(64, 64, 0, true, kUnitScale));
        context.clear(0, 0, 0, 1, 0, 1, 7, false);
        ASSERT_EQ(context.backBufferClearMask(), 7u);
        // The width has to differ for this test to mean anything: a repeat of the same arguments
        // is taken as already configured, and the mask could then stay at 7 whatever flag bit 7
        // says.
        ASSERT_TRUE(context.configureBackBuffer(128, 64, 0, true, kUnitScale));
        EXPECT_EQ(context.backBufferClearMask(), reset ? 0u : 7u) << "flag bit 7 " << reset;
    }
}

TEST(RenderContext3D, MaximumBackBufferSize)
{
    const struct {
        uint32_t deviceLimit, set, reads;
    } rows[] = {
        { 16384, 10, 32 }, { 16384, 31, 32 }, { 16384, 32, 32 }, { 16384, 100000, 16384 },
        { 4096, 100000, 4096 }, { 20000, 100000, 16384 }, { 20000, 0xFFFFFFFFu, 16384 }, { 2048, 1500, 1500 },
    };
    // The setting is clamped, up to 32 at the low end and down to the smaller of the device limit
    // and 16384 at the high end. 10 reads 32, and 100000 reads 4096 on a device limited to 4096
    // but 16384 on one limited to 20000.
    for (const auto& row : rows) {
        RecordingSettings settings;
        settings.deviceLimit = row.deviceLimit;
        RecordingContext3D context(1, settings);
        EXPECT_EQ(context.maxBackBufferWidth(), std::min(row.deviceLimit, 16384u)) << "before any setting";
        context.setMaxBackBufferWidth(row.set);
        context.setMaxBackBufferHeight(row.set);
        EXPECT_EQ(context.maxBackBufferWidth(), row.reads) << row.deviceLimit << " set " << row.set;
        EXPECT_EQ(context.maxBackBufferHeight(), row.reads);
        EXPECT_TRUE(context.widthInRange(row.reads));
        EXPECT_FALSE(context.widthInRange(row.reads + 1));
        EXPECT_FALSE(context.heightInRange(31));
    }
}

TEST(RenderContext3D, SetterBounds)
{
    RecordingContext3D context(1);
    ThrowingEnvironment env;
    const float values[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // Type 0 has 250 vertex registers and type 1 has 200 fragment registers: 249 + 1 = 250 fits,
    // 249 + 2 = 251 does not. First 1 with count 0x7FFFFFFF would overflow a signed 32-bit sum and
    // must still be refused. The eight floats above fill two registers, so no accepted row may
    // have a count above 2.
    const struct {
        int32_t type, first, count;
        int32_t raised;
    } rows[] = {
        { 0, 249, 1, 0 }, { 0, 249, 2, 2006 }, { 1, 199, 1, 0 }, { 1, 200, 1, 2006 },
        { 0, -1, 1, 2006 }, { 0, 0, -1, 2006 }, { 0, 1, 0x7FFFFFFF, 2006 }, { 1, 0, 2, 0 },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(raisedId([&] { context.setConstantsFromFloats(row.type, values, row.first, row.count, &env); }), row.raised)
            << "type " << row.type << " first " << row.first << " count " << row.count;
        EXPECT_EQ(context.setConstantsFromFloats(row.type, values, row.first, row.count, nullptr), row.raised == 0)
            << "without an environment the answer is false";
    }
    EXPECT_FALSE(context.setConstantsFromFloats(2, values, 0, 1, &env)) << "another program type";
    EXPECT_EQ(context.currentState().vertexConstants[249][0], 1.0f);
    EXPECT_EQ(context.currentState().fragmentConstants[1][3], 8.0f);
    const double doubles[4] = { 0.1, 2, 3, 4 };
    EXPECT_TRUE(context.setConstantsFromDoubles(0, doubles, 5, 1, &env));
    EXPECT_EQ(context.currentState().vertexConstants[5][0], 0.1f) << "converted to single precision";

    EXPECT_EQ(raisedId([&] { context.setSamplerState(16, 1, 1, 1, &env); }), 2006);
    EXPECT_EQ(raisedId([&] { context.setTexture(16, nullptr, &env); }), 2006);
    EXPECT_EQ(raisedId([&] { context.setVertexStream(16, nullptr, 0, 16, &env); }), 2006);
    EXPECT_FALSE(context.setVertexStream(-1, nullptr, 0, 16, nullptr));
    EXPECT_TRUE(context.setSamplerState(15, 2, 1, 3, &env));
    const SamplerToken& token = context.currentState().samplers[15];
    EXPECT_EQ(token.wrap(), 2u);
    EXPECT_EQ(token.filter(), 1u);
    EXPECT_EQ(token.mipFilter(), 3u);

    // The first argument is a set of faces: 0 is none and is refused, 1 is the front and 3 is
    // both. The compare function follows it, and the action for both tests passing comes last.
    EXPECT_FALSE(context.setStencilActions(0, 1, 2, 3, 4)) << "face 0 stores nothing";
    EXPECT_FALSE(context.currentState().frontStencil.anySet());
    EXPECT_FALSE(context.currentState().backStencil.anySet());
    EXPECT_TRUE(context.setStencilActions(3, 1, 2, 3, 4));
    EXPECT_EQ(context.currentState().frontStencil.bothPassAction, 4);
    EXPECT_EQ(context.currentState().backStencil.compare, 1);
    EXPECT_TRUE(context.setStencilActions(1, 5, 0, 0, 0));
    EXPECT_EQ(context.currentState().frontStencil.compare, 5);
    EXPECT_EQ(context.currentState().backStencil.compare, 1) << "front only";

    context.setBehaviourFlags(0);
    // 0x1FF is cut to eight bits, 0xFF, and then to 0x0F by the read mask; the write mask 0x3F0
    // keeps 0xF0. Under flag bit 9 the read mask is not applied, but the cut to eight bits stays,
    // so the reference is 0xFF.
    EXPECT_TRUE(context.setStencilReference(0x1FF, 0x0F, 0x3F0));
    EXPECT_EQ(context.currentState().stencilReference, 0x0F) << "masked by the read mask";
    EXPECT_EQ(context.currentState().stencilWriteMask, 0xF0);
    context.setBehaviourFlags(1u << 9);
    EXPECT_TRUE(context.setStencilReference(0x1FF, 0x0F, 0));
    EXPECT_EQ(context.currentState().stencilReference, 0xFF) << "unmasked under flag bit 9";

    // Depth writing goes off first so that the mask read below holds the colour bits alone: 1 for
    // the first channel and 4 for the third make 5. Turning depth writing on adds 16, giving 21,
    // and leaves the colour bits as they were.
    EXPECT_TRUE(context.setDepthTest(false, 4));
    EXPECT_TRUE(context.setColorMask(true, false, true, false));
    EXPECT_EQ(context.currentState().writeMask, 5u);
    EXPECT_TRUE(context.setDepthTest(true, 4));
    EXPECT_EQ(context.currentState().writeMask, 21u);
}

TEST(RenderContext3D, ProgramSamplerDeclarationsMergeWithTheContextsSettings)
{
    RecordingContext3D context(1);
    // The context's wrap, filter and mip filter are all non-zero, while the declarations below use
    // 0, so a merged value tells whose setting won.
    ASSERT_TRUE(context.setSamplerState(0, 1, 2, 1, nullptr));
    ASSERT_TRUE(context.setSamplerState(1, 1, 2, 1, nullptr));
    SamplerToken declarations[16];
    declarations[0].registerType = SamplerToken::kSamplerRegister;
    declarations[0].setNibble(2, SamplerToken::kSpecialContextControls);
    declarations[0].setNibble(3, 0);
    declarations[1].registerType = SamplerToken::kSamplerRegister;
    declarations[1].setNibble(3, 0);
    declarations[1].setNibble(5, 0);
    declarations[1].setNibble(4, 0);
    declarations[2].registerType = 3;   // not a sampler
    ProgramCore3D* program = context.createProgram();
    ASSERT_TRUE(context.setSamplerState(2, 1, 2, 1, nullptr));
    // Switched on directly in the state record, so that the program has something to switch off.
    // Only the register type is cleared by that; the context's wrap of 1 stays.
    context.state()->samplers[2].registerType = SamplerToken::kSamplerRegister;
    ASSERT_TRUE(context.setProgram(program, declarations));
    const SamplerToken* merged = context.currentState().samplers;
    EXPECT_EQ(merged[0].registerType, SamplerToken::kSamplerRegister);
    EXPECT_EQ(merged[0].wrap(), 1u) << "special flag 4 keeps the context's wrap, mip filter and filter";
    EXPECT_EQ(merged[0].filter(), 2u);
    EXPECT_EQ(merged[0].mipFilter(), 1u);
    EXPECT_EQ(merged[1].wrap(), 0u) << "otherwise the declaration's";
    EXPECT_EQ(merged[1].filter(), 0u);
    EXPECT_EQ(merged[2].registerType, 0) << "an undeclared sampler is off";
    EXPECT_EQ(merged[2].wrap(), 1u);
    EXPECT_EQ(program->referenceCount(), 2);
    ASSERT_TRUE(context.setProgram(nullptr, nullptr));
    EXPECT_EQ(program->referenceCount(), 1);
    EXPECT_EQ(merged[0].registerType, SamplerToken::kSamplerRegister) << "no program leaves the samplers";
    program->releaseReference();
}

TEST(RenderContext3D, DrawCallBudgetAndThePresentClearRule)
{
    RecordingContext3D context(1);
    context.settings().validates = false;   // the budget alone: draws without a program
    ThrowingEnvironment env;
    ASSERT_TRUE(context.configureBackBuffer(64, 64, 0, true, kUnitScale));
    IndexBufferCore3D* indices = context.createIndexBuffer(30, 0);
    ASSERT_NE(indices, nullptr);
    // Uses up the budget to the last call. With -1 a draw takes 30 / 3 = 10 triangles from the
    // buffer. The refused call after the loop is not counted.
    for (uint32_t i = 0; i < RenderContext3D::kMaxDrawCalls; ++i)
        ASSERT_TRUE(context.drawTriangles(indices, -1, 0, false, 0, false)) << "draw " << i;
    EXPECT_EQ(context.currentState().numTriangles, 10) << "-1: the index count / 3";
    EXPECT_FALSE(context.drawTriangles(indices, 1, 0, false, 0, false)) << "the 32769th draw call is refused";
    EXPECT_EQ(context.drawCalls(), RenderContext3D::kMaxDrawCalls);

    // No colour clear since the last present.
    bool first = true;
    // A present that raises 3692 does not renew the budget: the draw count stays at its limit and
    // goes to 0 with the cleared present further down. The flag was set to true beforehand so that
    // the call has to write false.
    EXPECT_EQ(raisedId([&] { context.present(true, &env, first); }), 3692);
    EXPECT_EQ(context.drawCalls(), RenderContext3D::kMaxDrawCalls) << "3692 leaves drawCalls unchanged";
    EXPECT_FALSE(context.presentedClearedFrame());
    EXPECT_FALSE(first);

    context.clear(0, 0, 0, 1, 0, 1, 1, false);
    EXPECT_EQ(context.backBufferClearMask(), 1u);
    EXPECT_EQ(raisedId([&] { context.present(true, &env, first); }), 0);
    EXPECT_TRUE(first) << "the first cleared frame";
    EXPECT_EQ(context.drawCalls(), 0u);
    EXPECT_EQ(context.backBufferClearMask(), 0u);
    EXPECT_TRUE(context.purgeTargets());
    context.clear(0, 0, 0, 1, 0, 1, 1, false);
    context.present(true, &env, first);
    EXPECT_FALSE(first) << "a second cleared frame is not the first";
    EXPECT_TRUE(context.presentedClearedFrame());

    // Without error checking the uncleared frame is presented silently;
    // without an environment nothing happens at all.
    EXPECT_EQ(raisedId([&] { context.present(false, &env, first); }), 0);
    EXPECT_FALSE(context.presentedClearedFrame());
    const uint32_t presents = context.presentCount();
    context.present(true, nullptr, first);
    EXPECT_EQ(context.presentCount(), presents);
    // A refused draw still changes the record: the index buffer of the earlier draws is no longer
    // in it afterwards.
    EXPECT_FALSE(context.drawTriangles(nullptr, 1, 0, false, 0, false)) << "no index buffer";
    EXPECT_FALSE(context.currentState().indexBuffer);
    indices->releaseReference();
}

TEST(RenderContext3D, PresentUnbindsTheRenderTargets)
{
    RecordingContext3D context(1);
    ThrowingEnvironment env;
    ASSERT_TRUE(context.configureBackBuffer(64, 64, 0, true, kUnitScale));
    Texture2DCore3D* texture = context.createTexture(128, 256, 1, true, 0);
    ASSERT_TRUE(context.setRenderTarget(texture, false, 0, 2, 0));
    EXPECT_EQ(context.currentState().currentTarget.width, 128);
    EXPECT_EQ(context.currentState().currentTarget.antiAlias, 2);
    EXPECT_EQ(texture->referenceCount(), 2);
    EXPECT_FALSE(context.setRenderTarget(texture, false, 0, 0, 4)) << "slot 4";
    context.clear(0, 0, 0, 1, 0, 1, 1, false);
    EXPECT_TRUE(texture->cleared());
    EXPECT_EQ(context.backBufferClearMask(), 0u) << "the clear went to the texture";
    EXPECT_EQ(context.renderTextureClearMask(), 1u);
    bool first = false;
    // The clear above went to the texture, so the back buffer's mask is 0 and present raises. The
    // unbinding has to happen even so, or the texture would stay bound and referenced after the
    // throw; the checks that follow hold present to that.
    EXPECT_EQ(raisedId([&] { context.present(true, &env, first); }), 3692) << "the back buffer was not cleared";
    EXPECT_FALSE(context.currentState().targets[0].texture) << "the back buffer is the target again";
    EXPECT_EQ(context.currentState().currentTarget, context.currentState().backBuffer);
    EXPECT_EQ(texture->referenceCount(), 1);
    texture->releaseReference();
}

TEST(RenderContext3D, TheStateRecordComesBackWhenDrawThrows)
{
    RecordingContext3D context(1);
    ASSERT_TRUE(context.configureBackBuffer(64, 64, 0, true, kUnitScale));
    // Starts as true so that false can come only from a setter that really ran inside draw.
    bool setterDuringDraw = true;
    // The state record is out of the context while draw runs, so setCulling finds nothing to write
    // to and culling is still 0 afterwards. The record has to be put back while the exception
    // unwinds, or later setters would go on failing.
    context.settings().duringDraw = [&] {
        setterDuringDraw = context.setCulling(2);
        throw std::runtime_error("from draw");
    };
    EXPECT_THROW(context.clear(1, 0, 0, 1, 0, 1, 1, true), std::runtime_error);
    EXPECT_TRUE(context.stateWasAwayDuringDraw());
    EXPECT_FALSE(setterDuringDraw) << "setters find no record while draw runs";
    EXPECT_EQ(context.state(), &context.currentState());
    EXPECT_EQ(context.drawingState(), nullptr);
    EXPECT_EQ(context.currentState().culling, 0);
    context.settings().duringDraw = nullptr;
    EXPECT_TRUE(context.clear(1, 0, 0, 1, 0, 1, 1, true));
    EXPECT_TRUE(context.executingWithErrorChecking());
}

TEST(RenderContext3D, ResourceIdsAndBudgets)
{
    RecordingContext3D context(1);
    EXPECT_EQ(context.nextResourceId(), 2u) << "the first id";
    for (int i = 0; i < 200000; ++i) {
        IndexBufferCore3D* buffer = context.createIndexBuffer(3, 0);
        ASSERT_NE(buffer->id(), 0u);
        // The nextResourceId call above used up 2, so the first buffer gets 3. Releasing a buffer
        // does not free its id for reuse.
        ASSERT_EQ(buffer->id(), uint32_t(i) + 3);
        buffer->releaseReference();
    }
    EXPECT_TRUE(context.resources().empty()) << "freed resources leave the list";
    // One usable id, 0xFFFFFFFE, is left before the counter wraps. The step after it skips
    // 0xFFFFFFFF and 0 and goes to 1.
    context.setIdCounter(0xFFFFFFFDu);
    EXPECT_EQ(context.nextResourceId(), 0xFFFFFFFEu);
    EXPECT_EQ(context.nextResourceId(), 1u) << "never 4294967295 or 0";
    EXPECT_EQ(context.nextResourceId(), 2u);

    EXPECT_TRUE(context.reserve(ResourceKind::kIndexBuffer, 134217728));
    EXPECT_FALSE(context.reserve(ResourceKind::kIndexBuffer, 1)) << "the byte budget";
    EXPECT_FALSE(context.reserve(ResourceKind::kVertexBuffer, 0xFFFFFFFFu)) << "no wrap of the sum";
    EXPECT_FALSE(context.reserve(0, 0)) << "kind 0 has no budget";
    // Gives the bytes back, so the total at the end counts the 4096 textures of one byte each and
    // nothing else. The refused requests have added nothing to it either.
    context.release(ResourceKind::kIndexBuffer, 134217728);
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE(context.reserve(ResourceKind::kTexture, 1));
    // Zero bytes would fit any byte budget, so the number of textures, 4096, is what refuses this
    // one.
    EXPECT_FALSE(context.reserve(ResourceKind::kTexture, 0)) << "the count budget";
    EXPECT_TRUE(context.reserve(ResourceKind::kVideoTexture, 4));
    EXPECT_EQ(context.totalGpuMemory(), 4096.0) << "video textures are not counted";
}

TEST(RenderContext3D, TextureBytes)
{
    const struct {
        uint32_t width, height;
        int32_t format;
        bool singleLevel;
        uint32_t bytes;
    } rows[] = {
        { 256, 256, 1, false, 262144 + 131072 }, { 256, 256, 1, true, 262144 }, { 5, 5, 6, true, 32 },
        { 5, 5, 8, false, 64 + 32 }, { 3, 1, 9, false, 9 }, { 64, 64, 0, false, 0 }, { 64, 64, 16, false, 0 },
    };
    // With more than one level, half the base size is added for the smaller ones: 262144 + 131072
    // in format 1, 64 + 32 in format 8. A single level is the base alone. Formats 0 and 16 give 0
    // at any size listed.
    for (const auto& row : rows)
        EXPECT_EQ(RenderContext3D::textureBytes(row.width, row.height, row.format, row.singleLevel), row.bytes)
            << row.width << " x " << row.height << " format " << row.format;
}

TEST(RenderContext3D, MetricsAreWrittenOnChangeInTableOrder)
{
    RecordingContext3D context(1);
    RecordingTelemetry telemetry;
    context.setTelemetry(&telemetry);
    ASSERT_TRUE(context.reserve(ResourceKind::kTexture, 100));
    context.addCompressed(0, 40);
    context.reportResources();
    ASSERT_EQ(telemetry.lines.size(), 19u) << "every metric the first time";
    EXPECT_EQ(telemetry.lines[0], ".3d.resource.drawCalls=0");
    EXPECT_EQ(telemetry.lines[1], ".3d.resource.count.texture=1");
    EXPECT_EQ(telemetry.lines[2], ".3d.resource.mem.texture=100");
    EXPECT_EQ(telemetry.lines[12], ".3d.resource.mem.texture.compressed=40");
    telemetry.lines.clear();
    ASSERT_TRUE(context.reserve(ResourceKind::kVertexBuffer, 8));
    context.reportResources();
    // One reservation moves two metrics, the count and the bytes of its kind. The other seventeen
    // equal what the telemetry stored at the first report and are not written again.
    EXPECT_EQ(telemetry.lines, std::vector<std::string>({ ".3d.resource.count.vertexbuffer=1", ".3d.resource.mem.vertexbuffer=8" }));
    telemetry.lines.clear();
    ThrowingEnvironment env;
    bool first = false;
    // The number is written before the present is counted, so the first present reports 0 and the
    // second 1. No resource metric has changed since the last report, so none appears between
    // them.
    context.present(false, &env, first);
    context.present(false, &env, first);
    EXPECT_EQ(telemetry.lines, std::vector<std::string>({ ".rend.vesprine.present=0", ".rend.vesprine.present=1" }));
}

TEST(RenderContext3D, DrawChecks)
{
    RecordingContext3D context(1);
    Context3DState& s = *context.state();
    s.operation = Context3DState::kClear;
    s.clearMask = 0;
    EXPECT_TRUE(RenderContext3D::noVisibleEffect(s));
    s.clearMask = 4;
    EXPECT_FALSE(RenderContext3D::noVisibleEffect(s));
    s.operation = Context3DState::kDraw;
    s.numTriangles = 2;
    EXPECT_FALSE(RenderContext3D::noVisibleEffect(s));
    s.culling = 3;
    EXPECT_TRUE(RenderContext3D::noVisibleEffect(s)) << "both faces culled";
    s.culling = 0;
    s.writeMask = 0;
    EXPECT_TRUE(RenderContext3D::noVisibleEffect(s)) << "nothing written, no stencil";

    const StencilActions none {}, some { 1, 0, 0, 0 }, other { 0, 0, 0, 2 };
    // A target without depth and stencil gives 0. Under culling 1 the back set alone decides: some
    // with none gives 0, some with other gives 1. Under culling 2 the front set alone decides:
    // none with other gives 0, some with other gives 2. With culling 0 two equal sets give 1 and
    // two different ones 3, and culling 3 treats different sets the same way.
    const struct {
        bool depthAndStencil;
        StencilActions front, back;
        int32_t culling;
        int32_t usage;
    } rows[] = {
        { false, some, some, 0, 0 }, { true, none, none, 0, 0 }, { true, some, some, 0, 1 },
        { true, some, other, 1, 1 }, { true, some, none, 1, 0 }, { true, some, other, 2, 2 },
        { true, none, other, 2, 0 }, { true, some, other, 0, 3 }, { true, some, other, 3, 3 },
    };
    for (const auto& row : rows) {
        s.currentTarget.enableDepthAndStencil = row.depthAndStencil;
        s.frontStencil = row.front;
        s.backStencil = row.back;
        s.culling = row.culling;
        EXPECT_EQ(RenderContext3D::stencilUsage(s), row.usage) << "culling " << row.culling;
    }
    // Depth and stencil are still on from the last row and the write mask is still 0, so the
    // stencil actions are the only reason this draw has an effect.
    s.culling = 0;
    s.frontStencil = s.backStencil = some;
    EXPECT_FALSE(RenderContext3D::noVisibleEffect(s)) << "the stencil is written";

    SamplerToken token;
    EXPECT_TRUE(RenderContext3D::needsBaseLevelOnly(token));
    token.setNibble(1, 1);
    EXPECT_FALSE(RenderContext3D::needsBaseLevelOnly(token)) << "cube";
    // Takes the cube dimension back, so that the bias alone decides the next answer.
    token.setNibble(1, 0);
    token.lodBias = 1;
    EXPECT_FALSE(RenderContext3D::needsBaseLevelOnly(token));

    // Three rows with a stride of 16 bytes, of which two pixels fill the first 8. Rows 0 and 2
    // change places and the middle one stays; the words past the pixels hold 9 to mark the
    // padding.
    uint32_t pixels[3][4] = { { 1, 1, 0, 9 }, { 2, 2, 0, 9 }, { 3, 3, 0, 9 } };
    RenderContext3D::flipRowsVertically(&pixels[0][0], 2, 3, 16);
    EXPECT_EQ(pixels[0][0], 3u);
    EXPECT_EQ(pixels[2][1], 1u);
    EXPECT_EQ(pixels[1][0], 2u);
    EXPECT_EQ(pixels[0][3], 9u) << "only the row's words move";
}

} // namespace
} // namespace render::test
