// The GL platform context and the GL display context on Mesa's software
// rasteriser (surfaceless EGL): capabilities, configuration by level,
// drawable changes, clearing and present read back from the drawable,
// the binding cache, the target pool, the GL error check and telemetry.

#include "platform/eagl/GlFunctions.h"
#include "player/display/context/DisplayGPULock.h"
#include "render/gpu/context/GLFramebufferChain.h"
#include "tests/render/gpu/support/RecordingGl.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <gtest/gtest.h>

#include <iostream>

namespace render::testing {
namespace {

using eagl::gl;

// Runs the GL context on a real driver and judges it by pixels read back, GL state queried
// directly, names of recorded GL calls and counters in the test hosts. The usual path is to build
// a GlStage, assert its platform context, fill in the host fields, call initialize() and then
// present(). Host fields go in first because initialize() and resizeScreen() act on them.
// RecordingGl counts or fails GL calls only while it is in scope, so where it is declared decides
// what a count covers. The pixel helper returns the pixels that differ, so an empty list means a
// uniform drawable.
std::vector<std::string> windowPixelsOtherThan(GlStage& stage, uint32_t argb)
{
    auto frame = readFramebuffer(stage.globalsLock, stage.platform().windowFramebuffer(), stage.context->drawableWidth(),
                                 stage.context->drawableHeight());
    // A failed read gives a non-empty list, so comparing with an empty list fails instead of
    // passing with no pixels looked at.
    if (!frame)
        return { "no frame" };
    return pixelsOtherThan(*frame, argb);
}

TEST(GlPlatform, CapabilitiesOnLlvmpipe)
{
    GlStage stage(64, 64);
    // Fatal, because platform() is used right below and there is nothing to test without a
    // context.
    ASSERT_NE(stage.platformContext, nullptr) << "no GL ES context on the surfaceless display";
    std::cout << "GL: " << glDriverLine() << "\n";
    const GlCapabilities& caps = stage.platform().caps();
    EXPECT_EQ(caps.majorVersion, 3);
    EXPECT_EQ(caps.minorVersion, 2);
    EXPECT_EQ(caps.vendorId, 1);
    EXPECT_EQ(caps.highestLevel, 2);
    EXPECT_EQ(caps.framebufferFetch, kExtAbsent);
    EXPECT_EQ(caps.discardFramebuffer, kExtCore);
    EXPECT_EQ(stage.platform().discard(), GlEntryPoint::InvalidateFramebuffer);
    std::vector<int32_t> samples;
    for (const SampleMode& mode : stage.platform().detectedModes())
        samples.push_back(mode.colorSamples);
    // The comparison covers order as well as content, so the modes must be detected in rising
    // sample count.
    EXPECT_EQ(samples, (std::vector<int32_t> { 0, 2, 3, 4 }));
    // Level 1 takes 2 samples and level 2 takes 4; the detected 3-sample mode is used by neither.
    EXPECT_EQ(stage.platform().sampleMode(1, kSampleScreen).colorSamples, 2);
    EXPECT_EQ(stage.platform().sampleMode(2, kSampleScreen).colorSamples, 4);
    // Offscreen targets get the default mode at levels 0, 1 and 2, whatever the screen can do.
    for (int32_t level = 0; level < 3; ++level)
        EXPECT_EQ(stage.platform().sampleMode(level, kSampleOffscreen), SampleMode {}) << level;

    // The ES 2 limits: no blit or multisampling, the EXT discard, the smaller size.
    CapabilityOverride es2;
    es2.maxMajorVersion = 2;
    es2.maxSize = 1024;
    GlStage small(64, 64, true, &es2);
    ASSERT_NE(small.platformContext, nullptr);
    EXPECT_EQ(small.platform().caps().majorVersion, 2);
    EXPECT_EQ(small.platform().caps().maxSize, 1024);
    EXPECT_EQ(small.platform().blit(), GlEntryPoint::None);
    EXPECT_EQ(small.platform().discard(), GlEntryPoint::DiscardFramebufferExt);
    // With multisampling ruled out a single mode is left, against the four found without the
    // override.
    EXPECT_EQ(small.platform().detectedModes().size(), 1u);
}

// A stage of colour 0x336699 presents as exactly that colour at every
// antialias level; a level the platform cannot antialias falls back level
// by level and still presents.
TEST(GlDisplay, PresentsTheStageColourAtEveryLevel)
{
    // Only the level 1 screen slot is filled. The level 2 slot keeps its default, so a request for
    // level 2 finds no mode there and has to step down.
    SampleModeTable onlyLevel1;
    onlyLevel1.modes[kSampleScreen][1] = { 1, 2, 0, 0, false };
    CapabilityOverride es2;
    es2.maxMajorVersion = 2;
    CapabilityOverride level1Only;
    level1Only.sampleModes = onlyLevel1;
    // A null limits pointer leaves the driver's capabilities as detected. The host's antialias
    // value is not the level itself: 1, 2 and 4 ask for levels 0, 1 and 2, and applied is the
    // level expected after any fallback.
    struct Row {
        const char* name;
        const CapabilityOverride* limits;
        int32_t antialias;
        int32_t applied;
        int32_t samples;
    } rows[] = {
        { "level 0", nullptr, 1, 0, 0 },
        { "level 1", nullptr, 2, 1, 2 },
        { "level 2", nullptr, 4, 2, 4 },
        { "level 2 without level 2 modes", &level1Only, 4, 1, 2 },
        { "ES 2: every level falls to 0", &es2, 4, 0, 0 },
    };
    // A new stage per row keeps one row's configuration from leaking into the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GlStage stage(96, 80, true, row.limits);
        ASSERT_NE(stage.platformContext, nullptr);
        stage.displayHost.color = 0x336699;
        stage.displayHost.antialias = row.antialias;
        ASSERT_TRUE(stage.context->initialize());
        EXPECT_EQ(stage.context->appliedLevel(), row.applied);
        // Holds at level 0 too: the stage is drawn offscreen even when nothing is multisampled.
        EXPECT_TRUE(stage.context->offscreenTargetInUse());
        ASSERT_NE(stage.context->renderTarget(), nullptr);
        // A level without multisampling reports 0 samples for this role, which is what the rows
        // ending at level 0 expect.
        EXPECT_EQ(stage.context->renderTarget()->renderbufferSamples(GLFramebufferChain::kRoleMultisampleColor), row.samples);
        stage.context->present();
        EXPECT_EQ(stage.platform().layer().presentCount(), 1);
        EXPECT_EQ(stage.context->drawableWidth(), 96);
        // The host's colour has no alpha byte; the drawable must hold it as opaque, so 0x336699
        // reads back as 0xff336699.
        EXPECT_EQ(windowPixelsOtherThan(stage, 0xff336699), std::vector<std::string> {});
    }
}

TEST(GlDisplay, ClearsToTheBackground)
{
    // The stage colour is set to 0x336699 in all three rows, so the last two show that render mode
    // 5 and a missing display list override it.
    struct Row {
        const char* name;
        bool displayList;
        int32_t mode;
        uint32_t expected;
    } rows[] = {
        { "stage colour", true, 0, 0xff336699 },
        { "render mode 5 is transparent black", true, 5, 0x00000000 },
        { "no display list: opaque white", false, 0, 0xffffffff },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GlStage stage(40, 30);
        ASSERT_NE(stage.platformContext, nullptr);
        stage.displayHost.color = 0x336699;
        stage.displayHost.displayList = row.displayList;
        stage.displayHost.mode = row.mode;
        ASSERT_TRUE(stage.context->initialize());
        stage.context->present();
        EXPECT_EQ(windowPixelsOtherThan(stage, row.expected), std::vector<std::string> {});
    }
}

// A resource that counts its releases and restores, and may refuse to restore.
struct CountingLink final : coreplayer::SurfaceLink {
    explicit CountingLink(coreplayer::SurfaceLinkOwner* owner) : coreplayer::SurfaceLink(owner) { }
    void releaseGpuResources() override { ++released; }
    // Counts the attempt before answering, so a refused restore still shows as 1 and a link that
    // was not reached shows as 0.
    bool restoreOrTest() override
    {
        ++restored;
        return restores;
    }
    int released = 0;
    int restored = 0;
    bool restores = true;
};

TEST(GlDisplay, DrawableChangesReleaseAndRestoreOnlyWhenTheyMust)
{
    GlStage stage(64, 48);
    ASSERT_NE(stage.platformContext, nullptr);
    stage.displayHost.color = 0x336699;
    // Declared after the stage, so it is destroyed first, while the context it is linked to still
    // exists.
    CountingLink link(stage.context.get());
    ASSERT_TRUE(stage.context->initialize());
    // The first configuration itself releases and restores once. The counts below are running
    // totals on top of this one.
    EXPECT_EQ(link.released, 1);
    EXPECT_EQ(link.restored, 1);
    EXPECT_EQ(stage.context->configurationForLevel(0), 2);

    // 0x20 alone: a new size, the configuration kept, nothing released.
    stage.drawableHost.description.width = 80;
    // 64 x 48 is still the configured size, so the answer can only come from the host's new width
    // of 80.
    EXPECT_TRUE(stage.context->screenNeedsResize(64, 48));
    ASSERT_TRUE(stage.context->resizeScreen(80, 48));
    EXPECT_EQ(link.released, 1);
    EXPECT_EQ(link.restored, 1);
    EXPECT_EQ(stage.context->drawableWidth(), 80);
    stage.context->present();
    // The read uses the new drawable width, so the 16 added columns are checked for the stage
    // colour as well.
    EXPECT_EQ(windowPixelsOtherThan(stage, 0xff336699), std::vector<std::string> {});

    // 0x08 alone: chosen again (16-bit colour now), nothing released.
    stage.drawableHost.description.redBits = stage.drawableHost.description.blueBits = 5;
    stage.drawableHost.description.greenBits = 6;
    stage.drawableHost.description.alphaBits = 0;
    ASSERT_TRUE(stage.context->resizeScreen(0, 0));
    // The configuration moves from 2 to 8, which proves a new choice was made although the link
    // counts stand still.
    EXPECT_EQ(stage.context->configurationForLevel(0), 8);
    EXPECT_EQ(link.released, 1);
    EXPECT_EQ(link.restored, 1);
    // Still 0 after initialize() restored the link once: that first restore does not notify the
    // streams.
    EXPECT_EQ(stage.displayHost.restoredNotices, 0);

    // Another bit (the background flag, 0x10): released, restored, the streams told.
    stage.drawableHost.description.backgroundFlag = 1;
    ASSERT_TRUE(stage.context->resizeScreen(0, 0));
    // One release from initialize() and one from this change; the two resizes in between added
    // none.
    EXPECT_EQ(link.released, 2);
    EXPECT_EQ(link.restored, 2);
    EXPECT_EQ(stage.displayHost.restoredNotices, 1);
    EXPECT_EQ(stage.context->colorClass(), 1);

    // Gone: no resize is asked for, a resize fails and the drawable is released.
    stage.drawableHost.present = false;
    EXPECT_FALSE(stage.context->screenNeedsResize(80, 48));
    EXPECT_FALSE(stage.context->resizeScreen(0, 0));
    // The failed resize leaves a trace in the platform: the gone bit is set and the colour
    // renderbuffer name is back to 0.
    EXPECT_TRUE(stage.platform().stateBits() & kDrawableGone);
    EXPECT_EQ(stage.platform().colorRenderbuffer(), 0u);
}

TEST(GlDisplay, InitializeStopsAtTheFirstResourceThatCannotRestore)
{
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    // Construction order matters here: the refusing link has to sit between the two others to show
    // where restoring stops.
    CountingLink first(stage.context.get());
    CountingLink refusing(stage.context.get());
    CountingLink last(stage.context.get());
    refusing.restores = false;
    EXPECT_FALSE(stage.context->initialize());
    EXPECT_EQ(first.restored, 1);
    EXPECT_EQ(refusing.restored, 1);
    // Restoring ended at the refusing link, so this one was not asked.
    EXPECT_EQ(last.restored, 0);
    // Driven through the list interface: a release then a restore.
    refusing.restores = true;
    stage.context->releaseAll();
    // One release came from initialize(), whose release pass reached this link although the
    // restore pass did not, and one from releaseAll().
    EXPECT_EQ(last.released, 2);
    EXPECT_TRUE(static_cast<coreplayer::SurfaceLinkOwner&>(*stage.context).restoreAll());
    // This is the link's first restore, now that the one before it no longer refuses.
    EXPECT_EQ(last.restored, 1);
}

TEST(GlDisplay, ScissorCache)
{
    GlStage stage(64, 64);
    ASSERT_NE(stage.platformContext, nullptr);
    ASSERT_TRUE(stage.context->initialize());
    GLFramebufferChain* target = stage.context->renderTarget();
    ASSERT_NE(target, nullptr);
    GLint enabled = 0;
    GLint box[4] = {};

    const SRECT empty = SRECT::empty();
    stage.context->setScissor(&empty);
    EXPECT_TRUE(stage.context->scissorOn());
    // An empty rectangle is not the same as none: the test stays on with a box of zero width,
    // which lets no pixel through, while a null rectangle turns the test off.
    EXPECT_TRUE(stage.context->scissorEmpty());
    // Asks GL itself, since the context's own flags only show what the cache believes.
    gl().glGetIntegerv(GL_SCISSOR_TEST, &enabled);
    EXPECT_EQ(enabled, 1);
    gl().glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 0);

