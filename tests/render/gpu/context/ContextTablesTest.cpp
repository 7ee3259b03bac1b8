// The GL platform context's reading of GL strings, its sample-mode table,
// the drawable configuration choice and the frame comparison: no GL needed.

#include "render/gpu/context/CapabilityText.h"
#include "render/gpu/context/DrawableConfig.h"
#include "render/gpu/context/FrameCompare.h"
#include "render/gpu/context/GlExtensions.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/context/SampleModes.h"

#include <gtest/gtest.h>

#include <set>

namespace render {
namespace {

// A platform context that only reads extension strings; its entry points
// are the ones the dispatch table has (any name it is given).
class StringPlatform final : public GlPlatformContext {
public:
    // The version must be set before read(), because the same string is judged by it:
    // GL_EXT_discard_framebuffer gives kExtExt at version 2 and kExtCore at version 3.
    explicit StringPlatform(int32_t major) : GlPlatformContext(nullptr) { mutableCaps().majorVersion = major; }
    bool read(std::string_view extensions) { return readExtensionString(extensions); }

    std::span<const DrawableConfig> configurations(int32_t) override { return {}; }
    bool configureLayer(int32_t, int32_t) override { return true; }
    bool allocateStorage() override { return true; }
    void releaseStorage() override { }
    bool makeCurrent() override { return true; }
    bool attachDrawable(GLFramebufferChain&) override { return true; }
    bool present() override { return true; }
    bool drawableSize(int32_t&, int32_t&) override { return false; }
    bool attachLayer() override { return true; }
    bool detectCapabilities() override { return true; }
    // Stands in for the dispatch table with four exact names. A feature whose extension is listed
    // still ends up as kExtAbsent when the name built for it resolves to None here, which is how
    // the table below tells "listed" from "usable".
    GlEntryPoint resolveEntryPoint(std::string_view name) override
    {
        // Recorded before the lookup, so that names which resolve to None are kept too. The checks
        // on glDiscardFramebufferOES and glRenderbufferStorageMultisampleAPPLE rely on that.
        names.insert(std::string(name));
        if (name == "glDiscardFramebufferEXT")
            return GlEntryPoint::DiscardFramebufferExt;
        if (name == "glInvalidateFramebuffer")
            return GlEntryPoint::InvalidateFramebuffer;
        if (name == "glBlitFramebuffer")
            return GlEntryPoint::BlitFramebuffer;
        if (name == "glRenderbufferStorageMultisample")
            return GlEntryPoint::RenderbufferStorageMultisample;
        return GlEntryPoint::None;
    }

