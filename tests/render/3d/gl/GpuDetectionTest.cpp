// GPU detection on described devices: the profile chosen or refused, the
// compressed-encoding mask, the back-buffer limit, the quirks each vendor
// and renderer string sets, and the GL formats textures resolve to.

#include "platform/eagl/GlTypes.h"
#include "render/3d/gl/GpuDetection.h"

#include <gtest/gtest.h>

#include <ostream>

namespace render {
namespace {

// A roomy ES 3 device without compressed formats.
GlInfo roomyEs3()
{
    GlInfo info;
    info.vendor = "Vendor";
    info.renderer = "Renderer";
    info.majorVersion = 3;
    info.maxTextureSize = info.maxCubeMapTextureSize = info.maxRenderbufferSize = 8192;
    info.maxViewportWidth = info.maxViewportHeight = 8192;
    // Sixteen is the least that still gives profile 5 here; fewAttributes() goes one below.
    info.maxVertexAttribs = 16;
    // Both uniform counts lie above the 251 and 65 that the ES 2 cases probe, so devices built by
    // es2() are not held back by them.
    info.maxVertexUniformVectors = 256;
    info.maxFragmentUniformVectors = 224;
    return info;
}

// Keeps the roomy limits and changes just the version and the extensions, so a different result
// comes from those two.
GlInfo es2(std::string extensions)
{
    GlInfo info = roomyEs3();
    info.majorVersion = 2;
    info.extensions = std::move(extensions);
    return info;
}

// With all three an ES 2 device reaches profile 3; the cases that leave out the derivatives or the
// linear filtering drop to 2.
constexpr const char* kEs2Standard =
    "GL_OES_texture_half_float GL_OES_texture_half_float_linear GL_OES_standard_derivatives";

// One device with the profile asked for, where -1 leaves the choice to detection.
struct ProfileCase {
    const char* name;
    GlInfo info;
    int32_t requested;
    int32_t expected; // -1: refused
};

// Lets GoogleTest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const ProfileCase& c) { return out << c.name; }

// Works on its own copy and lowers the 2D texture limit alone; the renderbuffer and viewport
// limits stay at 8192 and cannot cause the result.
GlInfo withTextureSize(GlInfo info, int32_t size)
{
    info.maxTextureSize = size;
    return info;
}

// The uniform counts are parameters because they decide between profiles 2 and 3 unless the
// renderer is one of the named models. Passing "Other" as renderer tests the counts by themselves.
GlInfo sgx(const char* renderer, int32_t vertexUniforms, int32_t fragmentUniforms)
{
    GlInfo info = es2(kEs2Standard);
    info.vendor = "Imagination Technologies";
    info.renderer = renderer;
    info.maxTextureSize = 4096;
    info.maxVertexUniformVectors = vertexUniforms;
    info.maxFragmentUniformVectors = fragmentUniforms;
    return info;
}

GlInfo fewAttributes()
{
    GlInfo info = roomyEs3();
    info.maxVertexAttribs = 15;
    return info;
}

// An automatic choice takes the highest profile the device supports, while an explicit request is
// granted exactly or refused, never lowered: with 2048 textures, -1 gives 1 and 0 gives 0, but 2
// is refused. Neighbouring rows pin the thresholds from both sides, such as 2047 against 2048, or
// 250 against 251 vertex vectors. The renderer names must match whole: "PowerVR SGX 543" gets 3
// with small uniform counts, "PowerVR SGX 543MP2" gets 2.
const ProfileCase kProfiles[] = {
    {"max-texture-2048-automatic", withTextureSize(roomyEs3(), 2048), -1, 1},
    {"max-texture-2048-baselineConstrained", withTextureSize(roomyEs3(), 2048), 0, 0},
    {"max-texture-2048-baseline", withTextureSize(roomyEs3(), 2048), 1, 1},
    {"max-texture-2048-baselineExtended", withTextureSize(roomyEs3(), 2048), 2, -1},
    {"max-texture-2048-standardExtended", withTextureSize(roomyEs3(), 2048), 5, -1},
    {"max-texture-2047-automatic", withTextureSize(roomyEs3(), 2047), -1, -1},
    {"max-texture-4095-automatic", withTextureSize(roomyEs3(), 4095), -1, 1},
    {"sgx543-named-small-uniforms", sgx("PowerVR SGX 543", 128, 64), -1, 3},
    {"sgx554-named-small-uniforms", sgx("PowerVR SGX 554", 128, 64), -1, 3},
    {"sgx540-small-uniforms", sgx("PowerVR SGX 540", 128, 64), -1, 2},
    {"sgx540-small-uniforms-asked-3", sgx("PowerVR SGX 540", 128, 64), 3, -1},
    {"sgx543-substring-not-named", sgx("PowerVR SGX 543MP2", 128, 64), -1, 2},
    {"es2-uniform-limits-exact", sgx("Other", 251, 65), -1, 3},
    {"es2-vertex-uniforms-250", sgx("Other", 250, 65), -1, 2},
    {"es2-fragment-uniforms-64", sgx("Other", 251, 64), -1, 2},
    {"es2-no-derivatives", es2("GL_OES_texture_half_float GL_OES_texture_half_float_linear"), -1, 2},
    {"es2-half-float-not-linear", es2("GL_OES_texture_half_float GL_OES_standard_derivatives"), -1, 2},
    {"es2-standard-asked", es2(kEs2Standard), 4, -1},
    {"es2-standardExtended-asked", es2(kEs2Standard), 5, -1},
    {"es3-automatic", roomyEs3(), -1, 5},
    {"es3-15-attributes", fewAttributes(), -1, 4},
    {"es3-15-attributes-asked-5", fewAttributes(), 5, -1},
    {"es3-standardConstrained-asked", roomyEs3(), 3, 3},
};

class DetectionProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(DetectionProfile, ChoosesOrRefuses)
{
    const ProfileCase& c = GetParam();
    const auto caps = detectGpu(c.info, c.requested);
    // A refusal is an empty result, folded into -1 so that one comparison covers both outcomes.
    EXPECT_EQ(caps ? caps->profile : -1, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Devices, DetectionProfile, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) {
                             // GoogleTest allows just letters, digits and underscores in these
                             // names, so the hyphens are replaced; the names must also stay unique
                             // after that.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// The low four bits hold colour encodings and the high four alpha encodings. ES 3 by itself gives
// 0x88, S3TC adds 0x01 and 0x10, and together they make 0x99. With S3TC and PVRTC on ES 2 the sum
// 0x11 | 0x44 loses 0x40, leaving 0x15.
TEST(DetectionMask, ExtensionsAndVersionGiveTheEncodings)
{
    struct Case {
        int32_t major;
        const char* extensions;
        uint32_t mask;
    };
    const Case cases[] = {
        {2, "", 0x00},
        {3, "", 0x88},
        {2, "GL_EXT_texture_compression_s3tc", 0x11},
        {2, "GL_EXT_texture_compression_dxt1", 0x01},
        {2, "GL_EXT_texture_compression_dxt5", 0x10},
        {2, "GL_IMG_texture_compression_pvrtc", 0x44},
        // PVRTC colour stays, PVRTC alpha gives way to DXT5.
        {2, "GL_EXT_texture_compression_s3tc GL_IMG_texture_compression_pvrtc", 0x15},
        {2, "GL_IMG_texture_compression_pvrtc GL_EXT_texture_compression_dxt5", 0x14},
        {3, "GL_EXT_texture_compression_s3tc GL_EXT_texture_compression_dxt1", 0x99},
        // A name inside a longer one is not the extension.
        {2, "GL_EXT_texture_compression_s3tc_srgb GL_XGL_EXT_texture_compression_dxt1", 0x00},
    };
    for (const Case& c : cases) {
        GlInfo info = roomyEs3();
        info.majorVersion = c.major;
        info.extensions = c.extensions;
        const auto caps = detectGpu(info, -1);
        ASSERT_TRUE(caps) << c.extensions;
        EXPECT_EQ(caps->compressedFormatMask, c.mask) << c.major << " " << c.extensions;
    }
}

// The result is the least of four limits, capped at 16384: a viewport 3000 wide gives 3000
// although the rest are 16384. A least value of 2047 refuses the device, whichever limit it comes
// from.
TEST(DetectionLimits, SurfaceSizeIsTheSmallestLimitAndAtMost16384)
{
    struct Case {
        int32_t texture, renderbuffer, viewportWidth, viewportHeight;
        int32_t surface; // 0: refused
    };
    const Case cases[] = {
        {32768, 32768, 32768, 32768, 16384},
        {16384, 16384, 16384, 16384, 16384},
        {16384, 4096, 16384, 16384, 4096},
        {16384, 16384, 3000, 16384, 3000},
        {16384, 16384, 16384, 2500, 2500},
        {8192, 16384, 16384, 16384, 8192},
        {16384, 16384, 16384, 2047, 0},
        {16384, 2047, 16384, 16384, 0},
    };
    for (const Case& c : cases) {
        GlInfo info = roomyEs3();
        info.maxTextureSize = c.texture;
        info.maxRenderbufferSize = c.renderbuffer;
        info.maxViewportWidth = c.viewportWidth;
        info.maxViewportHeight = c.viewportHeight;
        const auto caps = detectGpu(info, -1);
        EXPECT_EQ(caps ? caps->maxSurfaceSize : 0, c.surface)
            << c.texture << " " << c.renderbuffer << " " << c.viewportWidth << "x" << c.viewportHeight;
    }
    // The cube limit is separate: 512 passes through without refusing the device, while the roomy
    // device's 8192 is cut to 1024.
    GlInfo cube = roomyEs3();
    cube.maxCubeMapTextureSize = 512;
    EXPECT_EQ(detectGpu(cube, -1)->maxCubeTextureSize, 512);
    EXPECT_EQ(detectGpu(roomyEs3(), -1)->maxCubeTextureSize, 1024);
}

// Each expected string has one digit per quirk, in the order given in the struct, so "01100" means
// bufferShadow and cubeMip alone.
TEST(DetectionQuirks, EachQuirkHasItsStrings)
{
    struct Case {
        const char* vendor;
        const char* renderer;
        const char* product; // null: the host reports none
        // cubeDetachCopy, bufferShadow, cubeMip, copyRenderTarget, adreno
        const char* quirks;
    };
    // Rows differ by small changes to show how strictly each string is compared. "PowerVR SGX 540
    // rev 1" loses cubeDetachCopy, and a vendor ending in "Ltd" loses every quirk. The adreno
    // quirk follows the renderer, so it survives "Qualcomm Inc", but bufferShadow does not. On the
    // SGX 530 the product name switches cubeMip and copyRenderTarget.
    const Case cases[] = {
        {"Imagination Technologies", "PowerVR SGX 540", nullptr, "11000"},
        {"Imagination Technologies", "PowerVR SGX 540 rev 1", nullptr, "01000"},
        {"Imagination Technologies", "PowerVR SGX 543MP2", nullptr, "01100"},
        {"Imagination Technologies", "PowerVR SGX 554", nullptr, "01000"},
        {"Imagination Technologies", "PowerVR SGX 530", "sholes", "01110"},
        {"Imagination Technologies", "PowerVR SGX 530", "mapphone_CDMA", "01110"},
        {"Imagination Technologies", "PowerVR SGX 530", "other", "01000"},
        {"Imagination Technologies Ltd", "PowerVR SGX 540", nullptr, "00000"},
        {"Other", "PowerVR SGX 543", "sholes", "00000"},
        {"Qualcomm", "Adreno (TM) 330", nullptr, "01001"},
        {"Qualcomm Inc", "Adreno (TM) 330", nullptr, "00001"},
        {"Qualcomm", "Other", nullptr, "00000"},
        {"NVIDIA Corporation", "NVIDIA Tegra 3", nullptr, "00000"},
        {"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, "00000"},
    };
    for (const Case& c : cases) {
        GlInfo info = roomyEs3();
        info.vendor = c.vendor;
        info.renderer = c.renderer;
        // A std::string must not be assigned from a null pointer, so a missing product leaves the
        // field at its default.
        if (c.product)
            info.productName = c.product;
        const auto caps = detectGpu(info, -1);
        ASSERT_TRUE(caps);
        const GpuQuirks& q = caps->quirks;
        // Each flag becomes '0' or '1', and the order has to match the one in Case. Comparing the
        // whole string also catches a quirk that is set when it should not be.
        const std::string got {char('0' + q.cubeDetachCopy), char('0' + q.bufferShadow), char('0' + q.cubeMip),
                               char('0' + q.copyRenderTarget), char('0' + q.adreno)};
        EXPECT_EQ(got, c.quirks) << c.vendor << " / " << c.renderer << " / " << (c.product ? c.product : "-");
        EXPECT_EQ(caps->useBufferObjects, !q.adreno) << c.vendor;
    }
}

// Half-float textures differ by version: ES 3 takes the sized GL_RGBA16F, ES 2 the unsized GL_RGBA
// with the extension's own type constant, which has another value than GL_HALF_FLOAT. The other
// formats checked here are the same for both.
TEST(DetectionFormats, TheTableFollowsTheMajorVersion)
{
    const auto es3 = detectGpu(roomyEs3(), -1);
    const auto es2Caps = detectGpu(es2(kEs2Standard), -1);
    ASSERT_TRUE(es3 && es2Caps);
    // Reused for every lookup, so each one must be asserted before its fields are read, or they
    // could be left from the one before.
    GlFormatRow row;
    ASSERT_TRUE(resolveTextureGlFormat(*es3, 2, 0, row));
    EXPECT_EQ(row.internalFormat, GL_RGBA16F);
    EXPECT_EQ(row.type, GL_HALF_FLOAT);
    ASSERT_TRUE(resolveTextureGlFormat(*es2Caps, 2, 0, row));
    EXPECT_EQ(row.internalFormat, GL_RGBA);
    EXPECT_EQ(row.type, GL_HALF_FLOAT_OES);
    for (const auto* caps : {&*es3, &*es2Caps}) {
        // bgra and its sRGB form upload as RGBA (swapped on the CPU).
        for (int32_t code : {1, 11}) {
            ASSERT_TRUE(resolveTextureGlFormat(*caps, code, 0, row));
            EXPECT_EQ(row.internalFormat, GL_RGBA);
            EXPECT_EQ(row.format, GL_RGBA);
            EXPECT_EQ(row.type, GL_UNSIGNED_BYTE);
        }
        // The packed 16-bit formats need no encoding, hence the 0. The refused codes below are
        // given 0xFF instead, so their refusal cannot come from a missing encoding bit.
        ASSERT_TRUE(resolveTextureGlFormat(*caps, 9, 0, row));
        EXPECT_EQ(row.type, GL_UNSIGNED_SHORT_5_6_5);
        ASSERT_TRUE(resolveTextureGlFormat(*caps, 10, 0, row));
        EXPECT_EQ(row.type, GL_UNSIGNED_SHORT_4_4_4_4);
        // The float formats and the YCoCg ones have no upload here.
        for (int32_t code : {0, 3, 4, 5, 7, 14, 15, 16, 17, -1})
            EXPECT_FALSE(resolveTextureGlFormat(*caps, code, 0xFF, row)) << code;
    }
}

// The kind passed in picks the GL format, not the device's own mask: this device lists no S3TC or
// PVRTC, yet both resolve. A colour format reads the low four bits and prefers DXT1 when 0x05
// offers PVRTC too; an alpha format reads the high four, so 0x0F gives it nothing. Format 12
// becomes sRGB with ETC2 but keeps the plain DXT1 constant.
TEST(DetectionFormats, CompressedFormatsTakeTheirChosenEncoding)
{
    const auto caps = detectGpu(roomyEs3(), -1);
    ASSERT_TRUE(caps);
    struct Case {
        int32_t format;
        uint32_t kind;
        int32_t internalFormat; // 0: refused
    };
    const Case cases[] = {
        {6, 0x01, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {6, 0x05, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {6, 0x04, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG},
        {6, 0x08, GL_COMPRESSED_RGB8_ETC2},
        {12, 0x08, GL_COMPRESSED_SRGB8_ETC2},
        {12, 0x01, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
        {6, 0x80, 0}, // the alpha nibble is not read for a colour format
        {8, 0x10, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
        {8, 0x40, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
        {8, 0x80, GL_COMPRESSED_RGBA8_ETC2_EAC},
        {13, 0x80, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC},
        {8, 0x0F, 0},
        {8, 0x20, 0}, // the second ETC kind is never offered
    };
    for (const Case& c : cases) {
        GlFormatRow row;
        const bool resolved = resolveTextureGlFormat(*caps, c.format, c.kind, row);
        // The row is read only after a successful lookup; 0 stands for a refusal.
        EXPECT_EQ(resolved ? row.internalFormat : 0, c.internalFormat) << c.format << " " << c.kind;
    }
}

} // namespace
} // namespace render