    // Logical units: 32 x 32 on the 64 x 64 drawable doubles each coordinate.
    stage.context->setLogicalSize(32, 32, true);
    const SRECT rect { 1, 11, 2, 7 };
    stage.context->setScissor(&rect);
    EXPECT_FALSE(stage.context->scissorEmpty());
    EXPECT_EQ(stage.context->scissorRect(), (SRECT { 2, 22, 4, 14 }));
    gl().glGetIntegerv(GL_SCISSOR_BOX, box);
    // The rectangle lists left, right, top, bottom, while GL wants x, y, width, height: 22 - 2 =
    // 20 wide and 14 - 4 = 10 high. The y stays 4, the top edge, so no flip is applied for this
    // target.
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint> { 2, 4, 20, 10 }));

    // The same rectangle again reaches GL only after the state was marked dirty.
    stage.context->setScissor(nullptr);
    {
        // Starts after the scissor was already turned off, so the count sees only the repeated
        // calls.
        RecordingGl recording;
        stage.context->setScissor(nullptr);
        EXPECT_EQ(recording.count("glDisable"), 0u);
        stage.context->markStateDirty();
        stage.context->setScissor(nullptr);
        EXPECT_EQ(recording.count("glDisable"), 1u);
        stage.context->bindFramebuffer(0);
        stage.context->bindFramebuffer(0);
        // Two binds of the same framebuffer make one GL call; the cache drops the second.
        EXPECT_EQ(recording.count("glBindFramebuffer"), 1u);
    }
    gl().glGetIntegerv(GL_SCISSOR_TEST, &enabled);
    EXPECT_EQ(enabled, 0);
}