    std::set<std::string> names;
};

// The extension and version edge cases, one row each.
TEST(GlStrings, ExtensionAndVersionTable)
{
    struct Row {
        const char* extensions;
        int32_t major;
        // A pointer to member lets one loop check a different capability in each row; it is
        // applied to the platform's caps() with .* below.
        ExtensionIndex GlCapabilities::* field;
        ExtensionIndex expected;
    } rows[] = {
        { "GL_EXT_shader_framebuffer_fetch GL_OES_rgb8_rgba8", 2, &GlCapabilities::framebufferFetch, kExtAbsent },
        { "GL_NV_shader_framebuffer_fetch", 2, &GlCapabilities::framebufferFetch, kExtNv },
        // The OES form is named first, and the dispatch table has no OES discard: off.
        { "GL_EXT_discard_framebuffer GL_OES_discard_framebuffer", 2, &GlCapabilities::discardFramebuffer, kExtAbsent },
        { "GL_EXT_discard_framebuffer", 2, &GlCapabilities::discardFramebuffer, kExtExt },
        { "GL_EXT_discard_framebuffer", 3, &GlCapabilities::discardFramebuffer, kExtCore },
        { "GL_OES_rgb8_rgba8", 3, &GlCapabilities::framebufferBlit, kExtCore },
        // Likewise no NV blit entry point.
        { "GL_NV_framebuffer_blit", 2, &GlCapabilities::framebufferBlit, kExtAbsent },
        { "GL_OES_rgb8_rgba8", 2, &GlCapabilities::framebufferBlit, kExtAbsent },
        { "GL_APPLE_framebuffer_multisample", 2, &GlCapabilities::framebufferMultisample, kExtAbsent },
        { "GL_EXT_unpack_subimage", 2, &GlCapabilities::unpackSubimage, kExtExt },
        { "GL_OES_framebuffer_object", 2, &GlCapabilities::framebufferObjectNotOes, kExtAbsent },
        { "GL_OES_framebuffer_object", 2, &GlCapabilities::framebufferObject, kExtOes },
        { "GL_APPLE_texture_format_BGRA8888 GL_EXT_texture_compression_s3tc_update", 2, &GlCapabilities::bgra8888, kExtAbsent },
        { "GL_APPLE_texture_format_BGRA8888", 2, &GlCapabilities::bgra8888, kExtApple },
        // The BGRA texture capability falls back to the BGRA8888 name.
        { "GL_EXT_texture_format_BGRA8888", 2, &GlCapabilities::bgra, kExtExt },
        { "GL_EXT_texture_format_BGRA8888 GL_EXT_texture_compression_s3tc_update", 2, &GlCapabilities::bgra, kExtAbsent },
    };
    for (const Row& row : rows) {
        // A new platform for each row, so that no capability set by one string can carry over into
        // the next.
        StringPlatform platform(row.major);
        // A failed read ends the whole test here, while a wrong capability below is only reported
        // and the remaining rows still run.
        ASSERT_TRUE(platform.read(row.extensions)) << row.extensions;
        EXPECT_EQ(platform.caps().*row.field, row.expected) << row.extensions << " at version " << row.major;
    }
    // The OES form wins over EXT for any feature; a missing feature is 0.
    EXPECT_EQ(extensionIndex("GL_EXT_packed_depth_stencil GL_OES_packed_depth_stencil", "packed_depth_stencil"), kExtOes);
    EXPECT_EQ(extensionIndex("GL_OES_depth24", "packed_depth_stencil"), kExtAbsent);
    StringPlatform packed(2);
    ASSERT_TRUE(packed.read("GL_OES_packed_depth_stencil"));
    EXPECT_TRUE(packed.caps().packedDepthStencil);
    StringPlatform unpacked(2);
    ASSERT_TRUE(unpacked.read("GL_OES_depth24"));
    EXPECT_FALSE(unpacked.caps().packedDepthStencil);
    // No framebuffer objects below ES 2 fails; ES 2 has them in the core.
    EXPECT_FALSE(StringPlatform(1).read("GL_OES_depth24"));
    // The string is the same as in the check above and only the version differs, so the version
    // alone decides between failure and success.
    EXPECT_TRUE(StringPlatform(2).read("GL_OES_depth24"));
    // The table above shows only that the feature is off. The recorded name shows why: the OES
    // entry point was asked for and not found, rather than the extension being overlooked.
    StringPlatform oesDiscard(2);
    ASSERT_TRUE(oesDiscard.read("GL_EXT_discard_framebuffer GL_OES_discard_framebuffer"));
    EXPECT_TRUE(oesDiscard.names.count("glDiscardFramebufferOES"));
    // The APPLE multisample storage has no entry point here, so the feature is off.
    StringPlatform apple(2);
    ASSERT_TRUE(apple.read("GL_APPLE_framebuffer_multisample"));
    EXPECT_TRUE(apple.names.count("glRenderbufferStorageMultisampleAPPLE"));
    EXPECT_FALSE(apple.appleResolve());

    struct Version {
        const char* text;
        bool found;
        int32_t major, minor;
    } versions[] = {
        { "OpenGL ES 2.0 Apple A7 GPU - 27.10", true, 2, 0 },
        { "OpenGL ES 3.2 Mesa 22.3.6", true, 3, 2 },
        { "OpenGL ES-CM 1.1", true, 1, 1 },
        { "OpenGL ES 12.34", true, 12, 34 },
        { "v.2 then 3.1", true, 3, 1 },
        { "no version here", false, 0, 0 },
        { "", false, 0, 0 },
    };
    for (const Version& v : versions) {
        // Both start at -1 so that the 0, 0 rows prove something: on failure the parser must write
        // zeros, not leave its outputs untouched.
        int32_t major = -1, minor = -1;
        // The first digits-dot-digits pair wins: "2.0 Apple A7 GPU - 27.10" gives 2 and 0, not 27
        // and 10. A dot needs digits in front of it, so "v.2 then 3.1" passes over ".2" and gives
        // 3 and 1.
        EXPECT_EQ(parseGlVersion(v.text, major, minor), v.found) << v.text;
        EXPECT_EQ(major, v.major) << v.text;
        EXPECT_EQ(minor, v.minor) << v.text;
    }
    EXPECT_EQ(gpuVendorId("Mesa/X.org"), 1);
    EXPECT_EQ(gpuVendorId("NVIDIA Corporation"), 2);
    EXPECT_EQ(gpuVendorId("Qualcomm"), 3);
    EXPECT_EQ(gpuVendorId("Imagination Technologies"), 4);
    EXPECT_EQ(gpuVendorId("ARM"), 5);
    // A null vendor string is accepted and gets the same id as Mesa.
    EXPECT_EQ(gpuVendorId(nullptr), 1);
    // The index selects the suffix: kExtExt appends EXT, kExtCore leaves the name bare, and
    // kExtAbsent gives an empty name.
    EXPECT_EQ(entryPointName("glDiscardFramebuffer", kExtExt), "glDiscardFramebufferEXT");
    EXPECT_EQ(entryPointName("glBlitFramebuffer", kExtCore), "glBlitFramebuffer");
    EXPECT_EQ(entryPointName("glBlitFramebuffer", kExtAbsent), "");
    // The mask is a comma-separated list of fragments, and an extension goes when it contains one
    // of them: "blit" removes GL_OES_b_blit and "NV" removes GL_NV_c. The rest is left without a
    // trailing space.
    EXPECT_EQ(maskExtensions("GL_EXT_a GL_OES_b_blit GL_NV_c", "blit,NV"), "GL_EXT_a");
}

TEST(GlStrings, CapabilityOverrideText)
{
    CapabilityOverride limits;
    std::string error;
    // A comma separates the settings, so lists inside a value use a plus sign. The parser turns it
    // into the separator each list needs: spaces for added extensions, as in a GL extension
    // string, and commas for the mask, as maskExtensions takes it.
    ASSERT_TRUE(parseCapabilityOverride("version=2.0,mask=blit+multisample,max=1024,stencilclip=1,add=GL_A+GL_B,pow2=1", limits, error))
        << error;
    EXPECT_EQ(limits.extraExtensions, "GL_A GL_B");
    EXPECT_EQ(limits.powerOfTwoTextures, true);
    EXPECT_EQ(limits.maxMajorVersion, 2);
    EXPECT_EQ(limits.maxMinorVersion, 0);
    EXPECT_EQ(limits.extensionMask, "blit,multisample");
    EXPECT_EQ(limits.maxSize, 1024);
    EXPECT_EQ(limits.stencilClipping, true);
    // One fault each: a version without a minor part, a size of zero, characters after a number, a
    // flag value of 2, an unknown key, and a key without a value.
    for (const char* bad : { "version=2", "max=0", "max=12x", "stencilclip=2", "colour=1", "version" }) {
        CapabilityOverride other;
        EXPECT_FALSE(parseCapabilityOverride(bad, other, error)) << bad;
    }
}

// Builds a mode from its colour samples, coverage samples and coverage-only flag. The level and
// the supersample factor start at 0; the table build assigns them.
SampleMode mode(int32_t s, int32_t c = 0, bool buffer = false) { return { 0, s, c, 0, buffer }; }

// The phone's permissions: screen multisampling only.
const SamplePermissions kPhone[2] = { { false, false }, { true, false } };

TEST(SampleModeTable, Build)
{
    std::vector<SampleMode> mesa = { mode(0), mode(2), mode(3), mode(4) };
    // The build also writes each mode's level back into the vector, which the last two checks on
    // mesa read. Three and four samples both belong to level 2, and the larger count takes the
    // slot: levels 0, 1 and 2 end with 0, 2 and 4 samples.
    SampleModeTable table = buildSampleModeTable(mesa, kPhone, 2, false);
    EXPECT_EQ(table.at(kSampleScreen, 1).colorSamples, 2);
    EXPECT_EQ(table.at(kSampleScreen, 2).colorSamples, 4);
    EXPECT_EQ(table.at(kSampleScreen, 0), SampleMode {});
    // Off-screen has neither permission, so no level may hold anything but the empty mode, even
    // though the list offers multisampled ones.
    for (int32_t level = 0; level < kSampleLevels; ++level)
        EXPECT_EQ(table.at(kSampleOffscreen, level), SampleMode {}) << level;
    EXPECT_EQ(mesa[0].level, 0);
    EXPECT_EQ(mesa[2].level, 2);

    // A mode above the highest level is skipped: with level 1 at most, 3 and 4 samples do nothing.
    std::vector<SampleMode> capped = { mode(0), mode(2), mode(4) };
    table = buildSampleModeTable(capped, kPhone, 1, false);
    EXPECT_EQ(table.at(kSampleScreen, 1).colorSamples, 2);
    // Level 2 has no mode of its own here and takes the one from level 1, so asking for the
    // highest level still gives two samples.
    EXPECT_EQ(table.at(kSampleScreen, 2).colorSamples, 2);

    // Supersampling: a level copied from below takes factor 4 and its level one higher.
    std::vector<SampleMode> two = { mode(0), mode(2) };
    table = buildSampleModeTable(two, kPhone, 2, true);
    // Level 1 has a mode of its own and so keeps factor 0; only the copied level is supersampled.
    EXPECT_EQ(table.at(kSampleScreen, 1).supersampleFactor, 0);
    EXPECT_EQ(table.at(kSampleScreen, 2).colorSamples, 2);
    EXPECT_EQ(table.at(kSampleScreen, 2).supersampleFactor, 4);
    EXPECT_EQ(table.at(kSampleScreen, 2).level, 2);

    // More coverage samples win at equal colour samples; a coverage-only mode needs its permission.
    const SamplePermissions coverage[2] = { { false, false }, { true, true } };
    std::vector<SampleMode> csaa = { mode(0), mode(2, 2), mode(2, 4), mode(0, 4, true) };
    table = buildSampleModeTable(csaa, coverage, 2, false);
    EXPECT_EQ(table.at(kSampleScreen, 1).coverageSamples, 4);
    EXPECT_EQ(table.at(kSampleScreen, 1).colorSamples, 2);
    table = buildSampleModeTable(csaa, kPhone, 2, false);
    // The modes with two colour samples are refused as well, since they carry coverage samples and
    // this permission set does not allow those. Level 1 is left empty instead of falling back to
    // plain two-sample rendering.
    EXPECT_EQ(table.at(kSampleScreen, 1), SampleMode {});
}

// The phone's 32 configurations and the choice per level.
TEST(DrawableConfigs, ChoicePerLevel)
{
    const auto list = stageDrawableConfigs();
    // Must stop the test on a mismatch, because entries up to 29 are indexed below.
    ASSERT_EQ(list.size(), 32u);
    // The expected results further down are positions in this list, so these checks pin entries
    // that the choices land on: 5 is the retained one without samples, and 29 the four-sample 565
    // one.
    EXPECT_EQ(list[5].samples, 0);
    EXPECT_EQ(list[5].retainedBacking, 1);
    EXPECT_EQ(list[29].colorBits, 32);
    EXPECT_EQ(list[29].depth, 0);
    EXPECT_EQ(list[28].depth, 24);

    ConfigWants gpu;
    gpu.gpuMode = true;
    gpu.multisampling = true;
    // The variants are copies, so gpu has to be complete before this point. Each then changes only
    // what its name says; exact565 starts from direct and therefore has gpuMode off and
    // multisampling on.
    ConfigWants direct = gpu;
    direct.gpuMode = false;
    ConfigWants retained = gpu;
    retained.retainedBacking = true;
    ConfigWants single = gpu;
    single.multisampling = false;
    ConfigWants exact565 = direct;
    exact565.red = exact565.blue = 5;
    exact565.green = 6;
    exact565.alpha = 0;
    exact565.exactColor = exact565.exactAlpha = true;
    struct Row {
        const char* name;
        // A reference, so the wants above must outlive the rows.
        const ConfigWants& wants;
        int32_t level;
        bool finalPass;
        // An index into the list, or -1 when no entry fits.
        int32_t expected;
    } rows[] = {
        // 'gpu' wants stencil: the 24/8 entries; a larger sample count wins below 4.
        { "gpu level 0", gpu, 0, false, 2 },
        { "gpu level 1", gpu, 1, false, 24 },
        { "gpu level 2", gpu, 2, false, 24 },
        { "gpu final pass", gpu, 0, true, 14 },
        { "direct level 0", direct, 0, false, 14 },
        { "direct level 2", direct, 2, false, 25 },
        // Retained backing beats everything once allowed.
        { "retained level 0", retained, 0, false, 5 },
        { "retained level 2", retained, 2, false, 26 },
        // Without multisampling nothing fits levels 1 and 2.
        { "single level 1", single, 1, false, -1 },
        { "single level 2", single, 2, false, -1 },
        { "565 exact", exact565, 0, false, 20 },
        // The four-sample 565 entries say 32 colour bits; only the channels count.
        { "565 exact level 2", exact565, 2, false, 29 },
    };
    // The final pass changes the outcome for the same wants: gpu at level 0 takes entry 2, but 14
    // in the final pass, the entry direct takes at level 0.
    for (const Row& row : rows)
        EXPECT_EQ(chooseDrawableConfig(list, row.level, row.finalPass, row.wants), row.expected) << row.name;
}

} // namespace
} // namespace render