TEST(GlDisplay, PresentResetsGlStateOnlyAfterAnotherUser)
{
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    ASSERT_TRUE(stage.context->initialize());
    RecordingGl recording;
    stage.context->present();
    // glCullFace serves as the sign of a full state reset, which happens only if someone else held
    // the GL lock since the last present.
    EXPECT_EQ(recording.count("glCullFace"), 1u) << "the configuration held the lock last";
    // Counts add up until cleared, so without this the next check would still see the first reset.
    recording.clear();
    stage.context->present();
    EXPECT_EQ(recording.count("glCullFace"), 0u);
    std::string info;
    EXPECT_TRUE(stage.context->describe(info));
    // A search from the end limited to position 0 can match only at the start, so this is a prefix
    // test.
    EXPECT_EQ(info.rfind("OpenGLES2,llvmpipe", 0), 0u) << info;
    EXPECT_NE(info.find(",OpenGL ES 3.2"), std::string::npos) << info;
    recording.clear();
    stage.context->present();
    EXPECT_EQ(recording.count("glCullFace"), 1u) << "the driver description held the lock in between";
    // All three presents composed the stage, with or without a state reset.
    EXPECT_EQ(stage.context->composed, 3);
}

TEST(GlDisplay, OutOfMemoryRunsTheHandlingOnce)
{
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    ASSERT_TRUE(stage.context->initialize());
    RecordingGl recording;
    recording.injectError(GL_INVALID_ENUM);
    recording.injectError(GL_OUT_OF_MEMORY);
    // Two errors are queued and the second is returned: the check reads past GL_INVALID_ENUM
    // instead of stopping at the first error.
    EXPECT_EQ(stage.context->checkGlError(), GL_OUT_OF_MEMORY);
    EXPECT_EQ(stage.displayHost.outOfMemoryCalls, 1);
    recording.injectError(GL_OUT_OF_MEMORY);
    EXPECT_EQ(stage.context->checkGlError(), GL_OUT_OF_MEMORY);
    // The second shortage is still returned to the caller, but the host is not called again.
    EXPECT_EQ(stage.displayHost.outOfMemoryCalls, 1);
    EXPECT_EQ(stage.context->checkGlError(), 0);

    // GL_OUT_OF_MEMORY raised by a framebuffer attachment fails the build,
    // releases the chain and is reported once. A first build finds which
    // error query follows the attachment; a second chain gets the error there.
    GlStage other(32, 32);
    // A separate stage is needed because the first has already used its single handling call, so
    // its counter could not show another.
    ASSERT_NE(other.platformContext, nullptr);
    ASSERT_TRUE(other.context->initialize());
    size_t attachQuery = 0;
    {
        GLFramebufferChain probe(other.platform(), *other.context);
        probe.setSize(16, 16);
        RecordingGl dry;
        ASSERT_TRUE(probe.bind(nullptr, true));
        const auto& calls = dry.calls();
        // Counts glGetError calls from 1 and keeps the last one before the first status check. For
        // glGetError, an attachment, glGetError, glCheckFramebufferStatus the result is 2.
        for (size_t i = 0, queries = 0; i < calls.size() && calls[i] != "glCheckFramebufferStatus"; ++i) {
            if (calls[i] == "glGetError")
                attachQuery = ++queries;
        }
        // Zero means no query came before the status check, and then there would be nothing to
        // fail below.
        ASSERT_GT(attachQuery, 0u);
    }
    GLFramebufferChain chain(other.platform(), *other.context);
    // Same size and same bind arguments as the probe, so the GL calls come in the same order and
    // the query number still fits.
    chain.setSize(16, 16);
    {
        RecordingGl failing;
        failing.failQuery(attachQuery, GL_OUT_OF_MEMORY);
        EXPECT_FALSE(chain.bind(nullptr, true));
    }
    EXPECT_EQ(other.displayHost.outOfMemoryCalls, 1);
    EXPECT_EQ(chain.framebufferCount(), 0);
    EXPECT_TRUE(chain.needsRebuild());
    // The failing recorder is out of scope here, so the rebuild succeeds: the earlier failure does
    // not stick to the chain.
    EXPECT_TRUE(chain.bind(nullptr, true));
}

// The drawable's storage: GL_OUT_OF_MEMORY fails the configuration and
// runs the shortage handling once; a size GL refuses fails it alone.
TEST(GlDisplay, DrawableStorageFailures)
{
    size_t storageQuery = 0;
    {
        GlStage probe(32, 32);
        ASSERT_NE(probe.platformContext, nullptr);
        RecordingGl dry;
        ASSERT_TRUE(probe.context->initialize());
        const auto& calls = dry.calls();
        size_t queries = 0;
        bool stored = false;
        // Unlike the attachment search, this wants the first glGetError after the first storage
        // call, and stops there. For glGetError, glRenderbufferStorage, glGetError the result is
        // 2.
        for (size_t i = 0; i < calls.size() && !storageQuery; ++i) {
            if (calls[i] == "glGetError") {
                ++queries;
                if (stored)
                    storageQuery = queries;
            }
            // Once true it stays true, so other calls may stand between the storage call and its
            // error query.
            stored |= calls[i] == "glRenderbufferStorage";
        }
        ASSERT_GT(storageQuery, 0u);
    }
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    {
        // Placed before initialize() as in the dry run, so that the queries are counted from the
        // same point.
        RecordingGl failing;
        failing.failQuery(storageQuery, GL_OUT_OF_MEMORY);
        EXPECT_FALSE(stage.context->initialize());
    }
    EXPECT_TRUE(stage.platform().memoryFailure());
    EXPECT_EQ(stage.displayHost.outOfMemoryCalls, 1);
    EXPECT_TRUE(stage.context->initialize()) << "the next attempt stores";
    EXPECT_EQ(stage.displayHost.outOfMemoryCalls, 1);

    // Past the renderbuffer limit (16384): refused, not a shortage.
    GlStage huge(20000, 64);
    ASSERT_NE(huge.platformContext, nullptr);
    EXPECT_FALSE(huge.context->initialize());
    // Tells a refused size from a shortage: both fail initialize(), but only a shortage sets this
    // flag and calls the host.
    EXPECT_FALSE(huge.platform().memoryFailure());
    EXPECT_EQ(huge.displayHost.outOfMemoryCalls, 0);
}