namespace render {
namespace {

// A 6 x 4 software frame: a black left half, a white right half; the GPU
// frame differs where each case says.
TEST(FrameCompare, InteriorAndEdgeBounds)
{
    constexpr int32_t w = 6, h = 4;
    std::vector<uint32_t> software(w * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            software[y * w + x] = x < 3 ? 0xff000000 : 0xffffffff;
    }
    struct Row {
        const char* name;
        int32_t x, y;
        uint32_t gpu;
        // The largest difference in a single channel, not a sum over channels: 0xffbebebe against
        // white is 255 - 190 = 65 in each of three channels and counts as 65.
        int32_t maxInterior, maxEdge;
        // Numbers of pixels beyond the limit for their kind, not sizes of differences.
        int64_t interiorOver, edgeOver;
    } rows[] = {
        { "identical", 0, 0, 0xff000000, 0, 0, 0, 0 },
        { "interior within 2", 0, 1, 0xff000002, 2, 0, 0, 0 },
        { "interior off by 3", 0, 1, 0xff000300, 3, 0, 1, 0 },
        { "edge off by 64", 2, 2, 0xff404040, 0, 64, 0, 0 },
        { "edge off by 65", 3, 2, 0xffbebebe, 0, 65, 0, 1 },
        { "alpha counts", 5, 0, 0xf0ffffff, 15, 0, 1, 0 },
    };
    for (const Row& row : rows) {
        std::vector<uint32_t> gpu = software;
        // Exactly one pixel differs from the software frame, so each maximum and count below can
        // be traced to it.
        gpu[row.y * w + row.x] = row.gpu;
        FrameComparison result;
        std::string error;
        // The limits, 2 for interior and 64 for edge pixels, are inclusive: a difference of 64 at
        // an edge is not counted, 65 is.
        ASSERT_TRUE(compareFrames({ w, h, software }, { w, h, gpu }, 2, 64, result, error)) << row.name;
        // Two columns of four rows make 8, and the count must stay the same whichever GPU pixel
        // was altered.
        EXPECT_EQ(result.edgePixels, 8) << row.name << ": columns 2 and 3 border the step";
        EXPECT_EQ(result.maxInteriorDelta, row.maxInterior) << row.name;
        EXPECT_EQ(result.maxEdgeDelta, row.maxEdge) << row.name;
        EXPECT_EQ(result.interiorOver, row.interiorOver) << row.name;
        EXPECT_EQ(result.edgeOver, row.edgeOver) << row.name;
    }
    FrameComparison result;
    std::string error;
    // Frames of different heights are refused, and the message has to mention the size.
    EXPECT_FALSE(compareFrames({ w, h, software }, { w, h - 1, software }, 2, 64, result, error));
    EXPECT_NE(error.find("size"), std::string::npos);
    // The sizes agree this time, but 6 x 5 calls for 30 pixels and the vector holds 24, so the
    // comparison must refuse rather than read past the end.
    EXPECT_FALSE(compareFrames({ w, h + 1, software }, { w, h + 1, software }, 2, 64, result, error));
}

} // namespace
} // namespace render