TEST(GlDisplay, TelemetrySpansAndIdentity)
{
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    stage.displayHost.telemetryOn = true;
    ASSERT_TRUE(stage.context->initialize());
    // Fatal, so that the two indexed reads below stay within the list.
    ASSERT_GE(stage.displayHost.events.size(), 5u);
    EXPECT_EQ(stage.displayHost.events[0], ".platform.gpu.kind=opengles2");
    EXPECT_EQ(stage.displayHost.events[1], ".platform.gpu.vendor=Mesa/X.org");
    stage.displayHost.events.clear();
    stage.context->present();
    // The swap span must open and close inside the screen span.
    EXPECT_EQ(stage.displayHost.events, (std::vector<std::string> { "begin .rend.screen 1", "begin .rend.gl.swap 0",
                                                                    "end .rend.gl.swap", "end .rend.screen" }));
    stage.displayHost.events.clear();
    stage.context->setStage3DDrawsItself(true);
    stage.context->present();
    EXPECT_EQ(stage.displayHost.events, (std::vector<std::string> { "begin .rend.screen 1", "end .rend.screen" }));
    // Still 1 from the first present: when Stage3D draws itself the screen span is reported but
    // the layer is not presented.
    EXPECT_EQ(stage.platform().layer().presentCount(), 1);
    stage.displayHost.events.clear();
    stage.drawableHost.description.presentFlag = 0;
    ASSERT_TRUE(stage.context->resizeScreen(0, 0));
    stage.context->present();
    // The list was cleared before the resize, so this covers both calls: with the present flag at
    // 0 neither reports anything, though telemetry is still on.
    EXPECT_EQ(stage.displayHost.events, std::vector<std::string> {});
}

TEST(GlDisplay, TargetPoolPicksTheClosestSize)
{
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    auto first = stage.context->acquireTarget(0, 100, 100);
    auto second = stage.context->acquireTarget(0, 200, 100);
    auto direct = stage.context->acquireTarget(1, 300, 300);
    auto huge = stage.context->acquireTarget(0, 20000, 20000);
    // Plain addresses are kept because ownership moves into the pool below, and they are the only
    // way to recognise a target when it comes back.
    GLFramebufferChain* firstAddress = first.get();
    GLFramebufferChain* secondAddress = second.get();
    GLFramebufferChain* directAddress = direct.get();
    GLFramebufferChain* hugeAddress = huge.get();
    // The exact match goes back third of four, so neither taking the oldest nor the newest pooled
    // target would pass.
    stage.context->releaseTarget(std::move(huge));
    stage.context->releaseTarget(std::move(second));
    stage.context->releaseTarget(std::move(first));
    stage.context->releaseTarget(std::move(direct));
    ASSERT_EQ(stage.context->pooledTargets(), 4u);

    // 100 x 100 scores 0 against the first, 10000 against the second.
    auto taken = stage.context->acquireTarget(0, 100, 100);
    EXPECT_EQ(taken.get(), firstAddress);
    // Mode flag 1 takes the first of its own kind, whatever its size.
    auto takenDirect = stage.context->acquireTarget(1, 10, 10);
    EXPECT_EQ(takenDirect.get(), directAddress);
    // A reused target takes on the requested size: it was made for 300 and now reports 10.
    EXPECT_EQ(takenDirect->logicalWidth(), 10);
    // A target whose score passes 2^28 - 1 is not taken: a new one is made.
    auto small = stage.context->acquireTarget(0, 10, 10);
    // The score is the difference in area: 20000 - 100 = 19900 for the 200 x 100 target, against
    // 399999900 for the 20000 x 20000 one, which is over the limit of 268435455.
    EXPECT_EQ(small.get(), secondAddress);
    auto fresh = stage.context->acquireTarget(0, 10, 10);
    EXPECT_NE(fresh.get(), hugeAddress);
    // Three of the four pooled targets were taken; the huge one stays, as the last request was met
    // with a new target.
    EXPECT_EQ(stage.context->pooledTargets(), 1u);
}

TEST(GlDisplay, SurfacesAreCpuStoresOnly)
{
    GlStage stage(32, 32);
    ASSERT_NE(stage.platformContext, nullptr);
    // The caller owns the returned surface, hence the unique_ptr.
    std::unique_ptr<LockablePixelStore> cpu(stage.context->createSurface(8, 4, kStoreArgb, 0x100));
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->width(), 8);
    // The same size and format with flag 0x1000 in place of 0x100 gives null, so callers must
    // check the result.
    EXPECT_EQ(stage.context->createSurface(8, 4, kStoreArgb, 0x1000), nullptr);
}

} // namespace
} // namespace render::testing

namespace render::testing {
namespace {

// Present discards what the drawable need not keep: through
// glInvalidateFramebuffer on ES 3, the EXT discard on ES 2.
TEST(GlDisplay, PresentDiscardsThroughThePlatformsEntryPoint)
{
    CapabilityOverride es2;
    es2.maxMajorVersion = 2;
    // The count depends on the path present takes as well as on the entry point, so each row
    // carries its own number.
    struct Row {
        const CapabilityOverride* limits;
        const char* entryPoint;
        size_t calls;
    } rows[] = {
        // The blit step's source, then the drawable before the swap.
        { nullptr, "glInvalidateFramebuffer", 2 },
        // The draw step reads a texture: only the drawable.
        { &es2, "glDiscardFramebufferEXT", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entryPoint);
        GlStage stage(32, 32, true, row.limits);
        ASSERT_NE(stage.platformContext, nullptr);
        ASSERT_TRUE(stage.context->initialize());
        EXPECT_TRUE(stage.platform().discardsBeforePresent());
        // Declared after initialize(), so discards made while configuring do not enter the count.
        RecordingGl recording;
        stage.context->present();
        EXPECT_EQ(recording.count(row.entryPoint), row.calls);
    }
}

} // namespace
} // namespace render::testing
